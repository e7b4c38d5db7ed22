#include "cancellabledevice.h"
#include "testenvironment.h"

#include <QBuffer>
#include <QtTest>

#include <atomic>

// The device that lets a decode of an attachment stop, and the seam through which the
// tests and the benchmarks count the reads of files: a read it refuses is no read.
class TestCancellableDevice : public QObject
{
    Q_OBJECT

private slots:
    void readsAndTheirHook_data()
    {
        QTest::addColumn<bool>("stoppedBefore");
        QTest::addColumn<bool>("stoppedInTheHook");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<int>("hookCalls");
        QTest::newRow("going") << false << false << QByteArray("abcd") << 1;
        QTest::newRow("stopped before the read") << true << false << QByteArray() << 0;
        QTest::newRow("stopped while the hook runs") << false << true << QByteArray() << 1;
    }

    void readsAndTheirHook()
    {
        QFETCH(bool, stoppedBefore);
        QFETCH(bool, stoppedInTheHook);
        QFETCH(QByteArray, read);
        QFETCH(int, hookCalls);
        QByteArray bytes("abcdefgh");
        QBuffer source(&bytes);
        QVERIFY(source.open(QIODevice::ReadOnly));
        std::atomic<bool> stop{stoppedBefore};
        int calls = 0;
        CancellableDevice device(&source, stop, [&] {
            ++calls;
            if (stoppedInTheHook)
                stop = true;
        });
        char buffer[4];
        const qint64 got = device.read(buffer, sizeof buffer);
        QCOMPARE(got > 0 ? QByteArray(buffer, int(got)) : QByteArray(), read);
        QCOMPARE(calls, hookCalls);
        // Once stopped, every further read is refused and told to nobody.
        stop = true;
        QCOMPARE(device.read(buffer, sizeof buffer), qint64(-1));
        QCOMPARE(calls, hookCalls);
    }
};

VERDANO_TEST_MAIN(TestCancellableDevice)
#include "tst_cancellabledevice.moc"
