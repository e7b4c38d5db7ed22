#include "imagecache.h"
#include "testenvironment.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>

namespace {

void writeNoise(const QString& path, int side)
{
    // Noise does not compress, so the decoder reads the file piece by piece.
    QImage noise(side, side, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    QVERIFY(noise.save(path, "PNG"));
}

void writePage(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < 50; ++i)
        painter.drawLine(i * 100, 0, 5000 - i * 100, 7000);
}

// Reads of each file, and two loads held at chosen reads until the test lets them go.
// Static: a load the test failed to stop must not reach into a finished frame.
struct Reads
{
    QMutex mutex;
    QHash<QString, int> counts;
    QString heldPicture;
    QString heldPage;
    QSemaphore holding;
    QSemaphore resume;

    void read(const QString& path)
    {
        int count;
        {
            QMutexLocker lock(&mutex);
            count = ++counts[path];
        }
        // The picture is held in the middle of its decode, the page at its first read.
        if ((path == heldPicture && count == 10) || (path == heldPage && count == 1)) {
            holding.release();
            resume.acquire();
        }
    }
    int of(const QString& path)
    {
        QMutexLocker lock(&mutex);
        return counts.value(path);
    }
};

Reads& reads()
{
    static Reads r;
    return r;
}

} // namespace

// Leaving the program while pictures load. Cancelling is for good, so this runs in a
// process of its own.
class TestImageExit : public QObject
{
    Q_OBJECT

private slots:
    // A picture and a PDF page hold both loading threads while 20 pictures and 6 pages wait
    // behind them. Leaving stops the two at their next read and drops the waiting ones: the
    // exit does not wait for them, and nothing of them is stored.
    void leavingStopsLoadsAndDropsQueuedOnes()
    {
        QTemporaryDir dir;
        ImageCache* cache = ImageCache::instance();
        cache->loadPool()->setMaxThreadCount(2);
        Reads& r = reads();
        r.heldPicture = dir.filePath("held.png");
        r.heldPage = dir.filePath("held.pdf");
        writeNoise(r.heldPicture, 800);
        writePage(r.heldPage);
        QStringList queued;
        for (int i = 0; i < 20; ++i) {
            queued << dir.filePath(QString("queued%1.png").arg(i));
            writeNoise(queued.last(), 40);
        }
        for (int i = 0; i < 6; ++i) {
            queued << dir.filePath(QString("queued%1.pdf").arg(i));
            writePage(queued.last());
        }
        ImageCache::setReadHook([](const QString& path) { reads().read(path); });

        QSignalSpy loaded(cache, &ImageCache::imageLoaded);
        cache->getScaled(r.heldPicture);
        cache->getScaled(r.heldPage);
        // The window's thread hands the loads over: events are handled meanwhile.
        const bool held = HangCeiling::waitFor([&] { return r.holding.tryAcquire(2); }, hangCeilingMs);
        for (const QString& path : qAsConst(queued))
            cache->getScaled(path);
        for (const QString& path : qAsConst(queued))
            QVERIFY(cache->isLoading(path));
        const int pictureReadsBefore = r.of(r.heldPicture);

        cache->cancelLoads();
        r.resume.release(2);
        cache->loadPool()->waitForDone();
        ImageCache::setReadHook({});
        QVERIFY(held);
        for (const QString& path : qAsConst(queued))
            QVERIFY2(r.of(path) == 0, qPrintable(path));
        // The held loads read no further than the read that failed.
        QVERIFY2(r.of(r.heldPicture) <= pictureReadsBefore + 2, qPrintable(QString::number(r.of(r.heldPicture))));
        QVERIFY2(r.of(r.heldPage) <= 3, qPrintable(QString::number(r.of(r.heldPage))));
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(cache->getInfo(r.heldPicture), ImageInfo());
        QCOMPARE(cache->getInfo(r.heldPage), ImageInfo());
    }
};

VERDANO_TEST_MAIN(TestImageExit)
#include "tst_imageexit.moc"
