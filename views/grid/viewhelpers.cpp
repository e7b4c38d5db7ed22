/*
 * Small lookups shared by the grid views. They lead from an item model to the table it shows, up
 * the table's QObject parents to the package document, and from there to what an XQuery run needs.
 * Extra files become appended rows, and the owner row in an external table is looked up.
 */
#include "viewhelpers.h"

#include "formtablecontrol.h"
#include "helpers.h"
#include "mytablemodel.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"

#include <QItemSelectionModel>

SingleTable* modelTable(const QAbstractItemModel* model)
{
    // Only a MyTableModel carries a table; any other model gives null.
    const auto* grid = qobject_cast<const MyTableModel*>(model);
    return grid ? grid->table() : nullptr;
}

PackHolder* getCurPackHolder(QAbstractItemModel* model)
{
    const SingleTable* table = modelTable(model);
    if (!table)
        return nullptr;
    // Walks up the table's parent chain to the nearest PackHolder; if there is none, the result is
    // null.
    for (QObject* o = table->parent(); o; o = o->parent()) {
        if (auto* holder = qobject_cast<PackHolder*>(o))
            return holder;
    }
    return nullptr;
}

bool getXQueryParams(QItemSelectionModel* selectionModel, QString& querySubPath, QString& sourceFileName,
    QString& formTableName, int& rowNumber)
{
    // Every check comes before the first assignment, so on failure the out-parameters keep their
    // values.
    if (!selectionModel || !selectionModel->currentIndex().isValid() || !selectionModel->model())
        return false;
    auto* model = const_cast<QAbstractItemModel*>(selectionModel->model());
    PackHolder* holder = getCurPackHolder(model);
    if (!holder)
        return false;
    querySubPath = concatPath(Pref::Queries, holder->packControl->queryPath);
    sourceFileName = holder->fileName;
    formTableName = modelTable(model)->objectName();
    // Current row 0 gives row number 1.
    rowNumber = selectionModel->currentIndex().row() + 1;
    return true;
}

void appendExtraFiles(QAbstractItemModel* model, const QStringList& files, int column)
{
    SingleTable* table = modelTable(model);
    // A dictionary is read-only on every road.
    if (!table || table->control->onlyOne || table->control->ref || files.isEmpty() || column < 0
        || column >= table->colCount)
        return;
    // New rows start at the old row count: with 3 rows and 2 files, the files go into rows 3 and
    // 4. One-row tables, empty lists and columns outside the table are skipped above.
    const int first = table->rowCount;
    table->appendRows(files.size());
    for (int k = 0; k < files.size(); ++k)
        table->setData(first + k, column, files.at(k));
}

int externalOwnerRow(const SingleTable* edited, int column)
{
    const SingleTable* external = edited ? edited->externalTables.value(column) : nullptr;
    // A missing external table, or one that is the edited table itself, gives -1.
    if (!external || external == edited)
        return -1;
    return edited->ownerRowIn(external);
}
