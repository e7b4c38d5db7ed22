/*
 * Tests firstNonUtf8Place on a read-only QBuffer. It must return an invalid TextPlace when every
 * byte is UTF-8 or the input is empty. Otherwise it must give a one-based line and column, with
 * the column counted in characters, not bytes.
 */
#include "xmlfault.h"

#include <QBuffer>
#include <QTest>

// The place of the first bytes that are no UTF-8, which a refused package's message names:
// the line and the character on it as a text editor counts them.
class TestXmlFault : public QObject
{
    Q_OBJECT
private slots:
    void firstNonUtf8Place_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<qint64>("column");
        // A line of 0 in the data stands for no place found.
        QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(0);
        QTest::newRow("all UTF-8") << QByteArray("<a>Ячейка 😀\r\n€</a>\n") << qint64(0) << qint64(0);
        QTest::newRow("Windows Cyrillic on the third line")
            << QByteArray("<a>\n<b>é</b>\n  <c>\xcf\xf0\xe8</c>") << qint64(3) << qint64(6);
        // Two two-byte letters come first, so the bad byte is character 3 even though it is byte
        // 5.
        QTest::newRow("after letters of two bytes") << QByteArray("ЯЯ\xff") << qint64(1) << qint64(3);
        QTest::newRow("lead byte without its continuation") << QByteArray("ab\xd0z") << qint64(1) << qint64(3);
        // A sequence cut short only by the end of the input is not reported.
        QTest::newRow("a character cut off by the end") << QByteArray("\nab\xe2\x82") << qint64(0) << qint64(0);
        QTest::newRow("overlong form") << QByteArray("a\xc0\xbc") << qint64(1) << qint64(2);
        QTest::newRow("overlong form of three bytes") << QByteArray("a\xe0\x80\xbc") << qint64(1) << qint64(2);
        QTest::newRow("surrogate") << QByteArray("\n\n\xed\xa0\x80") << qint64(3) << qint64(1);
        QTest::newRow("past Unicode") << QByteArray("x\xf4\x90\x80\x80") << qint64(1) << qint64(2);
        QTest::newRow("continuation alone") << QByteArray("x\x80") << qint64(1) << qint64(2);
        QTest::newRow("far into a long file")
            << QByteArray("<Row>\n").repeated(30000) + "<Cell>\xe9</Cell>" << qint64(30001) << qint64(7);
    }
    void firstNonUtf8Place()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, line);
        QFETCH(qint64, column);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const TextPlace place = ::firstNonUtf8Place(device);
        QCOMPARE(place.isValid(), line > 0);
        if (line > 0) {
            QCOMPARE(place.line, line);
            QCOMPARE(place.column, column);
        }
    }
};

QTEST_GUILESS_MAIN(TestXmlFault)
#include "tst_xmlfault.moc"
