#include "imageloadtask.h"

#include "cancellabledevice.h"
#include "helpers.h"
#include "imagecache.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

#include <cmath>
#include <utility>

#ifdef Q_OS_LINUX
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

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

QImage loadImage(const QString& path, const std::atomic<bool>& cancelled, const std::function<void()>& beforeRead)
{
    // An attachment may be a FIFO or a device: reading one would hold this thread, and the
    // program's exit that waits for it, for ever.
    QFile file;
    if (!openRegularFile(file, path))
        return QImage();
    // A decode of a huge picture takes a minute on a busy machine; leaving the program stops it.
    CancellableDevice device(&file, cancelled, beforeRead);
    QImageReader reader(&device);
    // The header tells the size; a huge image is refused before memory is spent on it.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > ImageCache::maxPixels)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

} // namespace

ImageLoadTask::ImageLoadTask(ImageCache* cache)
    : cache(cache)
{
    setAutoDelete(true);
}

void ImageLoadTask::run()
{
    lowerPriorityOnce();
    // The load most wanted when a thread is free, not the one this task was queued for.
    // One load a task: work queued ahead of loads, such as freeing pictures, comes
    // between them.
    {
        QMutexLocker lock(&cache->mutex);
        path = cache->takeNextLoad();
        if (path.isEmpty())
            return;
        cache->m_running.insert(path, this);
        stop = cache->m_cancelled.load();
    }
    loadOne();
}

void ImageLoadTask::loadOne()
{
    ImageLoadResult result;
    result.cache = cache;
    result.path = path;
    bool needInfo;
    bool needScaled;
    int width;
    int height;
    bool pdfOn;
    int dpi;
    qreal ratio;
    {
        QMutexLocker lock(&cache->mutex);
        needInfo = !cache->infos.contains(path);
        needScaled = !cache->scaledCache.contains(path);
        result.needOrigin = !cache->originCache.contains(path);
        if (!needInfo && !needScaled && !result.needOrigin) {
            cache->m_running.remove(path);
            cache->pending.remove(path);
            cache->m_wanted.remove(path);
            return;
        }
        width = cache->scaledWidth;
        height = cache->scaledHeight;
        pdfOn = cache->pdfRendering;
        dpi = cache->pdfDpi;
        ratio = cache->m_pixelRatio;
        result.generation = cache->m_generation;
        result.sizeGeneration = cache->m_sizeGeneration;
    }

    const QFileInfo file(path);
    result.fileExists = file.exists();
    result.fileSize = file.size();
    result.fileModified = file.lastModified().toMSecsSinceEpoch();

    std::function<void()> beforeRead;
    if (const auto& hook = ImageCache::readHook())
        beforeRead = [&hook, this] { hook(path); };
    QImage image;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        if (pdfOn)
            image = renderPdf(path, dpi, &stop, beforeRead);
    } else {
        image = loadImage(path, stop, beforeRead);
    }
    {
        QMutexLocker lock(&cache->mutex);
        cache->m_running.remove(path);
        if (cache->m_cancelled)
            return;
        if (stop) {
            // Stopped when it went off screen; not a failure of the file. Shown again
            // meanwhile, it is loaded afresh.
            cache->pending.remove(path);
            if (cache->m_wanted.remove(path) || cache->isShown(path)) {
                cache->pending.insert(path);
                cache->startLoad(path);
            }
            return;
        }
    }

    result.loaded = !image.isNull();
    if (result.loaded) {
        if (needInfo) {
            const double resolution = imageDpi(image);
            result.info.widthPx = image.width();
            result.info.heightPx = image.height();
            result.info.widthMm = int(std::lround(image.width() * 25.4 / resolution));
            result.info.heightMm = int(std::lround(image.height() * 25.4 / resolution));
            result.info.dpi = int(std::lround(resolution));
            result.hasInfo = true;
        }
        if (needScaled) {
            const QSize target(int(width * ratio), int(height * ratio));
            if (!target.isEmpty()) {
                result.scaledImage = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                result.hasScaled = true;
            }
        }
        if (result.needOrigin)
            result.image = std::move(image);
    }

    ImageCache* target = cache;
    QMetaObject::invokeMethod(
        target, [target, r = std::move(result)]() mutable { target->storeLoadedImage(std::move(r)); },
        Qt::QueuedConnection);
}
