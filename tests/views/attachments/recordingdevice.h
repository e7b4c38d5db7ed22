/*
 * A paint device whose engine keeps no pixels: it records each text item, each integer or float
 * rectangle and the target rectangle of each pixmap drawn through a QPainter. Texts and rectangles
 * are tagged with the pen colour last set. QPainter passes state changes to updateState before the
 * draw calls that use them, so the pen field holds the right colour when each record is made. The
 * accessors read the engine's lists after rendering.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRect>
#include <QString>

// A paint device that keeps what was drawn on it: texts, rectangle outlines
// and pixmaps, each with the pen colour of the moment, so that a test can read
// the labels and frames a delegate paints.
class RecordingDevice : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QColor color;
    };
    struct Frame
    {
        QRect rect;
        QColor color;
    };

    // The engine is mutable so this const override can return a writable pointer; every painter on
    // the device shares it, so records pile up across renders.
    QPaintEngine* paintEngine() const override { return &m_engine; }

    QStringList texts() const
    {
        QStringList list;
        for (const Text& t : m_engine.texts)
            list << t.text;
        return list;
    }
    QColor colorOfText(const QString& text) const
    {
        // The first text equal to the one asked for wins; no match gives an invalid QColor.
        for (const Text& t : m_engine.texts) {
            if (t.text == text)
                return t.color;
        }
        return QColor();
    }
    QColor colorOfFrame(const QRect& rect) const
    {
        for (const Frame& f : m_engine.frames) {
            if (f.rect == rect)
                return f.color;
        }
        return QColor();
    }
    const QList<Frame>& frames() const { return m_engine.frames; }
    const QList<QRectF>& pixmaps() const { return m_engine.pixmaps; }

protected:
    // A fixed 2000 × 2000 pixel surface at 96 dpi; any metric not listed reads as 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 500;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // Only pen changes are kept; a brush colour never reaches the records, so filled
            // shapes carry the pen's colour.
            if (state.state() & QPaintEngine::DirtyPen)
                pen = state.pen().color();
        }
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { pixmaps << r; }
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << Text { item.text(), pen }; }
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                frames << Frame { rects[i], pen };
        }
        // Float rectangles are stored rounded by toRect, so colorOfFrame must be asked with the
        // rounded rectangle.
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                frames << Frame { rects[i].toRect(), pen };
        }
        // Marks and signs are drawn as shapes; what they say is in the texts.
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        Type type() const override { return QPaintEngine::User; }

        QColor pen;
        QList<Text> texts;
        QList<Frame> frames;
        QList<QRectF> pixmaps;
    };
    mutable Engine m_engine;
};
