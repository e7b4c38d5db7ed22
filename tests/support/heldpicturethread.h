#pragma once

#include "hangceiling.h"
#include "imagecache.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

// The picture pool cut to one thread and that thread held until release(): loads asked for
// meanwhile wait, and then run one by one, so the order of the files read is the order loaded.
class HeldPictureThread
{
public:
    HeldPictureThread()
        : m_pool(ImageCache::instance()->loadPool())
        , m_threads(m_pool->maxThreadCount())
    {
        ImageCache::setReadHook([this](const QString& path) {
            const QMutexLocker lock(&m_mutex);
            if (!m_reads.contains(path)) {
                m_reads << path;
                m_log << path;
            }
        });
        ImageCache::setFreedHook([this] {
            const QMutexLocker lock(&m_mutex);
            m_log << QStringLiteral("freed");
        });
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] {
            m_held.release();
            m_released.acquire();
        });
    }
    ~HeldPictureThread()
    {
        release();
        m_pool->waitForDone();
        ImageCache::setReadHook({});
        ImageCache::setFreedHook({});
        m_pool->setMaxThreadCount(m_threads);
    }
    // Whether the thread is held now.
    bool holding() { return m_holding || (m_holding = m_held.tryAcquire(1, hangCeilingMs)); }
    void release()
    {
        if (m_releasedOnce)
            return;
        m_releasedOnce = true;
        m_released.release();
    }
    // The files read, each once, in the order of their first read.
    QStringList reads()
    {
        const QMutexLocker lock(&m_mutex);
        return m_reads;
    }
    // The same with "freed" wherever the thread freed pictures the cache let go.
    QStringList log()
    {
        const QMutexLocker lock(&m_mutex);
        return m_log;
    }

private:
    QThreadPool* m_pool;
    int m_threads;
    QSemaphore m_held;
    QSemaphore m_released;
    bool m_holding = false;
    bool m_releasedOnce = false;
    QMutex m_mutex;
    QStringList m_reads;
    QStringList m_log;
};
