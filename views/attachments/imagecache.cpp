#include "imagecache.h"

#include "helpers.h"
#include "imageloadtask.h"
#include "pdfrender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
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

std::function<void()>& freedHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& queueHeldHook()
{
    static std::function<void()> hook;
    return hook;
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
    pool.start(
        [dropped = std::move(images)]() mutable {
            dropped.clear();
            if (const auto& hook = freedHook())
                hook();
        },
        1);
}

// Runs while the application object is torn down: loads must not outlive the
// cache they write to, nor hold the exit while a huge picture decodes.
void endLoads()
{
    ImageCache* cache = ImageCache::instance();
    cache->cancelLoads();
    cache->loadPool()->waitForDone();
}

} // namespace

QImage renderPdf(const QString& fileName, int dpi, const std::atomic<bool>* cancelled,
                 const std::function<void()>& beforeRead)
{
    PdfRenderHooks hooks;
    hooks.beforeRead = beforeRead;
    return renderPdfPage(fileName, dpi, QSize(), cancelled, hooks).image;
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
    // Made here, on the window's thread, at its priority.
    startRendererLauncher();
    m_retryQueue = new QTimer(this);
    m_retryQueue->setSingleShot(true);
    m_retryQueue->setInterval(1);
    connect(m_retryQueue, &QTimer::timeout, this, &ImageCache::applyQueueChanges);
    qAddPostRoutine(endLoads);
}

ImageCache::~ImageCache() = default;

