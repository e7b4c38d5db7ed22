// The central pages, the views of the selected table and the package tree binding.
#include "mainwindow.h"

#include "anneximageview.h"
#include "annexlistview.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "modelviewbunch.h"
#include "myformview.h"
#include "mytableeditor.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "names.h"
#include "nesttable.h"
#include "packholder.h"
#include "spatialview.h"
#include "treepositions.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>

namespace {

// A table offers the spatial view when its own control is spatial or it has a spatial part; this
// flag feeds nextViewType and allowViewType.
bool showsSpatial(const NestTable* table)
{
    return table->control->spatial || table->control->hasSpatial;
}

// The annex views are offered only to a table whose control has an input of the FileRef type.
bool showsAnnex(const NestTable* table)
{
    return table->control->hasInputControlType(InputControl::InputType::FileRef, false);
}

MainWindow::EditorViewTypes defaultViewType(const NestTable* table)
{
    // The stored default is clamped to 0..4 before the cast, so a value of 9 yields 4 and -2
    // yields 0.
    return MainWindow::EditorViewTypes(qBound(0, table->control->defaultView, 4));
}

// The cache keeps the view; the splitter only shows it.
void detachView(QWidget* view)
{
    // Taking the parent away removes the widget from the splitter's count without deleting it.
    view->setParent(nullptr);
}

} // namespace

// A widget of none of the four checked classes counts as a form view. A null widget does too,
// since qobject_cast of null is null.
MainWindow::EditorViewTypes MainWindow::getViewType(QWidget* view)
{
    if (qobject_cast<MyTableView*>(view))
        return TableViewType;
    if (qobject_cast<SpatialView*>(view))
        return SpatialViewType;
    if (qobject_cast<AnnexListView*>(view))
        return AnnexListViewType;
    if (qobject_cast<AnnexImageView*>(view))
        return AnnexImageViewType;
    return FormViewType;
}

// The cycle is Form, Table, Spatial, AnnexList, AnnexImage, then Form again, skipping what the
// table lacks. With spatial false and annex true: Table gives AnnexList, AnnexList gives
// AnnexImage, and AnnexImage falls to the default, Form.
MainWindow::EditorViewTypes MainWindow::nextViewType(EditorViewTypes type, bool spatial, bool annex)
{
    switch (type) {
    case FormViewType:
        return TableViewType;
    case TableViewType:
        return spatial ? SpatialViewType : annex ? AnnexListViewType : FormViewType;
    case SpatialViewType:
        return annex ? AnnexListViewType : FormViewType;
    case AnnexListViewType:
        return annex ? AnnexImageViewType : FormViewType;
    default:
        return FormViewType;
    }
}

// Form and table views are always allowed. A spatial view the table cannot show becomes the annex
// list or the form, and an annex kind becomes the form. The last return is reached only by a value
// outside the enum.
MainWindow::EditorViewTypes MainWindow::allowViewType(EditorViewTypes type, bool spatial, bool annex)
{
    switch (type) {
    case FormViewType:
    case TableViewType:
        return type;
    case SpatialViewType:
        return spatial ? SpatialViewType : annex ? AnnexListViewType : FormViewType;
    case AnnexListViewType:
    case AnnexImageViewType:
        return annex ? type : FormViewType;
    }
    return FormViewType;
}

QWidget* MainWindow::getViewFormBunch(NestTable* table, EditorViewTypes type)
{
    // There are no views without the bunch that caches them per table.
    if (!modelViewBunch)
        return nullptr;
    switch (type) {
    case FormViewType:
        return modelViewBunch->formView(table);
    case TableViewType:
        return modelViewBunch->tableView(table);
    case SpatialViewType:
        return modelViewBunch->spatialView(table);
    case AnnexListViewType:
        return modelViewBunch->annexListView(table);
    case AnnexImageViewType:
        return modelViewBunch->annexImageView(table);
    }
    return nullptr;
}

