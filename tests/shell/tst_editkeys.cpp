#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "samplewindowtest.h"
#include "screenshot.h"

// Real keys from the X server, sent in one burst as a busy program gets them:
// what follows Return reaches the next row, and what follows Ctrl+S reaches
// the cell or field that had the keyboard.
class TestEditKeys : public SampleWindowTest
{
    Q_OBJECT

private slots:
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
            VERDANO_TRY_COMPARE(plots->data(1, column), QVariant(9.0));
            QCOMPARE(plots->data(0, column), QVariant(5.0));
            QCOMPARE(view->currentIndex(), view->model()->index(1, column));
            const QByteArray saved = fileBytes(m_sample);
            QVERIFY(saved.contains("<Cell Name=\"Inaccuracy\">5.00</Cell>"));
            QVERIFY(saved.contains("<Cell Name=\"Inaccuracy\">7.00</Cell>"));
            return;
        }
        QVERIFY(qobject_cast<MyFormView*>(window.splitter->widget(0)));
        QVERIFY(sendKeys(window, { "ctrl+a", "5", "Return", "ctrl+s", "ctrl+a", "9", "Return" }));
        VERDANO_TRY_COMPARE(plots->data(0, column), QVariant(9.0));
        QVERIFY(fileBytes(m_sample).contains("<Cell Name=\"Inaccuracy\">5.00</Cell>"));
    }

    // A row filled left to right with Tab: each cell reached is typed over,
    // key by key at a typing pace and in one burst.
    void tabFillsARow_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("delay");
        for (const bool grid : { true, false }) {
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
            typed.prepend("ctrl+a");
        }
        QVERIFY(sendKeys(window, typed, delay));
        VERDANO_TRY_COMPARE(plots->data(0, address), QVariant("Novyi adres"));
        QCOMPARE(plots->data(0, area), QVariant(77.0));
        QCOMPARE(plots->data(0, inaccuracy), QVariant(3.0));
        QVERIFY(window.save());
        const QByteArray saved = fileBytes(m_sample);
        QVERIFY(saved.contains("<Cell Name=\"Area\">77.00</Cell>"));
        QVERIFY(saved.contains("<Cell Name=\"Inaccuracy\">3.00</Cell>"));
        QVERIFY(saved.contains("<Cell Name=\"Address\">Novyi adres</Cell>"));
    }
};

VERDANO_XVFB_TEST_MAIN(TestEditKeys)
#include "tst_editkeys.moc"
