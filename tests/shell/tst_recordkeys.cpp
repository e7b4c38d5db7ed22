#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "russiankeys.h"
#include "samplewindowtest.h"
#include "screenshot.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// The keys that type a text: Cyrillic letters on the Russian layout, a tab as Tab and a line
// feed as Return.
QStringList typingKeys(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    QStringList keys;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t'))
            keys << QStringLiteral("Tab");
        else if (QString(c).contains(cyrillic))
            keys << keysOf(c);
        else
            keys << keysTyping(c);
    }
    return keys;
}

// The layouts are on the X server, but the program may read the first keys before it has heard
// of them, a Russian letter as the English one on its key: a letter is typed into a scratch
// field until it comes as the Russian one.
bool russianKeysRead()
{
    static bool read = false;
    if (read)
        return true;
    if (!useEnglishAndRussianLayouts())
        return false;
    QLineEdit scratch;
    scratch.show();
    scratch.activateWindow();
    if (!QTest::qWaitForWindowActive(&scratch, hangCeilingMs))
        return false;
    scratch.setFocus();
    for (int attempt = 0; attempt < 20 && !read; ++attempt) {
        scratch.clear();
        if (!xdotool({ "key", "--clearmodifiers", "Cyrillic_en" })
            || !HangCeiling::waitFor([&scratch] { return !scratch.text().isEmpty(); }, hangCeilingMs))
            return false;
        read = scratch.text() == QStringLiteral("н");
    }
    return read;
}

// The xdotool name of an action's first shortcut; empty for a key this list does not know.
QString shortcutKeys(const QAction* action)
{
    const QKeySequence sequence = action->shortcut();
    if (sequence.isEmpty())
        return {};
    const int combined = sequence[0];
    const int key = combined & ~Qt::KeyboardModifierMask;
    // Ctrl++ as people press it: with the keypad's plus, which needs no Shift.
    static const QHash<int, QString> names = { { Qt::Key_Plus, "KP_Add" }, { Qt::Key_Equal, "equal" },
        { Qt::Key_Home, "Home" }, { Qt::Key_End, "End" }, { Qt::Key_Left, "Left" }, { Qt::Key_Right, "Right" } };
    if (!names.contains(key))
        return {};
    QString keys;
    if (combined & Qt::ControlModifier)
        keys += QStringLiteral("ctrl+");
    if (combined & Qt::AltModifier)
        keys += QStringLiteral("alt+");
    if (combined & Qt::ShiftModifier)
        keys += QStringLiteral("shift+");
    return keys + names.value(key);
}

QMenu* menuHolding(MainWindow& window, QAction* action)
{
    for (QAction* entry : window.menuBar()->actions()) {
        if (entry->menu() && entry->menu()->actions().contains(action))
            return entry->menu();
    }
    return nullptr;
}

QToolButton* toolButtonOf(MainWindow& window, QAction* action)
{
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            return button;
    }
    return nullptr;
}

// The row a record command shows, from row `from` of `rows`.
int rowAfter(const QString& command, int from, int rows)
{
    if (command == QLatin1String("add"))
        return from + 1;
    if (command == QLatin1String("first"))
        return 0;
    if (command == QLatin1String("previous"))
        return qMax(0, from - 1);
    if (command == QLatin1String("next"))
        return qMin(rows - 1, from + 1);
    if (command == QLatin1String("last"))
        return rows - 1;
    return -1;
}

// What the keys of a whole record leave in the saved file: the cells one after another.
QRegularExpression cellsInARow(const QStringList& cells)
{
    QStringList parts;
    for (const QString& cell : cells) {
        const int equals = cell.indexOf(QLatin1Char('='));
        parts << QStringLiteral("<Cell Name=\"%1\">%2</Cell>")
                     .arg(QRegularExpression::escape(cell.left(equals)), QRegularExpression::escape(cell.mid(equals + 1)));
    }
    return QRegularExpression(parts.join(QStringLiteral("\\s*")));
}

// The rows of a table as the failure message shows them.
QString rowsOf(const SingleTable* table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount; ++r) {
        QStringList cells;
        for (int c = 0; c < table->colCount; ++c)
            cells << table->data(r, c).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

NestTable* tableByPath(MainWindow& window, const QString& path)
{
    const QStringList names = path.split(QLatin1Char('/'));
    NestTable* table = window.curHolder->realChild(names.first());
    if (table && names.size() > 1)
        table = table->nestedChild(0, names.at(1));
    return table;
}

} // namespace

