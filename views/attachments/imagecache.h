#pragma once

#include "imageinfo.h"
#include "imagestore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <functional>

class ImageLoadTask;
struct ImageLoadResult;

// The first page of a PDF file as an image; reads stop, and nothing is rendered, once
// cancelled is set.
QImage renderPdf(const QString& fileName, int dpi, const std::atomic<bool>* cancelled = nullptr,
                 const std::function<void()>& beforeRead = {});
double imageDpi(const QImage& image);

// Thumbnails, full-size images and image information of attachment files,
// loaded on a thread pool of their own and announced with imageLoaded. The
// getters answer at once, from memory or with an empty result.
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
    ~ImageCache() override;

    QPixmap getScaled(const QString& path);
    QImage getOrigin(const QString& path);
    ImageInfo getInfo(const QString& path);

    // A load for the path is queued or running.
    bool isLoading(const QString& path) const;

    // The pictures a view has on screen now, in place of what it reported before; none when
    // it is hidden or gone. Their loads go first; a queued load of a picture that was shown
    // and no view shows any more is dropped, to be asked for again when it comes back.
    void setShown(const QObject* viewer, const QSet<QString>& paths);

    void setScaledSize(int w, int h);
    void setPdfDpi(int dpi);
    void setPdfRendering(bool on);
    // Byte bounds of the two image stores and how long a used entry is safe from the count bound.
    void setMemoryLimits(qint64 scaledBytes, qint64 originBytes, qint64 protectMs = 2000);

    // An image with more pixels than this is refused before it is decoded.
    static constexpr qint64 maxPixels = 100'000'000;

    // Read by the views on the GUI thread; written only there, under the mutex.
    int scaledWidth = 120;
    int scaledHeight = 120;
    bool pdfRendering = true;
    int pdfDpi = 200;

public slots:
    void remove(const QString& path);
    void clear();

signals:
    void imageLoaded(QString path);
    // The views showing it ask again on their next paint.
    void imageRemoved(QString path);

private:
    friend class ImageLoadTask;

    // A file that did not load, and what it looked like then.
    struct Failure
    {
        qint64 checkedAt;
        qint64 size;
        qint64 modified;
        bool exists;
    };

    ImageCache();
    bool needsLoad(const QString& path);
    void startLoad(const QString& path);
    // The next queued load for a thread that is free, or an empty path; under the mutex.
    QString takeNextLoad();
    bool isShown(const QString& path) const;
    void storeLoadedImage(ImageLoadResult result);
    bool isStale(const ImageLoadResult& result) const;
    static Failure fileStamp(const QString& path);
    static std::function<void(const QString&)>& readHook();
    qint64 now() const { return m_clock.elapsed(); }

    ImageStore<QPixmap> scaledCache;
    ImageStore<QImage> originCache;
    QHash<QString, ImageInfo> infos;
    QSet<QString> pending;
    mutable QMutex mutex;

    qreal m_pixelRatio = 1;
    quint64 m_generation = 0;
    quint64 m_clearedAt = 0;
    quint64 m_pdfChangedAt = 0;
    quint64 m_sizeGeneration = 0;
    QHash<QString, quint64> m_removedAt;
    QSet<QString> m_wanted; // asked for while a load was under way
    QStringList m_queued;   // loads waiting for a thread, in the order asked for
    QHash<QString, ImageLoadTask*> m_running;
    QHash<const QObject*, QSet<QString>> m_shown;
    QHash<QString, Failure> m_failed;
    QElapsedTimer m_clock;
    std::atomic<bool> m_cancelled{false};
    QThreadPool m_pool;
};
