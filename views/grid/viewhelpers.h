#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class PackHolder;
class QAbstractItemModel;
class QItemSelectionModel;
class SingleTable;

// Helpers that the form view and the table view share.

// The table a grid model shows; null for any other model.
SingleTable* modelTable(const QAbstractItemModel* model);

// The package document above the model's table, or null.
PackHolder* getCurPackHolder(QAbstractItemModel* model);

// What a query input's run needs: the query folder of the package structure,
// the native file as last saved, the table's name and the 1-based current row.
// False, with nothing set, without a current cell or a package document.
bool getXQueryParams(QItemSelectionModel* selectionModel, QString& querySubPath, QString& sourceFileName,
    QString& formTableName, int& rowNumber);

// Files chosen beyond the first in a file editor: one new row each, the file
// in column; nothing in a one-row table.
void appendExtraFiles(QAbstractItemModel* model, const QStringList& files, int column);

// The row of column's external table that owns the edited table instance (an
// ancestor's row); -1 when the external table is no ancestor of it.
int externalOwnerRow(const SingleTable* edited, int column);
