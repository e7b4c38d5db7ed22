/*
 * Tests the date field, its validator and its table delegate. The validator is checked alone: how
 * it rewrites separators, ISO input and short parts, how its strict check differs from its lenient
 * validate, and how fixup pads sections and expands short years. The field is then driven with
 * keys, paste, focus changes, arrow keys and its calendar popup, and the delegate with a model
 * cell. init switches the user form back on before every test over the behaviour group registered
 * once in initTestCase, and the tests that switch to the stored form rely on that reset. Refusal
 * messages are read back from the shared StatusCollector, which each such test clears first.
 */
#include "globalsettings.h"
#include "mydateedit.h"
#include "mydateeditdelegate.h"
#include "mydatevalidator.h"
#include "names.h"
#include "settingsgroup.h"
#include "statuscollector.h"
#include "subbuttonrect.h"
#include "testenvironment.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>

// Lets QValidator::State be a column type in the data tables below.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

// Turns the user date form on or off in the global settings; fields built afterwards, and
// updateDateFormatFromLocale, read it.
void setUserForm(bool on)
{
    mutableGst[Key::behavDisplayUserData] = on;
}

// A window holding the editor and a second widget to take the focus.
struct EditWindow
{
    // Declared before the two pointers so it exists when they are built with it as parent; it
    // deletes both when it is destroyed.
    QWidget window;
    MyDateEdit* edit = new MyDateEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    EditWindow()
    {
        edit->setGeometry(10, 10, 200, 24);
        other->setGeometry(10, 50, 200, 24);
        window.resize(300, 100);
        window.show();
        // An active window lets the tests' setFocus calls take effect, so moving focus to other
        // gives the editor a real focus-out.
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

class TestMyDateEdit : public QObject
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
        // Resets the form before each test, since formatFollowsTheDisplaySetting and
        // delegateRoundTrip switch it off.
        setUserForm(true);
    }

