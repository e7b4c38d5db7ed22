#include "hangceiling.h"
#include "writebehinddevice.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The digest of the bytes given at once.
QByteArray digestOf(const QByteArray& bytes)
{
    ContentHash hash;
    hash.addData(bytes.constData(), bytes.size());
    return hash.result();
}

// Keeps what reaches it; refuses the write numbered failAt (from 0), and holds the first
// write until let go when asked to.
class InnerDevice : public QIODevice
{
public:
    explicit InnerDevice(int failAt = -1, bool holdFirst = false)
        : m_failAt(failAt)
        , m_holdFirst(holdFirst)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray bytes;
    // The thread of each write that reached the device.
    std::vector<std::thread::id> writers;
    std::atomic<int> entered { 0 };
    QSemaphore release;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const int index = entered++;
        if (index == 0 && m_holdFirst)
            release.acquire();
        if (index == m_failAt)
            return -1;
        bytes.append(data, int(size));
        writers.push_back(std::this_thread::get_id());
        return size;
    }

private:
    const int m_failAt;
    const bool m_holdFirst;
};

QByteArray block(int index)
{
    // Blocks of differing sizes and contents, so a lost or swapped one shows.
    return QByteArray(1000 + index * 37, char('a' + index % 26));
}

} // namespace

class TestWriteBehindDevice : public QObject
{
    Q_OBJECT

private slots:
    void bytesAndHashAsWritten_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("maxQueued");
        // Every other block handed over whole rather than written.
        QTest::addColumn<bool>("handed");
        QTest::newRow("nothing") << 0 << 2 << false;
        QTest::newRow("one block") << 1 << 2 << false;
        QTest::newRow("one block handed") << 1 << 2 << true;
        QTest::newRow("a queue's worth") << 3 << 3 << false;
        QTest::newRow("many through a short queue") << 200 << 1 << false;
        QTest::newRow("many through a long queue") << 200 << 4 << false;
        QTest::newRow("written and handed through a short queue") << 200 << 1 << true;
        QTest::newRow("one block in place") << 1 << 0 << false;
        QTest::newRow("written and handed in place") << 200 << 0 << true;
    }
    void bytesAndHashAsWritten()
    {
        QFETCH(int, blocks);
        QFETCH(int, maxQueued);
        QFETCH(bool, handed);
        InnerDevice inner;
        QByteArray expected;
        WriteBehindDevice device(&inner, maxQueued);
        QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (int i = 0; i < blocks; ++i) {
            QByteArray bytes = block(i);
            expected += bytes;
            if (handed && i % 2 == 0)
                QVERIFY(device.writeBlock(std::move(bytes)));
            else
                QCOMPARE(device.write(bytes), qint64(bytes.size()));
        }
        QVERIFY(device.finish());
        QCOMPARE(inner.bytes, expected);
        QCOMPARE(device.result(), digestOf(expected));
        // Finishing twice, as the destructor does after a caller, changes nothing.
        QVERIFY(device.finish());
        QCOMPARE(device.write("more"), qint64(-1));
        QVERIFY(!device.writeBlock(QByteArray("more")));
    }

    // Without room for waiting blocks, every block has reached the device, on the
    // producing thread, by the time its write returns.
    void inPlaceWritesOnTheProducingThread()
    {
        InnerDevice inner;
        WriteBehindDevice device(&inner, 0);
        QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QByteArray expected;
        for (int i = 0; i < 6; ++i) {
            QByteArray bytes = block(i);
            expected += bytes;
            if (i % 2 == 0)
                QVERIFY(device.writeBlock(std::move(bytes)));
            else
                QCOMPARE(device.write(bytes), qint64(bytes.size()));
            QCOMPARE(inner.entered.load(), i + 1);
        }
        QVERIFY(device.finish());
        QCOMPARE(inner.bytes, expected);
        QCOMPARE(inner.writers, std::vector<std::thread::id>(6, std::this_thread::get_id()));
    }

    void failedBlockFailsTheWhole_data()
    {
        QTest::addColumn<int>("failAt");
        QTest::addColumn<int>("maxQueued");
        QTest::newRow("first block") << 0 << 2;
        QTest::newRow("middle block") << 10 << 2;
        QTest::newRow("last block") << 19 << 2;
        QTest::newRow("first block in place") << 0 << 0;
        QTest::newRow("middle block in place") << 10 << 0;
    }
    // The first refused block fails the finish, and nothing after it reaches the device.
    void failedBlockFailsTheWhole()
    {
        QFETCH(int, failAt);
        QFETCH(int, maxQueued);
        const int blocks = 20;
        InnerDevice inner(failAt);
        QByteArray before;
        for (int i = 0; i < failAt; ++i)
            before += block(i);
        WriteBehindDevice device(&inner, maxQueued);
        QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (int i = 0; i < blocks; ++i) {
            // Once the failure is seen every later write is refused.
            if (device.write(block(i)) < 0) {
                QCOMPARE(device.write(block(i)), qint64(-1));
                QVERIFY(!device.writeBlock(block(i)));
            }
        }
        QVERIFY(!device.finish());
        QCOMPARE(inner.bytes, before);
        QCOMPARE(inner.entered.load(), failAt + 1);
    }

    // A producer waiting for room in a full queue is let go when the writer fails.
    void failureReleasesAWaitingProducer()
    {
        const int maxQueued = 2;
        InnerDevice inner(0, true);
        WriteBehindDevice device(&inner, maxQueued);
        QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // One block held in the writer, a full queue, and one more that has to wait.
        const int blocks = maxQueued + 2;
        std::atomic<int> started { 0 };
        std::atomic<bool> done { false };
        std::atomic<int> refused { 0 };
        std::thread producer([&] {
            for (int i = 0; i < blocks; ++i) {
                ++started;
                if (device.write(block(i)) < 0)
                    ++refused;
            }
            done = true;
        });
        VERDANO_TRY_COMPARE(inner.entered.load(), 1);
        VERDANO_TRY_COMPARE(started.load(), blocks);
        QVERIFY(!done);
        inner.release.release();
        VERDANO_TRY_VERIFY(done);
        producer.join();
        QCOMPARE(refused.load(), 1);
        QVERIFY(!device.finish());
        QVERIFY(inner.bytes.isEmpty());
        QCOMPARE(inner.entered.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWriteBehindDevice)
#include "tst_writebehinddevice.moc"
