#pragma once

#include "imageinfo.h"
#include "loadfailure.h"

#include <QImage>
#include <QRunnable>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class ImageCache;

// What a load task hands back to the cache's thread.
struct ImageLoadResult
{
    ImageCache* cache = nullptr;
    QString path;
    bool loaded = false;
    bool stopped = false;
    // Why it did not load; None when it loaded or was stopped.
    LoadFailure failure = LoadFailure::None;
    ImageInfo info;
    bool hasInfo = false;
    bool needOrigin = false;
    QImage image;
    bool hasScaled = false;
    QImage scaledImage;
    // When the task began, for telling results made stale by a later change.
    quint64 generation = 0;
    quint64 sizeGeneration = 0;
    // The file as the task saw it, so that a failed file is tried again only once it changed.
    qint64 fileSize = -1;
    qint64 fileModified = 0;
    bool fileExists = false;
};

// A queued load: what a loading thread is to do, as the window's thread saw it when asked.
struct ImageLoadJob
{
    QString path; // empty: nothing to load
    bool needInfo = false;
    bool needScaled = false;
    bool needOrigin = false;
    bool shown = false; // on screen or asked for at full size when a thread took it up
    QSize scaledTarget; // the thumbnail box in device pixels
    bool pdfOn = true;
    int pdfDpi = 200;
    quint64 generation = 0;
    quint64 sizeGeneration = 0;
    // Set on the cache's thread when the program ends or the picture went off screen: the
    // file's next read fails and a PDF page's renderer is killed.
    std::shared_ptr<std::atomic<bool>> stop;
    // Made on the cache's thread for the loading thread to fill.
    std::shared_ptr<ImageLoadResult> result;
};

// Reads one file (or renders a PDF's first page) on a pool thread: the cache's most
// wanted queued load when the thread is free.
class ImageLoadTask : public QRunnable
{
public:
    explicit ImageLoadTask(ImageCache* cache);
    void run() override;

private:
    // Fills the job's result; false when the program ends.
    bool load(const ImageLoadJob& job);

    ImageCache* m_cache;
};
