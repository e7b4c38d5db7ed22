#include "imagecache.h"
#include "testenvironment.h"

#include <QDir>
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
namespace {

// Each thread of the process as name=nice, from the kernel's own account.
QString threadNices()
{
    QStringList threads;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        // The nice value is the 19th field, the 17th after the name.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        threads << QStringLiteral("%1=%2").arg(QString::fromUtf8(stat.mid(open + 1, close - open - 1)),
                                             QString::fromLatin1(fields.value(16)));
    }
    return threads.join(QLatin1Char(' '));
}

} // namespace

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
        // A thread the pool starts now takes the nice value of this one, which the test does
        // not change: anything else is a thread lowered for pictures.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        errno = 0;
        const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        QCOMPARE(errno, 0);
        const QString before = threadNices();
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
        QStringList seen;
        for (int nice : qAsConst(nices))
            seen << QString::number(nice);
        QVERIFY2(nices == QVector<int>(threads, ownNice),
            qPrintable(QStringLiteral("the global pool's %1 threads ran at %2; the test thread at %3, started at %4; "
                                      "threads of the process before: %5")
                           .arg(threads)
                           .arg(seen.join(QLatin1Char(' ')))
                           .arg(ownNice)
                           .arg(m_startNice)
                           .arg(before)));
    }
};

VERDANO_TEST_MAIN(TestImagePriority)
#include "tst_imagepriority.moc"
