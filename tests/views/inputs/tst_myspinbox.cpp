/*
 * Tests the number box and its table delegate. It covers how the validator rewrites separators,
 * spaces and leading points, how it judges exponents, bounds and the column's decimals, how locale
 * grouping is read, which refused keys report a message, and how values are stored, stepped,
 * compared and written to a model. The decimals given to the box decide the stored type: 0 gives
 * qlonglong, while 1 or 2 give double. init restores the user form and a Russian default locale
 * before every test, because some tests switch to English, German or the C form, and expected
 * texts such as 0,5 assume the comma.
 */
#include "globalsettings.h"
#include "myspinbox.h"
#include "myspindelegate.h"
#include "names.h"
#include "settingsgroup.h"
#include "statuscollector.h"
#include "testenvironment.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QWheelEvent>

// Lets QValidator::State be a column type in the data tables below.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

// Shows numbers as the user's locale writes them, or as the C locale does.
void setUserForm(bool on)
{
    mutableGst[Key::behavDisplayUserData] = on;
}

} // namespace

class TestMySpinBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SettingsGroup behaviour(Key::BehaviourSettings);
        behaviour.addKey(Key::behavDisplayUserData, true);
        mutableGst.addGroup(behaviour);
    }

    void init()
    {
        setUserForm(true);
        // QLocale::setDefault is process-wide, so this undoes the switches made in localeGrouping,
        // refusedKeyTold and groupSeparatorsNeverShow.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void validate_data()
    {
        QTest::addColumn<bool>("userForm");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("outPos");
        QTest::addColumn<QValidator::State>("state");
        const auto A = QValidator::Acceptable;
        const auto I = QValidator::Intermediate;
        const auto X = QValidator::Invalid;
        const QVariant none;
        // In the user form a point becomes the Russian comma; in the C form a comma becomes a
        // point.
        QTest::newRow("point becomes comma") << true << 2 << none << none << "1.5" << 3 << "1,5" << 3 << A;
        QTest::newRow("comma becomes point") << false << 2 << none << none << "1,5" << 3 << "1.5" << 3 << A;
        // A lone separator gets a 0 in front, and the cursor moves past both, from 1 to 2.
        QTest::newRow("leading point") << true << 2 << none << none << "." << 1 << "0," << 2 << A;
        // With the cursor at 0, before the inserted zero, it stays at 0.
        QTest::newRow("leading point, cursor 0") << true << 2 << none << none << ",5" << 0 << "0,5" << 0 << A;
        // -.5 with the cursor at 2 becomes -0,5 with the cursor at 3.
        QTest::newRow("minus point") << true << 2 << none << none << "-.5" << 2 << "-0,5" << 3 << A;
        // The space before the cursor is removed, so the cursor drops from 5 to 4.
        QTest::newRow("white space") << true << 2 << none << none << "1 234,5" << 5 << "1234,5" << 4 << A;
        QTest::newRow("no-break space") << true << 0 << none << none << QString("1\u00a0234") << 5 << "1234" << 4 << A;
        // A lone minus, or nothing at all, can still become a number.
        QTest::newRow("minus alone") << true << 0 << none << none << "-" << 1 << "-" << 1 << I;
        QTest::newRow("empty") << true << 0 << none << none << "" << 0 << "" << 0 << I;
        QTest::newRow("letter") << true << 0 << none << none << "1a" << 2 << "1a" << 2 << X;
        QTest::newRow("exponent") << true << 2 << none << none << "1,5e3" << 5 << "1,5e3" << 5 << A;
        // An e still waiting for its exponent is Intermediate.
        QTest::newRow("exponent unfinished") << true << 2 << none << none << "1e" << 2 << "1e" << 2 << I;
        QTest::newRow("negative exponent") << false << 4 << none << none << "25E-3" << 5 << "25E-3" << 5 << A;
        // Twenty digits do not fit in 64 bits, so the text is refused outright.
        QTest::newRow("past 64 bits") << true << 0 << none << none << "99999999999999999999" << 20
                                      << "99999999999999999999" << 20 << X;
        // A minimum of 0 rules out every negative number, so even a lone minus is refused; with -3
        // it may still lead somewhere.
        QTest::newRow("minus refused with minimum 0") << true << 0 << QVariant(0LL) << none << "-" << 1 << "-" << 1 << X;
        QTest::newRow("minus allowed below 0") << true << 0 << QVariant(-3LL) << none << "-" << 1 << "-" << 1 << I;
        // Below the minimum, more digits can still bring it into range (5 to 50), so Intermediate;
        // above the maximum, more digits only make it bigger, so Invalid.
        QTest::newRow("below minimum") << true << 0 << QVariant(10LL) << QVariant(99LL) << "5" << 1 << "5" << 1 << I;
        QTest::newRow("above maximum") << true << 0 << QVariant(10LL) << QVariant(99LL) << "100" << 3 << "100" << 3 << X;
        QTest::newRow("inside") << true << 0 << QVariant(10LL) << QVariant(99LL) << "50" << 2 << "50" << 2 << A;
        // For negatives it is the other way round: -1 above -5 can still grow to -10, while -60 is
        // already below -50.
        QTest::newRow("negative above maximum") << true << 0 << QVariant(-50LL) << QVariant(-5LL) << "-1" << 2 << "-1" << 2 << I;
        QTest::newRow("negative below minimum") << true << 0 << QVariant(-50LL) << QVariant(-5LL) << "-60" << 3 << "-60" << 3 << X;
        QTest::newRow("decimal bounds") << true << 2 << QVariant(0.5) << QVariant(1.5) << "1,25" << 4 << "1,25" << 4 << A;
        QTest::newRow("decimal above") << true << 2 << QVariant(0.5) << QVariant(1.5) << "1,75" << 4 << "1,75" << 4 << X;
        QTest::newRow("decimals of the column") << true << 2 << none << none << "1,25" << 4 << "1,25" << 4 << A;
        // A third decimal in a two-decimal column is refused.
        QTest::newRow("decimal beyond the column") << true << 2 << none << none << "1,257" << 5 << "1,257" << 5 << X;
        // A trailing separator in a whole-number column is Acceptable, but a digit after it is
        // not.
        QTest::newRow("point into an integer") << true << 0 << none << none << "12," << 3 << "12," << 3 << A;
        QTest::newRow("decimal into an integer") << true << 0 << none << none << "12,5" << 4 << "12,5" << 4 << X;
        // The exponent moves the point first: 1,234e1 is 12,34, two decimals, while 1.5e-2 is
        // 0.015, three.
        QTest::newRow("exponent takes decimals") << true << 2 << none << none << "1,234e1" << 7 << "1,234e1" << 7 << A;
        QTest::newRow("exponent gives decimals") << false << 2 << none << none << "1.5e-2" << 6 << "1.5e-2" << 6 << X;
        // Taken from the locale rather than written out, so the rows hold whatever character Qt
        // groups Russian numbers with.
        const QString sep = QLocale(QLocale::Russian, QLocale::Russia).groupSeparator();
        // Grouping in the shape the box shows, with both decimals, is left as it is; the same text
        // with one decimal counts as edited, loses its separator and pulls the cursor back from 7
        // to 6.
        QTest::newRow("shown grouping kept") << true << 2 << none << none << "1" + sep + "200,00" << 8
                                             << "1" + sep + "200,00" << 8 << A;
        QTest::newRow("grouping of an edit dropped") << true << 2 << none << none << "1" + sep + "200,0" << 7
                                                     << "1200,0" << 6 << A;
    }

    void validate()
    {
        QFETCH(bool, userForm);
        QFETCH(int, decimals);
        QFETCH(QVariant, minimum);
        QFETCH(QVariant, maximum);
        QFETCH(QString, input);
        QFETCH(int, pos);
        QFETCH(QString, output);
        QFETCH(int, outPos);
        QFETCH(QValidator::State, state);
        setUserForm(userForm);
        MySpinBox spin(decimals);
        spin.setMinimum(minimum);
        spin.setMaximum(maximum);
        QCOMPARE(spin.validate(input, pos), state);
        QCOMPARE(input, output);
        QCOMPARE(pos, outPos);
    }

    // English: the comma between groups of three is kept as typed; a lone one
    // in no group's place is the decimal separator, and one that no group can
    // follow ("0,125") is that alone; neither is ever rounded away. German the
    // same with the point.
    void localeGrouping_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QValidator::State>("state");
        QTest::addColumn<QVariant>("value");
        const auto A = QValidator::Acceptable;
        const auto I = QValidator::Intermediate;
        const auto X = QValidator::Invalid;
        const auto en = QLocale::English;
        const auto de = QLocale::German;
        // A grouped English number keeps its commas and reads as 1200.
        QTest::newRow("grouped decimal") << en << 2 << "1,200.00" << A << QVariant(1200.0);
        QTest::newRow("grouped") << en << 2 << "2,500" << A << QVariant(2500.0);
        QTest::newRow("grouped whole number") << en << 0 << "1,234" << A << QVariant(1234LL);
        // With 0 decimals the comma can only be a group, and one digit after it is not yet a full
        // group.
        QTest::newRow("on the way to a group") << en << 0 << "1,2" << I << QVariant();
        QTest::newRow("decimal comma") << en << 2 << "1,5" << A << QVariant(1.5);
        // Four digits after the comma make no group and exceed two decimals.
        QTest::newRow("decimal comma past the column") << en << 2 << "12,3456" << X << QVariant();
        QTest::newRow("point after a misplaced group") << en << 2 << "12,34.5" << I << QVariant();
        // validate refuses the third decimal, but valueFromText still reads the text and rounds it
        // to the column: 1200.005 gives 1200.01.
        QTest::newRow("third decimal of a grouped number") << en << 2 << "1,200.005" << X << QVariant(1200.01);
        QTest::newRow("letter") << en << 2 << "1,2a" << X << QVariant();
        QTest::newRow("0 before the comma") << en << 3 << "0,125" << A << QVariant(0.125);
        QTest::newRow("0 before the comma, past the column") << en << 2 << "0,125" << X << QVariant();
        QTest::newRow("0 before the comma, two decimals") << en << 2 << "0,50" << A << QVariant(0.5);
        QTest::newRow("0 before the comma, a third") << en << 2 << "0,500" << X << QVariant();
        // 01,250 with three decimals reads as the decimal 1.25; with 0 decimals, 01,2 is refused.
        QTest::newRow("leading 0 before a group") << en << 3 << "01,250" << A << QVariant(1.25);
        QTest::newRow("leading 0, whole number") << en << 0 << "01,2" << X << QVariant();
        QTest::newRow("German groups") << de << 2 << "1.234,5" << A << QVariant(1234.5);
        QTest::newRow("German lone point") << de << 2 << "1.5" << A << QVariant(1.5);
        QTest::newRow("German 0 before the point") << de << 3 << "0.125" << A << QVariant(0.125);
        QTest::newRow("German 0 before the point, past the column") << de << 2 << "0.125" << X << QVariant();
    }

    void localeGrouping()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(int, decimals);
        QFETCH(QString, input);
        QFETCH(QValidator::State, state);
        QFETCH(QVariant, value);
        // Only the language is given, so that language's default country applies.
        QLocale::setDefault(QLocale(language));
        MySpinBox spin(decimals);
        QString typed = input;
        int pos = typed.size();
        QCOMPARE(spin.validate(typed, pos), state);
        // validate leaves each of these texts exactly as typed, grouping commas included.
        QCOMPARE(typed, input);
        QCOMPARE(spin.valueFromText(input), value);
    }

    // A key the box refuses leaves the number as it was, and the status line
    // says why: the limit it would pass, the decimals, or that it is no digit.
    void refusedKeyTold_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("told");
        const QVariant none;
        // Each message names the refused character and the reason: the bound it would cross, the
        // decimals allowed, that the number is whole, or how a number is written.
        const QString below0 = "Символ «-» не принят. Наименьшее значение: 0";
        // Minimum 0 makes the minus refused, and the 5 after it is still taken.
        QTest::newRow("minus under minimum 0") << false << 2 << QVariant(0.0) << none << "-5" << "5" << QStringList(below0);
        QTest::newRow("minus under minimum 1") << false << 2 << QVariant(1.0) << QVariant(100000000.0) << "-5"
                                               << "5" << QStringList("Символ «-» не принят. Наименьшее значение: 1");
        QTest::newRow("past maximum 5") << false << 2 << none << QVariant(5.0) << "12" << "1"
                                        << QStringList("Символ «2» не принят. Наибольшее значение: 5");
        QTest::newRow("past maximum 999") << false << 0 << QVariant(1LL) << QVariant(999LL) << "1234" << "123"
                                          << QStringList("Символ «4» не принят. Наибольшее значение: 999");
        // The comma stays as a group in progress; the 4 would make 1234, past 999.
        QTest::newRow("English group past maximum 999") << true << 0 << QVariant(1LL) << QVariant(999LL) << "1,234"
                                                        << "1,23"
                                                        << QStringList("Символ «4» не принят. Наибольшее значение: 999");
        QTest::newRow("negative under minimum") << false << 0 << QVariant(-50LL) << QVariant(-5LL) << "-60" << "-6"
                                                << QStringList("Символ «0» не принят. Наименьшее значение: -50");
        QTest::newRow("third decimal") << false << 2 << none << none << "1,257" << "1,25"
                                       << QStringList("Символ «7» не принят. Знаков после запятой: не больше 2");
        QTest::newRow("English third decimal after 0") << true << 2 << none << none << "0,125" << "0,12"
                                                       << QStringList("Символ «5» не принят. Знаков после запятой: не больше 2");
        QTest::newRow("decimal of a whole number") << false << 0 << none << none << "7,5" << "7,"
                                                   << QStringList("Символ «5» не принят. Число целое");
        QTest::newRow("letter") << false << 2 << none << none << "7x" << "7"
                                << QStringList("Символ «x» не принят. Число набирается цифрами, с запятой или точкой "
                                               "и порядком после «e»");
        // Rows that stay inside the limits, or are still on the way up to the minimum, report
        // nothing.
        QTest::newRow("inside the limits") << false << 0 << QVariant(1LL) << QVariant(999LL) << "999" << "999"
                                           << QStringList();
        QTest::newRow("below the minimum on the way") << false << 0 << QVariant(10LL) << QVariant(99LL) << "5" << "5"
                                                      << QStringList();
    }

    void refusedKeyTold()
    {
        QFETCH(bool, english);
        QFETCH(int, decimals);
        QFETCH(QVariant, minimum);
        QFETCH(QVariant, maximum);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, told);
        // Rows not marked English keep the Russian locale set in init.
        if (english)
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        MySpinBox spin(decimals);
        spin.setMinimum(minimum);
        spin.setMaximum(maximum);
        StatusCollector::instance().clear();
        // Each character goes with Key_unknown and its text, so the box treats it as typed text.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, &spin, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(spin.text(), shown);
        QCOMPARE(StatusCollector::instance().lines(), told);
    }

    void typing()
    {
        MySpinBox spin(2);
        // .5 is turned into 0,5 as it is typed; a letter after it leaves the text unchanged.
        QTest::keyClicks(&spin, ".5");
        QCOMPARE(spin.text(), QString("0,5"));
        QTest::keyClicks(&spin, "x");
        QCOMPARE(spin.text(), QString("0,5"));
    }

    void setValue_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << 0 << QVariant(42) << QVariant(42LL) << "42";
        // An integer given to a decimal column is stored as a double and shown with both decimals.
        QTest::newRow("integer into decimals") << 2 << QVariant(42LL) << QVariant(42.0) << "42,00";
        QTest::newRow("double") << 2 << QVariant(3.5) << QVariant(3.5) << "3,50";
        // A double given to an integer column is rounded: 3.6 becomes qlonglong 4.
        QTest::newRow("double into integer") << 0 << QVariant(3.6) << QVariant(4LL) << "4";
        QTest::newRow("large, grouped") << 2 << QVariant(1234567.5) << QVariant(1234567.5)
                                        << QStringList({ "1", "234", "567,50" }).join(QLocale().groupSeparator());
        // Text is parsed with a point even under the Russian locale.
        QTest::newRow("text") << 2 << QVariant("7.25") << QVariant(7.25) << "7,25";
        // Shown as it is, so that its cell keeps it rather than losing it.
        QTest::newRow("text not a number") << 2 << QVariant("abc") << QVariant() << "abc";
        QTest::newRow("null") << 2 << QVariant() << QVariant() << "";
    }

    void setValue()
    {
        QFETCH(int, decimals);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        MySpinBox spin(decimals);
        // A prior value, so the null row shows that setValue with a null value clears it.
        spin.setValue(99);
        spin.setValue(value);
        // QVariant equality compares numbers across types, so the type is checked on its own.
        QCOMPARE(spin.value().userType(), stored.userType());
        QCOMPARE(spin.value(), stored);
        QCOMPARE(spin.text(), text);
    }

    void sameValueTwiceEmitsOnce()
    {
        MySpinBox spin(2);
        QSignalSpy values(&spin, &MySpinBox::valueChanged);
        QSignalSpy texts(&spin, &MySpinBox::textChanged);
        spin.setValue(5);
        spin.setValue(5);
        // 5 and 5.0 are the same value in a two-decimal column, so neither emits again.
        spin.setValue(5.0);
        QCOMPARE(values.count(), 1);
        QCOMPARE(texts.count(), 1);
        // The first clear emits once, with a null value; the second emits nothing.
        spin.clear();
        spin.clear();
        QCOMPARE(values.count(), 2);
        QVERIFY(values.last().first().isNull());
        QCOMPARE(spin.text(), QString());
    }

    void centOfALargeNumberIsAChange()
    {
        MySpinBox spin(2);
        // A one-cent change on a twelve-digit number must still count as a change; a double's 15
        // to 17 significant digits cover these 14.
        spin.setValue(123456789012.25);
        QSignalSpy values(&spin, &MySpinBox::valueChanged);
        spin.setValue(123456789012.26);
        QCOMPARE(values.count(), 1);
        QCOMPARE(spin.value().toDouble(), 123456789012.26);
    }

    void groupedAsTheLocaleWritesSpaces()
    {
        MySpinBox spin(2);
        spin.setValue(1234567.5);
        const QString sep = QLocale().groupSeparator();
        QCOMPARE(spin.text(), "1" + sep + "234" + sep + "567,50");
        // The cursor is placed through the inner line edit, found with findChild, at the end of
        // the text.
        spin.findChild<QLineEdit*>()->setCursorPosition(spin.text().size());
        // Removing the last 0 and typing 1 edits the text, so the grouping is dropped; another 1,
        // a third decimal, is then refused.
        QTest::keyClick(&spin, Qt::Key_Backspace);
        QTest::keyClick(&spin, '1');
        QCOMPARE(spin.text(), QString("1234567,51"));
        QTest::keyClick(&spin, '1');
        QCOMPARE(spin.text(), QString("1234567,51"));
        // Interpreting the text stores the value and puts the grouping back.
        spin.interpretText();
        QCOMPARE(spin.value(), QVariant(1234567.51));
        QCOMPARE(spin.text(), "1" + sep + "234" + sep + "567,51");
    }

    // A point or a comma between groups would read as the decimal separator.
    void groupSeparatorsNeverShow()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        MySpinBox spin(2);
        spin.setValue(1234567.5);
        // In English no commas are shown between groups.
        QCOMPARE(spin.text(), QString("1234567.50"));
        spin.findChild<QLineEdit*>()->setCursorPosition(spin.text().size());
        QTest::keyClick(&spin, Qt::Key_Backspace);
        QTest::keyClick(&spin, '1');
        QCOMPARE(spin.text(), QString("1234567.51"));
        spin.interpretText();
        QCOMPARE(spin.value(), QVariant(1234567.51));
    }

    void step_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QVariant>("result");
        // An empty box stepped up or down goes to the minimum when there is one.
        QTest::newRow("empty to minimum") << 0 << QVariant(10LL) << QVariant() << 1 << QVariant(10LL);
        QTest::newRow("empty down to minimum") << 2 << QVariant(0.5) << QVariant() << -1 << QVariant(0.5);
        // Without a minimum it steps by one unit of the last decimal: 1, 0.1 or 0.01.
        QTest::newRow("empty integer") << 0 << QVariant() << QVariant() << 1 << QVariant(1LL);
        QTest::newRow("empty one decimal") << 1 << QVariant() << QVariant() << 1 << QVariant(0.1);
        QTest::newRow("empty two decimals") << 2 << QVariant() << QVariant() << 1 << QVariant(0.01);
        // In doubles 0.2 + 0.1 is 0.30000000000000004; the step must land exactly on 0.3.
        QTest::newRow("no float noise") << 1 << QVariant() << QVariant(0.2) << 1 << QVariant(0.3);
        // stepBy(10) moves ten units, so 5 becomes 15.
        QTest::newRow("page up") << 0 << QVariant() << QVariant(5LL) << 10 << QVariant(15LL);
        // Stepping past the largest qlonglong stays at it rather than wrapping.
        QTest::newRow("integer range end") << 0 << QVariant() << QVariant(std::numeric_limits<qlonglong>::max()) << 1
                                           << QVariant(std::numeric_limits<qlonglong>::max());
    }

    void step()
    {
        QFETCH(int, decimals);
        QFETCH(QVariant, minimum);
        QFETCH(QVariant, start);
        QFETCH(int, steps);
        QFETCH(QVariant, result);
        MySpinBox spin(decimals);
        spin.setMinimum(minimum);
        spin.setValue(start);
        spin.stepBy(steps);
        QCOMPARE(spin.value().userType(), result.userType());
        QCOMPARE(spin.value(), result);
    }

    void stepUpAndDownLeavesTheValue()
    {
        MySpinBox spin(2);
        spin.setValue(1.07);
        // Seven steps of 0.01 up and seven back, 1.07 to 1.14 to 1.07, leave no drift in the value
        // or the text.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.value(), QVariant(1.14));
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(&spin, Qt::Key_Down);
        QCOMPARE(spin.value(), QVariant(1.07));
        QCOMPARE(spin.text(), QString("1,07"));
    }

    void stepEnabledAtTheBounds()
    {
        MySpinBox spin(0);
        spin.setMinimum(1LL);
        spin.setMaximum(3LL);
        spin.setValue(2);
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.value(), QVariant(3LL));
        // At the maximum Up does nothing, and at the minimum Down does nothing.
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.value(), QVariant(3LL));
        spin.setValue(1);
        QTest::keyClick(&spin, Qt::Key_Down);
        QCOMPARE(spin.value(), QVariant(1LL));
        spin.setValue(2);
        // A read-only box is not stepped by the arrow keys.
        spin.setReadOnly(true);
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.value(), QVariant(2LL));
    }

    void wheelNeverChangesTheValue()
    {
        MySpinBox spin(0);
        spin.setValue(5);
        // One notch of the wheel: 120 units upward.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&spin, &wheel);
        // Left unaccepted, the event goes on to the parent, and the value stays.
        QVERIFY(!wheel.isAccepted());
        QCOMPARE(spin.value(), QVariant(5LL));
    }

    void focusOutInterprets()
    {
        QWidget window;
        auto* spin = new MySpinBox(2, &window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        spin->setFocus();
        QSignalSpy values(spin, &MySpinBox::valueChanged);
        // The digits past the two decimals are refused as they are typed.
        QTest::keyClicks(spin, "12.3456");
        // Typing alone commits no value.
        QCOMPARE(values.count(), 0);
        // Losing focus interprets the text: the point is already a comma and the last two digits
        // were refused, so 12,34 is stored and valueChanged fires once.
        other->setFocus();
        QCOMPARE(spin->text(), QString("12,34"));
        QCOMPARE(spin->value(), QVariant(12.34));
        QCOMPARE(values.count(), 1);
    }

    void delegateRoundTrip_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("written");
        // The typed text is read on writing: 3.756 is rounded to the column's 3.76, 1 000 loses
        // its space and becomes 1000, and an empty text writes a null value.
        QTest::newRow("float") << 2 << QVariant(2.5) << "2,50" << "3.756" << QVariant(3.76);
        QTest::newRow("integer") << 0 << QVariant(7LL) << "7" << "1 000" << QVariant(1000LL);
        QTest::newRow("empty cell") << 0 << QVariant() << "" << "" << QVariant();
    }

    void delegateRoundTrip()
    {
        QFETCH(int, decimals);
        QFETCH(QVariant, cell);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QVariant, written);
        // The delegate passes its bounds on to each editor it creates, as the checks below expect.
        MySpinDelegate delegate(decimals);
        delegate.setMinimum(0LL);
        delegate.setMaximum(5000LL);
        QStandardItemModel model(1, 1);
        const QModelIndex index = model.index(0, 0);
        model.setData(index, cell, Qt::EditRole);
        QFont italic;
        italic.setItalic(true);
        model.setData(index, italic, Qt::FontRole);
        QWidget parent;
        QStyleOptionViewItem option;
        option.rect = QRect(1, 2, 80, 20);
        // Declared after parent, so the editor is deleted first, leaves its parent and is not
        // deleted twice.
        std::unique_ptr<QWidget> widget(delegate.createEditor(&parent, option, index));
        auto* spin = qobject_cast<MySpinBox*>(widget.get());
        QVERIFY(spin);
        // The editor takes the cell's FontRole font.
        QVERIFY(spin->font().italic());
        QCOMPARE(spin->minimum(), QVariant(0LL));
        QCOMPARE(spin->maximum(), QVariant(5000LL));
        delegate.updateEditorGeometry(spin, option, index);
        QCOMPARE(spin->geometry(), option.rect);
        delegate.setEditorData(spin, index);
        QCOMPARE(spin->text(), shown);
        spin->findChild<QLineEdit*>()->setText(typed); // typed, not yet interpreted
        // The written value follows the typed text, so setModelData interprets the text itself.
        delegate.setModelData(spin, &model, index);
        const QVariant stored = model.data(index, Qt::EditRole);
        // The type is checked on its own: qlonglong for 0 decimals, double for 2, invalid for an
        // empty text.
        QCOMPARE(stored.userType(), written.userType());
        QCOMPARE(stored, written);
    }
};

VERDANO_TEST_MAIN(TestMySpinBox)
#include "tst_myspinbox.moc"
