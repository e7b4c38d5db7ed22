#include "imagecache.h"

#include "cancellabledevice.h"
#include "helpers.h"
#include "imageloadtask.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QtPdf/QPdfDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A file that failed is looked at again no more often than this.
const qint64 retryMs = 2000;

bool isPdf(const QString& path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

qreal primaryPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

template<typename T>
void removePdfKeys(QHash<QString, T>& hash)
{
    for (auto it = hash.begin(); it != hash.end();) {
        if (isPdf(it.key()))
            it = hash.erase(it);
        else
            ++it;
    }
}

// Freeing a full-size image returns tens of megabytes to the system, which
// takes milliseconds: the GUI thread hands that to the pool.
void releaseElsewhere(QThreadPool& pool, QVector<QImage>&& images)
{
    // Only the last holder of an image frees it; the other references go at once.
    images.erase(std::remove_if(images.begin(), images.end(),
                                [](const QImage& image) { return image.isNull() || !image.isDetached(); }),
                 images.end());
    if (images.isEmpty())
        return;
    // Ahead of queued loads, so the memory comes back before more is taken.
    pool.start([dropped = std::move(images)]() mutable { dropped.clear(); }, 1);
}

// Runs while the application object is torn down: loads must not outlive the
// cache they write to, nor hold the exit while a huge picture decodes.
void endLoads()
{
    ImageCache* cache = ImageCache::instance();
    cache->cancelLoads();
    cache->loadPool()->waitForDone();
}

int truncated(double value)
{
    // Products like 842 * (1200 / 72) * (8192 / 14033.33) land a hair below the whole number they stand for.
    return int(std::floor(value + 1e-6));
}

} // namespace

