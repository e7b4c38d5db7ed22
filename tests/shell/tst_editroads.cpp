#include "../views/typing.h"
#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "inputcontrolwidget.h"
#include "nesttable.h"
#include "packholder.h"
#include "russiankeys.h"
#include "samplewindowtest.h"

#include <QAction>
#include <QComboBox>
#include <QRegularExpression>

using Kind = InputControlWidget::EditorKind;

Q_DECLARE_METATYPE(InputControlWidget::EditorKind)

namespace {

const QString saveQuestion = QStringLiteral("Данные в пакете модифицированы.\nХотите сохранить?");

// A value typed into one editor kind of the sample package: the table (a nested one
// under its owner's row, "Plots/Usage"), the field, what is typed, and what the saved
// file holds then; an invalid value is kept as typed.
struct Example
{
    const char* name;
    Kind kind;
    const char* table;
    const char* field;
    QString typed;
    QString saved;
    bool valid;
};

// Each kind the editor factory makes needs one example at least: the rows are drawn
// from the factory's own list, and a kind without one fails.
QList<Example> examples()
{
    return {
        { "text", Kind::Text, "GeneralInfo", "FamilyName", "Sidorov", "Sidorov", true },
        { "pattern", Kind::Text, "GeneralInfo", "SNILS", "987-654-321 09", "987-654-321 09", true },
        { "pattern, half-typed", Kind::Text, "GeneralInfo", "SNILS", "987-654-32", "987-654-32", false },
        { "spelled text", Kind::SpelledText, "Plots", "Address", "Novyi adres", "Novyi adres", true },
        { "multi-line text", Kind::MultiLineText, "GeneralInfo", "Conclusion", "Novoe zaklyuchenie",
            "Novoe zaklyuchenie", true },
        { "whole number", Kind::Number, "GeneralInfo", "Sheets", "7", "7", true },
        { "number with decimals", Kind::Number, "Plots", "Area", "77", "77.00", true },
        { "date", Kind::Date, "GeneralInfo", "DateCadastral", "15.03.2025", "2025-03-15", true },
        { "date, half-typed", Kind::Date, "GeneralInfo", "DateCadastral", "15.03", "15.03", false },
        { "guid", Kind::Guid, "GeneralInfo", "GUID", "12345678-aaaa-bbbb-cccc-123456789abc",
            "12345678-aaaa-bbbb-cccc-123456789abc", true },
        { "guid, half-typed", Kind::Guid, "GeneralInfo", "GUID", "3f2b8c1e-7d4a", "3f2b8c1e-7d4a", false },
        // The forest lands: no other name begins with these letters.
        { "select", Kind::Select, "Plots", "Category", "Земли л", "05", true },
        { "suggesting select", Kind::SuggestingSelect, "Plots/Usage", "LandUse",
            "Малоэтажная многоквартирная жилая застройка", "202", true },
        { "file", Kind::File, "Documents", "DocFile", "plan_uchastka.pdf", "plan_uchastka.pdf", true },
        { "query", Kind::Query, "GeneralInfo", "PlotCount", "5", "5", true },
    };
}

// The table of an example: a nested one of the owner's second row, the first when
// it has one only.
NestTable* tableOf(PackHolder* document, const QString& path)
{
    const QStringList steps = path.split('/');
    NestTable* table = document->realChild(steps.first());
    if (table && steps.size() > 1) {
        if (table->rowCount == 0)
            table->appendRows(1);
        table = table->nestedChild(table->rowCount > 1 ? 1 : 0, steps.last());
    }
    return table;
}

// The keys that type a text: Cyrillic letters on the Russian layout.
QStringList keysFor(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    QStringList keys;
    for (const QChar c : text)
        keys << (QString(c).contains(cyrillic) ? keysOf(c) : keysTyping(c));
    return keys;
}

// The cell or field beside the one typed into, in sight in the pane for a click; its centre
// on the screen, none when the pane shows none.
QPoint besideIn(QWidget* pane, int row, int column)
{
    if (auto* view = qobject_cast<MyTableView*>(pane)) {
        const QModelIndex cell = view->model()->index(row, column);
        view->scrollTo(cell);
        // A narrow pane of the split view may show no other cell of the row: then one of
        // the column's cells beside.
        for (const QModelIndex& other : { cell.siblingAtColumn(column - 1), cell.siblingAtColumn(column + 1),
                 cell.siblingAtRow(row + 1), cell.siblingAtRow(row - 1) }) {
            // A cell wider than the pane is clicked in the part in sight.
            const QRect seen = view->visualRect(other).intersected(view->viewport()->rect());
            if (other.isValid() && seen.width() > 4 && seen.height() > 4)
                return view->viewport()->mapToGlobal(seen.center());
        }
        return QPoint();
    }
    auto* form = qobject_cast<MyFormView*>(pane);
    if (!form)
        return QPoint();
    const int other = column + 1 < form->widgets().size() ? column + 1 : column - 1;
    QWidget* field = form->widgets().at(other);
    form->ensureWidgetVisible(field);
    return field->mapToGlobal(field->rect().center());
}

// In the pane typed into, else in the split view's other pane.
QPoint besideOnScreen(MainWindow& window, int row, int column)
{
    for (int pane = 0; pane < window.splitter->count(); ++pane) {
        const QPoint beside = besideIn(window.splitter->widget(pane), row, column);
        if (!beside.isNull())
            return beside;
    }
    return QPoint();
}

} // namespace