void ImageCache::cancelLoads()
{
    // The program ends: here the window's thread may wait for the queue.
    QMutexLocker lock(&m_queueMutex);
    m_cancelled = true;
    m_pool.clear();
    m_queued.clear();
    for (const auto& stop : qAsConst(m_stops))
        *stop = true;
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

std::function<void(const QString&)>& ImageCache::takeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void ImageCache::setTakeHook(std::function<void(const QString&)> hook)
{
    takeHook() = std::move(hook);
}

std::function<void(const QString&, qint64, const QSize&)>& ImageCache::renderHook()
{
    static std::function<void(const QString&, qint64, const QSize&)> hook;
    return hook;
}

void ImageCache::setRenderHook(std::function<void(const QString&, qint64, const QSize&)> hook)
{
    renderHook() = std::move(hook);
}

void ImageCache::setFreedHook(std::function<void()> hook)
{
    freedHook() = std::move(hook);
}

void ImageCache::setQueueHeldHook(std::function<void()> hook)
{
    queueHeldHook() = std::move(hook);
}

ImageCache::Failure ImageCache::fileStamp(const QString& path)
{
    const QFileInfo file(path);
    return Failure{0, file.size(), file.lastModified().toMSecsSinceEpoch(), file.exists(), LoadFailure::None};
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
    if (const QPixmap* pixmap = scaledCache.object(path, now()))
        return *pixmap;
    needsLoad(path);
    return QPixmap();
}

QImage ImageCache::getOrigin(const QString& path)
{
    if (const QImage* image = originCache.object(path, now()))
        return *image;
    if (!m_originAsked.contains(path)) {
        m_originAsked.insert(path);
        // A load still waiting for a thread takes the full size along; one under way is
        // followed by another when it ends.
        if (pending.contains(path)) {
            withQueue([this, path] {
                for (ImageLoadJob& job : m_queued) {
                    if (job.path == path)
                        job.needOrigin = true;
                }
            });
        }
    }
    needsLoad(path);
    return QImage();
}

ImageInfo ImageCache::getInfo(const QString& path)
{
    const auto it = infos.constFind(path);
    if (it != infos.constEnd())
        return *it;
    needsLoad(path);
    return ImageInfo();
}

bool ImageCache::isLoading(const QString& path) const
{
    return pending.contains(path);
}

LoadFailure ImageCache::failure(const QString& path) const
{
    const auto failed = m_failed.constFind(path);
    return failed == m_failed.constEnd() ? LoadFailure::None : failed->reason;
}

void ImageCache::startLoad(const QString& path)
{
    ImageLoadJob job;
    job.path = path;
    job.needInfo = !infos.contains(path);
    job.needScaled = !scaledCache.contains(path);
    // A picture is decoded or rendered at full size only for a view that asked for it: a list
    // of thumbnails would otherwise hold the full-size pictures of its last ten files.
    job.needOrigin = !originCache.contains(path) && m_originAsked.contains(path);
    job.scaledTarget = QSize(int(scaledWidth * m_pixelRatio), int(scaledHeight * m_pixelRatio));
    job.pdfOn = pdfRendering;
    job.pdfDpi = pdfDpi;
    job.generation = m_generation;
    job.sizeGeneration = m_sizeGeneration;
    job.stop = std::make_shared<std::atomic<bool>>(false);
    job.result = std::make_shared<ImageLoadResult>();
    m_stops.insert(path, job.stop);
    withQueue([this, job] { m_queued.append(job); });
}

void ImageCache::withQueue(std::function<void()> change)
{
    m_queueChanges.append(std::move(change));
    applyQueueChanges();
}

void ImageCache::applyQueueChanges()
{
    if (m_queueChanges.isEmpty())
        return;
    if (!m_queueMutex.tryLock()) {
        m_retryQueue->start();
        return;
    }
    const QVector<std::function<void()>> changes = std::exchange(m_queueChanges, {});
    for (const auto& change : changes)
        change();
    // Each task takes whichever queued load is most wanted when a thread is free for it.
    const int tasks = m_cancelled ? 0 : qMax(0, int(m_queued.size()) - m_tasks);
    m_tasks += tasks;
    m_queueMutex.unlock();
    for (int i = 0; i < tasks; ++i)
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

bool ImageCache::takeJob(ImageLoadJob& job)
{
    QMutexLocker lock(&m_queueMutex);
    if (const auto& hook = queueHeldHook())
        hook();
    --m_tasks;
    if (m_cancelled)
        return false;
    if (m_queued.isEmpty())
        return false;
    // After paging through a long list the pictures on screen were asked for last; they
    // must not wait behind everything asked for on the way.
    // A picture asked for at full size is the one the user looks at, whether or not its view
    // has told it yet: a view asks for its picture before it paints and tells what it shows.
    int next = 0;
    bool shown = false;
    for (int i = 0; i < m_queued.size() && !shown; ++i) {
        const ImageLoadJob& queued = m_queued.at(i);
        shown = queued.needOrigin || m_shownNow.contains(queued.path);
        if (shown)
            next = i;
    }
    job = m_queued.takeAt(next);
    job.shown = shown;
    return true;
}

void ImageCache::setShown(const QObject* viewer, const QSet<QString>& paths)
{
    const QSet<QString> before = paths.isEmpty() ? m_shown.take(viewer) : m_shown.value(viewer);
    if (!paths.isEmpty())
        m_shown.insert(viewer, paths);
    QSet<QString> gone;
    for (const QString& path : before) {
        if (paths.contains(path) || isShown(path))
            continue;
        // Asked for while it loaded, but for a screen that is gone: only a new request
        // loads it again.
        m_wanted.remove(path);
        m_originAsked.remove(path);
        gone.insert(path);
    }
    QSet<QString> shownNow;
    for (const QSet<QString>& shown : qAsConst(m_shown))
        shownNow.unite(shown);
    withQueue([this, gone, shownNow] {
        m_shownNow = shownNow;
        for (const QString& path : gone) {
            // Shown or asked for again while this change waited for the queue: that is newer.
            if (isShown(path) || m_wanted.contains(path))
                continue;
            const auto queued = std::find_if(m_queued.begin(), m_queued.end(),
                                             [&](const ImageLoadJob& job) { return job.path == path; });
            if (queued != m_queued.end()) {
                m_queued.erase(queued);
                pending.remove(path);
                m_stops.remove(path);
            } else if (const auto stop = m_stops.value(path)) {
                // Its thread is wanted for what is on screen now.
                *stop = true;
            }
        }
    });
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
    const QString& path = result.path;
    if (m_cancelled)
        return;
    m_stops.remove(path);
    pending.remove(path);
    const bool wanted = m_wanted.remove(path);
    QVector<QImage> dropped{std::move(result.image)};
    bool stored = false;
    bool failed = false;
    if (result.stopped) {
        // Stopped when it went off screen; not a failure of the file. Asked for again
        // since, it is loaded afresh.
        if (wanted || isShown(path)) {
            pending.insert(path);
            startLoad(path);
        }
    } else if (isStale(result)) {
        // The file or the settings changed while it loaded: load it afresh if it is still wanted.
        if (wanted) {
            pending.insert(path);
            startLoad(path);
        }
    } else if (!result.loaded) {
        m_failed.insert(path,
            Failure{now(), result.fileSize, result.fileModified, result.fileExists, result.failure});
        // Each paint asks again: the file is named once, not at every try.
        if (!m_told.contains(path)) {
            m_told.insert(path);
            showStatus(QStringLiteral("Файл %1 не показан. %2.")
                           .arg(QDir::toNativeSeparators(path), loadFailureText(result.failure)));
        }
        failed = true;
    } else {
        m_told.remove(path);
        const qint64 t = now();
        if (result.hasInfo && !infos.contains(path))
            infos.insert(path, result.info);
        if (result.needOrigin && !originCache.contains(path)) {
            const QImage& image = dropped.first();
            originCache.insert(path, image, image.sizeInBytes(), t, &dropped);
            m_originAsked.remove(path);
        }
        // A thumbnail made for a former size is not shown; the next paint asks for the new one.
        if (result.hasScaled && result.sizeGeneration == m_sizeGeneration && !scaledCache.contains(path)) {
            const qint64 bytes = result.scaledImage.sizeInBytes();
            // Takes over the loading thread's pixels: a copy here would map fresh memory on
            // this thread for every arrival.
            QPixmap pixmap = QPixmap::fromImage(std::move(result.scaledImage));
            pixmap.setDevicePixelRatio(primaryPixelRatio());
            scaledCache.insert(path, pixmap, bytes, t);
        }
        // A full-size picture asked for while its thumbnail loaded comes next.
        if (m_originAsked.contains(path) && !originCache.contains(path)) {
            pending.insert(path);
            startLoad(path);
        }
        stored = true;
    }
    releaseElsewhere(m_pool, std::move(dropped));
    if (stored)
        emit imageLoaded(result.path);
    else if (failed)
        emit imageFailed(result.path);
}

void ImageCache::setScaledSize(int w, int h)
{
    w = qMax(1, w);
    h = qMax(1, h);
    const qreal ratio = primaryPixelRatio();
    if (w == scaledWidth && h == scaledHeight && ratio == m_pixelRatio)
        return;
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
    pdfDpi = dpi;
    QVector<QImage> dropped;
    originCache.removeIf(isPdf, &dropped);
    removePdfKeys(infos);
    removePdfKeys(m_failed);
    m_pdfChangedAt = ++m_generation;
    releaseElsewhere(m_pool, std::move(dropped));
}

void ImageCache::setPdfRendering(bool on)
{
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
    releaseElsewhere(m_pool, std::move(dropped));
}

void ImageCache::setMemoryLimits(qint64 scaledBytes, qint64 originBytes, qint64 protectMs)
{
    scaledCache.setLimits(100, scaledBytes, protectMs);
    originCache.setLimits(10, originBytes, protectMs);
}

void ImageCache::remove(const QString& path)
{
    QVector<QImage> dropped;
    scaledCache.remove(path);
    originCache.remove(path, &dropped);
    infos.remove(path);
    m_failed.remove(path);
    m_told.remove(path);
    m_wanted.remove(path);
    m_removedAt.insert(path, ++m_generation);
    releaseElsewhere(m_pool, std::move(dropped));
    emit imageRemoved(path);
}

void ImageCache::clear()
{
    QVector<QImage> dropped;
    scaledCache.clear();
    originCache.clear(&dropped);
    infos.clear();
    m_failed.clear();
    m_told.clear();
    m_wanted.clear();
    m_originAsked.clear();
    m_removedAt.clear();
    m_clearedAt = ++m_generation;
    releaseElsewhere(m_pool, std::move(dropped));
}
