/*
 * Checks InputNormalizer, the object each InputControl gets for its column type. normalizeValue
 * turns typed text or values into that type and returns whether it could. variantToString gives
 * the stored form (false) or the user form (true), stringToVariant parses stored text, and
 * validateValue checks limits, pattern, required flag, dictionary or referenced file. makeInput
 * creates the normalizer first and then parses the limits through it. Some tests change
 * process-wide state: the default locale, the current directory and s_skipFileRef. cleanup puts
 * each back, leaving the Russian locale the data rows are written for.
 */
#include "inputnormalizer.h"

#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "inputcontrol.h"
#include "packlistcontrol.h"
#include "testenvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegExp>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

using Type = InputControl::InputType;
// Lets the enum serve as a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(InputControl::InputType)

namespace {

const QChar nbsp(0x00A0);

// Digit groups as the Russian user form writes them.
QString grouped(const QStringList& groups)
{
    return groups.join(nbsp);
}

// Holds only the attributes these tests vary. An empty min or max means no limit, and an empty
// regExp means no pattern.
struct InputDef
{
    Type type = Type::Text;
    int decimals = 0;
    QString regExp;
    QString min;
    QString max;
    bool required = false;
};

// Builds one input the way the structure reader completes it. Definition trees are never
// freed; the roots stay reachable here.
InputControl* makeInput(const InputDef& def, AbstractControl* parent = nullptr)
{
    // Without a parent, each input gets its own pack list and form table.
    static auto* roots = new QList<PackListControl*>;
    if (!parent) {
        roots->append(new PackListControl(nullptr));
        parent = new FormTableControl(roots->last());
    }
    auto* input = new InputControl(parent);
    input->inputType = def.type;
    input->decimals = def.decimals;
    input->regExp = def.regExp;
    input->min = def.min;
    input->max = def.max;
    input->required = def.required;
    // The pattern becomes the validator only when one is given. With none, validateValue has no
    // pattern to check.
    if (!def.regExp.isEmpty())
        input->validator = new QRegExp(def.regExp, Qt::CaseSensitive, QRegExp::RegExp);
    input->normalizer = new InputNormalizer(input);
    // The limits are parsed by the input's own normalizer, so it must exist first. A limit it
    // cannot read, such as "one" for an integer, is ignored, as the unreadable-limit row shows.
    input->minValue = input->normalizer->stringToVariant(def.min, nullptr);
    input->maxValue = input->normalizer->stringToVariant(def.max, nullptr);
    return input;
}

// An input with only type and decimals: no limits, no pattern, not required.
InputNormalizer* normalizer(Type type, int decimals = 0)
{
    InputDef def;
    def.type = type;
    def.decimals = decimals;
    return makeInput(def)->normalizer;
}

// Rows are inserted in the given order, which decides the result when several keys match (see
// selectFirstKeyInRowOrder).
QSharedPointer<KeyValueDictionary> dictionaryOf(const QList<QPair<QString, QString>>& rows)
{
    auto dictionary = QSharedPointer<KeyValueDictionary>::create();
    for (const auto& row : rows)
        dictionary->insert(row.first, row.second);
    return dictionary;
}

// Returns the text left after normalizeValue, whether or not the conversion succeeded.
QString normalized(const InputNormalizer* n, const QString& text)
{
    QVariant v(text);
    n->normalizeValue(v);
    return v.toString();
}

// Writes one byte. Returns true only when the file opens and the byte is written.
bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestInputNormalizer : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

private slots:
    void init() { m_dir = new QTemporaryDir; }
    // Leaves the folder that is about to be deleted and restores the skip flag and the Russian
    // default locale. The folder is kept when the test failed, so its files can be inspected.
    void cleanup()
    {
        QDir::setCurrent(QDir::tempPath());
        InputNormalizer::s_skipFileRef = false;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
        m_dir = nullptr;
    }

