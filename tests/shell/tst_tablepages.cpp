/*
 * Drives MainWindow through the central stacked pages and the views that show a table: which view
 * kinds each table allows and in what order the toggle action cycles them, the split view, how
 * tree positions are written and parsed, and how pages follow empty tables, group nodes and a
 * missing current node. Each test that builds a window creates a ScriptedUser first and sets its
 * packChoice where a new package's structure must be chosen. Tables are reached by name through
 * the current holder and made current with selectTable; the shown view kinds are read back from
 * the splitter's widgets in order.
 */
#include "anneximageview.h"
#include "annexlistview.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "imagecache.h"
#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "mainwindow.h"
#include "modelviewbunch.h"
#include "myformview.h"
#include "mytableeditor.h"
#include "mytableview.h"
#include "names.h"
#include "nesttable.h"
#include "packholder.h"
#include "samplewindowtest.h"
#include "screenshot.h"
#include "spatialview.h"
#include "tablecolumns.h"
#include "testenvironment.h"
#include "treepositions.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTreeView>

using V = MainWindow::EditorViewTypes;
// Registers the list type so QTest data columns can hold the cycles and the split steps.
Q_DECLARE_METATYPE(QList<MainWindow::EditorViewTypes>)

namespace {

QList<V> shownKinds(const MainWindow& window)
{
    QList<V> kinds;
    // Left-to-right order of the splitter: one entry for a single view, two in split view, none
    // while a page other than the views is shown.
    for (int i = 0; i < window.splitter->count(); ++i)
        kinds << MainWindow::getViewType(window.splitter->widget(i));
    return kinds;
}

// Toggles until the table shows the kind (at most once round the cycle).
void showKind(MainWindow& window, V kind)
{
    // Six toggles cover the longest cycle, Form, Table, Spatial, List, Image and back; the
    // QCOMPARE after the loop reports a kind the table cannot reach.
    for (int i = 0; i < 6 && shownKinds(window) != QList<V> { kind }; ++i)
        window.toggleView();
    QCOMPARE(shownKinds(window), QList<V> { kind });
}

// Lets the shown view paint, then waits until the pictures it asked for are loaded and painted.
void waitForPictures()
{
    // The first pass lets the view paint, so the pictures it asks for are queued before the pool
    // is polled.
    QCoreApplication::processEvents();
    VERDANO_TRY_COMPARE(ImageCache::instance()->loadPool()->activeThreadCount(), 0);
    // A second pass delivers the loaded pictures to the view.
    QCoreApplication::processEvents();
}

// Opens the sample, or a new package of the "Mapped" structure the user chose, and makes the
// table current, with a row for its views to show.
void openTable(MainWindow& window, const QString& structure, const QString& tableName, const QString& sample)
{
    // For Mapped a new package is created, with its structure chosen through the ScriptedUser's
    // packChoice; other structures come from the sample file.
    if (structure == "Mapped")
        window.newFile();
    else
        window.openFileName(sample);
    NestTable* table = window.curHolder->realChild(tableName);
    // An empty table would show the empty-table page instead of any view, so a row is added.
    if (table->rowCount == 0)
        table->appendRows(1);
    selectTable(window, table);
}

// Short names for the five view kinds used in the data tables.
const V Form = MainWindow::FormViewType;
const V Table = MainWindow::TableViewType;
const V Spatial = MainWindow::SpatialViewType;
const V List = MainWindow::AnnexListViewType;
const V Image = MainWindow::AnnexImageViewType;

} // namespace

