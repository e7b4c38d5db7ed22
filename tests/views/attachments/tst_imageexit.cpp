#include "imagecache.h"
#include "testenvironment.h"

#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>

// Leaving the program while a picture decodes. Cancelling is for good, so this
// runs in a process of its own.
class TestImageExit : public QObject
{
    Q_OBJECT

private slots:
    // A decode under way gives up at its next read: the exit does not wait for a huge
    // picture to finish, and nothing of it is stored.
    void decodeStopsWhenLeaving()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("noise.png");
        // Noise does not compress, so the decoder reads the file piece by piece.
        QImage noise(800, 800, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
        QVERIFY(noise.save(path, "PNG"));

        ImageCache* cache = ImageCache::instance();
        // Static: a load the test failed to stop must not reach into a finished frame.
        static QSemaphore decoding;
        static QSemaphore resume;
        static std::atomic<int> reads{0};
        ImageCache::setReadHook([] {
            if (++reads == 10) {
                decoding.release();
                resume.acquire();
            }
        });
        QSignalSpy loaded(cache, &ImageCache::imageLoaded);
        cache->getScaled(path);
        const bool midway = decoding.tryAcquire(1, hangCeilingMs);
        cache->cancelLoads();
        resume.release();
        cache->loadPool()->waitForDone();
        ImageCache::setReadHook({});
        QVERIFY(midway);
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(cache->getInfo(path), ImageInfo());
        QVERIFY2(reads < 20, qPrintable(QString::number(reads)));
    }
};

VERDANO_TEST_MAIN(TestImageExit)
#include "tst_imageexit.moc"