void MainWindow::setTablePageViews(NestTable* table, bool toggle)
{
    // Without a current package, a bunch, the split action or the splitter, nothing is changed.
    if (!table || !curHolder || !modelViewBunch || !splitViewAction || !splitter)
        return;
    // A table with no rows shows an empty page instead of views: the one-row variant for onlyOne
    // tables, the plain one otherwise.
    if (table->rowCount == 0) {
        setEditorViews(nullptr, nullptr);
        setStackWidgetPage(table->control->onlyOne ? EmptyOneRowTablePage : EmptyTablePage);
        return;
    }
    const bool split = splitViewAction->isChecked();
    const bool spatial = showsSpatial(table);
    const bool annex = showsAnnex(table);

    // The kinds shown for the previous table carry over, as far as this one allows them.
    EditorViewTypes left = defaultViewType(table);
    // The shown kinds are read from the splitter only while the editor page is up; otherwise the
    // table's own default stands.
    if (getStackWidgetPage() == EditorViewsPage && splitter->count() > 0)
        left = getViewType(splitter->widget(0));
    // The right pane starts as the kind after the left one, unless a right pane is already shown.
    EditorViewTypes right = nextViewType(left, spatial, annex);
    if (getStackWidgetPage() == EditorViewsPage && splitter->count() > 1)
        right = getViewType(splitter->widget(1));

    if (split) {
        left = allowViewType(left, spatial, annex);
        right = allowViewType(right, spatial, annex);
        // Two panes never show the same kind.
        if (left == right)
            right = nextViewType(left, spatial, annex);
        if (toggle) {
            // Toggling steps the right pane on. For a table with neither spatial nor annex views,
            // left Form and right Table: the right becomes Form, equal to the left. With
            // behavToggleRightViewOnly set, the right steps again to Table. Without it, the left
            // becomes Table, so the panes swap.
            right = nextViewType(right, spatial, annex);
            if (right == left) {
                if (gst[Key::behavToggleRightViewOnly].toBool())
                    right = nextViewType(right, spatial, annex);
                else
                    left = nextViewType(left, spatial, annex);
            }
        }
    } else {
        // A single pane is stepped on by a toggle; otherwise only its kind is made one the table
        // allows.
        left = toggle ? nextViewType(left, spatial, annex) : allowViewType(left, spatial, annex);
    }

    setStackWidgetPage(EditorViewsPage);
    QWidget* leftView = getViewFormBunch(table, left);
    // The right view is fetched only when split, so the cache does not build a view that will not
    // be shown.
    setEditorViews(leftView, split ? getViewFormBunch(table, right) : nullptr);
    if (leftView)
        leftView->setFocus();
}

void MainWindow::setEditorViews(QWidget* left, QWidget* right)
{
    if (!splitter)
        return;
    // There is no right pane without a left one.
    if (!left)
        right = nullptr;
    QWidget* shownLeft = splitter->count() > 0 ? splitter->widget(0) : nullptr;
    QWidget* shownRight = splitter->count() > 1 ? splitter->widget(1) : nullptr;
    // An unchanged pair returns early, so the splitter keeps its sizes and the views are not
    // re-added.
    if (shownLeft == left && shownRight == right)
        return;
    // Two panes that stay two keep the sizes the user gave them.
    const bool keepSizes = shownRight && right;
    // Read before the views are taken out, while the list still matches the shown panes.
    const QList<int> sizes = splitter->sizes();
    // Taken out and put back in order, which also swaps two views in place.
    for (int i = splitter->count() - 1; i >= 0; --i)
        detachView(splitter->widget(i));
    for (QWidget* view : { left, right }) {
        if (view) {
            splitter->addWidget(view);
            view->show();
        }
    }
    if (right)
        splitter->setSizes(keepSizes ? sizes : QList<int> { 100, 100 });
}

void MainWindow::setStackWidgetPage(StackWidgetPages page)
{
    // The enum value is used directly as the stack index, so the enum order must match the order
    // of the stack's pages.
    stackWidget->setCurrentIndex(page);
}

MainWindow::StackWidgetPages MainWindow::getStackWidgetPage() const
{
    return StackWidgetPages(stackWidget->currentIndex());
}

NestTable* MainWindow::currentTable() const
{
    // With no model in the tree view, there is no current table.
    return treeView->model() ? tableFromTreeIndex(treeView->currentIndex()) : nullptr;
}

NestTable* MainWindow::tableFromTreeIndex(const QModelIndex& index) const
{
    return tableOfTreeIndex(index);
}

void MainWindow::setPackHolderTree()
{
    // With no package chosen (curPackIndex below zero) or no status tree, the tree keeps its
    // current model.
    if (curPackIndex < 0 || !curPack || !curHolder || !treeRoot)
        return;
    QAbstractItemModel* oldModel = treeView->model();
    QItemSelectionModel* oldSelection = treeView->selectionModel();
    // The old selection is cut off first, so its currentChanged no longer reaches this window
    // while the model is swapped.
    if (oldSelection)
        disconnect(oldSelection, nullptr, this, nullptr);
    // A new model is built on each call: grouped over treeRoot when the action is checked, flat
    // over the holder otherwise.
    QAbstractItemModel* model = groupTreeAction->isChecked()
        ? static_cast<QAbstractItemModel*>(new HolderGroupTreeModel(treeRoot, this))
        : static_cast<QAbstractItemModel*>(new HolderTreeModel(curHolder, this));
    treeView->setModel(model);
    // setModel creates a new selection model, and the window follows its current index.
    connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &MainWindow::procCurrentTreeIndexChanged);
    // The old selection and model are freed at a later event loop pass, not here.
    if (oldSelection)
        oldSelection->deleteLater();
    if (oldModel)
        oldModel->deleteLater();
}