QImage renderPdf(const QString& fileName, int dpi, const std::atomic<bool>* cancelled,
                 const std::function<void()>& beforeRead)
{
    // Opened as for a picture: only a regular file, never waiting on a FIFO.
    QFile file;
    if (!openRegularFile(file, fileName))
        return QImage();
    static const std::atomic<bool> never{false};
    // The document reads its file as it needs it, through this view: leaving the program
    // makes the next read fail. The rasterizing itself cannot be stopped.
    CancellableDevice device(&file, cancelled ? *cancelled : never, beforeRead);
    QPdfDocument document;
    document.load(&device);
    if (document.status() != QPdfDocument::Ready || document.pageCount() < 1)
        return QImage();
    const QSizeF page = document.pageSize(0);
    if (page.width() < 0 || page.height() < 0)
        return QImage();
    const double scale = dpi / 72.0;
    const double width = scale * page.width();
    const double height = scale * page.height();
    double factor = 1;
    if (width > 8192 || height > 8192)
        factor = qMin(8192 / width, 8192 / height);
    const QSize size(truncated(width * factor), truncated(height * factor));
    if (size.isEmpty())
        return QImage();
    if (cancelled && cancelled->load())
        return QImage();
    const QImage rendering = document.render(0, size);
    if (cancelled && cancelled->load())
        return QImage();
    if (rendering.isNull())
        return QImage();
    QImage image(rendering.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, rendering);
    }
    const int dotsPerMetre = int(std::lround(factor * dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

double imageDpi(const QImage& image)
{
    if (image.isNull() || image.dotsPerMeterX() < 1 || image.dotsPerMeterY() < 1)
        return 100;
    return (image.dotsPerMeterX() * 0.0254 + image.dotsPerMeterY() * 0.0254) / 2;
}

int ImageCache::loadThreads()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}

ImageCache* ImageCache::instance()
{
    static ImageCache cache;
    return &cache;
}

ImageCache::ImageCache()
    : scaledCache(100, 64ll << 20)
    , originCache(10, 512ll << 20)
{
    m_clock.start();
    m_pixelRatio = primaryPixelRatio();
    // Every core decoding pictures leaves none for the window: it keeps one.
    m_pool.setMaxThreadCount(loadThreads());
    qAddPostRoutine(endLoads);
}

ImageCache::~ImageCache() = default;

void ImageCache::cancelLoads()
{
    QMutexLocker lock(&mutex);
    m_cancelled = true;
    m_pool.clear();
    m_queued.clear();
    for (ImageLoadTask* task : qAsConst(m_running))
        task->stop = true;
}

std::function<void(const QString&)>& ImageCache::readHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void ImageCache::setReadHook(std::function<void(const QString&)> hook)
{
    readHook() = std::move(hook);
}

ImageCache::Failure ImageCache::fileStamp(const QString& path)
{
    const QFileInfo file(path);
    return Failure{0, file.size(), file.lastModified().toMSecsSinceEpoch(), file.exists()};
}

bool ImageCache::needsLoad(const QString& path)
{
    if (pending.contains(path)) {
        m_wanted.insert(path);
        return false;
    }
    if (isPdf(path) && !pdfRendering)
        return false;
    const auto failed = m_failed.find(path);
    if (failed != m_failed.end()) {
        const qint64 t = now();
        if (t - failed->checkedAt < retryMs)
            return false;
        const Failure stamp = fileStamp(path);
        if (stamp.exists == failed->exists && stamp.size == failed->size && stamp.modified == failed->modified) {
            failed->checkedAt = t;
            return false;
        }
        m_failed.erase(failed);
    }
    pending.insert(path);
    startLoad(path);
    return true;
}

QPixmap ImageCache::getScaled(const QString& path)
{
    QMutexLocker lock(&mutex);
    if (const QPixmap* pixmap = scaledCache.object(path, now()))
        return *pixmap;
    needsLoad(path);
    return QPixmap();
}

QImage ImageCache::getOrigin(const QString& path)
{
    QMutexLocker lock(&mutex);
    if (const QImage* image = originCache.object(path, now()))
        return *image;
    needsLoad(path);
    return QImage();
}

ImageInfo ImageCache::getInfo(const QString& path)
{
    QMutexLocker lock(&mutex);
    const auto it = infos.constFind(path);
    if (it != infos.constEnd())
        return *it;
    needsLoad(path);
    return ImageInfo();
}

bool ImageCache::isLoading(const QString& path) const
{
    QMutexLocker lock(&mutex);
    return pending.contains(path);
}

void ImageCache::startLoad(const QString& path)
{
    // Each task takes whichever queued load is most wanted when a thread is free for it:
    // there are never fewer tasks than queued loads.
    m_queued.append(path);
    m_pool.start(new ImageLoadTask(this), 0);
}

bool ImageCache::isShown(const QString& path) const
{
    for (const QSet<QString>& paths : m_shown) {
        if (paths.contains(path))
            return true;
    }
    return false;
}

QString ImageCache::takeNextLoad()
{
    // After paging through a long list the pictures on screen were asked for last; they
    // must not wait behind everything asked for on the way.
    for (int i = 0; i < m_queued.size(); ++i) {
        if (isShown(m_queued.at(i)))
            return m_queued.takeAt(i);
    }
    return m_queued.isEmpty() ? QString() : m_queued.takeFirst();
}

void ImageCache::setShown(const QObject* viewer, const QSet<QString>& paths)
{
    QMutexLocker lock(&mutex);
    const QSet<QString> before = paths.isEmpty() ? m_shown.take(viewer) : m_shown.value(viewer);
    if (!paths.isEmpty())
        m_shown.insert(viewer, paths);
    for (const QString& path : before) {
        if (paths.contains(path) || isShown(path))
            continue;
        if (m_queued.removeOne(path)) {
            pending.remove(path);
            m_wanted.remove(path);
        } else if (ImageLoadTask* task = m_running.value(path)) {
            // Its thread is wanted for what is on screen now.
            task->stop = true;
        }
    }
}

bool ImageCache::isStale(const ImageLoadResult& result) const
{
    quint64 changedAt = qMax(m_clearedAt, m_removedAt.value(result.path));
    if (isPdf(result.path))
        changedAt = qMax(changedAt, m_pdfChangedAt);
    return result.generation < changedAt;
}

void ImageCache::storeLoadedImage(ImageLoadResult result)
{
    QPixmap pixmap;
    if (result.hasScaled) {
        pixmap = QPixmap::fromImage(result.scaledImage);
        pixmap.setDevicePixelRatio(primaryPixelRatio());
    }
    QVector<QImage> dropped{std::move(result.image)};
    bool stored = false;
    {
        QMutexLocker lock(&mutex);
        const QString& path = result.path;
        pending.remove(path);
        const bool wanted = m_wanted.remove(path);
        if (isStale(result)) {
            // The file or the settings changed while it loaded: load it afresh if it is still shown.
            if (wanted) {
                pending.insert(path);
                startLoad(path);
            }
        } else if (!result.loaded) {
            m_failed.insert(path, Failure{now(), result.fileSize, result.fileModified, result.fileExists});
        } else {
            const qint64 t = now();
            if (result.hasInfo && !infos.contains(path))
                infos.insert(path, result.info);
            if (result.needOrigin && !originCache.contains(path)) {
                const QImage& image = dropped.first();
                originCache.insert(path, image, image.sizeInBytes(), t, &dropped);
            }
            // A thumbnail made for a former size is not shown; the next paint asks for the new one.
            if (result.hasScaled && result.sizeGeneration == m_sizeGeneration && !scaledCache.contains(path))
                scaledCache.insert(path, pixmap, result.scaledImage.sizeInBytes(), t);
            stored = true;
        }
    }
    releaseElsewhere(m_pool, std::move(dropped));
    if (stored)
        emit imageLoaded(result.path);
}

void ImageCache::setScaledSize(int w, int h)
{
    w = qMax(1, w);
    h = qMax(1, h);
    const qreal ratio = primaryPixelRatio();
    if (w == scaledWidth && h == scaledHeight && ratio == m_pixelRatio)
        return;
    QMutexLocker lock(&mutex);
    scaledWidth = w;
    scaledHeight = h;
    m_pixelRatio = ratio;
    scaledCache.clear();
    ++m_sizeGeneration;
}

void ImageCache::setPdfDpi(int dpi)
{
    if (dpi == pdfDpi)
        return;
    QMutexLocker lock(&mutex);
    pdfDpi = dpi;
    QVector<QImage> dropped;
    originCache.removeIf(isPdf, &dropped);
    removePdfKeys(infos);
    removePdfKeys(m_failed);
    m_pdfChangedAt = ++m_generation;
    lock.unlock();
    releaseElsewhere(m_pool, std::move(dropped));
}

void ImageCache::setPdfRendering(bool on)
{
    QMutexLocker lock(&mutex);
    if (on == pdfRendering)
        return;
    pdfRendering = on;
    removePdfKeys(m_failed);
    if (on)
        return;
    // Rendered pages of a switched-off kind are not shown any more; their memory goes too.
    scaledCache.removeIf(isPdf);
    QVector<QImage> dropped;
    originCache.removeIf(isPdf, &dropped);
    removePdfKeys(infos);
    m_pdfChangedAt = ++m_generation;
    lock.unlock();
    releaseElsewhere(m_pool, std::move(dropped));
}

void ImageCache::setMemoryLimits(qint64 scaledBytes, qint64 originBytes, qint64 protectMs)
{
    QMutexLocker lock(&mutex);
    scaledCache.setLimits(100, scaledBytes, protectMs);
    originCache.setLimits(10, originBytes, protectMs);
}

void ImageCache::remove(const QString& path)
{
    QVector<QImage> dropped;
    QMutexLocker lock(&mutex);
    scaledCache.remove(path);
    originCache.remove(path, &dropped);
    infos.remove(path);
    m_failed.remove(path);
    m_wanted.remove(path);
    m_removedAt.insert(path, ++m_generation);
    lock.unlock();
    releaseElsewhere(m_pool, std::move(dropped));
    emit imageRemoved(path);
}

void ImageCache::clear()
{
    QVector<QImage> dropped;
    QMutexLocker lock(&mutex);
    scaledCache.clear();
    originCache.clear(&dropped);
    infos.clear();
    m_failed.clear();
    m_wanted.clear();
    m_removedAt.clear();
    m_clearedAt = ++m_generation;
    lock.unlock();
    releaseElsewhere(m_pool, std::move(dropped));
}
