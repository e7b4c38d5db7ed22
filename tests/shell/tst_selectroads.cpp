#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "mycombobox.h"
#include "nesttable.h"
#include "packholder.h"
#include "russiankeys.h"
#include "samplewindowtest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

bool click(QWidget* widget, const QPoint& where)
{
    const QPoint global = widget->mapToGlobal(where);
    return xdotool({ "mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1" });
}

// A select of the sample and a choice made in it by typing.
struct Choice
{
    // Of the second plot: Category, a plain select; or of the uses of that plot: LandUse, a
    // suggesting select.
    bool suggesting;
    int row;
    QString typed;
    QString shown;
    QString key;
};

NestTable* tableOf(PackHolder* document, bool suggesting)
{
    NestTable* plots = document->realChild("Plots");
    return suggesting ? plots->nestedChild(1, "Usage") : plots;
}

} // namespace

Q_DECLARE_METATYPE(Choice)

// Every road out of a select editor keeps the entry chosen by typing, in the grid and the
// form, with real keys at a typing pace and in a burst: the saved file holds it.
class TestSelectRoads : public SampleWindowTest
{
    Q_OBJECT

private slots:
    void choiceKeptOnEveryRoad_data()
    {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("delay");
        // The forest lands: no other name begins with these letters.
        const Choice plain = { false, 1, "Земли л", "Земли лесного фонда", "05" };
        const Choice shops = { true, 0, "Магазины", "Магазины", "203" };
        // The next record's use holds the shops: Alt+Left leaves it for the first.
        const Choice houses = { true, 1, "Для индивидуального жилищного строительства",
            "Для индивидуального жилищного строительства", "201" };
        // The selects are in the first column: Left has no cell to go to, and in a suggesting
        // select the arrows move the text cursor or open the pop-up.
        const QStringList plainGridRoads = { "Return", "Tab", "shift+Tab", "Right", "click", "ctrl+s", "close" };
        const QStringList gridRoads = { "Return", "Tab", "shift+Tab", "click", "ctrl+s", "close" };
        const QStringList formRoads
            = { "Return", "Tab", "shift+Tab", "alt+Left", "alt+Right", "click", "ctrl+s", "close" };
        for (const bool suggesting : { false, true }) {
            for (const bool grid : { true, false }) {
                const QStringList& roads = grid ? (suggesting ? gridRoads : plainGridRoads) : formRoads;
                for (const QString& road : roads) {
                    const Choice choice = !suggesting ? plain : road == QLatin1String("alt+Left") ? houses : shops;
                    for (const char* delay : { "0", "10", "40" }) {
                        QTest::addRow("%s, %s, %s, %s ms", suggesting ? "suggesting" : "plain", grid ? "grid" : "form",
                            qPrintable(road), delay)
                            << choice << grid << road << QString(delay);
                    }
                }
            }
        }
    }

    void choiceKeptOnEveryRoad()
    {
        QFETCH(Choice, choice);
        QFETCH(bool, grid);
        QFETCH(QString, road);
        QFETCH(QString, delay);
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* table = tableOf(window.curHolder, choice.suggesting);
        selectTable(window, table);
        showGridOrForm(window, grid);
        const int column = table->control->indexByNameReal(choice.suggesting ? "LandUse" : "Category");
        QVERIFY(table->data(choice.row, column) != QVariant(choice.key));
        PackControl* structure = window.curHolder->packControl;
        QWidget* keyboard = keyboardToCell(window, choice.row, column);
        QVERIFY(keyboard);
        QStringList typed = keysOf(choice.typed);
        // The form's suggesting select is typed over, as its text is all selected.
        if (!grid && choice.suggesting)
            typed.prepend("ctrl+a");

        QComboBox* combo = qobject_cast<QComboBox*>(keyboard);
        if (road == QLatin1String("click") || road == QLatin1String("close")) {
            QVERIFY(sendKeys(window, typed, delay));
            if (grid) {
                auto* view = static_cast<MyTableView*>(keyboard);
                VERDANO_TRY_VERIFY(view->indexWidget(view->model()->index(choice.row, column)));
                combo = qobject_cast<QComboBox*>(view->indexWidget(view->model()->index(choice.row, column)));
            }
            QVERIFY(combo);
            VERDANO_TRY_COMPARE(combo->currentText(), choice.shown);
        }
        if (road == QLatin1String("click")) {
            // Into the cell or field beside the select.
            QWidget* widget = nullptr;
            QPoint where;
            if (grid) {
                auto* view = static_cast<MyTableView*>(keyboard);
                widget = view->viewport();
                where = view->visualRect(view->model()->index(choice.row, column + 1)).center();
            } else {
                widget = static_cast<MyFormView*>(window.splitter->widget(0))->widgets().at(column + 1);
                where = widget->rect().center();
            }
            // A click outside the suggestions only closes them; in the form they cover the
            // field below.
            if (QApplication::activePopupWidget()) {
                QVERIFY(click(combo, combo->rect().center()));
                VERDANO_TRY_VERIFY(!QApplication::activePopupWidget());
            }
            QVERIFY(click(widget, where));
        } else if (road == QLatin1String("close")) {
            user.buttonAnswers.enqueue(QMessageBox::Save);
            QVERIFY(window.close());
            QCOMPARE(user.texts(), QStringList("Данные в пакете модифицированы.\nХотите сохранить?"));
        } else {
            QVERIFY(sendKeys(window, typed << road, delay));
        }
        if (road != QLatin1String("close")) {
            VERDANO_TRY_COMPARE(table->data(choice.row, column), QVariant(choice.key));
            QVERIFY(table->invalidCells.isEmpty());
            if (road != QLatin1String("ctrl+s"))
                QVERIFY(sendKeys(window, { "ctrl+s" }));
            VERDANO_TRY_VERIFY(!window.curHolder->modified);
        }
        PackHolder again(structure, nullptr);
        QVERIFY(again.load(m_sample));
        QCOMPARE(tableOf(&again, choice.suggesting)->data(choice.row, column), QVariant(choice.key));
    }

