/*
 * Tests BlockWriteDevice, which gathers writes into blocks before passing them on to the device
 * behind it. CountingDevice stands behind it: it keeps the bytes it accepts and the size of every
 * write call, and can refuse once a given room is full. writeInPieces feeds any device with pieces
 * of cycling sizes and returns what was accepted. The tests check that every byte arrives once and
 * in order, that the first failure stops all later writes, and that hashing behind the blocks
 * gives the same bytes and MD5 as hashing written directly.
 */
#include "blockwritedevice.h"
#include "hashingdevice.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtTest>

namespace {

// Takes up to room bytes and counts the writes that reach it.
class CountingDevice : public QIODevice
{
public:
    // A negative room means no limit. With room 100 and 90 bytes held, a 64-byte write is cut to
    // 10 and the next one fails.
    explicit CountingDevice(qint64 room = -1)
        : m_room(room)
    {
        // Opened unbuffered in the constructor, so each write on it reaches writeData at once and
        // the logged sizes are those the block device made.
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray bytes;
    QList<qint64> writes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Every call is logged, a refused one too, so a test can see whether the device was
        // written again after a failure.
        writes << size;
        qint64 n = size;
        if (m_room >= 0)
            n = qMin(size, m_room - bytes.size());
        // With no room left the write returns -1 rather than 0, so it reads as an error and not as
        // a short write.
        if (n <= 0)
            return -1;
        bytes.append(data, int(n));
        return n;
    }

private:
    qint64 m_room;
};

// Pieces of the sizes given, over and over, of varied bytes.
QByteArray writeInPieces(QIODevice& device, const QList<int>& pieces, int total)
{
    QByteArray written;
    int i = 0;
    while (written.size() < total) {
        // Sizes cycle through pieces and the last one is cut to reach total exactly: pieces {7}
        // with total 50 give seven pieces of 7 and one of 1.
        const int size = qMin(pieces.at(i++ % pieces.size()), total - written.size());
        QByteArray piece(size, Qt::Uninitialized);
        for (int k = 0; k < size; ++k)
            piece[k] = char('a' + (written.size() + k) % 26);
        // Stops at the first short or failed write and returns only what was fully accepted, so
        // the caller can compare its size with total.
        if (device.write(piece) != size)
            break;
        written += piece;
    }
    return written;
}

} // namespace

class TestBlockWriteDevice : public QObject
{
    Q_OBJECT
private slots:
    void passesBytesInBlocks_data()
    {
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("blockSize");
        // Total 0 leaves nothing to write, yet both flushes must still succeed.
        QTest::newRow("nothing") << QList<int> { 7 } << 0 << 64;
        QTest::newRow("less than a block") << QList<int> { 7 } << 50 << 64;
        QTest::newRow("exactly a block") << QList<int> { 8 } << 64 << 64;
        QTest::newRow("tokens over many blocks") << QList<int> { 1, 13, 5, 40 } << 10000 << 64;
        QTest::newRow("pieces of a block") << QList<int> { 64 } << 640 << 64;
        QTest::newRow("pieces larger than a block") << QList<int> { 3, 200, 1 } << 5000 << 64;
        QTest::newRow("default block") << QList<int> { 11, 3, 29 } << 3 * BlockWriteDevice::defaultBlockSize + 17
                                       << BlockWriteDevice::defaultBlockSize;
    }
    void passesBytesInBlocks()
    {
        QFETCH(QList<int>, pieces);
        QFETCH(int, total);
        QFETCH(int, blockSize);
        CountingDevice inner;
        BlockWriteDevice blocks(&inner, blockSize);
        QVERIFY(blocks.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray written = writeInPieces(blocks, pieces, total);
        QCOMPARE(written.size(), total);
        // Nothing is lost before the flush, and nothing is passed on twice.
        QVERIFY(written.startsWith(inner.bytes));
        QVERIFY(blocks.flushBlock());
        QCOMPARE(inner.bytes, written);
        QVERIFY(blocks.flushBlock());
        QCOMPARE(inner.bytes, written);
        // Every write but the last fills a block at least, unless a larger piece went on alone.
        const int largest = *std::max_element(pieces.begin(), pieces.end());
        for (int i = 0; i + 1 < inner.writes.size(); ++i)
            QVERIFY2(inner.writes.at(i) > blockSize - largest, qPrintable(QString::number(inner.writes.at(i))));
        // At most two writes per block of total: 640 bytes in blocks of 64 allow up to 20.
        QVERIFY(inner.writes.size() <= (total + blockSize - 1) / blockSize * 2);
        QVERIFY(!blocks.failed());
    }

    void stopsAtTheFirstFailure_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("total");
        QTest::newRow("no room") << qint64(0) << 1000;
        QTest::newRow("in a block") << qint64(100) << 1000;
        QTest::newRow("at a block's end") << qint64(128) << 1000;
        // Room 999 is one byte short of total, so only the final bytes cannot fit.
        QTest::newRow("only the last block") << qint64(999) << 1000;
    }
    // The device behind sees a prefix of the bytes and is not written again after a failure.
    void stopsAtTheFirstFailure()
    {
        QFETCH(qint64, room);
        QFETCH(int, total);
        CountingDevice inner(room);
        BlockWriteDevice blocks(&inner, 64);
        QVERIFY(blocks.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray written = writeInPieces(blocks, { 10 }, total);
        // The failure can show in a write, which ends writeInPieces early, or only at the flush;
        // either way flushed must be false.
        const bool flushed = written.size() == total && blocks.flushBlock();
        QVERIFY(!flushed);
        QVERIFY(blocks.failed());
        QVERIFY(inner.bytes.size() <= room);
        QVERIFY(written.startsWith(inner.bytes));
        // Writes made so far; a later write and flush must add none.
        const int writes = inner.writes.size();
        QCOMPARE(blocks.write("more", 4), qint64(-1));
        QVERIFY(!blocks.flushBlock());
        QCOMPARE(inner.writes.size(), writes);
    }

    // Hashed behind the blocks, the bytes hash as when written one by one.
    void hashIsTheSameThroughBlocks()
    {
        // The same 700000-byte stream, in pieces as small as one byte, goes once straight into a
        // HashingDevice and once through BlockWriteDevice in front of another.
        QBuffer direct;
        QVERIFY(direct.open(QIODevice::WriteOnly));
        HashingDevice directHash(&direct);
        QVERIFY(directHash.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray one = writeInPieces(directHash, { 1, 7, 300 }, 700000);

        QBuffer blocked;
        QVERIFY(blocked.open(QIODevice::WriteOnly));
        HashingDevice blockedHash(&blocked);
        QVERIFY(blockedHash.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        BlockWriteDevice blocks(&blockedHash);
        QVERIFY(blocks.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray two = writeInPieces(blocks, { 1, 7, 300 }, 700000);
        QVERIFY(blocks.flushBlock());

        QCOMPARE(one, two);
        QCOMPARE(blocked.data(), direct.data());
        QCOMPARE(blockedHash.result(), directHash.result());
        // The result must also equal MD5 of the whole stream, so HashingDevice is expected to hash
        // with MD5.
        QCOMPARE(blockedHash.result(), QCryptographicHash::hash(one, QCryptographicHash::Md5));
    }
};

QTEST_GUILESS_MAIN(TestBlockWriteDevice)
#include "tst_blockwritedevice.moc"
