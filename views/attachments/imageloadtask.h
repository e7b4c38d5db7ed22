#pragma once

#include "imageinfo.h"

#include <QImage>
#include <QRunnable>
#include <QString>

#include <atomic>

class ImageCache;

// What a load task hands back to the cache's thread.
struct ImageLoadResult
{
    ImageCache* cache = nullptr;
    QString path;
    bool loaded = false;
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

// Reads one file (or renders a PDF's first page) on a pool thread: the cache's most
// wanted queued load when the thread is free.
class ImageLoadTask : public QRunnable
{
public:
    explicit ImageLoadTask(ImageCache* cache);
    void run() override;

    QString path; // the file being loaded
    ImageCache* cache;
    // Set, under the cache's mutex, when the program ends or the picture went off screen:
    // the file's next read fails.
    std::atomic<bool> stop{false};

private:
    void loadOne();
};