    // A plain select's list opened by a click: Tab takes the entry the keys went to and goes
    // on, as Return takes it; a click elsewhere closes the list keeping the entry shown and
    // says that the other was not taken; Escape closes it as asked. The file holds what shows.
    void listOpenedByAClick_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("told");
        for (const bool grid : { false, true }) {
            const char* view = grid ? "grid" : "form";
            QTest::addRow("%s, Tab", view) << grid << "Tab" << true << false;
            QTest::addRow("%s, Shift+Tab", view) << grid << "shift+Tab" << true << false;
            QTest::addRow("%s, Return", view) << grid << "Return" << true << false;
            QTest::addRow("%s, click elsewhere", view) << grid << "click" << false << true;
            QTest::addRow("%s, Escape", view) << grid << "Escape" << false << false;
        }
    }

    void listOpenedByAClick()
    {
        QFETCH(bool, grid);
        QFETCH(QString, road);
        QFETCH(bool, taken);
        QFETCH(bool, told);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        showGridOrForm(window, grid);
        const int row = 1;
        const int column = plots->control->indexByNameReal("Category");
        const QVariant before = plots->data(row, column);
        QWidget* keyboard = keyboardToCell(window, row, column);
        QVERIFY(keyboard);
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        QComboBox* combo = qobject_cast<QComboBox*>(keyboard);
        if (grid) {
            QVERIFY(sendKeys(window, { "F2" }));
            auto* view = static_cast<MyTableView*>(keyboard);
            VERDANO_TRY_VERIFY(view->indexWidget(view->model()->index(row, column)));
            combo = qobject_cast<QComboBox*>(view->indexWidget(view->model()->index(row, column)));
        }
        QVERIFY(combo);
        const int shown = combo->currentIndex();
        QVERIFY(shown >= 0 && shown + 1 < combo->count());
        const QString next = combo->itemText(shown + 1);
        auto* select = qobject_cast<MyComboBox*>(combo);
        QVERIFY(select);
        const QVariant nextKey = combo->model()->index(shown + 1, select->keyColumnIndex()).data(Qt::EditRole);
        window.statusEdit->clear();
        QVERIFY(click(combo, combo->rect().center()));
        VERDANO_TRY_VERIFY(combo->view()->isVisible());
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Down" }));
        VERDANO_TRY_COMPARE(combo->view()->currentIndex().row(), shown + 1);
        // A grid's editor goes with its list.
        const QPointer<QComboBox> open = combo;
        if (road == QLatin1String("click")) {
            // Away from the list, which covers the fields below the select.
            QVERIFY(click(window.statusEdit->viewport(), window.statusEdit->viewport()->rect().center()));
        } else {
            QVERIFY(xdotool({ "key", "--clearmodifiers", road }));
        }
        VERDANO_TRY_VERIFY(!open || !open->view()->isVisible());
        if (road.contains(QLatin1String("Tab"))) {
            // The keyboard went on, as Tab takes it from a closed select.
            const int to = road.startsWith(QLatin1String("shift")) ? column - 1 : column + 1;
            if (grid) {
                // Before the first cell of a row is the last one of the row above.
                auto* view = static_cast<MyTableView*>(keyboard);
                const QModelIndex cell = to >= 0 ? view->model()->index(row, to)
                                                 : view->model()->index(row - 1, view->model()->columnCount() - 1);
                VERDANO_TRY_COMPARE(view->currentIndex(), cell);
            } else {
                QWidget* field = static_cast<MyFormView*>(window.splitter->widget(0))->widgets().value(to);
                if (field)
                    VERDANO_TRY_VERIFY(field->hasFocus());
            }
        }
        if (told)
            VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains("«" + next + "» не выбрано"),
                qPrintable(window.statusEdit->toPlainText()));
        QVERIFY(sendKeys(window, { "ctrl+s" }));
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(savedStatus()));
        if (!told)
            QVERIFY2(!window.statusEdit->toPlainText().contains("не выбрано"), qPrintable(window.statusEdit->toPlainText()));
        PackHolder again(window.curHolder->packControl, nullptr);
        QVERIFY(again.load(m_sample));
        const QVariant saved = again.realChild("Plots")->data(row, column);
        if (taken)
            QCOMPARE(saved.toString(), nextKey.toString());
        else
            QCOMPARE(saved, before);
        QCOMPARE(plots->data(row, column), saved);
    }
};

VERDANO_XVFB_TEST_MAIN(TestSelectRoads)
#include "tst_selectroads.moc"
