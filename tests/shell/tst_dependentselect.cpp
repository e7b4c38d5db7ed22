#include "../views/typing.h"
#include "cellkeyboard.h"
#include "documentfixture.h"
#include "russiankeys.h"
#include "samplewindowtest.h"
#include "screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>

// Real keys from the X server into the uses of a plot of category 01: the name
// of a use of category 02 is no choice there, on any road out of the editor.
// It stays as typed, marked, and told; the saved file holds it as typed.
class TestDependentSelect : public SampleWindowTest
{
    Q_OBJECT

    static bool click(QWidget* widget, const QPoint& where)
    {
        const QPoint global = widget->mapToGlobal(where);
        return xdotool(
            { "mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1" });
    }

    // A document's name: Cyrillic letters on the Russian layout, the rest on the English one.
    static QStringList documentKeys(const QString& name)
    {
        QStringList keys;
        for (const QChar c : name)
            keys << (c.isLetter() && c.unicode() > 0x7f ? keysOf(QString(c)) : keysTyping(QString(c)));
        return keys;
    }

private slots:
    void useOfAnotherCategoryKeptAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("row");
        // The key of the shops from the X server, and their name as the key events Qt makes of it.
        for (const QString& typed : { QStringLiteral("203"), QStringLiteral("Магазины") }) {
            for (const bool grid : { true, false }) {
                const char* view = grid ? "grid" : "form";
                for (const char* road : { "Tab", "shift+Tab", "click", "ctrl+s" })
                    QTest::addRow("%s, %s, %s", qPrintable(typed), view, road) << typed << grid << road << 0;
            }
            QTest::addRow("%s, form, alt+Left", qPrintable(typed)) << typed << false << "alt+Left" << 1;
            QTest::addRow("%s, form, alt+Right", qPrintable(typed)) << typed << false << "alt+Right" << 0;
        }
    }

    void useOfAnotherCategoryKeptAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, grid);
        QFETCH(QString, road);
        QFETCH(int, row);
        // A use of category 02.
        const QString shop = typed;
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        // The third plot is of category 01; its uses are 102 and 103.
        QCOMPARE(plots->data(2, plots->control->indexByNameReal("Category")), QVariant("01"));
        NestTable* usage = plots->nestedChild(2, "Usage");
        selectTable(window, usage);
        showGridOrForm(window, grid);
        const int column = usage->control->indexByNameReal("LandUse");
        const QVariant before = usage->data(row, column);
        QWidget* editor = keyboardToCell(window, row, column);
        QVERIFY(editor);
        if (grid) {
            QVERIFY(qobject_cast<MyTableView*>(editor));
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        } else {
            QVERIFY(qobject_cast<MyFormView*>(window.splitter->widget(0)));
            QVERIFY(sendKeys(window, { "ctrl+a", "BackSpace" }));
            VERDANO_TRY_VERIFY(qobject_cast<QComboBox*>(editor)->currentText().isEmpty());
        }
        if (typed == QLatin1String("203")) {
            QVERIFY(sendKeys(window, { "2", "0", "3" }));
        } else {
            // The first key opens the grid's editor, which takes the rest.
            for (const QChar key : typed)
                typeText(QApplication::focusWidget(), QString(key));
        }
        if (grid) {
            auto* view = qobject_cast<MyTableView*>(window.splitter->widget(0));
            VERDANO_TRY_VERIFY(view->indexWidget(view->model()->index(row, column)));
            editor = view->indexWidget(view->model()->index(row, column));
        }
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        VERDANO_TRY_COMPARE(combo->currentText(), shop);
        // Its category's own lists offer no such use: the name is refused here.
        QVERIFY(sendKeys(window, { "Return" }));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(usage->data(row, column), before);
        QCOMPARE(combo->currentText(), shop);
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(
            "Значение «" + shop + "» не допускается для этой записи: выберите значение из списка"));

        if (road == QLatin1String("click")) {
            // Into the document of the same use, beside it.
            if (grid) {
                auto* view = static_cast<MyTableView*>(window.splitter->widget(0));
                QVERIFY(click(view->viewport(), view->visualRect(view->model()->index(row, column + 1)).center()));
            } else {
                QWidget* other = static_cast<MyFormView*>(window.splitter->widget(0))->widgets().at(column + 1);
                QVERIFY(click(other, other->rect().center()));
            }
        } else {
            QVERIFY(sendKeys(window, { road }));
        }
        VERDANO_TRY_COMPARE(usage->data(row, column), QVariant(shop));
        QVERIFY(usage->invalidCells.contains(row * usage->colCount + column));
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(
            "Значение «" + shop + "» не допускается для этой записи: оно сохранено в ячейке и помечено как ошибочное"));

        if (road != QLatin1String("ctrl+s"))
            QVERIFY(sendKeys(window, { "ctrl+s" }));
        VERDANO_TRY_VERIFY(
            fileBytes(m_sample).contains(QStringLiteral("<Cell Name=\"LandUse\">%1</Cell>").arg(shop).toUtf8()));
        VERDANO_TRY_VERIFY(!window.curHolder->modified);
        PackHolder again(window.curHolder->packControl, nullptr);
        QVERIFY(again.load(m_sample));
        NestTable* read = again.realChild("Plots")->nestedChild(2, "Usage");
        QCOMPARE(read->data(row, column), QVariant(shop));
        QVERIFY(read->invalidCells.contains(row * read->colCount + column));
    }

    // Beside it the ordinary choices still work: part of a name picked from
    // the pop-up, and a marked use mended by typing a use of the category.
    void ordinaryChoicesStillWork_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("grid") << true;
        QTest::newRow("form") << false;
    }

    void ordinaryChoicesStillWork()
    {
        QFETCH(bool, grid);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* usage = window.curHolder->realChild("Plots")->nestedChild(2, "Usage");
        selectTable(window, usage);
        showGridOrForm(window, grid);
        const int column = usage->control->indexByNameReal("LandUse");
        usage->setData(0, column, QStringLiteral("103"));
        usage->setData(1, column, QStringLiteral("Магазины"));
        QVERIFY(usage->invalidCells.contains(usage->colCount + column));

        QVERIFY(keyboardToCell(window, 0, column));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        if (!grid) {
            auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
            QVERIFY(combo);
            QVERIFY(sendKeys(window, { "ctrl+a" }));
            VERDANO_TRY_VERIFY(combo->lineEdit()->selectedText() == combo->currentText());
        }
        // Part of the name of a use of category 01, taken from the pop-up.
        for (const QChar key : QStringLiteral("живот"))
            typeText(QApplication::focusWidget(), QString(key));
        VERDANO_TRY_VERIFY(QApplication::activePopupWidget());
        // The form's field keeps the pick until it is left.
        QVERIFY(sendKeys(window, grid ? QStringList { "Down", "Return" } : QStringList { "Down", "Return", "Tab" }));
        VERDANO_TRY_COMPARE(usage->data(0, column), QVariant("102"));
        QVERIFY(!usage->invalidCells.contains(column));

        // The marked use mended by the key of a use of the category.
        QVERIFY(keyboardToCell(window, 1, column));
        QVERIFY(sendKeys(window,
            QStringList(grid ? QStringList() : QStringList { "ctrl+a" }) + QStringList { "1", "0", "1", "Tab" }));
        VERDANO_TRY_COMPARE(usage->data(1, column), QVariant("101"));
        QVERIFY(usage->invalidCells.isEmpty());
        QVERIFY(sendKeys(window, { "ctrl+s" }));
        VERDANO_TRY_VERIFY(!window.curHolder->modified);
        const QByteArray saved = fileBytes(m_sample);
        QVERIFY(saved.contains("<Cell Name=\"LandUse\">102</Cell>"));
        QVERIFY(saved.contains("<Cell Name=\"LandUse\">101</Cell>"));
    }

    // A suggesting select and the cells after it filled key after key: every
    // key lands where it was typed, also when all of them come at once.
    void suggestingSelectKeepsEveryKey_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("firstDocument");
        QTest::addColumn<QString>("secondDocument");
        QTest::addColumn<bool>("whileRunning");
        QTest::addColumn<QString>("caughtUpAt");
        for (const bool grid : { true, false }) {
            const char* view = grid ? "grid" : "form";
            for (const char* delay : { "0", "10", "40" })
                QTest::addRow("%s, %s ms", view, delay) << grid << QString(delay) << "Р1" << "Р2" << false << QString();
            // Names long enough to be typed while the select behind them still settles.
            const QString first = QStringLiteral("ПЗЗ г. Звенигорода");
            const QString second = QStringLiteral("Генплан г. Звенигорода");
            QTest::addRow("%s, burst, long names", view) << grid << "0" << first << second << false << QString();
            // The program handles keys while the rest are on their way, as a paste tool
            // types: the pop-up's window gets some of them.
            for (const char* delay : { "0", "10" })
                QTest::addRow("%s, %s ms, long names, typed while the program runs", view, delay)
                    << grid << QString(delay) << first << second << true << QString();
            // The window system tells of the pop-up's keyboard after the program closed it.
            QTest::addRow("%s, burst, the pop-up's focus told after it closed", view)
                << grid << "0" << first << second << false << QStringLiteral("ПЗЗ");
        }
    }

    void suggestingSelectKeepsEveryKey()
    {
        QFETCH(bool, grid);
        QFETCH(QString, delay);
        QFETCH(QString, firstDocument);
        QFETCH(QString, secondDocument);
        QFETCH(bool, whileRunning);
        QFETCH(QString, caughtUpAt);
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        // The second plot is of category 02, with two uses.
        NestTable* usage = window.curHolder->realChild("Plots")->nestedChild(1, "Usage");
        QCOMPARE(usage->rowCount, 2);
        selectTable(window, usage);
        showGridOrForm(window, grid);
        const int use = usage->control->indexByNameReal("LandUse");
        const int document = usage->control->indexByNameReal("ByDocument");
        QWidget* keyboard = keyboardToCell(window, 0, use);
        QVERIFY(keyboard);
        QStringList keys = keysOf("Магазины") << "Tab";
        if (!grid)
            keys.prepend("ctrl+a");
        if (!caughtUpAt.isEmpty()) {
            // The program handles the first keys, and opens and closes the pop-up, before the
            // rest are typed: the window system's word of the pop-up comes between them.
            QVERIFY(sendKeys(window, keys + documentKeys(caughtUpAt), delay));
            VERDANO_TRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget())
                && qobject_cast<QLineEdit*>(QApplication::focusWidget())->text() == caughtUpAt);
            QGuiApplication::sync();
            keys.clear();
        }
        keys += documentKeys(firstDocument.mid(caughtUpAt.size()));
        // The form goes to the next record's use by Alt+Right and Shift+Tab.
        keys += grid ? QStringList { "Tab" } : QStringList { "alt+Right", "shift+Tab" };
        keys += keysOf("Для индивидуального жилищного строительства") << "Tab";
        keys += documentKeys(secondDocument) << "Tab";
        QVERIFY(whileRunning ? sendKeysWhileRunning(window, keys, delay) : sendKeys(window, keys, delay));
        VERDANO_TRY_COMPARE(usage->data(1, document), QVariant(secondDocument));
        QCOMPARE(usage->data(0, use), QVariant("203"));
        QCOMPARE(usage->data(0, document), QVariant(firstDocument));
        QCOMPARE(usage->data(1, use), QVariant("201"));
        QVERIFY(usage->invalidCells.isEmpty());
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(window.save());
        PackHolder again(window.curHolder->packControl, nullptr);
        QVERIFY(again.load(m_sample));
        NestTable* read = again.realChild("Plots")->nestedChild(1, "Usage");
        QCOMPARE(read->data(0, use), QVariant("203"));
        QCOMPARE(read->data(0, document), QVariant(firstDocument));
        QCOMPARE(read->data(1, use), QVariant("201"));
        QCOMPARE(read->data(1, document), QVariant(secondDocument));
    }

    // A name refused in the uses of a plot whose category has no such use is
    // taken in the uses of a plot whose category has it: the refusal belongs
    // to its row.
    void refusalBelongsToItsRow_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("grid") << true;
        QTest::newRow("form") << false;
    }

    void refusalBelongsToItsRow()
    {
        QFETCH(bool, grid);
        QVERIFY(useEnglishAndRussianLayouts());
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        NestTable* refusing = plots->nestedChild(2, "Usage");
        NestTable* holding = plots->nestedChild(1, "Usage");
        const int use = refusing->control->indexByNameReal("LandUse");
        for (NestTable* usage : { refusing, holding }) {
            selectTable(window, usage);
            showGridOrForm(window, grid);
            QVERIFY(keyboardToCell(window, 0, use));
            QStringList keys = keysOf("Магазины") << "Tab";
            if (!grid)
                keys.prepend("ctrl+a");
            QVERIFY(sendKeys(window, keys));
            VERDANO_TRY_VERIFY(usage->data(0, use) != QVariant(usage == refusing ? "102" : "201"));
        }
        QCOMPARE(refusing->data(0, use), QVariant("Магазины"));
        QVERIFY(refusing->invalidCells.contains(use));
        QCOMPARE(holding->data(0, use), QVariant("203"));
        QVERIFY(!holding->invalidCells.contains(use));
        QVERIFY(window.save());
        PackHolder again(window.curHolder->packControl, nullptr);
        QVERIFY(again.load(m_sample));
        QCOMPARE(again.realChild("Plots")->nestedChild(2, "Usage")->data(0, use), QVariant("Магазины"));
        QCOMPARE(again.realChild("Plots")->nestedChild(1, "Usage")->data(0, use), QVariant("203"));
    }
};

VERDANO_XVFB_TEST_MAIN(TestDependentSelect)
#include "tst_dependentselect.moc"
