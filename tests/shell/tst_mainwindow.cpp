#include "globalsettingsreset.h"
#include "mainwindow.h"
#include "screenshot.h"
#include "testenvironment.h"

#include <QDockWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clearGlobalSettings();
    }

    void firstWindow()
    {
        MainWindow window;
        QVERIFY(window.hasPackList());
        QCOMPARE(window.size(), QSize(1024, 768));
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — Без-структуры — Verdano"));
        QCOMPARE(window.statusBar()->currentMessage(), QString("Готов"));
        QCOMPARE(window.treeDock->windowTitle(), QString("Дерево пакета"));
        QCOMPARE(window.treeDock->objectName(), QString("treeWidget"));
        QCOMPARE(window.dockWidgetArea(window.treeDock), Qt::LeftDockWidgetArea);
        QCOMPARE(window.statusDock->windowTitle(), QString("Статус операций"));
        QCOMPARE(window.statusDock->objectName(), QString("statusWidget"));
        QCOMPARE(window.dockWidgetArea(window.statusDock), Qt::BottomDockWidgetArea);
        QVERIFY(window.statusEdit->isReadOnly());
        QVERIFY(window.treeView->isHeaderHidden());
        QCOMPARE(window.centralWidget(), static_cast<QWidget*>(window.stackWidget));
        QCOMPARE(window.stackWidget->count(), 5);
        QCOMPARE(window.stackWidget->currentIndex(), int(MainWindow::NoPackPage));
        QCOMPARE(window.stackWidget->widget(MainWindow::EditorViewsPage), static_cast<QWidget*>(window.splitter));
        QVERIFY(window.acceptDrops());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        saveScreenshot(&window, "mainwindow-first");
    }
};

VERDANO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