// The central pages, the view kinds of each kind of table, and tree positions.
class TestTablePages : public SampleWindowTest
{
    Q_OBJECT

private slots:
    void viewCycle_data()
    {
        QTest::addColumn<V>("type");
        QTest::addColumn<bool>("spatial");
        QTest::addColumn<bool>("annex");
        QTest::addColumn<V>("next");
        QTest::addColumn<V>("allowed");
        // Columns: current kind, whether the table allows spatial and annex views, the kind the
        // toggle shows next, and the kind shown when the current one is not allowed.
        QTest::newRow("form") << Form << false << false << Table << Form;
        QTest::newRow("table, spatial") << Table << true << true << Spatial << Table;
        QTest::newRow("table, annex") << Table << false << true << List << Table;
        QTest::newRow("table, neither") << Table << false << false << Form << Table;
        QTest::newRow("spatial, annex") << Spatial << true << true << List << Spatial;
        QTest::newRow("spatial, no annex") << Spatial << true << false << Form << Spatial;
        // A kind the table cannot show falls back: spatial on a plain table becomes Form, on an
        // annex table List.
        QTest::newRow("spatial on a plain table") << Spatial << false << false << Form << Form;
        QTest::newRow("spatial on an annex table") << Spatial << false << true << List << List;
        QTest::newRow("list") << List << false << true << Image << List;
        QTest::newRow("list without annex") << List << true << false << Form << Form;
        QTest::newRow("image") << Image << true << true << Form << Image;
        QTest::newRow("image without annex") << Image << false << false << Form << Form;
        // The out-of-range value 7 both moves on to and falls back to Form.
        QTest::newRow("out of range") << V(7) << true << true << Form << Form;
    }

    void viewCycle()
    {
        QFETCH(V, type);
        QFETCH(bool, spatial);
        QFETCH(bool, annex);
        QFETCH(V, next);
        QFETCH(V, allowed);
        // Both are called on the class, so the cycle rules are tested without a window.
        QCOMPARE(MainWindow::nextViewType(type, spatial, annex), next);
        QCOMPARE(MainWindow::allowViewType(type, spatial, annex), allowed);
    }