    void validate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("outPos");
        // As a date or its start (check), and what typing keeps (validate).
        QTest::addColumn<QValidator::State>("state");
        // The state validate reports, which stays Intermediate for a text typed towards an
        // impossible date where check says Invalid, so the typing is not thrown away.
        QTest::addColumn<QValidator::State>("kept");
        const auto A = QValidator::Acceptable;
        const auto I = QValidator::Intermediate;
        const auto X = QValidator::Invalid;
        const QString ru = "dd.MM.yyyy";
        // Each row gives a format, a text and cursor in, the text and cursor check leaves, then
        // the states of check and validate.
        QTest::newRow("empty") << ru << "" << 0 << "" << 0 << A << A;
        // Slashes, commas and hyphens all become the format's point.
        QTest::newRow("slashes") << ru << "14/12/2026" << 10 << "14.12.2026" << 10 << A << A;
        QTest::newRow("comma and hyphen") << ru << "14,12-2026" << 10 << "14.12.2026" << 10 << A << A;
        // The space is removed, and the cursor after it moves back by one, from 3 to 2.
        QTest::newRow("spaces vanish") << ru << "1 4" << 3 << "14" << 2 << I << I;
        QTest::newRow("letter") << ru << "1a" << 2 << "1a" << 2 << X << X;
        // Every impossible text below is Invalid to check but Intermediate to validate, while a
        // letter is Invalid to both.
        QTest::newRow("four sections") << ru << "01.02.2026.1" << 12 << "01.02.2026.1" << 12 << X << I;
        QTest::newRow("double zero") << ru << "001" << 3 << "001" << 3 << X << I;
        QTest::newRow("30 February") << ru << "30.02.2026" << 10 << "30.02.2026" << 10 << X << I;
        QTest::newRow("31 April") << ru << "31.04.2026" << 10 << "31.04.2026" << 10 << X << I;
        QTest::newRow("13th month") << ru << "01.13.2026" << 10 << "01.13.2026" << 10 << X << I;
        QTest::newRow("32nd day") << ru << "32" << 2 << "32" << 2 << X << I;
        QTest::newRow("long day") << ru << "012.01.2026" << 11 << "012.01.2026" << 11 << X << I;
        QTest::newRow("long year") << ru << "01.01.20260" << 11 << "01.01.20260" << 11 << X << I;
        // Sections past the range of an int, as a paste brings them.
        QTest::newRow("day past int") << ru << "99999999999.12.2020" << 19 << "99999999999.12.2020" << 19 << X << I;
        QTest::newRow("month past int") << ru << "01.99999999999.2020" << 19 << "01.99999999999.2020" << 19 << X << I;
        QTest::newRow("year past int") << ru << "01.12.99999999999" << 17 << "01.12.99999999999" << 17 << X << I;
        QTest::newRow("29 February, any year") << ru << "29.02.2023" << 10 << "29.02.2023" << 10 << A << A;
        // A complete ISO date, led by a four-digit year, is turned into the field's format.
        QTest::newRow("iso") << ru << "2026-12-14" << 10 << "14.12.2026" << 10 << A << A;
        // Too incomplete to convert, so it is kept in ISO order, with hyphens, until whole.
        QTest::newRow("iso, short parts") << ru << "2026/1/5" << 8 << "2026-1-5" << 8 << I << I;
        // The form the file holds, typed key by key: kept as typed until whole.
        QTest::newRow("iso, year begun") << ru << "202" << 3 << "202" << 3 << I << I;
        QTest::newRow("iso, year") << ru << "2025" << 4 << "2025" << 4 << I << I;
        QTest::newRow("iso, month begun") << ru << "2025-0" << 6 << "2025-0" << 6 << I << I;
        QTest::newRow("iso, day begun") << ru << "2025-03-1" << 9 << "2025-03-1" << 9 << I << I;
        QTest::newRow("iso, no such day") << ru << "2025-02-31" << 10 << "2025-02-31" << 10 << X << I;
        QTest::newRow("iso, too long") << ru << "2025-03-155" << 11 << "2025-03-155" << 11 << X << I;
        QTest::newRow("iso, letter") << ru << "2025-0x" << 7 << "2025-0x" << 7 << X << X;
        QTest::newRow("month first, no such month") << ru << "03/15/2025" << 10 << "03.15.2025" << 10 << X << I;
        QTest::newRow("one-digit day") << ru << "5" << 1 << "5" << 1 << I << I;
        QTest::newRow("one-digit month") << ru << "05.1" << 4 << "05.1" << 4 << I << I;
        QTest::newRow("two-digit year") << ru << "05.01.26" << 8 << "05.01.26" << 8 << I << I;
        QTest::newRow("two sections") << ru << "05.01" << 5 << "05.01" << 5 << I << I;
        const QString iso = "yyyy-MM-dd";
        QTest::newRow("stored form") << iso << "2026-12-14" << 10 << "2026-12-14" << 10 << A << A;
        QTest::newRow("stored form, points") << iso << "2026.12.14" << 10 << "2026-12-14" << 10 << A << A;
        // Day-first text against a year-first format: the points become hyphens, but the sections
        // stand in the wrong places and check refuses it.
        QTest::newRow("stored form, day first") << iso << "14.12.2026" << 10 << "14-12-2026" << 10 << X << I;
        QTest::newRow("month first") << "MM/dd/yyyy" << "2026-12-14" << 10 << "12/14/2026" << 10 << A << A;
        // The leading zero of 03 is dropped for M, and the cursor moves back with it, from 10 to
        // 9.
        QTest::newRow("english") << "M/d/yyyy" << "2025-03-15" << 10 << "3/15/2025" << 9 << A << A;
        // A format whose sections are split only by spaces falls back to the hyphenated
        // year-month-day layout, as formatSections also expects.
        QTest::newRow("no separator in format") << "d MMM yyyy" << "2026.12.14" << 10 << "2026-12-14" << 10 << A << A;
    }

    void validate()
    {
        QFETCH(QString, format);
        QFETCH(QString, input);
        QFETCH(int, pos);
        QFETCH(QString, output);
        QFETCH(int, outPos);
        QFETCH(QValidator::State, state);
        QFETCH(QValidator::State, kept);
        MyDateValidator validator(format);
        QString typed = input;
        int typedPos = pos;
        // check and validate each get their own copy of the text and cursor; only the cursor check
        // leaves is compared.
        QCOMPARE(validator.check(input, pos), state);
        QCOMPARE(input, output);
        QCOMPARE(pos, outPos);
        QCOMPARE(validator.validate(typed, typedPos), kept);
        // validate rewrites the text just as check does; only the returned state may differ.
        QCOMPARE(typed, output);
    }

    void formatSections_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<int>>("sections"); // year, month, day
        QTest::addColumn<QList<int>>("lengths");  // of positions 0, 1, 2
        QTest::newRow("russian") << "dd.MM.yyyy" << "." << QList<int>{ 2, 1, 0 } << QList<int>{ 2, 2, 4 };
        QTest::newRow("iso") << "yyyy-MM-dd" << "-" << QList<int>{ 0, 1, 2 } << QList<int>{ 4, 2, 2 };
        QTest::newRow("american") << "M/d/yy" << "/" << QList<int>{ 2, 0, 1 } << QList<int>{ 1, 1, 2 };
        // With no separator character in the format, the validator uses a hyphen, year-month-day
        // order and lengths 4, 2, 2.
        QTest::newRow("spaces only") << "d MMM yyyy" << "-" << QList<int>{ 0, 1, 2 } << QList<int>{ 4, 2, 2 };
    }

    void formatSections()
    {
        QFETCH(QString, format);
        QFETCH(QString, separator);
        QFETCH(QList<int>, sections);
        QFETCH(QList<int>, lengths);
        MyDateValidator validator(format);
        QCOMPARE(QString(validator.separator()), separator);
        QCOMPARE((QList<int>{ validator.yearSection(), validator.monthSection(), validator.daySection() }), sections);
        QCOMPARE((QList<int>{ validator.sectionLength(0), validator.sectionLength(1), validator.sectionLength(2) }), lengths);
    }

    void fixup_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // A single-digit day and month each get a leading zero.
        QTest::newRow("short day and month") << "5.1.2026" << "05.01.2026";
        // As these rows expect, a two-digit year of 49 or below becomes 20xx and one of 50 or
        // above 19xx: 49 gives 2049, 50 gives 1950, 75 gives 1975, and one digit, 5, gives 2005.
        QTest::newRow("year 75") << "14.12.75" << "14.12.1975";
        QTest::newRow("year 49") << "14.12.49" << "14.12.2049";
        QTest::newRow("year 50") << "14.12.50" << "14.12.1950";
        QTest::newRow("one-digit year") << "14.12.5" << "14.12.2005";
        // Three digits are neither padded nor expanded.
        QTest::newRow("three-digit year") << "14.12.123" << "14.12.123";
        QTest::newRow("all short") << "1.2.3" << "01.02.2003";
        // fixup leaves a text holding a foreign character untouched.
        QTest::newRow("foreign character") << "1.2.x" << "1.2.x";
        // Year-first input is padded in ISO order and gets hyphens even though the validator's own
        // format is day first.
        QTest::newRow("iso, short parts") << "2026/1/5" << "2026-01-05";
    }

    void fixup()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        MyDateValidator validator("dd.MM.yyyy");
        validator.fixup(input);
        QCOMPARE(input, output);
    }

    void formatFollowsTheDisplaySetting()
    {
        // With the user form on, the field's format is day.month.year.
        QCOMPARE(MyDateEdit::localeDateFormat(), QString("dd.MM.yyyy"));
        MyDateEdit edit;
        edit.setDate(QDate(2026, 12, 14));
        QCOMPARE(edit.text(), QString("14.12.2026"));
        setUserForm(false);
        // The date already shown is rewritten in the new format, not lost.
        edit.updateDateFormatFromLocale();
        QCOMPARE(edit.dateFormat(), QString("yyyy-MM-dd"));
        QCOMPARE(edit.text(), QString("2026-12-14"));
        edit.setText("2027-01-02");
        QCOMPARE(edit.date(), QDate(2027, 1, 2));
        // A field built after the switch starts in the stored form.
        MyDateEdit fresh;
        QCOMPARE(fresh.dateFormat(), QString("yyyy-MM-dd"));
    }

    void leavingCompletes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("one-digit day") << "5.12.2026" << "05.12.2026" << QDate(2026, 12, 5);
        QTest::newRow("year 75") << "1/2/75" << "01.02.1975" << QDate(1975, 2, 1);
        QTest::newRow("iso pasted") << "2026-3-8" << "08.03.2026" << QDate(2026, 3, 8);
        // Only two sections: leaving does not complete them, and date() stays invalid.
        QTest::newRow("half a date stays") << "5.12" << "5.12" << QDate();
    }

    void leavingCompletes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        EditWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window, hangCeilingMs));
        w.edit->setFocus();
        // Typed a key at a time, or pasted at once: an ISO date only ever comes pasted.
        if (QTest::currentDataTag() == QByteArray("iso pasted"))
            w.edit->insert(typed);
        else
            QTest::keyClicks(w.edit, typed);
        // Moving the focus away is what completes the text, so the checks come after it.
        w.other->setFocus();
        QCOMPARE(w.edit->text(), text);
        QCOMPARE(w.edit->date(), date);
    }

    // A letter the field refuses is told with the forms a date is typed in; a
    // space the field drops, and a digit typed over the same digit, are not.
    void refusedCharacterTold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("letter") << "15x.03" << "15.03"
                                << QStringList("Символ «x» не принят. Дата набирается цифрами: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД");
        QTest::newRow("space") << "15 .03" << "15.03" << QStringList();
        // '\b' is not typed: refusedCharacterTold turns it into selecting the last character, so
        // the following 3 replaces a 3.
        QTest::newRow("the same digit again") << "15.03\b3" << "15.03" << QStringList();
    }

    void refusedCharacterTold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, told);
        MyDateEdit edit;
        // The collector is shared between tests, so earlier messages are cleared first.
        StatusCollector::instance().clear();
        // Each character goes as a key event carrying its text; only the space gets a real key
        // code, the rest Key_unknown, so the field goes by the text.
        for (const QChar c : typed) {
            if (c == QLatin1Char('\b'))
                edit.setSelection(edit.text().size() - 1, 1);
            else
                QTest::sendKeyEvent(QTest::Click, &edit, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown,
                    QString(c), Qt::NoModifier);
        }
        QCOMPARE(edit.text(), shown);
        QCOMPARE(StatusCollector::instance().lines(), told);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("selected");
        // The cursor chooses the section: positions 0 and 1 lie in the day, 4 in the month and 10,
        // the end, in the year; the stepped section ends up selected.
        QTest::newRow("day up") << "14.12.2026" << 1 << int(Qt::Key_Up) << "15.12.2026" << "15";
        QTest::newRow("day down") << "14.12.2026" << 0 << int(Qt::Key_Down) << "13.12.2026" << "13";
        // At a limit nothing changes and nothing is selected; the day does not roll into the next
        // month.
        QTest::newRow("day 1 down refused") << "01.12.2026" << 1 << int(Qt::Key_Down) << "01.12.2026" << "";
        QTest::newRow("December up refused") << "14.12.2026" << 4 << int(Qt::Key_Up) << "14.12.2026" << "";
        QTest::newRow("31 January up refused") << "31.01.2026" << 1 << int(Qt::Key_Up) << "31.01.2026" << "";
        // A one-digit month is padded to two as it is stepped.
        QTest::newRow("month padded") << "14.1.2026" << 4 << int(Qt::Key_Up) << "14.02.2026" << "02";
        QTest::newRow("year up") << "14.12.2026" << 10 << int(Qt::Key_Up) << "14.12.2027" << "2027";
        // An empty year stepped down becomes 2000.
        QTest::newRow("empty year") << "14.12." << 6 << int(Qt::Key_Down) << "14.12.2000" << "2000";
        // An empty month steps to 01 and no year is added.
        QTest::newRow("empty month up") << "14." << 3 << int(Qt::Key_Up) << "14.01" << "01";
    }

    void arrowKeys()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(QString, result);
        QFETCH(QString, selected);
        MyDateEdit edit;
        edit.setText(text);
        edit.setCursorPosition(cursor);
        QTest::keyClick(&edit, Qt::Key(key));
        QCOMPARE(edit.text(), result);
        QCOMPARE(edit.selectedText(), selected);
    }

    void upOnEmptyGivesToday()
    {
        MyDateEdit edit;
        QSignalSpy spy(&edit, &MyDateEdit::dateChanged);
        QTest::keyClick(&edit, Qt::Key_Up);
        // The user form gives today as dd.MM.yyyy, and one dateChanged is emitted.
        QCOMPARE(edit.text(), QDate::currentDate().toString("dd.MM.yyyy"));
        QCOMPARE(spy.count(), 1);
    }

    void setDateAndClear()
    {
        MyDateEdit edit;
        QSignalSpy spy(&edit, &MyDateEdit::dateChanged);
        edit.setDate(QDate(2026, 1, 2));
        // Setting the same date again emits nothing.
        edit.setDate(QDate(2026, 1, 2));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(edit.text(), QString("02.01.2026"));
        edit.setText("03.01.2026");
        // Return commits the text set just before and emits the new date.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().first().toDate(), QDate(2026, 1, 3));
        // Clearing emits once; clearing an already empty field emits nothing.
        edit.clear();
        QCOMPARE(spy.count(), 3);
        QVERIFY(edit.text().isEmpty());
        edit.clear();
        QCOMPARE(spy.count(), 3);
    }

    void buttonGeometry()
    {
        MyDateEdit edit;
        edit.resize(200, 24);
        edit.show();
        // The button is three widths of W wide; for example, w = 10 gives a 30-pixel button at x =
        // 200 - 1 - 30 + 4 = 173, with top -2 and the field's full height.
        const int w = QFontMetrics(edit.font()).horizontalAdvance('W');
        const QRect expected(200 - 1 - 3 * w + 4, -2, 3 * w, 24);
        QCOMPARE(subButtonRect(&edit), expected);
        QCOMPARE(edit.button()->geometry(), expected);
        // The right text margin equals the button's width, so the text stops before the button.
        QCOMPARE(edit.textMargins().right(), 3 * w);
        QCOMPARE(edit.button()->text(), QString("D"));
        // NoFocus keeps a click on the button from taking the focus away from the text.
        QCOMPARE(edit.button()->focusPolicy(), Qt::NoFocus);
        edit.resize(300, 30);
        // The button follows the field's new size.
        QCOMPARE(edit.button()->geometry(), QRect(300 - 1 - 3 * w + 4, -2, 3 * w, 30));
    }

    void calendarPopsUpUnderTheRightCorner()
    {
        EditWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window, hangCeilingMs));
        w.edit->setDate(QDate(2026, 5, 20));
        QTest::mouseClick(w.edit->button(), Qt::LeftButton);
        QCalendarWidget* calendar = w.edit->calendar();
        QVERIFY(calendar->isVisible());
        // The calendar is shown as its own top-level window.
        QVERIFY(calendar->isWindow());
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 5, 20));
        // QRect::topRight lies one pixel left of the right edge, hence the +1: the calendar's
        // right edge meets the field's bottom-right corner.
        QCOMPARE(calendar->geometry().topRight() + QPoint(1, 0),
                 w.edit->mapToGlobal(QPoint(w.edit->width(), w.edit->height())));
        QSignalSpy spy(w.edit, &MyDateEdit::dateChanged);
        // Emitting clicked acts as choosing a day with the mouse; it must close the popup, set the
        // text and emit once.
        emit calendar->clicked(QDate(2026, 3, 8));
        QVERIFY(!calendar->isVisible());
        QCOMPARE(w.edit->text(), QString("08.03.2026"));
        QCOMPARE(spy.count(), 1);
    }

    void calendarOfAnEmptyEditShowsToday()
    {
        MyDateEdit edit;
        edit.showCalendar();
        QCOMPARE(edit.calendar()->selectedDate(), QDate::currentDate());
        // activated, like clicked, writes the chosen day into the field.
        emit edit.calendar()->activated(QDate(2025, 7, 1));
        QCOMPARE(edit.text(), QString("01.07.2025"));
    }

    void delegateRoundTrip_data()
    {
        QTest::addColumn<bool>("userForm");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user form") << true << QVariant(QDate(2026, 12, 14)) << "14.12.2026";
        QTest::newRow("stored form") << false << QVariant(QDate(2026, 12, 14)) << "2026-12-14";
        // Text that is no date is shown and written back unchanged.
        QTest::newRow("invalid text kept") << true << QVariant("31.02.2026") << "31.02.2026";
        QTest::newRow("empty") << true << QVariant() << "";
    }

    void delegateRoundTrip()
    {
        QFETCH(bool, userForm);
        QFETCH(QVariant, cell);
        QFETCH(QString, shown);
        setUserForm(userForm);
        MyDateEditDelegate delegate;
        QStandardItemModel model(1, 1);
        const QModelIndex index = model.index(0, 0);
        model.setData(index, cell, Qt::EditRole);
        QFont bold;
        bold.setBold(true);
        model.setData(index, bold, Qt::FontRole);
        QWidget parent;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 20, 120, 22);
        // Owns the editor; it is declared after parent, so the editor is deleted first, leaves its
        // parent and is not deleted twice.
        std::unique_ptr<QWidget> widget(delegate.createEditor(&parent, option, index));
        auto* edit = qobject_cast<MyDateEdit*>(widget.get());
        QVERIFY(edit);
        // The editor takes the cell's FontRole font.
        QVERIFY(edit->font().bold());
        delegate.updateEditorGeometry(edit, option, index);
        QCOMPARE(edit->geometry(), option.rect);
        delegate.setEditorData(edit, index);
        QCOMPARE(edit->text(), shown);
        delegate.setModelData(edit, &model, index);
        // The cell gets the field's text as a string, not as a QDate.
        QCOMPARE(model.data(index, Qt::EditRole), QVariant(shown));
        if (shown.isEmpty())
            return;
        edit->setCursorPosition(edit->text().size());
        QTest::keyClick(edit, Qt::Key_Up); // steps the year of the loaded date
        delegate.setModelData(edit, &model, index);
        // Only the user-form row holding a real date must reach 2027; in the stored form the end
        // of the text is the day, and the 31 February row is only required to still contain 20.
        QVERIFY(model.data(index, Qt::EditRole).toString().contains(userForm && shown != "31.02.2026" ? "2027" : "20"));
    }
};

VERDANO_TEST_MAIN(TestMyDateEdit)
#include "tst_mydateedit.moc"
