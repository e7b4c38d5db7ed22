/*
 * Data-driven tests check that toFiniteDouble, given text as a QString or inside a QVariant,
 * returns the number and sets its flag only for finite values. It returns 0 with the flag false
 * for commas, words, empty text, NaN, infinities and overflow. A second test passes QVariants that
 * already hold a double, or hold nothing.
 */
#include "finitenumber.h"
#include "testenvironment.h"

#include <QVariant>
#include <limits>

class TestFiniteNumber : public QObject
{
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal point") << "1234.5" << true << 1234.5;
        QTest::newRow("negative") << "-0.25" << true << -0.25;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("blanks around") << " 7.5 " << true << 7.5;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("NaN") << "NaN" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("-inf") << "-inf" << false << 0.0;
        // 1e400 lies beyond the range of double, so it must fail rather than come back as
        // infinity.
        QTest::newRow("overflow") << "1e400" << false << 0.0;
    }
    void text()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // The flag starts as the opposite of the expected answer, so each comparison below proves
        // toFiniteDouble wrote it rather than leaving it alone.
        bool converted = !ok;
        QCOMPARE(toFiniteDouble(text, &converted), value);
        QCOMPARE(converted, ok);
        QCOMPARE(toFiniteDouble(QVariant(text), &converted), value);
        QCOMPARE(converted, ok);
    }

    void storedDoubles()
    {
        bool ok = false;
        QCOMPARE(toFiniteDouble(QVariant(2.5), &ok), 2.5);
        QVERIFY(ok);
        QCOMPARE(toFiniteDouble(QVariant(std::numeric_limits<double>::quiet_NaN()), &ok), 0.0);
        QVERIFY(!ok);
        QCOMPARE(toFiniteDouble(QVariant(std::numeric_limits<double>::infinity()), &ok), 0.0);
        QVERIFY(!ok);
        QCOMPARE(toFiniteDouble(QVariant(), &ok), 0.0);
        QVERIFY(!ok);
    }
};

VERDANO_TEST_MAIN(TestFiniteNumber)
#include "tst_finitenumber.moc"
