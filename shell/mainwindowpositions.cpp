// Where the user is in the package tree, as text, and the way back there.
#include "mainwindow.h"

#include "holdergrouptreemodel.h"
#include "mytableeditor.h"
#include "nesttable.h"
#include "treepositions.h"

#include <QTreeView>

// The text is the current table's path, with the editor's row and column added by treePositionText
// when the editor reports a current cell; it is empty without a model or when no table comes from
// the current tree item.
QString MainWindow::getCurrentTreeXPathWithRowCol() const
{
    if (!treeView->model())
        return QString();
    const NestTable* table = tableFromTreeIndex(treeView->currentIndex());
    if (!table)
        return QString();
    int row = -1;
    int column = -1;
    // Without a current cell the bare table path is returned, so restoring that text selects the
    // table only.
    if (!tableEditor->getCurrentRowColumn(&row, &column))
        return table->xmlPath(false);
    return treePositionText(table->xmlPath(false), row, column);
}

// This reverses getCurrentTreeXPathWithRowCol: parseTreePosition splits the text, the tree item is
// found by its table path, and the cell is then restored. It returns false when the path is empty
// or no tree item matches.
bool MainWindow::setCurrentTreeXPathWithRowCol(const QString& path)
{
    QAbstractItemModel* model = treeView->model();
    if (path.isEmpty() || !model)
        return false;
    const TreePosition position = parseTreePosition(path);
    if (position.tablePath.isEmpty())
        return false;
    QModelIndex index;
    if (!findTreeXPathIndex(model, position.tablePath, &index))
        return false;
    treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Current);
    treeView->scrollTo(index);
    // A negative row or column, as parsed from a path without a cell, leaves the editor's cell
    // untouched.
    if (position.row >= 0 && position.column >= 0)
        tableEditor->setCurrentRowColumn(position.row, position.column, false);
    return true;
}

void MainWindow::selectFirstTableIndex()
{
    QAbstractItemModel* model = treeView->model();
    if (!model)
        return;
    QModelIndex index = treeView->selectionModel()->currentIndex();
    if (!index.isValid())
        index = model->index(0, 0);
    if (!index.isValid())
        return;
    // In the grouped tree the first item may hold no table, so the walk goes down through first
    // children until a table is found or no child is left.
    if (qobject_cast<HolderGroupTreeModel*>(model)) {
        while (index.isValid() && !tableFromTreeIndex(index))
            index = model->index(0, 0, index);
    }
    treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Current);
}

// The result is whatever findTreeXPathIndex sets, or a default invalid index if it sets none.
QModelIndex MainWindow::findTreeXPath(const QString& path) const
{
    QModelIndex index;
    findTreeXPathIndex(treeView->model(), path, &index);
    return index;
}

void MainWindow::printTreeXPath() const
{
    if (treeView->model())
        printTreeXPathNodes(treeView->model(), QModelIndex());
}
