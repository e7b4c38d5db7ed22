#include "globalsettingsreset.h"
#include "mainwindow.h"
#include "mytableeditor.h"
#include "screenshot.h"
#include "testenvironment.h"
#include "xvfbserver.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>

#include <algorithm>

namespace {

// Rows of one column, enough for the row commands.
class RowsModel : public QAbstractTableModel
{
public:
    int rows = 3;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override
    {
        beginInsertRows(parent, row, row + count - 1);
        rows += count;
        endInsertRows();
        return true;
    }
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override
    {
        beginRemoveRows(parent, row, row + count - 1);
        rows -= count;
        endRemoveRows();
        return true;
    }
};

// Notes the release of F12, a key no command of the window takes.
class SentinelKey : public QObject
{
public:
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12)
            seen = true;
        return false;
    }
};

} // namespace

// Real key presses on a real X server: on X11, Ctrl+Shift+= is offered to the
// shortcut map both with and without Shift, so it matches both insert commands.
class TestInsertShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clearGlobalSettings();
        QSettings().clear();
    }

    void keys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("rowsAdded");
        QTest::addColumn<int>("questions");
        QTest::newRow("Ctrl+=") << "ctrl+equal" << 1 << 0;
        QTest::newRow("Ctrl+Shift+=") << "ctrl+shift+equal" << 0 << 1;
        QTest::newRow("Ctrl++ typed as plus") << "ctrl+plus" << 0 << 1;
        QTest::newRow("Ctrl and keypad plus") << "ctrl+KP_Add" << 1 << 0;
        QTest::newRow("Ctrl+-") << "ctrl+minus" << -1 << 0;
        QTest::newRow("Ctrl+Shift+-") << "ctrl+shift+minus" << -2 << 0;
        QTest::newRow("Ctrl and keypad minus") << "ctrl+KP_Subtract" << -1 << 0;
        QTest::newRow("Ctrl+Shift and keypad minus") << "ctrl+shift+KP_Subtract" << -2 << 0;
    }

    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(int, rowsAdded);
        QFETCH(int, questions);
        MainWindow window;
        RowsModel model;
        QItemSelectionModel selection(&model);
        auto* view = new QTableView;
        view->setModel(&model);
        view->setSelectionModel(&selection);
        window.splitter->addWidget(view);
        window.stackWidget->setCurrentWidget(window.splitter);
        window.tableEditor->setSelectionModel(&selection);
        // Two rows selected, the second current: one row or both go.
        selection.select(QItemSelection(model.index(0, 0), model.index(1, 0)), QItemSelectionModel::ClearAndSelect);
        selection.setCurrentIndex(model.index(1, 0), QItemSelectionModel::Current);
        int asked = 0;
        window.tableEditor->setInsertQuestion([&asked](bool withCount, QWidget*, InsertDialog::InsertType*, int*) {
            asked += withCount ? 1 : 100;
            return false;
        });

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        view->setFocus();
        VERDANO_TRY_VERIFY(view->hasFocus());
        SentinelKey sentinel;
        qApp->installEventFilter(&sentinel);

        bool ok = false;
        testXServer()->xdotool({"key", "--clearmodifiers", keys, "F12"}, &ok);
        QVERIFY(ok);
        // The server delivers keys in order and a shortcut runs while its key is handled:
        // once the sentinel is in, the command has run, and only once.
        VERDANO_TRY_VERIFY(sentinel.seen);
        qApp->removeEventFilter(&sentinel);
        QCOMPARE(model.rows, 3 + rowsAdded);
        QCOMPARE(asked, questions);
        // The tool bar's record counter tells the rows as they are now, not after the next move.
        auto* rowEdit = window.viewToolBar->findChild<QLineEdit*>();
        QVERIFY(rowEdit);
        QCOMPARE(rowEdit->text(), QString::number(selection.currentIndex().row() + 1));
        const QList<QLabel*> labels = window.viewToolBar->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* label) {
            return label->text() == QStringLiteral(" / %1").arg(model.rows);
        }));
        window.tableEditor->setSelectionModel(nullptr);
    }
};

VERDANO_XVFB_TEST_MAIN(TestInsertShortcuts)

#include "tst_insertshortcuts.moc"
