#include "blockpool.h"

#include <QtTest>

class TestBlockPool : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        while (!BlockPool::instance().take().isNull()) { }
    }

    // A block given back comes out again with its room, without a fresh allocation.
    void keptBlockComesBackWithItsRoom()
    {
        QByteArray block(300 * 1024, 'x');
        const char* bytes = block.constData();
        BlockPool::instance().give(block);
        QVERIFY(block.isNull());
        QByteArray again = BlockPool::instance().take();
        QCOMPARE(again.constData(), bytes);
        QVERIFY(again.capacity() >= 300 * 1024);
        QVERIFY(BlockPool::instance().take().isNull());
    }

    // A block another holder still reads is let go, never handed out to be written over.
    void sharedBlockIsNotKept()
    {
        QByteArray block(1024, 'y');
        const QByteArray reader = block;
        BlockPool::instance().give(block);
        QVERIFY(block.isNull());
        QVERIFY(BlockPool::instance().take().isNull());
        QCOMPARE(reader, QByteArray(1024, 'y'));
    }

    // However many are given back, only a few are kept, none of them huge.
    void keepsOnlyAFew()
    {
        for (int i = 0; i < 100; ++i) {
            QByteArray block(64, char(i));
            BlockPool::instance().give(block);
        }
        int kept = 0;
        while (!BlockPool::instance().take().isNull())
            ++kept;
        QCOMPARE(kept, int(BlockPool::maxKept));
        QByteArray huge(BlockPool::maxKeptSize + 1, 'z');
        BlockPool::instance().give(huge);
        QVERIFY(huge.isNull());
        QVERIFY(BlockPool::instance().take().isNull());
    }
};

QTEST_GUILESS_MAIN(TestBlockPool)
#include "tst_blockpool.moc"
