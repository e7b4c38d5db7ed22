#include "imagecache.h"
#include "testenvironment.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The lowered priority of picture threads stays with them. A process of its own: Qt
// spreads conversions of large images over the global pool, and threads it starts
// there from a picture thread inherit that thread's priority.
class TestImagePriority : public QObject
{
    Q_OBJECT

    // The nice value the test was started with: a run under nice starts every thread there.
    int m_startNice = 0;

private slots:
    void initTestCase()
    {
        errno = 0;
        m_startNice = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(errno, 0);
    }

    // Work queued on the global pool after pictures loaded (the dictionary load) runs at
    // the program's priority: no thread of it was lowered for a picture.
    void globalPoolKeepsItsPriority()
    {
        QTemporaryDir dir;
        ImageCache* cache = ImageCache::instance();
        QSignalSpy spy(cache, &ImageCache::imageLoaded);
        for (int i = 0; i < 8; ++i) {
            const QString path = dir.filePath(QString("p%1.png").arg(i));
            QImage image(60, 60, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(path, "PNG"));
            cache->getScaled(path);
        }
        VERDANO_TRY_COMPARE(spy.count(), 8);

        // As many tasks as the pool has threads, held until all run: every thread takes one.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore started;
        QSemaphore go;
        QMutex mutex;
        QVector<int> nices;
        for (int i = 0; i < threads; ++i) {
            pool->start([&] {
                errno = 0;
                const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
                // Read before the lock: waiting on a contended mutex sets errno.
                const bool read = errno == 0;
                {
                    const QMutexLocker lock(&mutex);
                    nices << (read ? nice : -100);
                }
                started.release();
                go.acquire();
            });
        }
        const bool allStarted = started.tryAcquire(threads, hangCeilingMs);
        go.release(threads);
        pool->waitForDone();
        QVERIFY(allStarted);
        QCOMPARE(nices, QVector<int>(threads, m_startNice));
    }
};

VERDANO_TEST_MAIN(TestImagePriority)
#include "tst_imagepriority.moc"
