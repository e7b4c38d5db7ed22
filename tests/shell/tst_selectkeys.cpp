#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "russiankeys.h"
#include "samplewindowtest.h"
#include "screenshot.h"

#include <QAbstractItemDelegate>
#include <QActionGroup>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QPlainTextEdit>
#include <QSignalSpy>

namespace {

// The value of a cell as the saved file gives it back.
QVariant savedValue(PackControl* control, const QString& path, const QString& table, int row, int column)
{
    PackHolder again(control, nullptr);
    if (!again.load(path))
        return QStringLiteral("(not loaded)");
    return again.realChild(table)->data(row, column);
}

} // namespace

// Real keys from the X server into the plain select of the sample's plots: it takes the
// entry whose name begins with the keys typed together, a space within them, and nothing
// else; at a typing pace and in a burst.
class TestSelectKeys : public SampleWindowTest
{
    Q_OBJECT

    // Opens the sample in a window shown and active, with the plots current in the grid or the form.
    NestTable* openPlots(MainWindow& window, bool grid)
    {
        if (!showActive(window))
            return nullptr;
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        showGridOrForm(window, grid);
        return plots;
    }

private slots:
    // A key that begins no name is no choice: the entry stays, on Return and on
    // Tab, and the status line says that no entry begins with what was typed.
    void keyBeginningNoEntryLeavesTheEntry_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("codes");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("delay");
        struct Typed
        {
            const char* name;
            QString typed;
            bool codes;
        };
        const QList<Typed> typings = {
            { "English letter", "x", false },
            { "digit", "3", false },
            { "code", "03", false },
            { "Cyrillic letter", "я", false },
            { "later word", "насел", false },
            { "another later word", "лесн", false },
            { "digit no code begins", "3", true },
        };
        for (const bool grid : { true, false }) {
            for (const Typed& t : typings) {
                for (const char* road : { "Return", "Tab" }) {
                    for (const char* delay : { "0", "40" }) {
                        QTest::addRow("%s, %s%s, %s, %s ms", grid ? "grid" : "form", t.name,
                            t.codes ? " (codes shown)" : "", road, delay)
                            << grid << t.typed << t.codes << road << delay;
                    }
                }
            }
        }
    }

    void keyBeginningNoEntryLeavesTheEntry()
    {
        QFETCH(bool, grid);
        QFETCH(QString, typed);
        QFETCH(bool, codes);
        QFETCH(QString, road);
        QFETCH(QString, delay);
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        NestTable* plots = openPlots(window, grid);
        QVERIFY(plots);
        if (codes)
            window.displayModeGroup->actions().at(0)->trigger();
        const int column = plots->control->indexByNameReal("Category");
        QCOMPARE(plots->data(1, column), QVariant("02"));
        // In the form the select is reached by Shift+Tab from the field after it.
        QStringList keys = keysOf(typed) << road;
        QWidget* keyboard = keyboardToCell(window, 1, grid ? column : column + 1);
        QVERIFY(keyboard);
        if (!grid)
            keys.prepend("shift+Tab");
        // Return and Tab commit the select's editor, in the grid and in the form.
        QAbstractItemDelegate* delegate = grid
            ? static_cast<MyTableView*>(keyboard)->itemDelegateForColumn(column)
            : qobject_cast<MyFormView*>(window.splitter->widget(0))->mapper()->itemDelegate();
        QSignalSpy commits(delegate, &QAbstractItemDelegate::commitData);
        QVERIFY(sendKeys(window, keys, delay));
        VERDANO_TRY_VERIFY(!commits.isEmpty());
        QCOMPARE(plots->data(1, column), QVariant("02"));
        QVERIFY(!plots->invalidCells.contains(plots->colCount + column));
        VERDANO_TRY_VERIFY2(
            window.statusEdit->toPlainText().contains("В справочнике нет значения, начинающегося с «" + typed + "»"),
            qPrintable(window.statusEdit->toPlainText()));
        // The road out has been taken: the field after the select has the keyboard.
        if (road == QLatin1String("Tab")) {
            if (grid) {
                auto* view = static_cast<MyTableView*>(keyboard);
                QCOMPARE(view->currentIndex(), view->model()->index(1, column + 1));
            } else {
                auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
                VERDANO_TRY_COMPARE(QApplication::focusWidget(), form->widgets().at(column + 1));
            }
        }
        saveScreenshot(&window, QStringLiteral("select-no-entry-") + (grid ? "grid" : "form"));
        QVERIFY(window.save());
        QCOMPARE(savedValue(window.curHolder->packControl, m_sample, "Plots", 1, column), QVariant("02"));
    }

    // A first Space opens the list, and the entry taken from it is kept. Return
    // in the list only chooses: the editor stays until it is left, and a key
    // sent with the Return goes on to the select.
    void spaceOpensTheListToChooseFrom_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("withReturn");
        for (const bool grid : { true, false }) {
            for (const char* delay : { "0", "40" }) {
                for (const bool withReturn : { false, true })
                    QTest::addRow("%s, %s ms, Tab %s", grid ? "grid" : "form", delay,
                        withReturn ? "with the Return" : "after the list closed")
                        << grid << QString(delay) << withReturn;
            }
        }
    }

    void spaceOpensTheListToChooseFrom()
    {
        QFETCH(bool, grid);
        QFETCH(QString, delay);
        QFETCH(bool, withReturn);
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        NestTable* plots = openPlots(window, grid);
        QVERIFY(plots);
        const int column = plots->control->indexByNameReal("Category");
        QVERIFY(keyboardToCell(window, 1, column));
        QVERIFY(sendKeys(window, { "space" }, delay));
        VERDANO_TRY_VERIFY(QApplication::activePopupWidget());
        if (withReturn) {
            QVERIFY(sendKeys(window, { "Down", "Return", "Tab" }, delay));
        } else {
            QVERIFY(sendKeys(window, { "Down", "Return" }, delay));
            VERDANO_TRY_VERIFY(!QApplication::activePopupWidget());
            auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
            QVERIFY(combo);
            VERDANO_TRY_VERIFY(combo->currentText().startsWith("Земли промышленности"));
            QCOMPARE(plots->data(1, column), QVariant("02"));
            QVERIFY(sendKeys(window, { "Tab" }, delay));
        }
        VERDANO_TRY_COMPARE(plots->data(1, column), QVariant("03"));
        QVERIFY(window.save());
        QCOMPARE(savedValue(window.curHolder->packControl, m_sample, "Plots", 1, column), QVariant("03"));
    }

    // In the form one record's select is searched anew after a commit, and
    // after the keyboard left it and came back: the letters typed before are
    // not added to the next one's.
    void formSearchStartsAfreshAfter_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("codes");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("delay");
        for (const char* step : { "Return", "Tab shift+Tab" }) {
            for (const char* delay : { "0", "40" }) {
                // Added to the forest lands' letters, З would begin no name.
                QTest::addRow("%s, names, %s ms", step, delay) << step << false << "Земли л"
                                                               << "З"
                                                               << "06" << delay;
                QTest::addRow("%s, codes, %s ms", step, delay) << step << true << "03"
                                                               << "0"
                                                               << "04" << delay;
            }
        }
    }

    void formSearchStartsAfreshAfter()
    {
        QFETCH(QString, step);
        QFETCH(bool, codes);
        QFETCH(QString, first);
        QFETCH(QString, next);
        QFETCH(QString, chosen);
        QFETCH(QString, delay);
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        NestTable* plots = openPlots(window, false);
        QVERIFY(plots);
        if (codes)
            window.displayModeGroup->actions().at(0)->trigger();
        const int column = plots->control->indexByNameReal("Category");
        QVERIFY(keyboardToCell(window, 1, column));
        QStringList keys = keysOf(first) + step.split(' ') + keysOf(next);
        QVERIFY(sendKeys(window, keys << "Tab", delay));
        auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), form->widgets().at(column + 1));
        QCOMPARE(plots->data(1, column), QVariant(chosen));
        QVERIFY(window.save());
        QCOMPARE(savedValue(window.curHolder->packControl, m_sample, "Plots", 1, column), QVariant(chosen));
    }
};

VERDANO_XVFB_TEST_MAIN(TestSelectKeys)
#include "tst_selectkeys.moc"
