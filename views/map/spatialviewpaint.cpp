// Painting of the map: contours with the emphasis of the current and selected
// rows, object labels with area and length, point markers with their names.

#include "spatialview.h"

#include "globalsettings.h"
#include "mytablemodel.h"
#include "names.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

QFont labelFont(double pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    return font;
}

QColor colorSetting(const QString& key)
{
    return gst[key].value<QColor>();
}

} // namespace

void SpatialView::paintEvent(QPaintEvent* event)
{
    // In object mode areas and lengths exist only for the switches recorded at the last build, so
    // turning either switch on or off forces a rebuild, which then drops the cache and builds
    // every object again.
    if (!pointMode
        && (gst[Key::showArea].toBool() != m_builtShowArea || gst[Key::showLength].toBool() != m_builtShowLength))
        dirty = true;
    // With the bound model gone while shapes are still cached, the rebuild takes its path without
    // a bound table, clearing the cache and the bounds, so nothing of the earlier table is
    // painted.
    if (m_boundModel.isNull() && hasGeometry())
        dirty = true;
    // Fitting, centring and the scroll bars run after the rebuild, once dataBounds has been
    // recomputed from the new paths and points.
    if (dirty) {
        updateGraphicsFromData();
        maybeFitView();
        adjustCenter();
        updateScrollBars();
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Without geometry a message is drawn in viewport pixels: the text starts half its advance
    // left of the centre, and its baseline sits half an ascent below the centre, so the glyphs
    // straddle the middle.
    if (!hasGeometry()) {
        const QString text = QStringLiteral("НЕТ КОНТУРОВ");
        painter.setFont(QFont(QStringLiteral("Arial"), 16));
        const QFontMetrics metrics = painter.fontMetrics();
        const int vw = viewport()->width();
        const int vh = viewport()->height();
        painter.drawText(vw / 2 - metrics.horizontalAdvance(text) / 2, vh / 2 + metrics.ascent() / 2, text);
        return;
    }
    updateWorldTransform();
    // The clip is set while the transform is still the identity, so the event region stays in
    // viewport pixels; after the world transform is set, clipBoundingRect reports it in map
    // coordinates.
    painter.setClipRegion(event->region());
    painter.setWorldTransform(worldTransform);
    drawPolies(painter);
    drawPoints(painter);
}

// Returns nothing for a row without a label, otherwise the name and, if a switch is on, a second
// line. For example the name A with area 12.5 and length 3 and both switches on gives A and
// S=12.50; L=3.00 in a locale with a decimal point.
QStringList SpatialView::labelLines(int row) const
{
    auto label = labels.constFind(row);
    if (label == labels.constEnd())
        return QStringList();
    const QLocale locale;
    QStringList parts;
    if (gst[Key::showArea].toBool())
        parts << QStringLiteral("S=") + locale.toString(areas.value(row), 'f', 2);
    if (gst[Key::showLength].toBool())
        parts << QStringLiteral("L=") + locale.toString(lengths.value(row), 'f', 2);
    QStringList lines { *label };
    if (!parts.isEmpty())
        lines << parts.join(QStringLiteral("; "));
    return lines;
}

// Only a selection model over this view's own model counts, and only ranges directly under the
// root index; each range adds its rows from top to bottom inclusive, and the set merges overlaps.
QSet<int> SpatialView::selectedRows() const
{
    QSet<int> rows;
    if (!selectionModel() || selectionModel()->model() != model())
        return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.parent() != rootIndex())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    return rows;
}