    // Russian session: decimal comma, no-break space between digit groups.
    void normalizeText_data()
    {
        // Columns: the input type, decimals, the typed text, whether normalizeValue succeeds, the
        // value after it, the stored form from variantToString(false) and the user form from
        // variantToString(true). When the conversion fails, all three keep the text as typed.
        QTest::addColumn<Type>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("user");

        const QString word = " слово ";
        // Blank text becomes an empty QVariant for any type, and this counts as success.
        QTest::newRow("blank empties any input") << Type::Integer << 0 << "   " << true << QVariant() << ""
                                                 << "";
        QTest::newRow("blank text") << Type::Text << 0 << " \t " << true << QVariant() << ""
                                    << "";
        // A single-line text is trimmed and inner runs of spaces shrink to one. Multi-line text
        // and XQuery keep their white space.
        QTest::newRow("text simplified") << Type::Text << 0 << "  a   b  " << true << QVariant("a b") << "a b"
                                         << "a b";
        QTest::newRow("multitext kept") << Type::MultiText << 0 << " a\n  b " << true << QVariant(" a\n  b ")
                                        << " a\n  b "
                                        << " a\n  b ";
        QTest::newRow("xquery kept") << Type::XQuery << 0 << " q " << true << QVariant(" q ") << " q "
                                     << " q ";

        // For integers, blanks are dropped and a fraction rounds half up. Here the comma is the
        // decimal separator, so "1,234" means 1.234 and rounds to 1. The stored form has no
        // grouping; the user form groups by three with no-break spaces.
        QTest::newRow("integer with blanks")
            << Type::Integer << 0 << " 1 234 " << true << QVariant(1234LL) << "1234" << grouped({ "1", "234" });
        QTest::newRow("integer user form back") << Type::Integer << 0 << grouped({ "1", "234", "567" }) << true
                                                << QVariant(1234567LL) << "1234567" << grouped({ "1", "234", "567" });
        QTest::newRow("integer rounds") << Type::Integer << 0 << "12.6" << true << QVariant(13LL) << "13"
                                        << "13";
        QTest::newRow("integer decimal comma") << Type::Integer << 0 << "12,6" << true << QVariant(13LL) << "13"
                                               << "13";
        QTest::newRow("integer half up") << Type::Integer << 0 << "2.5" << true << QVariant(3LL) << "3"
                                         << "3";
        // Half up means toward positive infinity: -2.5 gives -2, not -3.
        QTest::newRow("integer negative half up") << Type::Integer << 0 << "-2.5" << true << QVariant(-2LL) << "-2"
                                                  << "-2";
        QTest::newRow("integer comma is no group") << Type::Integer << 0 << "1,234" << true << QVariant(1LL) << "1"
                                                   << "1";
        QTest::newRow("integer exponent")
            << Type::Integer << 0 << "1e3" << true << QVariant(1000LL) << "1000" << grouped({ "1", "000" });
        // The qlonglong range is accepted up to both ends. One past either end, a much larger
        // exponent or inf fails, and the text is kept.
        QTest::newRow("integer largest") << Type::Integer << 0 << "9223372036854775807" << true
                                         << QVariant(9223372036854775807LL) << "9223372036854775807"
                                         << grouped({ "9", "223", "372", "036", "854", "775", "807" });
        QTest::newRow("integer beyond range") << Type::Integer << 0 << "9223372036854775808" << false
                                              << QVariant("9223372036854775808") << "9223372036854775808"
                                              << "9223372036854775808";
        QTest::newRow("integer smallest") << Type::Integer << 0 << "-9223372036854775808" << true
                                          << QVariant(qlonglong(-9223372036854775807LL - 1)) << "-9223372036854775808"
                                          << "-" + grouped({ "9", "223", "372", "036", "854", "775", "808" });
        QTest::newRow("integer below range") << Type::Integer << 0 << "-9223372036854775809" << false
                                             << QVariant("-9223372036854775809") << "-9223372036854775809"
                                             << "-9223372036854775809";
        QTest::newRow("integer far beyond range") << Type::Integer << 0 << "1e30" << false << QVariant("1e30") << "1e30"
                                                  << "1e30";
        QTest::newRow("integer infinity") << Type::Integer << 0 << "inf" << false << QVariant("inf") << "inf"
                                          << "inf";
        // A failed word keeps its surrounding spaces, because the text is not simplified when
        // conversion fails.
        QTest::newRow("integer word stays as typed")
            << Type::Integer << 0 << word << false << QVariant(word) << word << word;

        // A float is rounded to its decimals. The stored form pads to that many decimals after a
        // point; the user form uses a comma.
        QTest::newRow("float default decimals") << Type::Float << 2 << "3.7" << true << QVariant(3.7) << "3.70"
                                                << "3,70";
        QTest::newRow("float comma is no group") << Type::Float << 2 << "1,234" << true << QVariant(1.23) << "1.23"
                                                 << "1,23";
        QTest::newRow("float rounds half up") << Type::Float << 2 << "2,345" << true << QVariant(2.35) << "2.35"
                                              << "2,35";
        // Rounding works on the decimal digits. As a double, 1.005 lies slightly below 1.005 and
        // would give 1.00 if rounded in binary.
        QTest::newRow("float rounds the digits, not the binary") << Type::Float << 2 << "1.005" << true
                                                                 << QVariant(1.01) << "1.01"
                                                                 << "1,01";
        // Values with fourteen whole digits keep their cents exactly, and a third decimal of 5
        // still rounds the cents up.
        QTest::newRow("float large keeps its cents")
            << Type::Float << 2 << "44444444788419.45" << true << QVariant(44444444788419.45) << "44444444788419.45"
            << grouped({ "44", "444", "444", "788", "419,45" });
        QTest::newRow("float near 2^46 keeps its cents")
            << Type::Float << 2 << "70368744177664,39" << true << QVariant(70368744177664.39) << "70368744177664.39"
            << grouped({ "70", "368", "744", "177", "664,39" });
        QTest::newRow("float large rounds the digits")
            << Type::Float << 2 << "44444444788419.445" << true << QVariant(44444444788419.45) << "44444444788419.45"
            << grouped({ "44", "444", "444", "788", "419,45" });
        // Text with more digits than a double holds exactly is refused rather than rounded, and so
        // is a whole number a double cannot hold.
        QTest::newRow("float digits beyond a double")
            << Type::Float << 2 << "12345678901234567.89" << false << QVariant("12345678901234567.89")
            << "12345678901234567.89" << "12345678901234567.89";
        QTest::newRow("float integer beyond a double")
            << Type::Float << 2 << "9007199254740993" << false << QVariant("9007199254740993") << "9007199254740993"
            << "9007199254740993";
        // Rounding toward positive infinity turns -0.125 into -0.12, and -0.005 into 0.00 with no
        // minus sign.
        QTest::newRow("float negative half up") << Type::Float << 2 << "-0.125" << true << QVariant(-0.12) << "-0.12"
                                                << "-0,12";
        QTest::newRow("float negative to zero") << Type::Float << 2 << "-0,005" << true << QVariant(0.0) << "0.00"
                                                << "0,00";
        QTest::newRow("float exponent") << Type::Float << 1 << "1,25e1" << true << QVariant(12.5) << "12.5"
                                        << "12,5";
        QTest::newRow("float user form back") << Type::Float << 2 << grouped({ "1", "234,5" }) << true
                                              << QVariant(1234.5) << "1234.50" << grouped({ "1", "234,50" });
        // Many decimals are padded with zeros in both forms, even past the precision of a double.
        QTest::newRow("float large with many decimals")
            << Type::Float << 6 << "100000000000000" << true << QVariant(1e14) << "100000000000000.000000"
            << grouped({ "100", "000", "000", "000", "000,000000" });
        QTest::newRow("float decimals beyond double precision")
            << Type::Float << 20 << "1,5" << true << QVariant(1.5) << "1.50000000000000000000"
            << "1,50000000000000000000";
        // An overflowing exponent and nan are refused, and the text is kept.
        QTest::newRow("float overflow") << Type::Float << 2 << "1e400" << false << QVariant("1e400") << "1e400"
                                        << "1e400";
        QTest::newRow("float nan") << Type::Float << 2 << "nan" << false << QVariant("nan") << "nan"
                                   << "nan";

        // Dates are read as ISO or in the user form, with blanks dropped. The stored form is ISO
        // and the user form dd.MM.yyyy. Any tail, a time, a two-digit year or a day that does not
        // exist makes the conversion fail.
        QTest::newRow("date iso") << Type::Date << 0 << "2020-01-05" << true << QVariant(QDate(2020, 1, 5))
                                  << "2020-01-05"
                                  << "05.01.2020";
        QTest::newRow("date user form") << Type::Date << 0 << " 05. 01.2020 " << true << QVariant(QDate(2020, 1, 5))
                                        << "2020-01-05"
                                        << "05.01.2020";
        QTest::newRow("date iso with tail")
            << Type::Date << 0 << "2020-01-05junk" << false << QVariant("2020-01-05junk") << "2020-01-05junk"
            << "2020-01-05junk";
        QTest::newRow("date iso with time")
            << Type::Date << 0 << "2020-01-05T10:00" << false << QVariant("2020-01-05T10:00") << "2020-01-05T10:00"
            << "2020-01-05T10:00";
        QTest::newRow("date user form with tail")
            << Type::Date << 0 << "05.01.2020x" << false << QVariant("05.01.2020x") << "05.01.2020x"
            << "05.01.2020x";
        QTest::newRow("date two-digit year")
            << Type::Date << 0 << "05.01.20" << false << QVariant("05.01.20") << "05.01.20"
            << "05.01.20";
        QTest::newRow("date no such day")
            << Type::Date << 0 << "2021-02-29" << false << QVariant("2021-02-29") << "2021-02-29"
            << "2021-02-29";

        const QString guid = "12345678-abcd-1234-1234-123456789abc";
        // GUIDs are accepted with or without braces and in either letter case, and are stored in
        // lower case without braces.
        QTest::newRow("guid braces upper case") << Type::Guid << 0 << "{12345678-ABCD-1234-1234-123456789ABC}" << true
                                                << QVariant(QUuid(guid)) << guid << guid;
        QTest::newRow("guid plain") << Type::Guid << 0 << guid << true << QVariant(QUuid(guid)) << guid << guid;
        QTest::newRow("guid all zero") << Type::Guid << 0 << "00000000-0000-0000-0000-000000000000" << false
                                       << QVariant("00000000-0000-0000-0000-000000000000")
                                       << "00000000-0000-0000-0000-000000000000"
                                       << "00000000-0000-0000-0000-000000000000";
        QTest::newRow("guid with tail") << Type::Guid << 0 << guid + "ff" << false << QVariant(guid + "ff")
                                        << guid + "ff" << guid + "ff";

        // A select value is only trimmed. Its inner spaces stay, unlike those of a single-line
        // text.
        QTest::newRow("select trimmed") << Type::Select << 0 << "  a  b " << true << QVariant("a  b") << "a  b"
                                        << "a  b";
    }
    void normalizeText()
    {
        QFETCH(Type, type);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QVariant, typed);
        QFETCH(QString, stored);
        QFETCH(QString, user);

