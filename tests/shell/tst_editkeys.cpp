/*
 * Drives the editing window with key sequences and checks the outcome in three places: the model's
 * data, the status line and the bytes of the saved sample file. Each slot with a _data twin is run
 * once per row of its table, and most rows cross the grid and the form with the case list and
 * keySpeeds(). Every test follows the same order: open m_sample, select the table, pick grid or
 * form, put the keyboard in a cell, then send the keys. Only after that does it wait for the saved
 * status and inspect the results. typeReturnAndSave holds that sequence for the number tests,
 * which then add their own checks on the status text.
 */
#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "russiankeys.h"
#include "samplewindowtest.h"
#include "screenshot.h"

#include <QPlainTextEdit>
#include <QRegularExpression>

// Real keys from the X server, sent in one burst as a busy program gets them:
// what follows Return reaches the next row, and what follows Ctrl+S reaches
// the cell or field that had the keyboard.
class TestEditKeys : public SampleWindowTest
{
    Q_OBJECT

private slots:
    // Tab out of a field whose text is not a value yet (a half-typed pattern, GUID
    // or date) leaves it with that text, and the keys after Tab reach the next
    // field, at typing pace and in a burst. A key the field refused on the way is told.
    void keysAfterTabOutOfHalfTypedText_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("typedNext");
        QTest::addColumn<QString>("savedNext");
        QTest::addColumn<QString>("delay");
        // Plain const char* rows: QTest converts each into its QString column from UTF-8 as it is
        // streamed, which keeps the Cyrillic literals intact.
        struct Case
        {
            const char* name;
            const char* table;
            const char* field;
            const char* typed;
            // half is the field's text as the file holds it after the Tab; it differs from typed
            // only when a key was refused, and only then is a refusal looked for in the status
            // line.
            const char* half;
            const char* next;
            const char* typedNext;
            // savedNext is the next field's text in the file, in the file's own form: "999" in
            // Area is written as "999.00" and the date "15.03.2025" as "2025-03-15".
            const char* savedNext;
        };
        const Case cases[] = {
            { "pattern", "GeneralInfo", "SNILS", "123-456-78", "123-456-78", "Email", "ivanov@mail.ru",
                "ivanov@mail.ru" },
            // The space and the last digit do not fit the block of three being typed.
            { "pattern, keys refused", "GeneralInfo", "SNILS", "123-456-78 01", "123-456-780", "Email",
                "ivanov@mail.ru", "ivanov@mail.ru" },
            // On the Russian layout, as a plot's designation is typed.
            { "pattern in Russian", "Plots", "Definition", ":ЗУ", ":ЗУ", "Area", "999", "999.00" },
            { "guid", "GeneralInfo", "GUID", "3f2b8c1e-7d4a", "3f2b8c1e-7d4a", "DateCadastral", "15.03.2025",
                "2025-03-15" },
            { "date", "GeneralInfo", "DateCadastral", "15.03", "15.03", "Reason", "Vynos granic", "Vynos granic" },
        };
        // Rows are every view × every case × every speed, so there are 10 rows per speed, named
        // like "grid, guid, <speed name>".
        for (const bool grid : { true, false }) {
            for (const Case& c : cases) {
                for (const QString& delay : keySpeeds())
                    QTest::addRow("%s, %s, %s", grid ? "grid" : "form", c.name, speedName(delay))
                        << grid << c.table << c.field << c.typed << c.half << c.next << c.typedNext << c.savedNext
                        << delay;
            }
        }
    }

    void keysAfterTabOutOfHalfTypedText()
    {
        QFETCH(bool, grid);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, half);
        QFETCH(QString, next);
        QFETCH(QString, typedNext);
        QFETCH(QString, savedNext);
        QFETCH(QString, delay);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* info = window.curHolder->realChild(table);
        QVERIFY(info);
        selectTable(window, info);
        showGridOrForm(window, grid);
        const int column = info->control->indexByNameReal(field);
        // The next field must sit right after the first, so one Tab reaches it in both views; a
        // sample with another field order fails here instead of typing into the wrong field.
        QCOMPARE(info->control->indexByNameReal(next), column + 1);
        // Cyrillic letters from the Russian layout, the rest from the English one.
        const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        // Only text with Cyrillic letters needs both layouts; because || short-circuits, the
        // layouts are switched only for those rows.
        QVERIFY(!typed.contains(cyrillic) || useEnglishAndRussianLayouts());
        QStringList typing;
        for (const QChar c : typed)
            typing << (QString(c).contains(cyrillic) ? keysOf(c) : keysTyping(c));
        QWidget* keyboard = keyboardToCell(window, 0, column);
        QVERIFY(keyboard);
        // The burst is sent only once the cell holds the focus, so the first key cannot land
        // elsewhere.
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        // Cleared so the half-text and refusal checks below see only messages caused by this
        // burst.
        window.statusEdit->clear();
        QStringList keys;
        if (!grid)
            keys << "ctrl+a";
        // The second Tab leaves the next field, so its text is committed before Ctrl+S saves.
        keys << typing << "Tab" << keysTyping(typedNext) << "Tab" << "ctrl+s";
        QVERIFY(sendKeys(window, keys, delay));
        // The file is read only after the status line reports the save; the status text is printed
        // when the wait times out.
        VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
            qPrintable(window.statusEdit->toPlainText()));
        const QByteArray bytes = fileBytes(m_sample);
        QVERIFY2(bytes.contains(QString("<Cell Name=\"%1\">%2</Cell>").arg(field, half).toUtf8()),
            qPrintable(QString::fromUtf8(bytes)));
        QVERIFY2(bytes.contains(QString("<Cell Name=\"%1\">%2</Cell>").arg(next, savedNext).toUtf8()),
            qPrintable(QString::fromUtf8(bytes)));
        // The half text is saved but the column stays marked invalid.
        QVERIFY(info->invalidCells.contains(column));
        // The status line names the kept text between guillemets, e.g. «123-456-78».
        QVERIFY2(window.statusEdit->toPlainText().contains("«" + half + "»"), qPrintable(window.statusEdit->toPlainText()));
        // typed differs from half only in the "keys refused" row, so only that row expects the
        // refusal message.
        if (typed != half)
            QVERIFY2(window.statusEdit->toPlainText().contains("Пробел не принят"),
                qPrintable(window.statusEdit->toPlainText()));
    }

    // In the grid a row key leaves an open spelled text or select as it leaves a
    // closed cell: what the editor showed is committed and the keys after it edit
    // the next row. Before, the spelled editor took Down for its cursor and the
    // next text joined the first; the select stepped its entry.
    void rowKeyLeavesTheOpenCell_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("firstSaved");
        // Empty: the second row keeps what it held.
        QTest::addColumn<QString>("secondSaved");
        QTest::addColumn<QString>("delay");
        struct Case
        {
            const char* name;
            const char* field;
            const char* first;
            const char* key;
            const char* second;
            const char* firstSaved;
            const char* secondSaved;
        };
        // A secondSaved of "" means nothing was typed into the second row, and the check at the
        // end compares it with the row's value from before the keys.
        const Case cases[] = {
            { "spelled text", "Address", "Новый адрес", "Down", "Второй адрес", "Новый адрес", "Второй адрес" },
            // The first plot holds the settlements' lands: З steps to the next lands it begins.
            { "select", "Category", "З", "Down", "", "03", "" },
            { "select, names", "Category", "Земли л", "Down", "Земли в", "05", "06" },
        };
        for (const Case& c : cases) {
            for (const QString& delay : keySpeeds())
                QTest::addRow("%s, %s", c.name, speedName(delay)) << c.field << c.first << c.key << c.second
                                                                   << c.firstSaved << c.secondSaved << delay;
        }
    }

    void rowKeyLeavesTheOpenCell()
    {
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, key);
        QFETCH(QString, second);
        QFETCH(QString, firstSaved);
        QFETCH(QString, secondSaved);
        QFETCH(QString, delay);
        // Every row types Cyrillic, so both layouts are required before the window is built.
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        // The package structure is kept to load the saved file into a separate holder at the end.
        PackControl* structure = window.curHolder->packControl;
        NestTable* plots = window.curHolder->realChild("Plots");
        // The row key goes from row 0 to row 1, so the table needs two rows.
        QVERIFY(plots->rowCount >= 2);
        selectTable(window, plots);
        showGridOrForm(window, true);
        const int column = plots->control->indexByNameReal(field);
        // Read before typing, for the rows that leave the second row untouched.
        const QString secondBefore = plots->stringData(1, column, false);
        QWidget* keyboard = keyboardToCell(window, 0, column);
        QVERIFY(keyboard);
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        // When second is empty only Return and Ctrl+S follow the row key, so Return lands on the
        // second row without any typed text.
        QVERIFY(sendKeys(window, keysOf(first) << key << keysOf(second) << "Return" << "ctrl+s", delay));
        VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
            qPrintable(window.statusEdit->toPlainText()));
        auto* view = qobject_cast<MyTableView*>(window.splitter->widget(0));
        QVERIFY(view);
        // The grid is on the second row in the same column: the row key moved one row and nothing
        // after it moved again.
        QCOMPARE(view->currentIndex(), view->model()->index(1, column));
        // again is read from the saved file, so the comparisons see what was written, not the
        // window's model.
        PackHolder again(structure, nullptr);
        QVERIFY(again.load(m_sample));
        NestTable* saved = again.realChild("Plots");
        QCOMPARE(saved->stringData(0, column, false), firstSaved);
        // For the "select" row secondSaved is empty, so row 1 must still hold secondBefore.
        QCOMPARE(saved->stringData(1, column, false), secondSaved.isEmpty() ? secondBefore : secondSaved);
    }

    // The field a record's arrows bring the keyboard to in the form holds the
    // next record's value selected, as Tab brings it: what is typed replaces it.
    void fieldOfTheNextRecordTypedOver_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("delay");
        // Per speed there are four rows: the two fields, each reached by Alt+Right from row 0 and
        // by Alt+Left from row 1.
        for (const QString& delay : keySpeeds()) {
            for (const bool forward : { true, false }) {
                const char* way = forward ? "Alt+Right" : "Alt+Left";
                QTest::addRow("spelled text, %s, %s", way, speedName(delay))
                    << "Address" << forward << "Novyi adres" << QVariant("Novyi adres") << delay;
                QTest::addRow("number, %s, %s", way, speedName(delay))
                    << "Area" << forward << "77" << QVariant(77.0) << delay;
            }
        }
    }

    void fieldOfTheNextRecordTypedOver()
    {
        QFETCH(QString, field);
        QFETCH(bool, forward);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        QFETCH(QString, delay);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        QVERIFY(plots->rowCount >= 2);
        selectTable(window, plots);
        showGridOrForm(window, false);
        const int column = plots->control->indexByNameReal(field);
        const int from = forward ? 0 : 1;
        const int to = forward ? 1 : 0;
        // The record that is left must keep its value; typing over the wrong record shows up here.
        const QVariant left = plots->data(from, column);
        // The target must hold a value, or typing into an empty field would pass without proving
        // that the selection was replaced.
        QVERIFY(!plots->data(to, column).isNull());
        QWidget* keyboard = keyboardToCell(window, from, column);
        QVERIFY(keyboard);
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        // There is no Ctrl+A here: the record key alone must bring the value selected.
        QVERIFY(sendKeys(window, QStringList(forward ? "alt+Right" : "alt+Left") + keysTyping(typed) + QStringList("ctrl+s"),
            delay));
        VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
            qPrintable(window.statusEdit->toPlainText()));
        // Reads the model, not the file; the save status above only shows that Ctrl+S ran.
        QCOMPARE(plots->data(to, column), value);
        QCOMPARE(plots->data(from, column), left);
    }

    // A key a number field refuses at its limit leaves the number as it was, and
    // the status line says the limit; in the grid the refused key may be the one
    // that opens the cell.
    void keyRefusedAtALimitTold_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("delay");
        struct Case
        {
            const char* name;
            const char* table;
            const char* field;
            const char* typed;
            const char* saved;
            const char* told;
        };
        // Trace for the limit rows: "-5" into Area refuses '-' and keeps 5, which is saved as
        // "5.00"; "12" into Delta keeps 1 and refuses '2', which gives "1.00".
        const Case cases[] = {
            { "minus under a minimum of 1", "Plots", "Area", "-5", "5.00", "Символ «-» не принят. Наименьшее значение: 1" },
            { "minus under a minimum of 0", "Plots/Contours", "Delta", "-1", "1.00",
                "Символ «-» не принят. Наименьшее значение: 0" },
            { "past a maximum of 5", "Plots/Contours", "Delta", "12", "1.00", "Символ «2» не принят. Наибольшее значение: 5" },
            { "past a maximum of 999", "GeneralInfo", "Sheets", "1234", "123",
                "Символ «4» не принят. Наибольшее значение: 999" },
        };
        for (const bool grid : { true, false }) {
            for (const Case& c : cases) {
                for (const QString& delay : keySpeeds())
                    QTest::addRow("%s, %s, %s", grid ? "grid" : "form", c.name, speedName(delay))
                        << grid << c.table << c.field << c.typed << c.saved << c.told << delay;
            }
        }
    }

    void keyRefusedAtALimitTold()
    {
        QFETCH(bool, grid);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, told);
        QFETCH(QString, delay);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        // A table of the first plot's, after a slash.
        const QStringList path = table.split('/');
        NestTable* shown = window.curHolder->realChild(path.first());
        if (shown && path.size() > 1)
            shown = shown->nestedChild(0, path.last());
        QVERIFY(shown);
        QVERIFY(shown->rowCount > 0);
        typeReturnAndSave(window, shown, grid, field, typed, saved, delay);
        // A failed QVERIFY inside the helper returns only from the helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(window.statusEdit->toPlainText().contains(told), qPrintable(window.statusEdit->toPlainText()));
    }

    // English: a comma counts as a group separator only where English writes one;
    // any other is the decimal one, never a number a thousand times larger.
    void englishNumbersTyped_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("delay");
        struct Case
        {
            const char* name;
            const char* table;
            const char* field;
            const char* typed;
            const char* saved;
            const char* told;
            bool valid;
        };
        // Trace for "0,125": a comma after a lone 0 is not a group separator, so it is the decimal
        // one. "12" fills the two decimals, '5' is refused, and 0.12 is saved. In "01,250" the
        // comma is decimal too, the last '0' is the refused third decimal, and 1.25 is saved.
        const Case cases[] = {
            { "0 before the comma", "Plots", "Inaccuracy", "0,125", "0.12",
                "Символ «5» не принят. Знаков после запятой: не больше 2", true },
            { "0 before the comma, two decimals", "Plots", "Inaccuracy", "0,50", "0.50", "", true },
            { "leading 0 before a group", "Plots", "Inaccuracy", "01,250", "1.25",
                "Символ «0» не принят. Знаков после запятой: не больше 2", true },
            { "a group", "Plots", "Inaccuracy", "1,234", "1234.00", "", true },
            { "a group past the maximum", "Plots", "Area", "100,000,0001", "100000000.00",
                "Символ «1» не принят. Наибольшее значение: 100,000,000", true },
            // The last digit of the group is refused; the comma left is then the decimal
            // one, rounded away in a whole number.
            { "a whole number's group past the maximum", "GeneralInfo", "Sheets", "1,234", "1",
                "Символ «4» не принят. Наибольшее значение: 999", true },
        };
        for (const bool grid : { true, false }) {
            for (const Case& c : cases) {
                for (const QString& delay : keySpeeds())
                    QTest::addRow("%s, %s, %s", grid ? "grid" : "form", c.name, speedName(delay))
                        << grid << c.table << c.field << c.typed << c.saved << c.told << c.valid << delay;
            }
        }
    }

    void englishNumbersTyped()
    {
        QFETCH(bool, grid);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, told);
        QFETCH(bool, valid);
        QFETCH(QString, delay);
        struct LocaleBack
        {
            QLocale locale;
            // QLocale() taken at construction is the current default, and the destructor restores
            // it on every exit, including an early return from a failed QVERIFY.
            ~LocaleBack() { QLocale::setDefault(locale); }
        } back;
        // The comma rules are tested under US English, whatever default the test machine has.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* shown = window.curHolder->realChild(table);
        typeReturnAndSave(window, shown, grid, field, typed, saved, delay);
        if (QTest::currentTestFailed())
            return;
        // valid is true in every row, so the field must not be among the invalid cells.
        QCOMPARE(!shown->invalidCells.contains(shown->control->indexByNameReal(field)), valid);
        // An empty told means no refusal at all: the status line must hold no "не принят".
        if (told.isEmpty())
            QVERIFY2(!window.statusEdit->toPlainText().contains("не принят"), qPrintable(window.statusEdit->toPlainText()));
        else
            QVERIFY2(window.statusEdit->toPlainText().contains(told), qPrintable(window.statusEdit->toPlainText()));
    }

    void burstAfterReturnAndSave_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("grid") << true;
        QTest::newRow("form") << false;
    }

    void burstAfterReturnAndSave()
    {
        QFETCH(bool, grid);
        ScriptedUser user;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        // The extra row gives Down a second row to reach.
        plots->appendRows(1);
        selectTable(window, plots);
        showGridOrForm(window, grid);
        const int column = plots->control->indexByNameReal("Inaccuracy");
        QWidget* keyboard = keyboardToCell(window, 0, column);
        QVERIFY(keyboard);
        if (grid) {
            auto* view = qobject_cast<MyTableView*>(keyboard);
            QVERIFY(view);
            // A number, Return, Down, the next row's number, Return, Ctrl+S,
            // and one more number for the row the grid is on.
            QVERIFY(sendKeys(window, { "5", "Return", "Down", "7", "Return", "ctrl+s", "9", "Return" }));
            // Row 1 holds 9 in the model while the file holds 7: the keys after Ctrl+S reached the
            // grid's current cell, not a saving dialog.
            VERDANO_TRY_COMPARE(plots->data(1, column), QVariant(9.0));
            QCOMPARE(plots->data(0, column), QVariant(5.0));
            QCOMPARE(view->currentIndex(), view->model()->index(1, column));
            const QByteArray saved = fileBytes(m_sample);
            // The file is checked by content only: each value appears somewhere, without tying it
            // to a row.
            QVERIFY(saved.contains("<Cell Name=\"Inaccuracy\">5.00</Cell>"));
            QVERIFY(saved.contains("<Cell Name=\"Inaccuracy\">7.00</Cell>"));
            return;
        }
        QVERIFY(qobject_cast<MyFormView*>(window.splitter->widget(0)));
        // Ctrl+A again before 9, because the saved field still holds 5 and the 9 must replace it.
        QVERIFY(sendKeys(window, { "ctrl+a", "5", "Return", "ctrl+s", "ctrl+a", "9", "Return" }));
        VERDANO_TRY_COMPARE(plots->data(0, column), QVariant(9.0));
        // The file keeps the 5 saved before the final 9 was typed.
        QVERIFY(fileBytes(m_sample).contains("<Cell Name=\"Inaccuracy\">5.00</Cell>"));
    }

    // A row filled left to right with Tab: each cell reached is typed over,
    // key by key at a typing pace and in one burst.
    void tabFillsARow_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("delay");
        for (const bool grid : { true, false }) {
            // Fixed delays instead of keySpeeds(): 0 for one burst and 150 ms per key for typing
            // pace.
            for (const char* delay : { "0", "150" })
                QTest::addRow("%s, %s ms", grid ? "grid" : "form", delay) << grid << QString(delay);
        }
    }

    void tabFillsARow()
    {
        QFETCH(bool, grid);
        QFETCH(QString, delay);
        ScriptedUser user;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        showGridOrForm(window, grid);
        const int area = plots->control->indexByNameReal("Area");
        const int inaccuracy = plots->control->indexByNameReal("Inaccuracy");
        const int address = plots->control->indexByNameReal("Address");
        // The old value must differ from 77, or a lost key could pass unseen.
        QVERIFY(plots->data(0, area).toDouble() != 77.0);
        QStringList typed = { "7", "7", "Tab", "3", "Tab" };
        for (const QChar c : QStringLiteral("Novyi adres"))
            typed << (c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
        typed << "Tab";
        QWidget* keyboard = keyboardToCell(window, 0, area);
        QVERIFY(keyboard);
        if (grid) {
            QVERIFY(qobject_cast<MyTableView*>(keyboard));
        } else {
            QVERIFY(qobject_cast<MyFormView*>(window.splitter->widget(0)));
            // The form field reached first is typed over, so its old text is selected first.
            typed.prepend("ctrl+a");
        }
        QVERIFY(sendKeys(window, typed, delay));
        // Address is reached last, so waiting on it covers the two values typed before it.
        VERDANO_TRY_COMPARE(plots->data(0, address), QVariant("Novyi adres"));
        QCOMPARE(plots->data(0, area), QVariant(77.0));
        QCOMPARE(plots->data(0, inaccuracy), QVariant(3.0));
        // Saved directly rather than with Ctrl+S, so only the typing goes through the X server.
        QVERIFY(window.save());
        const QByteArray saved = fileBytes(m_sample);
        QVERIFY(saved.contains("<Cell Name=\"Area\">77.00</Cell>"));
        QVERIFY(saved.contains("<Cell Name=\"Inaccuracy\">3.00</Cell>"));
        QVERIFY(saved.contains("<Cell Name=\"Address\">Novyi adres</Cell>"));
    }

private:
    // Types into the first row's field, leaves it by Return and saves with Ctrl+S: the file
    // holds what the screen showed.
    void typeReturnAndSave(MainWindow& window, NestTable* shown, bool grid, const QString& field,
                           const QString& typed, const QString& saved, const QString& delay)
    {
        selectTable(window, shown);
        showGridOrForm(window, grid);
        const int column = shown->control->indexByNameReal(field);
        // A missing field gives -1; the QVERIFY returns from the helper, and the caller then
        // checks QTest::currentTestFailed().
        QVERIFY(column >= 0);
        QWidget* keyboard = keyboardToCell(window, 0, column);
        QVERIFY(keyboard);
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        window.statusEdit->clear();
        QStringList keys;
        if (!grid)
            keys << "ctrl+a";
        // Unlike the Tab tests, Return leaves the field here, and Ctrl+S follows in the same
        // burst.
        keys << keysTyping(typed) << "Return" << "ctrl+s";
        QVERIFY(sendKeys(window, keys, delay));
        VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
            qPrintable(window.statusEdit->toPlainText()));
        const QByteArray bytes = fileBytes(m_sample);
        // The saved Cell element must hold exactly the expected text, e.g. <Cell
        // Name="Sheets">123</Cell>.
        QVERIFY2(bytes.contains(QString("<Cell Name=\"%1\">%2</Cell>").arg(field, saved).toUtf8()),
            qPrintable(QString::fromUtf8(bytes)));
    }
};

VERDANO_XVFB_TEST_MAIN(TestEditKeys)
#include "tst_editkeys.moc"
