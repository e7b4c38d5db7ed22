#include "imageloadtask.h"

#include "cancellabledevice.h"
#include "helpers.h"
#include "imagecache.h"
#include "pdfrender.h"
#include "pngdensity.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Where a PNG's resolution is looked for: what other tools write ahead of it, such as a
// colour profile, is rarely longer.
const qint64 pngHeadBytes = 64 * 1024;

// Decoding yields to the window on a busy machine. Qt's LowPriority changes
// nothing under Linux's default scheduling, where a thread's nice value does.
// Lowered from where the program started: a program started lowered keeps its
// pictures below its window too.
void lowerPriorityOnce()
{
    static thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    QThread::currentThread()->setPriority(QThread::LowPriority);
#ifdef Q_OS_LINUX
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, qMin(own + 10, 19));
#endif
}

// Why a reader that read nothing failed.
LoadFailure readFailure(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return LoadFailure::Missing;
    case QImageReader::DeviceError:
        return LoadFailure::ReadError;
    case QImageReader::UnsupportedFormatError:
        return LoadFailure::UnknownFormat;
    default:
        return LoadFailure::Damaged;
    }
}

// The picture, or, when only its thumbnail in the given box is wanted and the format allows,
// the thumbnail decoded directly in a fraction of the time and memory; fullSize is the size
// the file tells either way; failure says why there is no picture.
QImage loadImage(const QString& path, const std::atomic<bool>& cancelled, const std::function<void()>& beforeRead,
                 const QSize& thumbnailOnly, QSize* fullSize, LoadFailure* failure)
{
    // An attachment may be a FIFO or a device: reading one would hold this thread, and the
    // program's exit that waits for it, for ever.
    QFile file;
    if (!openRegularFile(file, path)) {
        *failure = openFailure(errno);
        return QImage();
    }
    if (file.size() == 0) {
        *failure = LoadFailure::Empty;
        return QImage();
    }
    // A decode of a huge picture takes a minute on a busy machine; leaving the program stops it.
    CancellableDevice device(&file, cancelled, beforeRead);
    QImageReader reader(&device);
    // The format is told by peeking; a PNG's resolution is looked for only where a thumbnail
    // may be read scaled, before the reader moves on from the start.
    const QByteArray format = reader.format();
    const PngDensity density = format == "png" && !thumbnailOnly.isEmpty() ? pngDensity(device.peek(pngHeadBytes))
                                                                           : PngDensity();
    // The header tells the size; a huge image is refused before memory is spent on it.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > ImageCache::maxPixels) {
        *failure = LoadFailure::TooLarge;
        return QImage();
    }
    // JPEG decodes straight at a fraction of its size; PNG scales row by row as it decodes, but
    // scales the resolution it reports too, so it does so only where the header tells the
    // file's own. Other decoders would only scale after a full decode.
    const QSize thumbnail = size.scaled(thumbnailOnly, Qt::KeepAspectRatio);
    const bool scaledRead = format == "jpeg" || (format == "png" && density.state != PngDensity::Unknown);
    if (scaledRead && !thumbnail.isEmpty() && thumbnail.width() < size.width())
        reader.setScaledSize(thumbnail);
    QImage image;
    if (!reader.read(&image)) {
        *failure = readFailure(reader.error());
        return QImage();
    }
    *fullSize = reader.scaledSize().isValid() ? size : image.size();
    if (density.state == PngDensity::Stated) {
        image.setDotsPerMeterX(density.dotsPerMetreX);
        image.setDotsPerMeterY(density.dotsPerMetreY);
    }
    return image;
}

} // namespace

ImageLoadTask::ImageLoadTask(ImageCache* cache)
    : m_cache(cache)
{
    setAutoDelete(true);
}

void ImageLoadTask::run()
{
    lowerPriorityOnce();
    // The load most wanted when a thread is free, not the one this task was queued for.
    // One load a task: work queued ahead of loads, such as freeing pictures, comes
    // between them.
    std::shared_ptr<ImageLoadResult> result;
    {
        ImageLoadJob job;
        if (!m_cache->takeJob(job))
            return;
        if (const auto& hook = ImageCache::takeHook())
            hook(job.path);
        if (!load(job))
            return;
        result = std::move(job.result);
    }
    // The call carries only a pointer to the window's own memory, and this thread let go of
    // the job's references before, so that the window's thread frees what is left of them.
    ImageCache* target = m_cache;
    QMetaObject::invokeMethod(
        target, [target, result = std::move(result)] { target->storeLoadedImage(std::move(*result)); },
        Qt::QueuedConnection);
}

bool ImageLoadTask::load(const ImageLoadJob& job)
{
    ImageLoadResult& result = *job.result;
    result.cache = m_cache;
    result.path = job.path;
    result.needOrigin = job.needOrigin;
    result.generation = job.generation;
    result.sizeGeneration = job.sizeGeneration;

    const QString& path = job.path;
    const QFileInfo file(path);
    result.fileExists = file.exists();
    result.fileSize = file.size();
    result.fileModified = file.lastModified().toMSecsSinceEpoch();

    std::function<void()> beforeRead;
    if (const auto& hook = ImageCache::readHook())
        beforeRead = [&hook, &path] { hook(path); };
    const std::atomic<bool>& stop = *job.stop;
    QImage image;
    // The size and resolution the information tells: for a PDF those of the page at the
    // configured resolution, whatever size it was rendered at.
    QSize fullSize;
    double resolution = 100;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        if (job.pdfOn) {
            PdfRenderHooks hooks;
            hooks.beforeRead = beforeRead;
            if (const auto& hook = ImageCache::renderHook())
                hooks.rendering = [&hook, &path](qint64 pid, const QSize& page) { hook(path, pid, page); };
            // A thumbnail needs a fraction of the resolution of the full-size view.
            const QSize fitInto = job.needOrigin ? QSize() : job.scaledTarget;
            // A page on screen, which the window waits for, renders at the window's priority.
            const RendererPriority priority = job.shown ? RendererPriority::OfLauncher : RendererPriority::OfCallingThread;
            PdfPage page = renderPdfPage(path, job.pdfDpi, fitInto, &stop, hooks, priority);
            image = std::move(page.image);
            result.failure = page.failure;
            fullSize = page.size;
            resolution = page.dotsPerMetre * 0.0254;
        }
    } else {
        const QSize thumbnailOnly = job.needScaled && !job.needOrigin ? job.scaledTarget : QSize();
        image = loadImage(path, stop, beforeRead, thumbnailOnly, &fullSize, &result.failure);
        resolution = imageDpi(image);
    }
    result.stopped = stop.load() && !m_cache->m_cancelled;
    if (m_cache->m_cancelled)
        return false;

    result.loaded = !image.isNull() && !result.stopped;
    if (result.loaded || result.stopped)
        result.failure = LoadFailure::None;
    if (result.loaded) {
        if (job.needInfo) {
            result.info.widthPx = fullSize.width();
            result.info.heightPx = fullSize.height();
            result.info.widthMm = int(std::lround(fullSize.width() * 25.4 / resolution));
            result.info.heightMm = int(std::lround(fullSize.height() * 25.4 / resolution));
            result.info.dpi = int(std::lround(resolution));
            result.hasInfo = true;
        }
        if (job.needScaled && !job.scaledTarget.isEmpty()) {
            result.scaledImage = image.scaled(job.scaledTarget, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            result.hasScaled = true;
        }
        if (job.needOrigin)
            result.image = std::move(image);
    }
    return true;
}
