#pragma once

#include <QModelIndex>
#include <QString>

class NestTable;
class QAbstractItemModel;

// Where the user is in a package: the path of a table instance in the native
// file, and the current cell in it ("Pack/FormTable[3]/Row[2]/FormTable[1]/Row[5]/Cell[2]").
struct TreePosition
{
    QString tablePath;
    int row = -1; // 0-based; -1 when the text names no row
    int column = -1; // 0-based; -1 when the text names no cell
};

// The position text of a table path and a current cell (row and column -1: none).
QString treePositionText(const QString& tablePath, int row, int column);
// Splits a position text; an empty table path when it names no table.
TreePosition parseTreePosition(const QString& text);

// The table of a node of either package tree: the plain tree's node is the
// table itself, the grouped tree's node a status item that may carry one.
// Null for an invalid index and for a group node.
NestTable* tableOfTreeIndex(const QModelIndex& index);

// Depth first, in pre-order, the first node below parent whose table has the
// path; false when none has.
bool findTreeXPathIndex(
    const QAbstractItemModel* model, const QString& path, QModelIndex* index, const QModelIndex& parent = {});

// Diagnostic walks: every node below parent as a status line.
void traverseTreeModel2(const QAbstractItemModel* model, const QModelIndex& parent);
// The named paths of the tables below parent; stops at the first dictionary
// table and then returns false.
bool printTreeXPathNodes(const QAbstractItemModel* model, const QModelIndex& parent);