void SpatialView::drawPolies(QPainter& painter)
{
    painter.save();
    const QFont font = labelFont(labelPointSize);
    painter.setFont(font);
    // Metrics are taken for the painter's device, so measured widths match the text as drawn.
    const QFontMetricsF metrics(font, painter.device());
    const QBrush normalFill(colorSetting(Key::polygonColor), Qt::SolidPattern);
    const QBrush selectedFill(QColor(255, 255, 0, 63), Qt::SolidPattern);
    QBrush currentFill(QColor(255, 255, 0, 127), Qt::Dense1Pattern);
    // The pattern keeps its screen size at every zoom.
    currentFill.setTransform(worldTransform.inverted());
    const QPen normalPen(colorSetting(Key::lineColor), lineWidthUnits);
    const QPen selectedPen(Qt::yellow, 1.5 * lineWidthUnits);
    const QPen currentPen(Qt::yellow, 2 * lineWidthUnits);

    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    // In point mode the one path stands for the whole table, so row selection is not shown on it.
    const QSet<int> selected = pointMode ? QSet<int>() : selectedRows();
    // The exposed area is brought back to viewport pixels; an empty clip counts as the whole
    // viewport.
    const QRectF exposed = painter.clipBoundingRect().isEmpty() ? QRectF(viewport()->rect())
                                                                : worldTransform.mapRect(painter.clipBoundingRect());
    // Pen width on both sides plus two pixels of slack, so a stroke sticking out of a shape's
    // bounds is not culled; a 1.5 px line gives 5 px.
    const double penMargin = 2 * lineWidthPx + 2;

    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        const int row = it.key();
        const bool closed = closedFlags.value(row);
        const QRectF screenBounds = worldTransform.mapRect(it->boundingRect());
        if (pointMode) {
            // One path for the whole table, drawn contour by contour where they
            // are on screen. A contour whose bounds lie off screen changes no
            // pixel on it, its share of the odd-even fill included.
            QVector<int> visible;
            for (int i = 0; i < m_contourPaths.size(); ++i) {
                const QRectF bounds = worldTransform.mapRect(m_contourBounds.at(i));
                if (bounds.adjusted(-penMargin, -penMargin, penMargin, penMargin).intersects(exposed))
                    visible.append(i);
            }
            // When every contour is visible the cached whole path is filled as is; otherwise only
            // the visible contours are gathered into a fresh path.
            if (closed && !visible.isEmpty()) {
                QPainterPath fill;
                if (visible.size() == m_contourPaths.size()) {
                    fill = *it;
                } else {
                    for (int i : qAsConst(visible))
                        fill.addPath(m_contourPaths.at(i));
                }
                painter.setBrush(normalFill);
                painter.setPen(Qt::NoPen);
                painter.drawPath(fill);
            }
            painter.setBrush(Qt::NoBrush);
            painter.setPen(normalPen);
            for (int i : qAsConst(visible))
                painter.drawPath(m_contourPaths.at(i));
            continue;
        }
        if (screenBounds.adjusted(-penMargin, -penMargin, penMargin, penMargin).intersects(exposed)) {
            // The current row wins over the selection. A closed object shows it by its fill and
            // keeps the normal outline; an open one, having no fill, gets a yellow pen twice the
            // normal width, or 1.5 times for a selected one.
            if (row == currentRow) {
                painter.setBrush(closed ? currentFill : Qt::NoBrush);
                painter.setPen(closed ? normalPen : currentPen);
            } else if (selected.contains(row)) {
                painter.setBrush(closed ? selectedFill : Qt::NoBrush);
                painter.setPen(closed ? normalPen : selectedPen);
            } else {
                painter.setBrush(closed ? normalFill : Qt::NoBrush);
                painter.setPen(normalPen);
            }
            painter.drawPath(*it);
        }
        // A label is drawn even when its object is off screen, as long as the text itself reaches
        // the exposed area.
        if (!labels.contains(row))
            continue;

        const QStringList lines = labelLines(row);
        const QString first = lines.value(0);
        const QString second = lines.value(1);
        const QPointF at = screenBounds.center();
        const double ascent = metrics.ascent();
        const double width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        // The box starts one ascent above the centre and is tall enough for both lines: first
        // baseline half an ascent below the centre, the second one ascent lower.
        const QRectF textBounds(at.x() - width / 2, at.y() - ascent, width, 3 * ascent + metrics.descent());
        if (!textBounds.intersects(exposed))
            continue;
        // Upright and unscaled, centred on the middle of the object.
        painter.setWorldTransform(QTransform());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(at.x() - metrics.horizontalAdvance(first) / 2, at.y() + ascent / 2), first);
        if (!second.isEmpty())
            painter.drawText(
                QPointF(at.x() - metrics.horizontalAdvance(second) / 2, at.y() + ascent / 2 + ascent), second);
        // Restored for the next path, which is drawn in map coordinates.
        painter.setWorldTransform(worldTransform);
    }
    painter.restore();
}

