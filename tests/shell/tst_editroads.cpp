#include "../views/typing.h"
#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "samplewindowtest.h"

namespace {

const QString saveQuestion = QStringLiteral("Данные в пакете модифицированы.\nХотите сохранить?");

// One editor kind of the sample package: the first row's cell typed into, what is
// typed, and what the saved file holds in it then; an invalid value is kept as typed.
struct EditorKind
{
    const char* name;
    const char* table;
    const char* field;
    QString typed;
    QString saved;
    bool valid;
};

QList<EditorKind> editorKinds()
{
    return {
        { "text", "GeneralInfo", "FamilyName", "Sidorov", "Sidorov", true },
        { "spelled text", "Plots", "Address", "Novyi adres", "Novyi adres", true },
        { "pattern", "GeneralInfo", "SNILS", "987-654-321 09", "987-654-321 09", true },
        { "pattern, half-typed", "GeneralInfo", "SNILS", "987-654-32", "987-654-32", false },
        { "multi-line text", "GeneralInfo", "Conclusion", "Novoe zaklyuchenie", "Novoe zaklyuchenie", true },
        { "whole number", "GeneralInfo", "Sheets", "7", "7", true },
        { "number with decimals", "Plots", "Area", "77", "77.00", true },
        { "date", "GeneralInfo", "DateCadastral", "15.03.2025", "2025-03-15", true },
        { "date, half-typed", "GeneralInfo", "DateCadastral", "15.03", "15.03", false },
        { "guid", "GeneralInfo", "GUID", "12345678-aaaa-bbbb-cccc-123456789abc",
            "12345678-aaaa-bbbb-cccc-123456789abc", true },
        { "guid, half-typed", "GeneralInfo", "GUID", "3f2b8c1e-7d4a", "3f2b8c1e-7d4a", false },
        { "file", "Documents", "DocFile", "skhema_raspolozheniya.pdf", "skhema_raspolozheniya.pdf", true },
        { "query", "GeneralInfo", "PlotCount", "5", "5", true },
    };
}

// The cell or field beside the one typed into, in sight for a click; its centre on the screen.
QPoint besideOnScreen(MainWindow& window, int row, int column)
{
    QWidget* shown = window.splitter->widget(0);
    if (auto* view = qobject_cast<MyTableView*>(shown)) {
        const QModelIndex cell = view->model()->index(row, column);
        view->scrollTo(cell);
        for (const int other : { column - 1, column + 1 }) {
            const QRect rect = view->visualRect(view->model()->index(row, other));
            if (other >= 0 && view->viewport()->rect().contains(rect))
                return view->viewport()->mapToGlobal(rect.center());
        }
        return QPoint();
    }
    auto* form = qobject_cast<MyFormView*>(shown);
    if (!form)
        return QPoint();
    const int other = column + 1 < form->widgets().size() ? column + 1 : column - 1;
    QWidget* field = form->widgets().at(other);
    form->ensureWidgetVisible(field);
    return field->mapToGlobal(field->rect().center());
}

} // namespace

// Real keys from the X server into every editor kind of the sample package, left by
// every road, the file then read back.
class TestEditRoads : public SampleWindowTest
{
    Q_OBJECT

private slots:
    // Whichever road the user leaves an editor by, and however fast the keys come,
    // the saved file holds what the editor showed: a value typed whole as its
    // value, one typed half as its text, marked and told. Every editor kind, in
    // the grid and in the form. A road runs long enough to be a test entry of its
    // own: each has a function, its rows every kind in both views at both speeds.
    void leaveByTab_data() { rows("Tab"); }
    void leaveByTab() { leaveByTheRoad(); }
    void leaveByShiftTab_data() { rows("Shift+Tab"); }
    void leaveByShiftTab() { leaveByTheRoad(); }
    void leaveByReturn_data() { rows("Return"); }
    void leaveByReturn() { leaveByTheRoad(); }
    // Down in the grid, the next record's Alt+Right in the form.
    void leaveByArrow_data() { rows("arrow"); }
    void leaveByArrow() { leaveByTheRoad(); }
    // A click on the cell or field beside.
    void leaveByClick_data() { rows("click"); }
    void leaveByClick() { leaveByTheRoad(); }
    void leaveBySaving_data() { rows("Ctrl+S"); }
    void leaveBySaving() { leaveByTheRoad(); }
    void leaveByClosing_data() { rows("close"); }
    void leaveByClosing() { leaveByTheRoad(); }

private:
    static void rows(const char* road)
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("delay");
        for (const bool grid : { true, false }) {
            for (const EditorKind& k : editorKinds()) {
                for (const QString& delay : keySpeeds()) {
                    // Return is a line break in a multi-line text, not a way out.
                    const bool lineBreak
                        = QLatin1String(road) == QLatin1String("Return") && QLatin1String(k.field) == "Conclusion";
                    QTest::addRow("%s, %s, %s", grid ? "grid" : "form", k.name, speedName(delay))
                        << grid << k.table << k.field << k.typed << (lineBreak ? k.saved + "\n" : k.saved)
                        << k.valid << QString(road) << delay;
                }
            }
        }
    }

    void leaveByTheRoad()
    {
        QFETCH(bool, grid);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(bool, valid);
        QFETCH(QString, road);
        QFETCH(QString, delay);
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::Save);
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* shown = window.curHolder->realChild(table);
        QVERIFY(shown);
        if (shown->rowCount == 0)
            shown->appendRows(1);
        selectTable(window, shown);
        showGridOrForm(window, grid);
        const int column = shown->control->indexByNameReal(field);
        QVERIFY(column >= 0);
        QWidget* keyboard = keyboardToCell(window, 0, column);
        QVERIFY(keyboard);
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        const QPoint beside = road == "click" ? besideOnScreen(window, 0, column) : QPoint();
        QVERIFY(road != "click" || !beside.isNull());
        window.statusEdit->clear();

        QStringList keys;
        if (!grid)
            keys << "ctrl+a";
        keys << keysTyping(typed);
        if (road == "Tab" || road == "Return")
            keys << road;
        else if (road == "Shift+Tab")
            keys << "shift+Tab";
        else if (road == "arrow")
            keys << (grid ? "Down" : "alt+Right");
        const QStringList press { "key", "--clearmodifiers", "--delay", delay };
        QStringList command = press + keys;
        if (road == "click")
            command << "mousemove" << QString::number(beside.x()) << QString::number(beside.y()) << "click" << "1";
        if (road != "close")
            command << press << "ctrl+s";
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        QVERIFY(xdotool(command));

        if (road == "close") {
            VERDANO_TRY_COMPARE(editorText(QApplication::focusWidget()), typed);
            QVERIFY(window.close());
            QCOMPARE(user.texts(), QStringList(saveQuestion));
        } else {
            VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
                qPrintable(window.statusEdit->toPlainText()));
        }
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