// After a record command, whichever road ran it, the keyboard is in the field of the column it
// was in, in the record now shown, its text selected: a whole record typed next lands in its
// fields and comes back from the saved file.
class TestRecordKeys : public SampleWindowTest
{
    Q_OBJECT

private slots:
    void keyboardFollowsTheRecord_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("delay");
        const QString point = QStringLiteral("н77\t472351\t2198451\t0,1\n");
        const QStringList pointSaved = { "NumGeopoint=н77", "X=472351.00", "Y=2198451.00", "Delta=0.10" };
        for (const MainWindow::RecordCommand& command : MainWindow::recordCommands()) {
            for (const char* view : { "form", "split", "grid" })
                QTest::addRow("%s, %s, key", command.name, view)
                    << command.name << view << "key" << "Plots/Contours" << "NumGeopoint" << point << pointSaved << "60";
            for (const char* road : { "tool bar", "menu" })
                QTest::addRow("%s, form, %s", command.name, road)
                    << command.name << "form" << road << "Plots/Contours" << "NumGeopoint" << point << pointSaved
                    << "60";
            QTest::addRow("%s, form, key, burst", command.name)
                << command.name << "form" << "key" << "Plots/Contours" << "NumGeopoint" << point << pointSaved << "0";
        }
        // A plot's designation and area, the second field being a number.
        QTest::addRow("add, plots form, tool bar")
            << "add" << "form" << "tool bar" << "Plots" << "Definition" << QStringLiteral(":ЗУ9\t543\t")
            << QStringList { "Definition=:ЗУ9", "Area=543.00" } << "60";
        QTest::addRow("add, plots split, key")
            << "add" << "split" << "key" << "Plots" << "Definition" << QStringLiteral(":ЗУ9\t543\t")
            << QStringList { "Definition=:ЗУ9", "Area=543.00" } << "60";
    }

    void keyboardFollowsTheRecord()
    {
        QFETCH(QString, command);
        QFETCH(QString, view);
        QFETCH(QString, road);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, saved);
        QFETCH(QString, delay);
        QVERIFY(russianKeysRead());
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        QAction* action = nullptr;
        for (const MainWindow::RecordCommand& each : MainWindow::recordCommands()) {
            if (command == QLatin1String(each.name))
                action = window.*each.action;
        }
        QVERIFY(action);
        NestTable* shown = tableByPath(window, table);
        QVERIFY(shown);
        QVERIFY2(shown->rowCount >= 3, "the record commands need a middle row to start from");
        selectTable(window, shown);
        showGridOrForm(window, view == QLatin1String("grid"));
        if (view == QLatin1String("split")) {
            window.splitViewAction->setChecked(true);
            QCOMPARE(window.splitter->count(), 2);
            QVERIFY(qobject_cast<MyFormView*>(window.splitter->widget(0)));
        }
        const int column = shown->control->indexByNameReal(field);
        QVERIFY(column >= 0);
        const int from = 1;
        const int rowsBefore = shown->rowCount;
        const int to = rowAfter(command, from, rowsBefore);
        QVERIFY2(to >= 0, qPrintable("a record command this test does not know: " + command));
        QWidget* keyboard = keyboardToCell(window, from, column);
        QVERIFY(keyboard);
        if (view != QLatin1String("grid"))
            QTest::mouseClick(keyboard, Qt::LeftButton); // into the field, as the user does
        VERDANO_TRY_VERIFY(keyboard->hasFocus());
        window.statusEdit->clear();

        const QStringList keys = typingKeys(typed) << QStringLiteral("ctrl+s");
        if (road == QLatin1String("key")) {
            const QString shortcut = shortcutKeys(action);
            QVERIFY2(!shortcut.isEmpty(), qPrintable("no key known for " + action->shortcut().toString()));
            QVERIFY(sendKeys(window, QStringList(shortcut) + keys, delay));
        } else if (road == QLatin1String("tool bar")) {
            QToolButton* button = toolButtonOf(window, action);
            QVERIFY2(button, "the command has no tool bar button");
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(sendKeys(window, keys, delay));
        } else {
            QMenu* menu = menuHolding(window, action);
            QVERIFY2(menu, "the command is in no menu");
            menu->popup(window.mapToGlobal(QPoint(40, 40)));
            VERDANO_TRY_VERIFY(menu->isVisible());
            menu->setActiveAction(action);
            // Return takes the entry; the keys after it reach the window once the menu is gone.
            QVERIFY(xdotool(QStringList { "key", "--clearmodifiers", "--delay", delay, "Return" } + keys));
        }
        VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
            qPrintable(window.statusEdit->toPlainText()));
        QCOMPARE(shown->rowCount, rowsBefore + (command == QLatin1String("add") ? 1 : 0));
        const QByteArray bytes = fileBytes(m_sample);
        QVERIFY2(cellsInARow(saved).match(QString::fromUtf8(bytes)).hasMatch(), qPrintable(rowsOf(shown)));
        const QString first = saved.first().mid(saved.first().indexOf(QLatin1Char('=')) + 1);
        QCOMPARE(shown->data(to, column).toString(), first);
    }

    // The empty table's page offers to add a record: the keyboard goes to the first field of
    // the record it brings, in the view the table shows first.
    void keyboardInTheRecordAddedFromTheEmptyPage()
    {
        QVERIFY(russianKeysRead());
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* contours = tableByPath(window, "Plots/Contours");
        QVERIFY(contours);
        selectTable(window, contours);
        contours->removeRows(0, contours->rowCount);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EmptyTablePage);
        auto* label = window.stackWidget->currentWidget()->findChild<QLabel*>();
        QVERIFY(label);
        label->setFocus();
        emit label->linkActivated(QStringLiteral("insertRow"));
        QCOMPARE(contours->rowCount, 1);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        window.statusEdit->clear();
        QVERIFY(sendKeys(window, typingKeys(QStringLiteral("н77\t472351\t2198451\t0,1\n")) << "ctrl+s"));
        VERDANO_TRY_VERIFY2(window.statusEdit->toPlainText().contains(savedStatus()),
            qPrintable(window.statusEdit->toPlainText()));
        const QByteArray bytes = fileBytes(m_sample);
        QVERIFY2(cellsInARow({ "NumGeopoint=н77", "X=472351.00", "Y=2198451.00", "Delta=0.10" })
                     .match(QString::fromUtf8(bytes))
                     .hasMatch(),
            qPrintable(rowsOf(contours)));
    }
};

VERDANO_XVFB_TEST_MAIN(TestRecordKeys)
#include "tst_recordkeys.moc"