    void positionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // Path indices count from 1 and positions from 0: Row[5]/Cell[2] gives row 4, column 1,
        // and the table path is everything before the last Row.
        QTest::newRow("cell") << "Pack/FormTable[3]/Row[2]/FormTable[1]/Row[5]/Cell[2]"
                              << "Pack/FormTable[3]/Row[2]/FormTable[1]" << 4 << 1;
        QTest::newRow("table only") << "Pack/FormTable[2]"
                                    << "Pack/FormTable[2]" << -1 << -1;
        // A row without a cell still gives its row, 3 for Row[4], with column -1.
        QTest::newRow("row without cell") << "Pack/FormTable[2]/Row[4]"
                                          << "Pack/FormTable[2]" << 3 << -1;
        // Empty text gives an empty table path and -1 for both row and column.
        QTest::newRow("empty") << ""
                               << "" << -1 << -1;
    }

    void positionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        const TreePosition position = parseTreePosition(text);
        QCOMPARE(position.tablePath, table);
        QCOMPARE(position.row, row);
        QCOMPARE(position.column, column);
        // Only a full position round-trips; -1 and -1 give the table path alone, checked next.
        if (row >= 0 && column >= 0)
            QCOMPARE(treePositionText(table, row, column), text);
        QCOMPARE(treePositionText(table, -1, -1), table);
    }

    void toggleCycle_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QList<V>>("cycle");
        QTest::newRow("plain, form first") << "MezhevoiPlan"
                                           << "GeneralInfo" << QList<V> { Form, Table, Form };
        // A table with annexes opens on Table and goes through List and Image before Form.
        QTest::newRow("attachments, table first") << "MezhevoiPlan"
                                                  << "Documents" << QList<V> { Table, List, Image, Form, Table };
        // Plots, a nested map table, skips the annex kinds.
        QTest::newRow("nested map, table first") << "MezhevoiPlan"
                                                 << "Plots" << QList<V> { Table, Spatial, Form, Table };
        // Parcels of a new Mapped package allows all five kinds and opens on Form.
        QTest::newRow("map and attachments") << "Mapped"
                                             << "Parcels" << QList<V> { Form, Table, Spatial, List, Image, Form };
    }

    // One view: every toggle shows the next kind the table can show.
    void toggleCycle()
    {
        QFETCH(QString, structure);
        QFETCH(QString, tableName);
        QFETCH(QList<V>, cycle);
        ScriptedUser user;
        // 2 picks the Mapped structure in the new-package choice; for the other rows the sample is
        // opened.
        user.packChoice = structure == "Mapped" ? 2 : 0;
        MainWindow window;
        // Nothing selected at open: the first table shown starts from its own kind.
        mutableGst[Key::behavStoreCurrentXPath] = false;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        openTable(window, structure, tableName, m_sample);
        // Each toggle must keep the views page rather than switch to another page.
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        QCOMPARE(shownKinds(window), QList<V> { cycle.first() });
        for (int i = 1; i < cycle.size(); ++i) {
            // Triggered through the action, as the user does, rather than by calling toggleView.
            window.toggleViewAction->trigger();
            QCOMPARE(shownKinds(window), QList<V> { cycle.at(i) });
            QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        }
    }

    void splitToggle_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<bool>("rightOnly");
        QTest::addColumn<QList<QList<V>>>("steps");
        QTest::newRow("plain, both move")
            << "MezhevoiPlan"
            << "GeneralInfo" << false << QList<QList<V>> { { Form, Table }, { Table, Form }, { Form, Table } };
        QTest::newRow("plain, right only")
            << "MezhevoiPlan"
            << "GeneralInfo" << true << QList<QList<V>> { { Form, Table }, { Form, Table } };
        QTest::newRow("map and attachments, right only")
            << "Mapped"
            << "Parcels" << true
            << QList<QList<V>> { { Form, Table }, { Form, Spatial }, { Form, List }, { Form, Image }, { Form, Table } };
        QTest::newRow("map and attachments, both move")
            << "Mapped"
            << "Parcels" << false
            << QList<QList<V>> { { Form, Table }, { Form, Spatial }, { Form, List }, { Form, Image }, { Table, Form } };
    }

    // Split view: the right view moves on, and where it would meet the left one
    // the setting decides which of the two gives way.
    void splitToggle()
    {
        QFETCH(QString, structure);
        QFETCH(QString, tableName);
        QFETCH(bool, rightOnly);
        QFETCH(QList<QList<V>>, steps);
        ScriptedUser user;
        user.packChoice = structure == "Mapped" ? 2 : 0;
        MainWindow window;
        mutableGst[Key::behavToggleRightViewOnly] = rightOnly;
        mutableGst[Key::behavStoreCurrentXPath] = false;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        openTable(window, structure, tableName, m_sample);
        // Turning split view on adds a second pane; the two panes start at equal width.
        window.splitViewAction->setChecked(true);
        QCOMPARE(shownKinds(window), steps.first());
        QCOMPARE(window.splitter->sizes().at(0), window.splitter->sizes().at(1));
        for (int i = 1; i < steps.size(); ++i) {
            window.toggleViewAction->trigger();
            QCOMPARE(shownKinds(window), steps.at(i));
        }
        // The user's pane sizes stay while both panes stay.
        window.splitter->setSizes({ 300, 500 });
        const QList<int> sizes = window.splitter->sizes();
        window.toggleViewAction->trigger();
        QCOMPARE(window.splitter->sizes(), sizes);
        // Turning split view off leaves a single pane.
        window.splitViewAction->setChecked(false);
        QCOMPARE(window.splitter->count(), 1);
    }

    // The kinds shown carry over to the next table as far as it allows them.
    void kindsCarryOver()
    {
        ScriptedUser user;
        MainWindow window;
        mutableGst[Key::behavStoreCurrentXPath] = false;
        window.openFileName(m_sample);
        // Plots opens on Table, its own first kind.
        selectTable(window, window.curHolder->realChild("Plots"));
        QCOMPARE(shownKinds(window), QList<V> { Table });
        window.toggleView();
        QCOMPARE(shownKinds(window), QList<V> { Spatial });
        // Documents has no spatial view, so the Spatial carried over falls back to List, as
        // allowViewType does for spatial on an annex table.
        selectTable(window, window.curHolder->realChild("Documents"));
        QCOMPARE(shownKinds(window), QList<V> { List });
        // GeneralInfo allows neither spatial nor annex views, so it falls back to Form.
        selectTable(window, window.curHolder->realChild("GeneralInfo"));
        QCOMPARE(shownKinds(window), QList<V> { Form });
        // A closed package starts the next one from each table's own kind.
        window.closeFile();
        window.openFileName(m_sample);
        selectTable(window, window.curHolder->realChild("Plots"));
        QCOMPARE(shownKinds(window), QList<V> { Table });
    }

    void dictionaryRefusesRowCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("insert row") << "insertRowAction";
        QTest::newRow("delete row") << "deleteRowAction";
        QTest::newRow("delete rows") << "deleteRowsAction";
        QTest::newRow("clear selected") << "clearSelectedAction";
        QTest::newRow("cut") << "cutAction";
    }

    // A dictionary is read-only: the row commands change nothing in it.
    void dictionaryRefusesRowCommands()
    {
        QFETCH(QString, command);
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        NestTable* dictionary = window.curHolder->realChild("dLandCategories");
        // control->ref marks the table as a dictionary here; more than one row lets a removal show
        // in the row count.
        QVERIFY(dictionary && dictionary->control->ref);
        QVERIFY(dictionary->rowCount > 1);
        selectTable(window, dictionary);
        QItemSelectionModel* selection = window.modelViewBunch->tableSelection(dictionary);
        // The first row is made current and selected whole, so every row command has a target.
        selection->setCurrentIndex(selection->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const int rows = dictionary->rowCount;
        const QVariant first = dictionary->data(0, 0);
        const QMap<QString, QAction*> actions{{"insertRowAction", window.insertRowAction},
                                              {"deleteRowAction", window.deleteRowAction},
                                              {"deleteRowsAction", window.deleteRowsAction},
                                              {"clearSelectedAction", window.clearSelectedAction},
                                              {"cutAction", window.cutAction}};
        QVERIFY(actions.value(command));
        actions.value(command)->trigger();
        QCOMPARE(dictionary->rowCount, rows);
        QCOMPARE(dictionary->data(0, 0), first);
        // Besides rows and the first cell, the holder must stay unmodified.
        QVERIFY(!window.curHolder->modified);
    }

    // A larger font refits the grid's columns as the first showing fitted them, so no value is cut.
    void gridWidthsFollowFont()
    {
        const QFont font = QApplication::font();
        // Restores the application font on every exit, including a failed QCOMPARE that returns
        // early, so later tests keep the normal font.
        const auto restoreFont = qScopeGuard([font] { QApplication::setFont(font); });
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        selectTable(window, window.curHolder->realChild("Plots"));
        showKind(window, Table);
        auto* view = qobject_cast<MyTableView*>(window.splitter->widget(0));
        QVERIFY(view);
        // Widths of all columns of the grid's model, left to right.
        const auto widths = [view] {
            QList<int> list;
            for (int c = 0; c < view->model()->columnCount(); ++c)
                list << view->columnWidth(c);
            return list;
        };
        const QList<int> before = widths();
        // Four steps, so the change is large enough to alter the fitted widths.
        for (int i = 0; i < 4; ++i)
            window.fontIncreaseAction->trigger();
        const QList<int> after = widths();
        // Refits by hand with the sizeMaxColWidth setting as the cap, giving the widths a fresh
        // fit would produce.
        tableColumnsResizeToContents(view, gst[Key::sizeMaxColWidth].toInt());
        const QList<int> fitted = widths();
        // The font change must have mattered, or the equality below would prove nothing.
        QVERIFY(fitted != before);
        QCOMPARE(after, fitted);
    }

    // An empty table shows its page until a row comes, and again when the last goes.
    void emptyPagesFollowRows()
    {
        ScriptedUser user;
        // 0 picks the structure that has Documents and GeneralInfo.
        user.packChoice = 0;
        MainWindow window;
        window.newFile();
        NestTable* documents = window.curHolder->realChild("Documents");
        selectTable(window, documents);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EmptyTablePage);
        // The empty page shows no view, so the splitter is empty.
        QCOMPARE(window.splitter->count(), 0);
        // The command works from the empty page and adds the first row.
        window.insertRowAction->trigger();
        QCOMPARE(documents->rowCount, 1);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        QCOMPARE(shownKinds(window), QList<V> { Table });
        window.deleteRowAction->trigger();
        QCOMPARE(documents->rowCount, 0);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EmptyTablePage);

        NestTable* info = window.curHolder->realChild("GeneralInfo");
        selectTable(window, info);
        // GeneralInfo holds at most one row, so it has its own empty page.
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EmptyOneRowTablePage);
        // The empty page's link adds a row the same way the insert command does.
        window.emptyWidgetLinkActivated("insertRow");
        QCOMPARE(info->rowCount, 1);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        // A one-row table refuses a second row.
        window.emptyWidgetLinkActivated("insertRow");
        QCOMPARE(info->rowCount, 1);
    }

    // A group node shows its page and binds no table; its link goes to the nearest table.
    void groupPage()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        // The test needs the grouped tree; the cast fails if another model is shown.
        auto* model = qobject_cast<HolderGroupTreeModel*>(window.treeView->model());
        QVERIFY(model);
        // Checks the model's consistency for as long as the tester lives, through the selection
        // below.
        QAbstractItemModelTester tester(model);
        QModelIndex group;
        // The last top-level node that maps to no table is the group node tested.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (!window.tableFromTreeIndex(index))
                group = index;
        }
        QVERIFY(group.isValid());
        window.treeView->selectionModel()->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::GroupPage);
        // No table is bound: the tree position is empty and the editor has no current cell.
        QVERIFY(window.getCurrentTreeXPathWithRowCol().isEmpty());
        int row = 0;
        QVERIFY(!window.tableEditor->getCurrentRowColumn(&row, nullptr));
        // The group page's link selects Plots, the first table.
        window.emptyWidgetLinkActivated("selectFirstTable");
        QCOMPARE(window.currentTable(), window.curHolder->realChild("Plots"));
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
    }

    void noCurrentNode_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<int>("page");
        QTest::newRow("plain tree keeps the page") << false << int(MainWindow::EditorViewsPage);
        QTest::newRow("grouped tree shows the group page") << true << int(MainWindow::GroupPage);
    }

    // A tree left without a current node binds no table to the commands; the
    // grouped tree shows no table's views then.
    void noCurrentNode()
    {
        QFETCH(bool, grouped);
        QFETCH(int, page);
        ScriptedUser user;
        MainWindow window;
        // The tree form is chosen before the package opens.
        window.groupTreeAction->setChecked(grouped);
        window.openFileName(m_sample);
        selectTable(window, window.curHolder->realChild("GeneralInfo"));
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        // A current cell is set first, so its loss can be seen.
        window.tableEditor->setCurrentRowColumn(0, 0, false);
        QVERIFY(window.tableEditor->getCurrentRowColumn(nullptr, nullptr));
        // Clearing the current tree index leaves no current node.
        window.treeView->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        QCOMPARE(int(window.getStackWidgetPage()), page);
        QVERIFY(!window.tableEditor->getCurrentRowColumn(nullptr, nullptr));
    }

    // Switching the tree form keeps the table and the cell.
    void treeFormSwitchKeepsPlace()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        // Contours is nested under row 0 of Plots.
        NestTable* contours = window.curHolder->realChild("Plots")->nestedChild(0, "Contours");
        // Row[2]/Cell[3] is row 1, column 2.
        QVERIFY(window.setCurrentTreeXPathWithRowCol(contours->xmlPath(false) + "/Row[2]/Cell[3]"));
        // Switching to the plain tree rebuilds the model, which must then be a HolderTreeModel.
        window.groupTreeAction->setChecked(false);
        QVERIFY(qobject_cast<HolderTreeModel*>(window.treeView->model()));
        QAbstractItemModelTester tester(window.treeView->model());
        QCOMPARE(window.currentTable(), contours);
        QCOMPARE(window.getCurrentTreeXPathWithRowCol(), contours->xmlPath(false) + "/Row[2]/Cell[3]");
        window.groupTreeAction->setChecked(true);
        QCOMPARE(window.currentTable(), contours);
        QCOMPARE(window.getCurrentTreeXPathWithRowCol(), contours->xmlPath(false) + "/Row[2]/Cell[3]");
        // A position whose table is gone finds nothing.
        QVERIFY(!window.setCurrentTreeXPathWithRowCol("Pack/FormTable[4]/Row[99]/FormTable[2]/Row[1]/Cell[1]"));
        // A row without a cell selects the table only.
        QVERIFY(window.setCurrentTreeXPathWithRowCol(contours->xmlPath(false) + "/Row[4]"));
        // Row[4] without a cell leaves the row at 1, where Row[2] put it, instead of moving to row
        // 3.
        int row = -1;
        window.tableEditor->getCurrentRowColumn(&row, nullptr);
        QCOMPARE(row, 1);
    }

    // A nested table shown while its row is removed: nothing reads the dead table.
    void shownTableRemovedWithItsRow()
    {
        ScriptedUser user;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        // Contours belongs to row 0 of Plots, removed next.
        selectTable(window, plots->nestedChild(0, "Contours"));
        plots->removeRows(0, 1);
        // Delivers the events caused by the removal before the views are used again.
        QCoreApplication::processEvents();
        // Toggle and insert run after the removal; the test passes if both complete and the window
        // is still there.
        window.toggleView();
        window.insertRowAction->trigger();
        QVERIFY(window.isVisible());
    }

    // Paste goes into a focused text editor of a form, else into the table's selection.
    void pasteTarget()
    {
        ScriptedUser user;
        MainWindow window;
        // The window must be active for the editor to take keyboard focus below.
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        selectTable(window, info);
        showKind(window, Form);
        auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
        QVERIFY(form);
        const int conclusion = info->control->indexByNameReal("Conclusion");
        QPlainTextEdit* edit = nullptr;
        // Finds the form's editor for Conclusion by its text, which equals the cell's value in row
        // 0.
        for (QPlainTextEdit* e : form->findChildren<QPlainTextEdit*>()) {
            if (e->toPlainText() == info->stringData(0, conclusion, false))
                edit = e;
        }
        QVERIFY(edit);
        const QString before = edit->toPlainText();
        // Non-empty text makes the append visible in the comparison below.
        QVERIFY(!before.isEmpty());
        QApplication::clipboard()->setText("вставка");
        edit->setFocus();
        // Focus arrives through events, so the check retries until it holds.
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        edit->moveCursor(QTextCursor::End);
        window.pasteAction->trigger();
        // At the cursor, not over the whole cell as a paste into the grid would.
        QCOMPARE(edit->toPlainText(), before + "вставка");

        // The grid's selected cell takes the clipboard as a value.
        showKind(window, Table);
        const int family = info->control->indexByNameReal("FamilyName");
        // Makes the FamilyName cell of row 0 current in the grid.
        window.tableEditor->setCurrentRowColumn(0, family, false);
        window.pasteAction->trigger();
        QCOMPARE(info->stringData(0, family, false), QString("вставка"));
    }

    // The pages and every kind of view, as the user sees them.
    void screenshots()
    {
        ScriptedUser user;
        // 2 chooses Mapped for the new package created later, whose Parcels is empty.
        user.packChoice = 2;
        MainWindow window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        // Before any package is open: the no-package page.
        saveScreenshot(&window, "page-nopack");
        window.openFileName(m_sample);
        window.treeView->expandAll();
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, window.curHolder->realChild("GeneralInfo"));
        showKind(window, Form);
        saveScreenshot(&window, "view-form");
        selectTable(window, plots);
        showKind(window, Table);
        saveScreenshot(&window, "view-table");
        showKind(window, Spatial);
        saveScreenshot(&window, "view-spatial");
        selectTable(window, window.curHolder->realChild("Documents"));
        showKind(window, List);
        // List and image views load pictures in the background, so the shot waits for them.
        waitForPictures();
        saveScreenshot(&window, "view-annexlist");
        showKind(window, Image);
        waitForPictures();
        saveScreenshot(&window, "view-anneximage");
        selectTable(window, plots);
        showKind(window, Form);
        // The split shot shows Plots in two panes.
        window.splitViewAction->setChecked(true);
        saveScreenshot(&window, "view-split");
        window.splitViewAction->setChecked(false);
        QModelIndex group;
        // Same search as in groupPage: the last top-level node without a table.
        for (int row = 0; row < window.treeView->model()->rowCount(); ++row) {
            const QModelIndex index = window.treeView->model()->index(row, 0);
            if (!window.tableFromTreeIndex(index))
                group = index;
        }
        window.treeView->selectionModel()->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect);
        saveScreenshot(&window, "page-group");
        window.closeFile();
        window.newFile();
        selectTable(window, window.curHolder->realChild("Parcels"));
        saveScreenshot(&window, "page-emptytable");
        window.closeFile();
        // 0 picks the structure whose GeneralInfo shows the empty one-row page.
        user.packChoice = 0;
        window.newFile();
        selectTable(window, window.curHolder->realChild("GeneralInfo"));
        saveScreenshot(&window, "page-emptyonerow");
    }
};

VERDANO_TEST_MAIN(TestTablePages)
#include "tst_tablepages.moc"
