#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "russiankeys.h"
#include "samplewindowtest.h"

#include <QComboBox>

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
};

VERDANO_XVFB_TEST_MAIN(TestSelectRoads)
#include "tst_selectroads.moc"