void SpatialView::drawPoints(QPainter& painter)
{
    if (!pointMode)
        return;
    painter.save();
    const QFont font = labelFont(labelPointSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const QBrush normal(colorSetting(Key::pointColor), Qt::SolidPattern);
    const QBrush selectedBrush(QColor(255, 255, 0, 127), Qt::SolidPattern);
    const QBrush currentBrush(QColor(255, 255, 0), Qt::SolidPattern);
    const QPen pen(Qt::black, 0);
    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    const QSet<int> selected = selectedRows();
    const QRectF exposed = painter.clipBoundingRect().isEmpty() ? QRectF(viewport()->rect())
                                                                : worldTransform.mapRect(painter.clipBoundingRect());
    // The radius is in pixels, not map units.
    const double r = pointRadiusPx;

    // Markers and names are drawn in pixels, so they keep their size at every
    // zoom. A marker is drawn once per brush and stamped at every point: a
    // table holds many thousands of them.
    const double ratio = painter.device()->devicePixelRatioF();
    // Two pixels more than the diameter leave room for the outline; a radius of 3 gives a side of
    // 8.
    const int side = int(std::ceil(2 * r + 2));
    auto stamp = [&](const QBrush& brush) {
        // The image holds side times the device ratio in real pixels, and with its ratio set it
        // still draws at side logical pixels, sharp on high-density screens.
        QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        p.setBrush(brush);
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), r, r);
        return image;
    };
    const QImage normalMarker = stamp(normal);
    const QImage selectedMarker = stamp(selectedBrush);
    const QImage currentMarker = stamp(currentBrush);
    // From here on everything is in pixels: each point is mapped through worldTransform by hand.
    painter.setWorldTransform(QTransform());
    painter.setPen(pen);
    for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
        const int row = it.key();
        const QPointF at = worldTransform.map(*it);
        if (QRectF(at.x() - r - 1, at.y() - r - 1, 2 * r + 2, 2 * r + 2).intersects(exposed)) {
            // A current row takes the current marker even when it is also selected.
            const QImage& marker = row == currentRow ? currentMarker
                : selected.contains(row)             ? selectedMarker
                                                     : normalMarker;
            // The top-left corner is rounded to whole pixels so the stamp is not resampled.
            painter.drawImage(QPoint(qRound(at.x() - side / 2.0), qRound(at.y() - side / 2.0)), marker);
        }
        auto name = pointNames.constFind(row);
        if (name == pointNames.constEnd())
            continue;
        // A name begins at the marker's upper right corner, on the baseline.
        const QPointF start(at.x() + r, at.y() - r);
        // Cheap tests first: a name that starts right of, below or above the exposed area is
        // skipped before its width is measured.
        if (start.x() > exposed.right() || start.y() + metrics.descent() < exposed.top()
            || start.y() - metrics.ascent() > exposed.bottom())
            continue;
        if (start.x() + metrics.horizontalAdvance(*name) < exposed.left())
            continue;
        painter.drawText(start, *name);
    }
    painter.restore();
}

// Outlines dataBounds and centerLimits in map coordinates, marks the centre in red and the middle
// of the data in yellow, then draws a one-pixel cross through the middle of the viewport.
void SpatialView::drawDebug(QPainter& painter)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(dataBounds);
    painter.drawRect(centerLimits);
    painter.setPen(QPen(Qt::red, 1));
    painter.drawPoint(center);
    painter.setPen(QPen(Qt::yellow, 0.5));
    painter.drawPoint(dataBounds.center());
    painter.setWorldTransform(QTransform());
    QPen blue(Qt::blue, 0);
    blue.setCosmetic(true);
    painter.setPen(blue);
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    painter.drawLine(vw / 2, 0, vw / 2, vh);
    painter.drawLine(0, vh / 2, vw, vh / 2);
    painter.restore();
}