        const InputNormalizer* n = normalizer(type, decimals);
        QVariant value(text);
        QCOMPARE(n->normalizeValue(value), ok);
        QCOMPARE(value.userType(), typed.userType());
        QCOMPARE(value, typed);
        // isNormalizedByType is true only for a value that was converted and is not empty.
        QCOMPARE(n->isNormalizedByType(value), ok && !typed.isNull());
        QCOMPARE(n->variantToString(value, false), stored);
        QCOMPARE(n->variantToString(value, true), user);
        // A text kept from a failed conversion never validates.
        if (!ok)
            QVERIFY(!n->validateValue(value));

        // The stored form reads back to the same value.
        if (ok && !typed.isNull()) {
            bool back = false;
            QCOMPARE(n->stringToVariant(stored, &back), typed);
            QVERIFY(back);
        }
    }

    // Characters XML 1.0 does not allow become U+FFFD in every text-bearing type: controls other
    // than tab, line feed and return, unpaired surrogates, U+FFFE and U+FFFF. A surrogate pair is
    // a valid character and stays.
    void charactersXmlCannotHoldAreReplaced_data()
    {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("typed");
        const QChar lone = QChar(0xD800);
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // a character beyond the 16-bit plane
        const QString fffd(QChar::ReplacementCharacter);
        // In a single-line text a vertical tab is first taken as white space and simplified to a
        // space. In a multi-line text it is replaced like the other controls.
        QTest::newRow("vertical tab in a text is white space")
            << Type::Text << QVariant("a\vb") << true << QVariant("a b");
        QTest::newRow("vertical tab in a multi-line text")
            << Type::MultiText << QVariant("a\vb") << true << QVariant("a" + fffd + "b");
        QTest::newRow("controls in a text")
            << Type::Text << QVariant(QString("a\x01" "b\x1f")) << true << QVariant("a" + fffd + "b" + fffd);
        QTest::newRow("tab, line feed, return kept")
            << Type::MultiText << QVariant("a\tb\nc\rd") << true << QVariant("a\tb\nc\rd");
        QTest::newRow("unpaired surrogate")
            << Type::MultiText << QVariant(QString("a") + lone + "b") << true << QVariant("a" + fffd + "b");
        QTest::newRow("surrogate pair kept") << Type::Text << QVariant(pair) << true << QVariant(pair);
        QTest::newRow("FFFE and FFFF") << Type::XQuery << QVariant(QString(QChar(0xFFFE)) + QChar(0xFFFF)) << true
                                       << QVariant(fffd + fffd);
        QTest::newRow("select") << Type::Select << QVariant(QString("k\x02")) << true << QVariant("k" + fffd);
        QTest::newRow("file reference") << Type::FileRef << QVariant(QString("a\x02.pdf")) << true
                                        << QVariant("a" + fffd + ".pdf");
        // A text that fails its conversion is kept as typed, but never with such characters.
        QTest::newRow("failed integer") << Type::Integer << QVariant(QString("1\x02")) << false << QVariant("1" + fffd);
        QTest::newRow("failed date") << Type::Date << QVariant(QString(lone)) << false << QVariant(fffd);
        // A QByteArray value is converted to text first and then cleaned.
        QTest::newRow("text from a byte array")
            << Type::Text << QVariant(QByteArray("a\x01")) << true << QVariant("a" + fffd);
    }
    void charactersXmlCannotHoldAreReplaced()
    {
        QFETCH(Type, type);
        QFETCH(QVariant, value);
        QFETCH(bool, ok);
        QFETCH(QVariant, typed);
        QCOMPARE(normalizer(type, 2)->normalizeValue(value), ok);
        QCOMPARE(value.userType(), typed.userType());
        QCOMPARE(value, typed);
    }

    // A stored value that has the column's decimals is read and written unchanged, save
    // after save, or refused when a double cannot hold its digits; never changed.
    void storedFormNeverDrifts()
    {
        const InputNormalizer* n = normalizer(Type::Float, 2);
        // The fixed seed keeps the run repeatable. As i cycles, whole parts range up to 60 bits
        // wide, every third text is negative, and the cents always have two digits.
        QRandomGenerator random(20261215);
        for (int i = 0; i < 20000; ++i) {
            const quint64 whole = random.generate64() % (quint64(1) << (1 + i % 60));
            const QString text = QString("%1%2.%3")
                                     .arg(i % 3 == 0 ? "-" : "")
                                     .arg(whole)
                                     .arg(random.bounded(100), 2, 10, QChar('0'));
            QVariant value(text);
            // The digit count leaves out the point and any minus sign, so "-123.45" counts 5.
            if (!n->normalizeValue(value)) {
                // Refused only when the digits are more than a double holds.
                QVERIFY2(text.size() - (text.startsWith('-') ? 2 : 1) > 15, qPrintable(text));
                QVERIFY(!n->validateValue(value));
                QCOMPARE(value, QVariant(text));
                continue;
            }
            // "-0.00" is stored as 0.00, as in the negative-to-zero row. Every other text must
            // come back unchanged through two save-and-read cycles.
            const QString expected = text == "-0.00" ? QString("0.00") : text;
            for (int cycle = 0; cycle < 2; ++cycle) {
                QCOMPARE(n->variantToString(value, false), expected);
                value = QVariant(n->variantToString(value, false));
                QVERIFY(n->normalizeValue(value));
            }
        }
    }

    // Covers values that are already typed. Ints and doubles convert to the column type, 2.5
    // rounds half up to 3, a date-time keeps only its date, and a null date counts as empty. A
    // failed conversion leaves the value as it was, so a double that is too large stays a double.
    void normalizeTyped_data()
    {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("typed");
        QTest::newRow("text from number") << Type::Text << QVariant(5) << true << QVariant("5");
        QTest::newRow("integer from int") << Type::Integer << QVariant(7) << true << QVariant(7LL);
        QTest::newRow("integer from double") << Type::Integer << QVariant(2.5) << true << QVariant(3LL);
        QTest::newRow("integer from huge double") << Type::Integer << QVariant(1e30) << false << QVariant(1e30);
        QTest::newRow("float from int") << Type::Float << QVariant(3) << true << QVariant(3.0);
        QTest::newRow("float rounded") << Type::Float << QVariant(1.239) << true << QVariant(1.24);
        QTest::newRow("date from date time") << Type::Date << QVariant(QDateTime(QDate(2020, 1, 5), QTime(10, 0)))
                                             << true << QVariant(QDate(2020, 1, 5));
        QTest::newRow("guid from number") << Type::Guid << QVariant(5) << false << QVariant(5);
        QTest::newRow("file from number") << Type::FileRef << QVariant(5) << false << QVariant(5);
        QTest::newRow("null date is empty") << Type::Date << QVariant(QDate()) << true << QVariant();
    }
    void normalizeTyped()
    {
        QFETCH(Type, type);
        QFETCH(QVariant, value);
        QFETCH(bool, ok);
        QFETCH(QVariant, typed);
        QCOMPARE(normalizer(type, 2)->normalizeValue(value), ok);
        QCOMPARE(value.userType(), typed.userType());
        QCOMPARE(value, typed);
    }

    // Limits are given in stored form and compared by value: as numbers, "10" is above the min "9"
    // although it sorts before it as text. An empty value passes any limits. Floats are compared
    // after rounding to their decimals: 0,499 shows as 0.50 and meets min 0.5, 0,494 shows as 0.49
    // and does not, and 1,004 shows as 1.00 and meets max 1. Text limits use string order.
    void validateLimits_data()
    {
        QTest::addColumn<Type>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("integer below") << Type::Integer << 0 << "1"
                                       << "10"
                                       << "0" << false;
        QTest::newRow("integer at min") << Type::Integer << 0 << "1"
                                        << "10"
                                        << "1" << true;
        QTest::newRow("integer at max") << Type::Integer << 0 << "1"
                                        << "10"
                                        << "10" << true;
        QTest::newRow("integer above") << Type::Integer << 0 << "1"
                                       << "10"
                                       << "11" << false;
        QTest::newRow("integer numeric order") << Type::Integer << 0 << "9"
                                               << ""
                                               << "10" << true;
        QTest::newRow("integer empty") << Type::Integer << 0 << "1"
                                       << "10"
                                       << "" << true;
        QTest::newRow("float shown value meets min") << Type::Float << 2 << "0.5"
                                                     << ""
                                                     << "0,499" << true;
        QTest::newRow("float shown value below min") << Type::Float << 2 << "0.5"
                                                     << ""
                                                     << "0,494" << false;
        QTest::newRow("float shown value meets max") << Type::Float << 2 << ""
                                                     << "1"
                                                     << "1,004" << true;
        QTest::newRow("date below") << Type::Date << 0 << "2020-01-01"
                                    << "2020-12-31"
                                    << "31.12.2019" << false;
        QTest::newRow("date inside") << Type::Date << 0 << "2020-01-01"
                                     << "2020-12-31"
                                     << "2020-06-01" << true;
        QTest::newRow("date above") << Type::Date << 0 << "2020-01-01"
                                    << "2020-12-31"
                                    << "2021-01-01" << false;
        QTest::newRow("text order") << Type::Text << 0 << "b"
                                    << "d"
                                    << "c" << true;
        QTest::newRow("text below") << Type::Text << 0 << "b"
                                    << "d"
                                    << "a" << false;
        QTest::newRow("unreadable limit ignored") << Type::Integer << 0 << "one"
                                                  << ""
                                                  << "-5" << true;
    }
    void validateLimits()
    {
        QFETCH(Type, type);
        QFETCH(int, decimals);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        InputDef def;
        def.type = type;
        def.decimals = decimals;
        def.min = min;
        def.max = max;
        const InputNormalizer* n = makeInput(def)->normalizer;
        QVariant value(text);
        // Every row's text converts, so only the limits decide the outcome.
        QVERIFY(n->normalizeValue(value));
        QCOMPARE(n->validateValue(value), valid);
    }

    // The pattern must match the whole text, so "1234" fails \d{3}. An empty value passes the
    // pattern, while a required input refuses it.
    void validatePatternAndRequired()
    {
        InputDef def;
        def.regExp = "\\d{3}";
        const InputNormalizer* pattern = makeInput(def)->normalizer;
        QVERIFY(pattern->validateValue(QVariant("123")));
        QVERIFY(!pattern->validateValue(QVariant("1234")));
        QVERIFY(pattern->validateValue(QVariant()));

        def = InputDef();
        def.required = true;
        InputControl* required = makeInput(def);
        QVERIFY(!required->normalizer->validateValue(QVariant()));
        QVERIFY(required->normalizer->validateValue(QVariant("x")));

        // Required inside a group that is not: required only once the group is filled, checked elsewhere.
        auto* group = new GroupControl(required->parent);
        // def keeps the required flag from above; only the type changes, so inGroup is a required
        // integer inside the new group.
        def.type = Type::Integer;
        InputControl* inGroup = makeInput(def, group);
        QVERIFY(inGroup->normalizer->validateValue(QVariant()));
        // A text kept from a failed conversion never passes, even with no pattern or limits.
        QVERIFY(!inGroup->normalizer->validateValue(QVariant("abc")));
    }

    // The expected formats always use four-digit years, so in the English session "1/5/20" fails.
    void userDateFormatHasFourDigitYears()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(InputNormalizer::userDateFormat(), QString("M/d/yyyy"));
        const InputNormalizer* n = normalizer(Type::Date);
        QVariant value("1/5/2020");
        QVERIFY(n->normalizeValue(value));
        QCOMPARE(value, QVariant(QDate(2020, 1, 5)));
        QCOMPARE(n->variantToString(value, true), QString("1/5/2020"));
        value = QVariant("1/5/20");
        QVERIFY(!n->normalizeValue(value));

        // Month names and a format without a date separator give way to digits.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(InputNormalizer::userDateFormat(), QString("yyyy-MM-dd"));
        QCOMPARE(n->variantToString(QVariant(QDate(1999, 3, 4)), true), QString("1999-03-04"));

        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(InputNormalizer::userDateFormat(), QString("dd.MM.yyyy"));
        QCOMPARE(n->variantToString(QVariant(QDate(1999, 3, 4)), true), QString("04.03.1999"));
    }

    // English session: a comma between groups of three, else the decimal separator;
    // German the same with the point.
    void localeNumbers_data()
    {
        // The expected value is a string exactly when normalization must fail, and the test
        // derives the expected result from that. Float rows use two decimals, so 0,125 rounds to
        // 0.13 and 12,3456 to 12.35. The whole-number 0,500 rounds half up to 1.
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        const auto en = QLocale::English;
        const auto de = QLocale::German;
        QTest::newRow("grouped decimal") << en << Type::Float << "1,200.00" << QVariant(1200.0);
        QTest::newRow("grouped") << en << Type::Float << "2,500" << QVariant(2500.0);
        QTest::newRow("grouped whole number") << en << Type::Integer << "1,234" << QVariant(1234LL);
        QTest::newRow("lone comma") << en << Type::Float << "1,5" << QVariant(1.5);
        QTest::newRow("comma in no group's place") << en << Type::Float << "12,34" << QVariant(12.34);
        // Two commas that do not form groups of three make the text unreadable, so it is kept as
        // typed.
        QTest::newRow("groups misplaced") << en << Type::Float << "1,23,4" << QVariant("1,23,4");
        // No group begins with 0: the comma is the decimal one, never a thousand times more.
        QTest::newRow("0 before the comma") << en << Type::Float << "0,125" << QVariant(0.13);
        QTest::newRow("0 before the comma, whole number") << en << Type::Integer << "0,500" << QVariant(1LL);
        QTest::newRow("0 before the comma, two decimals") << en << Type::Float << "0,50" << QVariant(0.5);
        QTest::newRow("leading 0 before a group") << en << Type::Float << "01,250" << QVariant(1.25);
        QTest::newRow("0 before the comma, negative") << en << Type::Float << "-0,25" << QVariant(-0.25);
        QTest::newRow("group of four") << en << Type::Float << "12,3456" << QVariant(12.35);
        // In German the point groups digits and the comma is decimal. A point after a lone 0 is
        // read as decimal, just as the comma is in English.
        QTest::newRow("German groups") << de << Type::Float << "1.234,5" << QVariant(1234.5);
        QTest::newRow("German decimal comma") << de << Type::Float << "0,125" << QVariant(0.13);
        QTest::newRow("German 0 before the point") << de << Type::Float << "0.125" << QVariant(0.13);
    }

    void localeNumbers()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(Type, type);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QLocale::setDefault(QLocale(language));
        QVariant typed(text);
        QCOMPARE(normalizer(type, type == Type::Float ? 2 : 0)->normalizeValue(typed),
            value.userType() != QMetaType::QString);
        QCOMPARE(typed, value);
    }

    // Dictionary rows hold a key, then its display text. A text equal to a key is kept. A number
    // matches a key by value, so "1" finds 01 and "1e1" finds 10, but numbers are not looked for
    // in display texts: "5" misses "5 лет". Words match display texts in any letter case, an exact
    // match before a prefix, so "москва" is Москва although it also begins Московская область. A
    // prefix must be unique; otherwise, or with no match at all, the text is kept and fails
    // validation.
    void selectResolvesKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        QTest::newRow("key kept") << "02"
                                  << "02" << true;
        QTest::newRow("leading zeros") << "1"
                                       << "01" << true;
        QTest::newRow("exponent") << "1e1"
                                  << "10" << true;
        QTest::newRow("number not found") << "3"
                                          << "3" << false;
        QTest::newRow("numbers search no display text") << "5"
                                                        << "5" << false;
        QTest::newRow("exact display before prefix") << "москва"
                                                     << "01" << true;
        QTest::newRow("unique prefix") << "санкт"
                                       << "10" << true;
        QTest::newRow("ambiguous prefix") << "моск"
                                          << "моск" << false;
        QTest::newRow("unknown") << "Тверь"
                                 << "Тверь" << false;
    }
    void selectResolvesKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, valid);
        InputNormalizer* n = normalizer(Type::Select);
        n->dictionary = dictionaryOf(
            { { "01", "Москва" }, { "02", "Московская область" }, { "10", "Санкт-Петербург" }, { "20", "5 лет" } });
        QVariant value(text);
        // normalizeValue succeeds in every row; validateValue is what catches an unresolved text.
        QVERIFY(n->normalizeValue(value));
        QCOMPARE(value, QVariant(key));
        QCOMPARE(n->validateValue(value), valid);
    }

    // Both 007 and 07 equal 7 as numbers, and the key in the earlier row wins.
    void selectFirstKeyInRowOrder()
    {
        InputNormalizer* a = normalizer(Type::Select);
        a->dictionary = dictionaryOf({ { "007", "x" }, { "07", "y" } });
        QCOMPARE(normalized(a, "7"), QString("007"));
        InputNormalizer* b = normalizer(Type::Select);
        b->dictionary = dictionaryOf({ { "07", "y" }, { "007", "x" } });
        QCOMPARE(normalized(b, "7"), QString("07"));
    }

    // Each normalizer remembers its answers. A number found unknown and a resolved display text
    // are answered from memory after the dictionary changes, while an ambiguous prefix is searched
    // again.
    void selectCaches()
    {
        InputNormalizer* n = normalizer(Type::Select);
        n->dictionary = dictionaryOf({ { "01", "Москва" }, { "02", "Московская область" } });
        QCOMPARE(normalized(n, "3"), QString("3"));
        QCOMPARE(normalized(n, "моск"), QString("моск"));
        QCOMPARE(normalized(n, "москва"), QString("01"));

        // The dictionary is filled again by its table, in place.
        n->dictionary->clear();
        n->dictionary->insert("003", "Тверь");
        n->dictionary->insert("05", "Московская область");
        QCOMPARE(normalized(n, "3"), QString("3")); // found unknown once: not searched again
        QCOMPARE(normalized(n, "москва"), QString("01")); // resolved once: kept
        QCOMPARE(normalized(n, "моск"), QString("05")); // ambiguous was not remembered
    }

    // With no dictionary, or an empty one, any text is kept and is valid.
    void selectWithoutDictionary()
    {
        InputNormalizer* n = normalizer(Type::Select);
        QVariant value("anything");
        QVERIFY(n->normalizeValue(value));
        QVERIFY(n->validateValue(value));
        n->dictionary = QSharedPointer<KeyValueDictionary>::create();
        QVERIFY(n->normalizeValue(value));
        QCOMPARE(value, QVariant("anything"));
        QVERIFY(n->validateValue(value));
    }

    // References are resolved against the current directory, which is the package folder here. A
    // match in another letter case takes the name on disk, folder parts included. Dot segments are
    // resolved, and an absolute path inside the folder becomes relative. Brackets are literal, and
    // ? matches nothing. Two files that differ only in case leave the match undecided. A path or
    // link leading out of the folder fails; a link within it passes.
    void fileRef_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::newRow("exact") << "Scan.PDF"
                               << "Scan.PDF" << true;
        QTest::newRow("other letter case") << " scan.pdf "
                                           << "Scan.PDF" << true;
        QTest::newRow("folder part kept") << "sub/file.TXT"
                                          << "sub/File.txt" << true;
        QTest::newRow("dot segments") << "./sub/../Scan.PDF"
                                      << "Scan.PDF" << true;
        QTest::newRow("absolute inside") << "@/sub/File.txt"
                                         << "sub/File.txt" << true;
        QTest::newRow("brackets no wildcard") << "scan[1].pdf"
                                              << "scan[1].pdf" << true;
        QTest::newRow("brackets other case") << "SCAN[1].PDF"
                                             << "scan[1].pdf" << true;
        QTest::newRow("wildcard never matches") << "scan?.pdf"
                                                << "scan?.pdf" << false;
        QTest::newRow("case twins undecided") << "twin.TXT"
                                              << "twin.TXT" << false;
        QTest::newRow("missing") << "none.pdf"
                                 << "none.pdf" << false;
        QTest::newRow("outside by path") << "@/../outside.txt"
                                         << "../outside.txt" << false;
        QTest::newRow("outside by link") << "link.txt"
                                         << "link.txt" << false;
        QTest::newRow("link inside") << "inlink.pdf"
                                     << "inlink.pdf" << true;
    }
    void fileRef()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        // The package holds a file found only by its case, one in a subfolder, one with brackets,
        // scan1.pdf for ? to miss, and the case twins. One link points outside the package and one
        // points to Scan.PDF.
        const QString package = m_dir->filePath("package");
        QVERIFY(QDir().mkpath(package + "/sub"));
        for (const char* name : { "Scan.PDF", "sub/File.txt", "scan[1].pdf", "scan1.pdf", "twin.txt", "Twin.txt" })
            QVERIFY(writeFile(package + "/" + QString(name)));
        QVERIFY(writeFile(m_dir->filePath("outside.txt")));
        QVERIFY(QFile::link(m_dir->filePath("outside.txt"), package + "/link.txt"));
        QVERIFY(QFile::link(package + "/Scan.PDF", package + "/inlink.pdf"));
        QVERIFY(QDir::setCurrent(package));

        const InputNormalizer* n = normalizer(Type::FileRef);
        // "@" becomes the absolute current path, for the rows that give absolute input.
        QVariant value(QString(text).replace("@", QDir::currentPath()));
        // normalizeValue succeeds in every row; only validateValue reports a bad reference.
        QVERIFY(n->normalizeValue(value));
        QCOMPARE(value, QVariant(stored));
        QCOMPARE(n->validateValue(value), valid);
    }

    // With s_skipFileRef set, the disk is not consulted: the text is kept as typed and a missing
    // file passes. A path climbing out of the folder or an absolute path still fails, and so does
    // a text that does not match the pattern.
    void fileRefSkipped()
    {
        QVERIFY(writeFile(m_dir->filePath("Scan.PDF")));
        QVERIFY(QDir::setCurrent(m_dir->path()));
        InputNormalizer::s_skipFileRef = true;
        const InputNormalizer* n = normalizer(Type::FileRef);
        QCOMPARE(normalized(n, "scan.pdf"), QString("scan.pdf"));
        QVERIFY(n->validateValue(QVariant("scan.pdf")));
        QVERIFY(n->validateValue(QVariant("missing/file.pdf")));
        QVERIFY(!n->validateValue(QVariant("../file.pdf")));
        QVERIFY(!n->validateValue(QVariant("sub/../../file.pdf")));
        QVERIFY(!n->validateValue(QVariant(QDir::currentPath() + "/Scan.PDF")));

        InputDef def;
        def.type = Type::FileRef;
        def.regExp = ".*\\.pdf";
        const InputNormalizer* pattern = makeInput(def)->normalizer;
        QVERIFY(!pattern->validateValue(QVariant("scan.doc")));
    }

    // Loading keeps the validator's answer for a text that repeats: asked again, the
    // answer is the validator's, whichever came first, and each column keeps its own.
    // Entries are "column:text:answer", the columns being a text with the pattern
    // \d{3} and an integer with the pattern \d{4}.
    void validatorAnswerAskedAgain_data()
    {
        // The same text 123 passes the text column's pattern and fails the integer column's, and
        // 1234 does the reverse; the rows ask both columns in turn.
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("invalid, then valid")
            << QStringList { "text:12:0", "text:12:0", "text:123:1", "text:123:1", "text:12:0" };
        QTest::newRow("valid, then invalid")
            << QStringList { "text:123:1", "text:123:1", "text:12a:0", "text:12a:0", "text:123:1" };
        QTest::newRow("same text, columns of two kinds")
            << QStringList { "text:123:1", "integer:123:0", "text:123:1", "integer:123:0", "integer:1234:1",
                   "text:1234:0", "text:1234:0", "integer:1234:1" };
        QTest::newRow("empty between") << QStringList { "text:12:0", "text::1", "text:12:0", "text::1" };
    }
    void validatorAnswerAskedAgain()
    {
        QFETCH(QStringList, asked);
        InputDef text;
        text.regExp = "\\d{3}";
        InputDef integer;
        integer.type = Type::Integer;
        integer.regExp = "\\d{4}";
        const QHash<QString, const InputNormalizer*> columns
            = { { "text", makeInput(text)->normalizer }, { "integer", makeInput(integer)->normalizer } };
        for (const QString& entry : asked) {
            const QStringList parts = entry.split(':');
            const InputNormalizer* n = columns.value(parts.at(0));
            QVariant value(parts.at(1));
            // Each entry is normalized first, so the integer column validates a number and not the
            // text.
            n->normalizeValue(value);
            QVERIFY2(n->validateValue(value) == (parts.at(2) == "1"), qPrintable(entry));
        }
    }

    // Past the texts it keeps, the kept answers start afresh and still give the validator's.
    void validatorAnswersPastWhatIsKept()
    {
        // Ten thousand distinct texts pass through, and only 100 to 999 match \d{3}. The first
        // answers are then asked again and must still be right.
        InputDef def;
        def.regExp = "\\d{3}";
        const InputNormalizer* n = makeInput(def)->normalizer;
        QVERIFY(!n->validateValue(QVariant("12")));
        QVERIFY(n->validateValue(QVariant("123")));
        for (int i = 0; i < 10000; ++i)
            QCOMPARE(n->validateValue(QVariant(QString::number(i))), i >= 100 && i <= 999);
        QVERIFY(!n->validateValue(QVariant("12")));
        QVERIFY(n->validateValue(QVariant("123")));
        QVERIFY(!n->validateValue(QVariant("9999")));
    }

    // Expected results of turning numeric text into plain whole-number digits, where an empty
    // result means no such digits. Leading zeros stay, an exponent is expanded and a plus sign is
    // dropped. The result is empty when a fraction remains after the exponent, when the exponent
    // is negative, for a signed number with no exponent, for digits that are not ASCII, and for a
    // huge exponent.
    void normalizeIntegerString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("zeros kept") << "007"
                                    << "007";
        QTest::newRow("exponent") << "1.5E3"
                                  << "1500";
        QTest::newRow("empty fraction") << "1.e2"
                                        << "100";
        QTest::newRow("negative") << "-2e2"
                                  << "-200";
        QTest::newRow("plus dropped") << "+2e2"
                                      << "200";
        QTest::newRow("fraction remains") << "1,25e1"
                                          << "";
        QTest::newRow("negative exponent") << "2e-1"
                                           << "";
        QTest::newRow("signed plain") << "-5"
                                      << "";
        QTest::newRow("not ASCII digits") << QString::fromUtf8("\u0661\u0662") << "";
        QTest::newRow("huge exponent") << "1e999999999999"
                                       << "";
    }
    void normalizeIntegerString()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        // The leading :: calls the free function rather than this test slot of the same name.
        QCOMPARE(::normalizeIntegerString(text), result);
    }
};

VERDANO_TEST_MAIN(TestInputNormalizer)
#include "tst_inputnormalizer.moc"
