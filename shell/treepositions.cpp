/*
 * Converts between a table path plus a current cell and its position text, finds the table behind
 * a node of either package tree model, and walks those models depth first. Position text is built
 * by appending 1-based Row and Cell steps to the table path. It is parsed by splitting the XPath
 * and stripping those steps off its end again. tableOfTreeIndex decides how to read a node's
 * internal pointer from the model's class. The search and both diagnostic walks rely on it to get
 * each node's table, recursing only into nodes that report children.
 */
#include "treepositions.h"

#include "formtablecontrol.h"
#include "helpers.h"
#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "names.h"
#include "nesttable.h"
#include "treeitem.h"
#include "xpathutil.h"

#include <QVector>

QString treePositionText(const QString& tablePath, int row, int column)
{
    // An empty path or any negative index gives the bare path, so cell steps are all or nothing;
    // row 2 with column -1 still yields just the table path.
    if (tablePath.isEmpty() || row < 0 || column < 0)
        return tablePath;
    // Stored indexes are 0-based and XPath steps 1-based: row 1, column 0 under "Pack/T[1]" gives
    // "Pack/T[1]/Row[2]/Cell[1]".
    return tablePath + QStringLiteral("/Row[%1]/Cell[%2]").arg(row + 1).arg(column + 1);
}

TreePosition parseTreePosition(const QString& text)
{
    TreePosition position;
    if (text.isEmpty())
        return position;
    QVector<QString> names;
    QVector<int> positions;
    // splitXPath fills parallel lists, one step name and one position per step.
    XPathUtil::splitXPath(text, names, positions);
    // Cell is the last step, so it comes off first; "Pack/T[1]/Row[2]/Cell[1]" gives column 0,
    // then row 1, leaving "Pack/T[1]". A text ending in Row sets only the row.
    if (!names.isEmpty() && names.constLast() == TagName::CellTag) {
        position.column = positions.constLast() - 1;
        names.removeLast();
        positions.removeLast();
    }
    if (!names.isEmpty() && names.constLast() == TagName::RowTag) {
        position.row = positions.constLast() - 1;
        names.removeLast();
        positions.removeLast();
    }
    // Whatever steps remain are rebuilt as the table path.
    position.tablePath = XPathUtil::fullXPath(names, positions);
    return position;
}

NestTable* tableOfTreeIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return nullptr;
    // Told apart by the model, not by the tree-form switch: while the switch
    // changes, the old model is still installed.
    if (qobject_cast<const HolderGroupTreeModel*>(index.model())) {
        // In the grouped model the pointer is a TreeItem; a group item carries no table, so null
        // comes back for it.
        const auto* item = static_cast<const TreeItem*>(index.internalPointer());
        return item ? item->table : nullptr;
    }
    if (qobject_cast<const HolderTreeModel*>(index.model()))
        return static_cast<NestTable*>(index.internalPointer());
    return nullptr;
}

bool findTreeXPathIndex(
    const QAbstractItemModel* model, const QString& path, QModelIndex* index, const QModelIndex& parent)
{
    if (!model)
        return false;
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (!child.isValid())
            continue;
        const NestTable* table = tableOfTreeIndex(child);
        // The match is a plain string comparison with xmlPath(false), so path must be in exactly
        // that form.
        if (table && table->xmlPath(false) == path) {
            if (index)
                *index = child;
            return true;
        }
        // Each hit below returns true at once, so the first match in pre-order wins and index is
        // set only for it.
        if (model->hasChildren(child) && findTreeXPathIndex(model, path, index, child))
            return true;
    }
    return false;
}

void traverseTreeModel2(const QAbstractItemModel* model, const QModelIndex& parent)
{
    if (!model)
        return;
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (const NestTable* table = tableOfTreeIndex(child)) {
            showStatus(QStringLiteral("Узел таблицы: %1").arg(table->xmlPath(false)));
        } else {
            // Non-table nodes are shown by the grouped item's label path; in the plain model they
            // show an empty label.
            const bool grouped = qobject_cast<const HolderGroupTreeModel*>(model);
            const auto* item
                = grouped && child.isValid() ? static_cast<const TreeItem*>(child.internalPointer()) : nullptr;
            showStatus(QStringLiteral("Узел группы: %1").arg(item ? item->labelPath(false, true) : QString()));
        }
        if (model->hasChildren(child))
            traverseTreeModel2(model, child);
    }
}

bool printTreeXPathNodes(const QAbstractItemModel* model, const QModelIndex& parent)
{
    if (!model)
        return true;
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (!child.isValid())
            continue;
        const NestTable* table = tableOfTreeIndex(child);
        // Meeting a dictionary table ends the whole walk with false after the tables before it
        // were shown, and every caller up the recursion passes that false on.
        if (table && table->control->ref)
            return false;
        if (table)
            showStatus(QStringLiteral("Узел таблицы: %1").arg(table->xmlPath(true)));
        if (model->hasChildren(child) && !printTreeXPathNodes(model, child))
            return false;
    }
    return true;
}
