/*
 * Tests the shared helper functions: file names and extensions, truth texts, the stored software
 * version, status lines, number parsing, rounding and fixed-point writing, quoting and file URLs,
 * XML root sniffing and copying between devices. Most tests are data-driven: a _data slot lists
 * rows, and the slot of the same name fetches one row and compares the helper's result. cleanup
 * removes the stored version, turns status time stamps off and empties the StatusCollector, so
 * what one row sets does not reach the next. The number tests take QLocale::c() as the reference
 * for reading and writing values.
 */
#include "helpers.h"
#include "names.h"
#include "statuscollector.h"
#include "testenvironment.h"

#include <QBuffer>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets NumberGrouping serve as a column type in QTest data rows.
Q_DECLARE_METATYPE(NumberGrouping)

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // softwareVersion reads this key from QSettings; removing it makes each row start from the
        // absent case.
        QSettings().remove(QStringLiteral("softwareVersion"));
        setStatusDateTime(false);
        StatusCollector::instance().clear();
    }

    void fileExt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("plain") << "pack.xml" << "xml";
        // An extension is taken only after the last separator, so a dot in a folder name does not
        // count.
        QTest::newRow("dot before separator") << "dir.old/file" << "";
        QTest::newRow("backslash fixes separator") << "C:\\dir/file.txt" << "txt";
        // The dot lies before a backslash, so a backslash also ends the part that may hold an
        // extension.
        QTest::newRow("backslash then slash") << "a.b\\c/d" << "";
        // A name that is only a dot and a word still has an extension: ".bashrc" gives "bashrc".
        QTest::newRow("leading dot") << ".bashrc" << "bashrc";
        QTest::newRow("none") << "README" << "";
        QTest::newRow("two dots") << "a.tar.gz" << "gz";
    }
    void fileExt()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(::fileExt(name), ext);
    }

    void replaceFileExt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("result");
        QTest::newRow("replace") << "pack.xml" << "zip" << "pack.zip";
        QTest::newRow("add") << "pack" << "zip" << "pack.zip";
        QTest::newRow("remove") << "pack.xml" << "" << "pack";
        QTest::newRow("remove none") << "pack" << "" << "pack";
        // The empty extension after a trailing dot counts as none, so the new one is added after
        // the dot, giving two.
        QTest::newRow("trailing dot") << "pack." << "zip" << "pack..zip";
        QTest::newRow("folder dot") << "dir.d/pack" << "sig" << "dir.d/pack.sig";
    }
    void replaceFileExt()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, result);
        QCOMPARE(::replaceFileExt(name, ext), result);
    }

    void checkExtAndConcat()
    {
        // An existing extension is matched regardless of case and kept as written; an empty name
        // stays empty rather than becoming ".xq".
        QCOMPARE(checkExt("Data.XQ", "xq"), QString("Data.XQ"));
        QCOMPARE(checkExt("Data", "xq"), QString("Data.xq"));
        QCOMPARE(checkExt("Data", ""), QString("Data"));
        QCOMPARE(checkExt("", "xq"), QString());
        // concatPath skips empty parts and adds a slash only where the part before lacks one, so a
        // part starting with a slash gives a double slash.
        QCOMPARE(concatPath("a/", "b", "c"), QString("a/b/c"));
        QCOMPARE(concatPath("", "b", ""), QString("b"));
        QCOMPARE(concatPath("a", "/b"), QString("a//b"));
        // concatPathFile adds a slash after any non-empty folder, even one ending in a slash, and
        // gives nothing when the file name is empty.
        QCOMPARE(concatPathFile("", "f.txt"), QString("f.txt"));
        QCOMPARE(concatPathFile("d/", "f.txt"), QString("d//f.txt"));
        QCOMPARE(concatPathFile("d", ""), QString());
    }

    void isTrue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        // Only empty text, "0" and the forms of false listed are false; any other text, "no" or "
        // 0" with a blank included, is true.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("no") << "no" << true;
        QTest::newRow("blank 0") << " 0" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("true") << "true" << true;
    }
    void isTrue()
    {
        QFETCH(QString, text);
        QFETCH(bool, result);
        QCOMPARE(::isTrue(text), result);
    }

    void noYes()
    {
        // Both functions give the same two fixed texts; an integer variant of any width or
        // signedness counts as integer, a double or a string does not.
        QCOMPARE(bNoYes(true), QString("Да"));
        QCOMPARE(bNoYes(false), QString("Нет"));
        QCOMPARE(vNoYes(QVariant(1)), QString("Да"));
        QVERIFY(isIntVariant(QVariant(qlonglong(1))));
        QVERIFY(isIntVariant(QVariant(1u)));
        QVERIFY(!isIntVariant(QVariant(1.0)));
        QVERIFY(!isIntVariant(QVariant("1")));
    }

    void softwareVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("result");
        // With nothing stored the built-in 2.0.7 comes back; a stored version wins only when it
        // compares higher part by part, so 2.0.10 beats 2.0.7 and 1.10 does not.
        QTest::newRow("absent") << "" << "2.0.7";
        QTest::newRow("2.1.0") << "2.1.0" << "2.1.0";
        QTest::newRow("2.0.10") << "2.0.10" << "2.0.10";
        QTest::newRow("10") << "10" << "10";
        QTest::newRow("3.0") << "3.0" << "3.0";
        QTest::newRow("1.9.9") << "1.9.9" << "2.0.7";
        QTest::newRow("2.0.6") << "2.0.6" << "2.0.7";
        QTest::newRow("1.10") << "1.10" << "2.0.7";
        QTest::newRow("10.00 beats 2.0.7") << "10.00" << "10.00";
        QTest::newRow("2.0.7.1") << "2.0.7.1" << "2.0.7.1";
        QTest::newRow("2.0") << "2.0" << "2.0.7";
        // Text that is not all numbers, wholly or in one part, falls back to the built-in version.
        QTest::newRow("letters") << "abc" << "2.0.7";
        QTest::newRow("2.0.x") << "2.0.x" << "2.0.7";
    }
    void softwareVersion()
    {
        QFETCH(QString, stored);
        QFETCH(QString, result);
        if (!stored.isEmpty())
            QSettings().setValue("softwareVersion", stored);
        QCOMPARE(::softwareVersion(false), result);
    }

    void softwareVersionWithPlatform()
    {
        const QString v = ::softwareVersion(true);
        // With the platform flag the version is followed by " - ", and the build CPU architecture
        // appears in the text.
        QVERIFY2(v.startsWith("2.0.7 - "), qPrintable(v));
        QVERIFY2(v.endsWith(" арх. для Linux"), qPrintable(v));
        QVERIFY(v.contains(QSysInfo::buildCpuArchitecture()));
    }

    void showStatus()
    {
        auto& status = StatusCollector::instance();
        ::showStatus("Загружен файл: a.vdp");
        // Without time stamps the line reaches the collector exactly as given.
        QCOMPARE(status.takeLines(), QStringList{"Загружен файл: a.vdp"});
        setStatusDateTime(true);
        ::showStatus("строка");
        const QStringList lines = status.takeLines();
        QCOMPARE(lines.size(), 1);
        // With time stamps on, the line is prefixed by date and time to the millisecond and " : ".
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} : строка$)").match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
    }

    void showStatusWithoutSenderDoesNothing()
    {
        MessageSenderObject* saved = g_messageSender;
        // The global sender is restored before the check, so a failed comparison cannot leave the
        // later tests without it.
        setGlobalMessageSender(nullptr);
        ::showStatus("никуда");
        setGlobalMessageSender(saved);
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    void textToVariantNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("result");
        const QVariant invalid;
        // Comma and point both work as the decimal mark, and rounding is half up on the decimal
        // text: 2,345 gives 2.35 and 1.005 gives 1.01, though neither is exact in binary, while
        // -0.125 gives -0.12.
        QTest::newRow("2,345 d2") << "2,345" << 2 << QVariant(2.35);
        QTest::newRow("1.005 d2") << "1.005" << 2 << QVariant(1.01);
        QTest::newRow("-0.125 d2") << "-0.125" << 2 << QVariant(-0.12);
        QTest::newRow("1,25e1 d1") << "1,25e1" << 1 << QVariant(12.5);
        // With no decimals the result is a qlonglong rather than a double: "12." gives 12, "1.5"
        // gives 2 and "-2.5" gives -2.
        QTest::newRow("12. d0") << "12." << 0 << QVariant(qlonglong(12));
        QTest::newRow("1.5 d0") << "1.5" << 0 << QVariant(qlonglong(2));
        QTest::newRow("-2.5 d0") << "-2.5" << 0 << QVariant(qlonglong(-2));
        // With no decimals any exponent is refused, even a complete "1e5"; with decimals 1e5 is
        // read as a double.
        QTest::newRow("1.5e d0") << "1.5e" << 0 << invalid;
        QTest::newRow("1e5 d0") << "1e5" << 0 << invalid;
        QTest::newRow("1e5 d2") << "1e5" << 2 << QVariant(100000.0);
        QTest::newRow("letters") << "abc" << 2 << invalid;
        QTest::newRow("-0.005 d2") << "-0.005" << 2 << QVariant(0.0);
        QTest::newRow("integer") << " -42 " << 0 << QVariant(qlonglong(-42));
        QTest::newRow("group separators rejected") << "1,234,5" << 2 << invalid;
        // Integers past the qlonglong range, before or after rounding, give an invalid variant
        // rather than a wrapped value.
        QTest::newRow("beyond int64 integer") << "99999999999999999999" << 0 << invalid;
        QTest::newRow("beyond int64 rounded") << "99999999999999999999.5" << 0 << invalid;
        QTest::newRow("below int64 rounded") << "-9223372036854775809.5" << 0 << invalid;
        // Where the value scaled by ten to the decimals would not fit, the double comes back
        // unrounded.
        QTest::newRow("big float unrounded") << "1234567890123456.789" << 2 << QVariant(1234567890123456.789);
        QTest::newRow("long decimals not scaled into overflow") << "100000000000000.1234567" << 6
                                                                << QVariant(100000000000000.1234567);
        QTest::newRow("more digits than 20 decimals") << "1,000000000000000000005" << 20 << QVariant(1.0);
    }
    void textToVariantNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QVariant, result);
        const QVariant v = ::textToVariantNumber(text, decimals);
        // An invalid result stands for refused text; for a valid one both the type, qlonglong or
        // double, and the value must match.
        QCOMPARE(v.isValid(), result.isValid());
        if (!result.isValid())
            return;
        QCOMPARE(v.userType(), result.userType());
        if (result.userType() == QMetaType::Double)
            QCOMPARE(v.toDouble(), result.toDouble());
        else
            QCOMPARE(v.toLongLong(), result.toLongLong());
    }

    // Group separators count only where the locale itself writes them.
    void numberGrouping_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<NumberGrouping>("grouping");
        const auto en = QLocale::English;
        const auto de = QLocale::German;
        // Under English a comma groups only when the first group has one to three digits not
        // starting with 0 and each later group has three: "1,234" is placed, "0,125" and
        // "1234,567" are misplaced.
        QTest::newRow("no separator") << en << "1234.5" << NumberGrouping::None;
        QTest::newRow("a group") << en << "1,234" << NumberGrouping::Placed;
        QTest::newRow("groups and decimals") << en << "-12,345,678.25" << NumberGrouping::Placed;
        QTest::newRow("leading 0") << en << "0,125" << NumberGrouping::Misplaced;
        QTest::newRow("leading 0 and decimals") << en << "0,500.5" << NumberGrouping::Misplaced;
        QTest::newRow("first group of 0s") << en << "01,250" << NumberGrouping::Misplaced;
        QTest::newRow("first group of four") << en << "1234,567" << NumberGrouping::Misplaced;
        QTest::newRow("group of two") << en << "1,23,456" << NumberGrouping::Misplaced;
        QTest::newRow("group of four") << en << "12,3456" << NumberGrouping::Misplaced;
        QTest::newRow("group of two before the point") << en << "1,23.5" << NumberGrouping::Misplaced;
        QTest::newRow("separator after the point") << en << "1.234,5" << NumberGrouping::Misplaced;
        QTest::newRow("no first group") << en << ",125" << NumberGrouping::Misplaced;
        QTest::newRow("a letter") << en << "1,2a" << NumberGrouping::Misplaced;
        // A short last group or a separator just typed, at the very end of the text, is
        // Unfinished; the same inside the text, as in "1,23.5" or "1,2a", is Misplaced.
        QTest::newRow("a group begun") << en << "1,2" << NumberGrouping::Unfinished;
        QTest::newRow("a separator typed") << en << "12," << NumberGrouping::Unfinished;
        // The roles swap under German: the point groups and the comma is the decimal mark, so
        // "0,125" has no grouping at all.
        QTest::newRow("German groups") << de << "1.234,5" << NumberGrouping::Placed;
        QTest::newRow("German leading 0") << de << "0.125" << NumberGrouping::Misplaced;
        QTest::newRow("German decimal comma") << de << "0,125" << NumberGrouping::None;
    }

    void numberGrouping()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, text);
        QFETCH(NumberGrouping, grouping);
        QCOMPARE(::numberGrouping(text, QLocale(language)), grouping);
    }

    void roundDecimalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("rounded"); // the result written with its decimals
        // Rounding is on the decimal text, half up: 1.005 gives 1.01 though the nearest double
        // lies below it, and -0.125 gives -0.12.
        QTest::newRow("half up") << "2.345" << 2 << true << "2.35";
        QTest::newRow("binary below half") << "1.005" << 2 << true << "1.01";
        QTest::newRow("negative half towards zero") << "-0.125" << 2 << true << "-0.12";
        QTest::newRow("negative above half") << "-0.1251" << 2 << true << "-0.13";
        // A carry can add a digit: 9.995 to two decimals is 10.00.
        QTest::newRow("carry into a new digit") << "9.995" << 2 << true << "10.00";
        QTest::newRow("negative to zero") << "-0.004" << 2 << true << "0.00";
        QTest::newRow("exponent") << "1.5e3" << 1 << true << "1500.0";
        QTest::newRow("negative exponent") << "15E-1" << 0 << true << "2";
        QTest::newRow("tiny") << "4e-300" << 2 << true << "0.00";
        QTest::newRow("fraction only") << ".5" << 0 << true << "1";
        QTest::newRow("point last") << "+5." << 0 << true << "5";
        // Values around 2^46 keep exact cents, and "70368744177664.385" still rounds up to .39.
        QTest::newRow("large value keeps its cents") << "44444444788419.45" << 2 << true << "44444444788419.45";
        QTest::newRow("near 2^46") << "70368744177664.39" << 2 << true << "70368744177664.39";
        QTest::newRow("large value rounded") << "70368744177664.385" << 2 << true << "70368744177664.39";
        // Text with more significant digits than a double holds is refused, not rounded.
        QTest::newRow("more digits than a double") << "12345678901234567.89" << 2 << false << "";
        QTest::newRow("too large") << "1e400" << 2 << false << "";
        QTest::newRow("word") << "abc" << 2 << false << "";
        QTest::newRow("exponent without digits") << "1e" << 2 << false << "";
        QTest::newRow("group separator") << "1,234.5" << 2 << false << "";
        QTest::newRow("sign alone") << "-" << 2 << false << "";
        QTest::newRow("stored form") << "472300.00" << 2 << true << "472300.00";
        QTest::newRow("stored negative zero") << "-0.00" << 2 << true << "0.00";
        QTest::newRow("stored with fewer decimals") << "-12.5" << 2 << true << "-12.50";
        QTest::newRow("stored with the most safe digits") << "1234567890123.45" << 2 << true << "1234567890123.45";
        QTest::newRow("leading zeros") << "007.50" << 2 << true << "7.50";
    }
    void roundDecimalText()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, ok);
        QFETCH(QString, rounded);
        double value = 42;
        QCOMPARE(::roundDecimalText(text, decimals, &value), ok);
        if (!ok)
            return;
        QCOMPARE(QLocale::c().toString(value, 'f', decimals), rounded);
        // A negative zero is allowed only when the written result starts with a minus, so "-0.004"
        // must give +0.
        QVERIFY(!std::signbit(value) || rounded.startsWith('-'));
    }

    // The stored form is read directly, to the double the rounding would give; any
    // other text is left to the rounding.
    void readStoredDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("taken");
        // Only plain digits with an optional minus and at most the column's decimals are taken;
        // any other text is left to the rounding and the output stays untouched.
        QTest::newRow("as stored") << "472300.00" << 2 << true;
        QTest::newRow("negative") << "-2198400.15" << 2 << true;
        QTest::newRow("fewer decimals") << "12.5" << 2 << true;
        QTest::newRow("integer") << "1200" << 2 << true;
        QTest::newRow("no decimals wanted") << "7" << 0 << true;
        QTest::newRow("zero") << "0.00" << 2 << true;
        QTest::newRow("negative zero") << "-0.0" << 2 << true;
        // Fifteen significant digits are taken, sixteen are not.
        QTest::newRow("a digit a double always keeps") << "1234567890123.45" << 2 << true;
        QTest::newRow("a digit more") << "12345678901234.56" << 2 << false;
        QTest::newRow("more decimals than the column") << "1.234" << 2 << false;
        QTest::newRow("decimals where none are wanted") << "1.5" << 0 << false;
        QTest::newRow("leading zero") << "01.5" << 2 << false;
        QTest::newRow("point last") << "5." << 2 << false;
        QTest::newRow("point first") << ".5" << 2 << false;
        QTest::newRow("plus sign") << "+5" << 2 << false;
        QTest::newRow("exponent") << "1e3" << 2 << false;
        QTest::newRow("comma") << "1,5" << 2 << false;
        QTest::newRow("blank") << "1 200" << 2 << false;
        QTest::newRow("empty") << "" << 2 << false;
        QTest::newRow("sign alone") << "-" << 2 << false;
        QTest::newRow("two points") << "1.2.3" << 2 << false;
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << 2 << false;
    }
    void readStoredDecimal()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, taken);
        double value = 42;
        QCOMPARE(::readStoredDecimal(text, decimals, &value), taken);
        if (!taken) {
            // A refused text must leave the output exactly as it was.
            QCOMPARE(value, 42.0);
            return;
        }
        // A taken value equals what the C locale reads, is never a negative zero, and writes like
        // the rounded result at the column's decimals.
        QCOMPARE(value, QLocale::c().toDouble(text));
        QVERIFY(!std::signbit(value) || value != 0);
        double rounded = 0;
        QVERIFY(::roundDecimalText(text, decimals, &rounded));
        QCOMPARE(QLocale::c().toString(value, 'f', decimals), QLocale::c().toString(rounded, 'f', decimals));
    }

    void roundToDecimals()
    {
        // The same half-up rule on a double: 2.345 gives 2.35 and -0.125 gives -0.12.
        QCOMPARE(::roundToDecimals(2.345, 2), 2.35);
        QCOMPARE(::roundToDecimals(-0.125, 2), -0.12);
        // Decimals past what the value holds, such as 20, leave it as it is.
        QCOMPARE(::roundToDecimals(1.5, 20), 1.5);
        QCOMPARE(::roundToDecimals(100000000000000.0, 6), 100000000000000.0);
        QCOMPARE(::roundToDecimals(44444444788419.45, 2), 44444444788419.45);
        QCOMPARE(::roundToDecimals(70368744177664.39, 2), 70368744177664.39);
        // Digits a double cannot hold with the decimals: the value stays.
        QCOMPARE(::roundToDecimals(1e300, 2), 1e300);
    }

    void cFixedText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        const double inf = std::numeric_limits<double>::infinity();
        // Each value below is paired with each decimals count from 0 to 120, covering ties,
        // denormals, the largest double, infinities and NaN; rows are named like "tie 2.5, 0".
        const struct {
            const char* name;
            double value;
        } values[] = {
            { "zero", 0.0 }, { "negative zero", -0.0 }, { "tie 0.125", 0.125 }, { "tie -0.125", -0.125 },
            { "tie 2.5", 2.5 }, { "tie -393.625", -393.625 }, { "near tie 2.675", 2.675 }, { "1.005", 1.005 },
            { "small negative", -0.001 }, { "tiny", 5e-324 }, { "smallest normal", 2.2250738585072014e-308 },
            { "2^53 + 1", 9007199254740993.0 }, { "1e15", 1e15 }, { "1e21", 1e21 }, { "1e300", -1e300 },
            { "largest", std::numeric_limits<double>::max() }, { "infinity", inf }, { "minus infinity", -inf },
            { "nan", std::numeric_limits<double>::quiet_NaN() },
            // Written from a count of units of the last decimal: a sign, leading zeros, a point.
            { "1250.5", 1250.5 }, { "-0.05", -0.05 }, { "500001.25", 500001.25 }, { "-2199999.75", -2199999.75 },
            { "0.000123", 0.000123 }, { "-7e-22", -7e-22 }, { "-123456.789", -123456.789 },
            { "2^51 - 1", 2251799813685247.0 }, { "-(2^51 - 1)", -2251799813685247.0 }, { "1e-5", 1e-5 },
        };
        for (const auto& v : values) {
            for (int decimals : { 0, 1, 2, 3, 6, 17, 20, 22, 23, 60, 120 })
                QTest::addRow("%s, %d", v.name, decimals) << v.value << decimals;
        }
    }
    // Written values must stay byte for byte what the C locale wrote.
    void cFixedText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QCOMPARE(::cFixedText(value, decimals), QLocale::c().toString(value, 'f', decimals));
    }

    void cFixedTextOverRandomValues()
    {
        // A fixed seed gives the same values on every run, so a failure can be repeated.
        std::mt19937_64 random(20261215);
        int checked = 0;
        // Four kinds of value in turn: raw bit patterns, NaN and infinities included, uniform
        // values within a million, short decimals, and fractions scaled by powers of two from -70
        // to 69.
        for (int i = 0; i < 300000; ++i) {
            double value = 0;
            switch (i % 4) {
            case 0: {
                // Any bit pattern: every exponent.
                const quint64 bits = random();
                std::memcpy(&value, &bits, sizeof value);
                break;
            }
            case 1:
                value = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
                break;
            case 2:
                // Short decimals, often an exact tie at fewer decimals.
                value = double(qint64(random() % 2000001) - 1000000) / std::pow(10.0, double(random() % 4));
                break;
            default:
                value = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), int(random() % 140) - 70);
                break;
            }
            // Decimals from 0 to 18.
            const int decimals = int(random() % 19);
            const QString expected = QLocale::c().toString(value, 'f', decimals);
            const QString text = ::cFixedText(value, decimals);
            if (text != expected)
                QFAIL(qPrintable(QString("%1 with %2 decimals: %3, not %4")
                                     .arg(value, 0, 'g', 17)
                                     .arg(decimals)
                                     .arg(text, expected)));
            ++checked;
        }
        // QFAIL leaves the slot at once, so reaching this line means every value matched.
        QVERIFY(checked > 250000);
    }

    void quoteAndUrl()
    {
        QCOMPARE(quote("a b"), QString("\"a b\""));
        // Each inner quote becomes three and the whole is wrapped in quotes: say "hi" gives "say
        // """hi"""".
        QCOMPARE(quote("say \"hi\""), QString("\"say \"\"\"hi\"\"\"\""));
        QCOMPARE(fileUrl(""), QString());
        // Blanks, # and % are percent-encoded, and a path in non-Latin letters reads back as the
        // same local file.
        QCOMPARE(fileUrl("/tmp/a b#1%.xml"), QString("file:///tmp/a%20b%231%25.xml"));
        QCOMPARE(QUrl(fileUrl("/tmp/Пакет.xml")).toLocalFile(), QString("/tmp/Пакет.xml"));
    }

    void warnBadUrlPath()
    {
        auto& status = StatusCollector::instance();
        ::warnBadUrlPath("/tmp/ok.xml");
        QVERIFY(status.lines().isEmpty());
        ::warnBadUrlPath("/tmp/a#b%c  d.xml");
        const QStringList lines = status.takeLines();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("Предупреждение. Путь к файлу \"/tmp/a#b%c  d.xml\" содержит символ решетка (#)"));
        QVERIFY(lines[1].contains("содержит символ процент (%), который"));
        QVERIFY(lines[2].contains("содержит двойные пробелы"));
        QVERIFY(lines[2].endsWith("Необходимо переименовать файл или переместить в другую папку."));
    }

    void readXmlRootName_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("name");
        // When the file holds no readable root, an empty root is returned and the name argument
        // keeps its value.
        QTest::newRow("empty") << QByteArray() << "" << "untouched";
        QTest::newRow("not xml") << QByteArray("hello world") << "" << "untouched";
        // Only the start of the file is read: the root and its Name are found though the document
        // breaks off later.
        QTest::newRow("pack") << QByteArray("<?xml version='1.0'?><!-- c --><Pack Name='X'><Broken") << "Pack"
                              << "X";
        QTest::newRow("no name") << QByteArray("<Pack/>") << "Pack" << "";
        // Saved again by an editor in another encoding: the load tells that, with its place.
        QTest::newRow("other bytes right after the root")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Pack Name=\"X\"><Cell>\xcf\xf0\xe8</Cell></Pack>")
            << "Pack" << "X";
        // Bad bytes inside the root's own attribute make the whole read fail, leaving the name
        // untouched.
        QTest::newRow("other bytes in the root's name")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Pack Name=\"\xcf\"/>") << "" << "untouched";
        // Its entities could expand without end in the very attribute read.
        QTest::newRow("document type declaration")
            << QByteArray("<!DOCTYPE Pack [<!ENTITY e 'X'>]><Pack Name='&e;'/>") << "" << "untouched";
    }
    void readXmlRootName()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, root);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.vdp");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QString got = "untouched";
        QCOMPARE(::readXmlRootName(path, &got), root);
        QCOMPARE(got, name);
        QString missing = "untouched";
        // A missing file also gives an empty root and leaves the name alone.
        QCOMPARE(::readXmlRootName(dir.filePath("missing.vdp"), &missing), QString());
        QCOMPARE(missing, QString("untouched"));
    }

    // Only a regular file is sniffed: a pipe under a package's name is refused at once,
    // even one that holds a package and has a writer.
    void readXmlRootNameRefusesAPipe()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("pipe.vdp"));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // Opened read-write so the open does not block, and filled with a package, so only the
        // check of the file type can refuse it.
        const int writer = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        const QByteArray package = "<Pack Name='X'/>";
        QCOMPARE(::write(writer, package.constData(), size_t(package.size())), ssize_t(package.size()));
        QString got = "untouched";
        QCOMPARE(::readXmlRootName(QFile::decodeName(path), &got), QString());
        QCOMPARE(got, QString("untouched"));
        ::close(writer);
    }

    void readStringAttr()
    {
        QXmlStreamReader r("<a X='1' E=''/>");
        r.readNextStartElement();
        // An attribute present but empty, or absent, leaves the target as it was; only a non-empty
        // value is copied.
        QString x = "d", e = "d", m = "d";
        ::readStringAttr(x, "X", &r);
        ::readStringAttr(e, "E", &r);
        ::readStringAttr(m, "M", &r);
        QCOMPARE(x, QString("1"));
        QCOMPARE(e, QString("d"));
        QCOMPARE(m, QString("d"));
    }

    void copyData()
    {
        QBuffer empty, out;
        empty.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        // An empty source copies nothing and still succeeds.
        QVERIFY(::copyData(empty, out));
        QCOMPARE(out.size(), 0);

        QByteArray big(10000, 'x');
        // The last byte differs, so a copy that loses or repeats its end would show.
        big[9999] = 'y';
        QBuffer in(&big);
        in.open(QIODevice::ReadOnly);
        QVERIFY(::copyData(in, out));
        QCOMPARE(out.data(), big);

        QBuffer readOnlyOut;
        readOnlyOut.open(QIODevice::ReadOnly);
        in.seek(0);
        // A destination opened only for reading makes the copy fail.
        QVERIFY(!::copyData(in, readOnlyOut));
    }
};

VERDANO_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
