#include "pdfrender.h"

#include "cancellabledevice.h"
#include "helpers.h"

#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QScopeGuard>
#include <QWaitCondition>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>

#include <cmath>
#include <optional>

namespace {

// A band this large renders in a fraction of a second even for a dense drawing; each band
// parses the page again, which costs little beside the rasterizing.
const qint64 bandPixels = 1 << 20;
const qint64 readChunk = 1 << 20;

// The library guards every call with one lock for the whole process, and a thread that has
// just let it go takes it again before a waiting one wakes: here threads take turns in the
// order they came, so a page waits for one band of another, not for all of it.
class PdfTurns
{
public:
    void take()
    {
        QMutexLocker lock(&m_mutex);
        const quint64 ticket = m_next++;
        while (ticket != m_serving)
            m_turn.wait(&m_mutex);
    }
    void give()
    {
        QMutexLocker lock(&m_mutex);
        ++m_serving;
        m_turn.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_turn;
    quint64 m_next = 0;
    quint64 m_serving = 0;
};

class PdfTurn
{
public:
    PdfTurn() { turns().take(); }
    ~PdfTurn() { turns().give(); }
    Q_DISABLE_COPY(PdfTurn)

private:
    static PdfTurns& turns()
    {
        static PdfTurns t;
        return t;
    }
};

int truncated(double value)
{
    // Products like 842 * (1200 / 72) * (8192 / 14033.33) land a hair below the whole number they stand for.
    return int(std::floor(value + 1e-6));
}

// The whole file, read before the library holds its lock: a slow disk or a held read then
// holds this page only.
QByteArray readWhole(const QString& fileName, const std::atomic<bool>& stop, const std::function<void()>& beforeRead)
{
    QFile file;
    if (!openRegularFile(file, fileName))
        return QByteArray();
    const qint64 size = file.size();
    if (size <= 0 || size > maxPdfBytes)
        return QByteArray();
    CancellableDevice device(&file, stop, beforeRead);
    QByteArray data(int(size), Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 read = device.read(data.data() + done, qMin(readChunk, size - done));
        if (read <= 0)
            return QByteArray();
        done += read;
    }
    return data;
}

// The library's clip rectangle counts its right and bottom edges in: one more pixel each way
// gives the band the scale of the whole page.
QPdfDocumentRenderOptions bandOptions(const QRect& band, const QSize& page)
{
    QPdfDocumentRenderOptions options;
    options.setScaledClipRect(QRect(band.left(), band.top(), band.width() + 1, band.height() + 1));
    options.setScaledSize(page);
    return options;
}

} // namespace

PdfPage renderPdfPage(const QString& fileName, int dpi, const QSize& fitInto, const std::atomic<bool>* stop,
                      const PdfRenderHooks& hooks)
{
    static const std::atomic<bool> never{false};
    const std::atomic<bool>& stopped = stop ? *stop : never;
    QByteArray data = readWhole(fileName, stopped, hooks.beforeRead);
    if (data.isEmpty() || stopped)
        return PdfPage();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    std::optional<QPdfDocument> document;
    const auto close = qScopeGuard([&] {
        const PdfTurn turn;
        document.reset();
    });
    QSizeF points(-1, -1);
    {
        const PdfTurn turn;
        document.emplace();
        document->load(&buffer);
        if (document->status() == QPdfDocument::Ready && document->pageCount() >= 1)
            points = document->pageSize(0);
    }
    if (points.width() < 0 || points.height() < 0)
        return PdfPage();

    const double scale = dpi / 72.0;
    const double width = scale * points.width();
    const double height = scale * points.height();
    double factor = 1;
    if (width > 8192 || height > 8192)
        factor = qMin(8192 / width, 8192 / height);
    PdfPage page;
    page.size = QSize(truncated(width * factor), truncated(height * factor));
    if (page.size.isEmpty())
        return PdfPage();
    page.dotsPerMetre = int(std::lround(factor * dpi / 0.0254));

    QSize target = page.size;
    if (fitInto.isValid() && (target.width() > fitInto.width() || target.height() > fitInto.height()))
        target = target.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage image(target, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int bandHeight = int(qBound<qint64>(1, bandPixels / target.width(), target.height()));
    for (int top = 0; top < target.height(); top += bandHeight) {
        const QRect band(0, top, target.width(), qMin(bandHeight, target.height() - top));
        if (hooks.beforeBand)
            hooks.beforeBand(band, target);
        if (stopped)
            return PdfPage();
        QImage rendering;
        {
            const PdfTurn turn;
            if (stopped)
                return PdfPage();
            // A page in one band goes the library's plain way.
            rendering = band.size() == target ? document->render(0, target)
                                              : document->render(0, band.size(), bandOptions(band, target));
        }
        if (rendering.isNull())
            return PdfPage();
        // Transparency becomes white paper.
        QPainter painter(&image);
        painter.drawImage(band.topLeft(), rendering);
    }
    // The physical size stays the page's at any size rendered.
    const int dotsPerMetre = int(std::lround(page.dotsPerMetre * double(target.width()) / page.size.width()));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    page.image = std::move(image);
    return page;
}
