#pragma once

#include "imageinfo.h"
#include "imageloadtask.h"
#include "imagestore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// The first page of a PDF file as an image; reads stop, and nothing is rendered, once
// cancelled is set.
QImage renderPdf(const QString& fileName, int dpi, const std::atomic<bool>* cancelled = nullptr,
                 const std::function<void()>& beforeRead = {});
double imageDpi(const QImage& image);

// Thumbnails, full-size images and image information of attachment files,
// loaded on a thread pool of their own and announced with imageLoaded. The
// getters answer at once, from memory or with an empty result. The stores are the
// window's thread's alone; the loading threads share only the queue of loads, which
// the window's thread never waits for, and hand back their results by queued calls. Apart
// from the pictures themselves, a loading thread fills memory the window's thread made and
// frees, and frees none of the window's: glibc frees a block under the lock of the arena it
// came from, and a lowered thread starved while it holds that lock would hold the window.
class ImageCache : public QObject
{
    Q_OBJECT
public:
    static ImageCache* instance();
    // Threads of the pool that loads pictures: all cores but one.
    static int loadThreads();
    // The pool the loads run on, apart from the global one: its threads run at a
    // lower priority that they keep, which other work must not inherit.
    QThreadPool* loadPool() { return &m_pool; }
    // For the program's exit: loads under way give up at their next read and queued
    // ones are dropped; no load runs to its end after this.
    void cancelLoads();
    // Called on the loading thread before each read of a picture or PDF file, with its path.
    static void setReadHook(std::function<void(const QString& path)> hook);
    // Called on a loading thread when it takes up a picture, with its path.
    static void setTakeHook(std::function<void(const QString& path)> hook);
    // Called on the loading thread once the renderer of a PDF page told what it renders, with
    // the renderer's process and the size of the rendering in pixels.
    static void setRenderHook(std::function<void(const QString& path, qint64 pid, const QSize& page)> hook);
    // Called on a loading thread after it freed pictures the cache let go.
    static void setFreedHook(std::function<void()> hook);
    // Called on a loading thread while it holds the queue, before it takes a load from it.
    static void setQueueHeldHook(std::function<void()> hook);
    ~ImageCache() override;

    QPixmap getScaled(const QString& path);
    // A picture at full size is loaded only once this asked for it; a thumbnail is decoded
    // or rendered at little more than its own size where the format allows.
    QImage getOrigin(const QString& path);
    ImageInfo getInfo(const QString& path);

    // A load for the path is queued or running.
    bool isLoading(const QString& path) const;
    // Why the path's last load failed; None when it did not fail or is tried again.
    LoadFailure failure(const QString& path) const;

    // The pictures a view has on screen now, in place of what it reported before; none when
    // it is hidden or gone. Their loads go first; a queued load of a picture that was shown
    // and no view shows any more is dropped, and a running one stopped, to be asked for
    // again when it comes back.
    void setShown(const QObject* viewer, const QSet<QString>& paths);

    void setScaledSize(int w, int h);
    void setPdfDpi(int dpi);
    void setPdfRendering(bool on);
    // Byte bounds of the two image stores and how long a used entry is safe from the count bound.
    void setMemoryLimits(qint64 scaledBytes, qint64 originBytes, qint64 protectMs = 2000);

    // An image with more pixels than this is refused before it is decoded.
    static constexpr qint64 maxPixels = 100'000'000;

    // Read by the views; written only on the window's thread.
    int scaledWidth = 120;
    int scaledHeight = 120;
    bool pdfRendering = true;
    int pdfDpi = 200;

public slots:
    void remove(const QString& path);
    void clear();

signals:
    void imageLoaded(QString path);
    // The path did not load: the views showing it say why.
    void imageFailed(QString path);
    // The views showing it ask again on their next paint.
    void imageRemoved(QString path);

private:
    friend class ImageLoadTask;

    // A file that did not load, why, and what it looked like then.
    struct Failure
    {
        qint64 checkedAt;
        qint64 size;
        qint64 modified;
        bool exists;
        LoadFailure reason;
    };

    ImageCache();
    bool needsLoad(const QString& path);
    void startLoad(const QString& path);
    // Runs the change of the shared queue now or, when a loading thread holds the queue, as
    // soon as it is free: the window's thread never waits for a thread that runs lowered.
    void withQueue(std::function<void()> change);
    void applyQueueChanges();
    // On a loading thread: the most wanted queued load; false when none is there for it.
    bool takeJob(ImageLoadJob& job);
    bool isShown(const QString& path) const;
    void storeLoadedImage(ImageLoadResult result);
    bool isStale(const ImageLoadResult& result) const;
    static Failure fileStamp(const QString& path);
    static std::function<void(const QString&)>& readHook();
    static std::function<void(const QString&)>& takeHook();
    static std::function<void(const QString&, qint64, const QSize&)>& renderHook();
    qint64 now() const { return m_clock.elapsed(); }

    // The window's thread only.
    ImageStore<QPixmap> scaledCache;
    ImageStore<QImage> originCache;
    QHash<QString, ImageInfo> infos;
    QSet<QString> pending;
    qreal m_pixelRatio = 1;
    quint64 m_generation = 0;
    quint64 m_clearedAt = 0;
    quint64 m_pdfChangedAt = 0;
    quint64 m_sizeGeneration = 0;
    QHash<QString, quint64> m_removedAt;
    QSet<QString> m_wanted;      // asked for while a load was under way
    QSet<QString> m_originAsked; // pictures asked for at full size
    QHash<const QObject*, QSet<QString>> m_shown;
    QHash<QString, Failure> m_failed;
    QSet<QString> m_told; // failures named on the status line
    QHash<QString, std::shared_ptr<std::atomic<bool>>> m_stops; // of the loads queued or running
    QElapsedTimer m_clock;
    QVector<std::function<void()>> m_queueChanges; // waiting for the queue to be free
    QTimer* m_retryQueue = nullptr;

    // Shared with the loading threads, under m_queueMutex: short bookkeeping only.
    QMutex m_queueMutex;
    QVector<ImageLoadJob> m_queued; // loads waiting for a thread, in the order asked for
    QSet<QString> m_shownNow;       // what any view shows
    int m_tasks = 0; // tasks started that have not looked at the queue yet

    std::atomic<bool> m_cancelled{false};
    QThreadPool m_pool;
};