// Real keys from the X server into every editor kind the factory makes, left by every
// road, the file then read back.
class TestEditRoads : public SampleWindowTest
{
    Q_OBJECT

private slots:
    // Whichever road the user leaves an editor by, and however fast the keys come,
    // the saved file holds what the editor showed: a value typed whole as its
    // value, one typed half as its text, marked and told. Every editor kind, in
    // the grid, the form and the split view. A road runs long enough to be a test
    // entry of its own: each has a function, its rows every kind in every view at
    // both speeds.
    void leaveByTab_data() { rows("Tab"); }
    void leaveByTab() { leaveByTheRoad(); }
    void leaveByShiftTab_data() { rows("Shift+Tab"); }
    void leaveByShiftTab() { leaveByTheRoad(); }
    void leaveByReturn_data() { rows("Return"); }
    void leaveByReturn() { leaveByTheRoad(); }
    // Down in the grid, the next record's Alt+Right in the form.
    void leaveByArrow_data() { rows("arrow"); }
    void leaveByArrow() { leaveByTheRoad(); }
    // The other row keys, in the grid only: in the form each field keeps its own
    // arrows. Up and Page Up go from the second row where the table has one.
    void leaveByUp_data() { rows("Up", true); }
    void leaveByUp() { leaveByTheRoad(); }
    void leaveByPageUp_data() { rows("Page_Up", true); }
    void leaveByPageUp() { leaveByTheRoad(); }
    void leaveByPageDown_data() { rows("Page_Down", true); }
    void leaveByPageDown() { leaveByTheRoad(); }
    // A click on the cell or field beside.
    void leaveByClick_data() { rows("click"); }
    void leaveByClick() { leaveByTheRoad(); }
    void leaveBySaving_data() { rows("Ctrl+S"); }
    void leaveBySaving() { leaveByTheRoad(); }
    void leaveByClosing_data() { rows("close"); }
    void leaveByClosing() { leaveByTheRoad(); }

private:
    static void rows(const char* road, bool gridOnly = false)
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("delay");
        const QList<Example> all = examples();
        for (const bool split : { false, true }) {
            for (const bool grid : { true, false }) {
                if (gridOnly && !grid)
                    continue;
                // The view the keyboard is in; the split view shows the other beside it.
                const QString view = QString(split ? "split, %1 first" : "%1").arg(grid ? "grid" : "form");
                for (const Kind kind : InputControlWidget::editorKinds()) {
                    bool met = false;
                    for (const Example& e : all) {
                        if (e.kind != kind)
                            continue;
                        met = true;
                        for (const QString& delay : keySpeeds()) {
                            // Return is a line break in a multi-line text, not a way out.
                            const bool lineBreak
                                = QLatin1String(road) == QLatin1String("Return") && kind == Kind::MultiLineText;
                            QTest::addRow("%s, %s, %s", qPrintable(view), e.name, speedName(delay))
                                << kind << grid << split << e.table << e.field << e.typed
                                << (lineBreak ? e.saved + "\n" : e.saved) << e.valid << QString(road) << delay;
                        }
                    }
                    if (!met)
                        QTest::addRow("%s, editor kind %d", qPrintable(view), int(kind))
                            << kind << grid << split << QString() << QString() << QString() << QString() << false
                            << QString(road) << QString();
                }
            }
        }
    }

    void leaveByTheRoad()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, grid);
        QFETCH(bool, split);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(bool, valid);
        QFETCH(QString, road);
        QFETCH(QString, delay);
        if (table.isEmpty())
            QFAIL(qPrintable(QString("No example of the editor kind %1: the matrix misses it").arg(int(kind))));
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::Save);
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        PackControl* structure = window.curHolder->packControl;
        NestTable* shown = tableOf(window.curHolder, table);
        QVERIFY(shown);
        if (shown->rowCount == 0)
            shown->appendRows(1);
        selectTable(window, shown);
        showGridOrForm(window, grid);
        if (split) {
            window.splitViewAction->setChecked(true);
            QCOMPARE(window.splitter->count(), 2);
        }
        const int column = shown->control->indexByNameReal(field);
        QVERIFY(column >= 0);
        // The example is of the kind the factory makes for its field.
        QCOMPARE(InputControlWidget::editorKind(static_cast<InputControl*>(shown->control->realChildren.at(column))),
            kind);
        const bool rowKey = grid && (road == "arrow" || road.startsWith("Up") || road.startsWith("Page"));
        const bool up = road == "Up" || road == "Page_Up";
        const int row = up && shown->rowCount > 1 ? 1 : 0;
        // A road that lost the typing would leave another value.
        QVERIFY(shown->stringData(row, column, false) != saved);
        QWidget* keyboard = keyboardToCell(window, row, column);
        QVERIFY(keyboard);
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        const QPoint beside = road == "click" ? besideOnScreen(window, row, column) : QPoint();
        QVERIFY(road != "click" || !beside.isNull());
        window.statusEdit->clear();

        QStringList keys;
        // The form's field is typed over, as Tab brings it with its text selected.
        if (!grid)
            keys << "ctrl+a";
        keys << keysFor(typed);
        // An open suggestion list keeps the arrows; Escape closes it over the text typed.
        if (kind == Kind::SuggestingSelect && (rowKey || road == "click"))
            keys << "Escape";
        if (road == "Tab" || road == "Return")
            keys << road;
        else if (road == "Shift+Tab")
            keys << "shift+Tab";
        else if (road == "arrow")
            keys << (grid ? "Down" : "alt+Right");
        else if (rowKey)
            keys << road;
        const QStringList press { "key", "--clearmodifiers", "--delay", delay };
        QStringList command = press + keys;
        if (road == "click")
            command << "mousemove" << QString::number(beside.x()) << QString::number(beside.y()) << "click" << "1";
        if (road != "close" && !rowKey)
            command << press << "ctrl+s";
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        QVERIFY(xdotool(command));

        if (rowKey) {
            // Committed and closed, as a closed cell is left: the grid has the keyboard.
            auto* view = qobject_cast<MyTableView*>(window.splitter->widget(0));
            QVERIFY(view);
            VERDANO_TRY_COMPARE(shown->stringData(row, column, false), saved);
            VERDANO_TRY_VERIFY(!view->indexWidget(view->model()->index(row, column)));
            VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
            // Moved as from a closed cell; at the grid's end it stays.
            const int moved = view->currentIndex().row();
            if (up)
                QCOMPARE(moved, 0);
            else if (shown->rowCount > row + 1)
                QVERIFY2(moved > row, qPrintable(QString::number(moved)));
            else
                QCOMPARE(moved, row);
            QVERIFY(sendKeys(window, { "ctrl+s" }));
        }
        if (road == "close") {
            // A select shows the whole name its first letters chose.
            VERDANO_TRY_VERIFY2(kind == Kind::Select ? editorText(QApplication::focusWidget()).startsWith(typed)
                                                     : editorText(QApplication::focusWidget()) == typed,
                qPrintable(editorText(QApplication::focusWidget())));
            QVERIFY(window.close());
            QCOMPARE(user.texts(), QStringList(saveQuestion));
        } else {
            VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
                qPrintable(window.statusEdit->toPlainText()));
        }
        PackHolder again(structure, nullptr);
        QVERIFY(again.load(m_sample));
        NestTable* read = tableOf(&again, table);
        QVERIFY(read);
        QCOMPARE(read->stringData(row, column, false), saved);
        const QByteArray bytes = fileBytes(m_sample);
        QVERIFY2(bytes.contains(QString("<Cell Name=\"%1\">%2</Cell>").arg(field, saved).toUtf8()),
            qPrintable(QString::fromUtf8(bytes)));
        if (!valid)
            VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains("«" + typed + "»")
                    && window.statusEdit->toPlainText().contains("помечено как ошибочное"),
                qPrintable(window.statusEdit->toPlainText()));
    }
};

VERDANO_XVFB_TEST_MAIN(TestEditRoads)
#include "tst_editroads.moc"