void MainWindow::procCurrentTreeIndexChanged(QModelIndex current, QModelIndex previos)
{
    Q_UNUSED(previos) // its table may be gone with its row: the shown table is kept guarded
    if (m_shownTable) {
        disconnect(m_shownTable, &SingleTable::endInsertRows, this, &MainWindow::procCurrentTableRowsChanged);
        disconnect(m_shownTable, &SingleTable::endRemoveRows, this, &MainWindow::procCurrentTableRowsChanged);
    }
    m_shownTable = nullptr;
    NestTable* table = tableFromTreeIndex(current);
    // The flat tree keeps the page it shows.
    if (!table) {
        tableEditor->setSelectionModel(nullptr);
        // In the grouped tree no table means a group, or nothing: no table view may stay.
        if (qobject_cast<HolderGroupTreeModel*>(treeView->model()))
            setStackWidgetPage(GroupPage);
        return;
    }
    // The table editor works on the bunch's selection for this table. It is read-only for a ref
    // control and one-row for an onlyOne control.
    tableEditor->setSelectionModel(modelViewBunch ? modelViewBunch->tableSelection(table) : nullptr);
    tableEditor->setReadOnly(table->control->ref);
    tableEditor->setOneRow(table->control->onlyOne);
    // Row changes refresh the page: removing the last row switches to the empty page, and
    // inserting one into an empty table brings the views back.
    connect(table, &SingleTable::endInsertRows, this, &MainWindow::procCurrentTableRowsChanged);
    connect(table, &SingleTable::endRemoveRows, this, &MainWindow::procCurrentTableRowsChanged);
    m_shownTable = table;
    setTablePageViews(table, false);
}

void MainWindow::procCurrentTableRowsChanged()
{
    // The sender is the table whose rows changed. A sender of any other type is ignored.
    if (auto* table = qobject_cast<NestTable*>(sender()))
        setTablePageViews(table, false);
}

void MainWindow::toggleView()
{
    NestTable* table = currentTable();
    if (!table)
        return;
    // Focus is cleared before the views change; setTablePageViews then gives focus to the new left
    // view.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    setTablePageViews(table, true);
}

void MainWindow::splitView(bool splitted)
{
    Q_UNUSED(splitted) // the action's state is read where the views are chosen
    if (NestTable* table = currentTable())
        setTablePageViews(table, false);
}

// The behaviour of every form view in the bunch is refreshed, not only those of the current table.
// After that, the current table's model is told its table changed.
void MainWindow::updateCurrentViews()
{
    NestTable* table = currentTable();
    if (!table || !modelViewBunch)
        return;
    for (MyFormView* view : modelViewBunch->formViews())
        view->updateWidgetsBehaviour();
    modelViewBunch->tableModel(table)->procTableChanged();
}

void MainWindow::groupTreeView(bool grouped)
{
    Q_UNUSED(grouped) // the action's state picks the model
    const QString position = getCurrentTreeXPathWithRowCol();
    setPackHolderTree();
    setCurrentTreeXPathWithRowCol(position);
}

void MainWindow::paste()
{
    // Nothing is pasted while no package is open.
    if (!curHolder || curPackIndex < 0)
        return;
    // A focused plain text editor takes the clipboard text itself; otherwise the table editor
    // pastes.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) {
        edit->paste();
        return;
    }
    tableEditor->paste();
}

void MainWindow::emptyWidgetLinkActivated(QString link)
{
    // The links named on the empty pages run the matching commands. An unknown link does nothing.
    if (link == QLatin1String("newFile"))
        newFile();
    else if (link == QLatin1String("open"))
        open();
    else if (link == QLatin1String("insertRow"))
        runRecordCommand(&MyTableEditor::insertRowAfterCurrent);
    else if (link == QLatin1String("insertRows"))
        runRecordCommand(&MyTableEditor::insertRowsBeforeOrAfterSelected);
    else if (link == QLatin1String("pasteInsert"))
        runRecordCommand(&MyTableEditor::pasteInsert);
    else if (link == QLatin1String("selectFirstTable"))
        selectFirstTableIndex();
}
