#pragma once

#include "gapvector.h"
#include "indexmarks.h"
#include "inputcontrol.h"
#include "keyvaluedictionary.h"
#include "myindex.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

class EmptyRequiredItem;
class FormTableControl;
class InputNormalizer;
struct SelectFilter;

// The rows and cells of one instance of a form table, with the status of every
// cell, row and of the table as a whole. Every change of status is announced
// by a signal; views, the status tree and the package document listen to them.
class SingleTable : public QObject
{
    Q_OBJECT
public:
    SingleTable(FormTableControl* control, QObject* parent);
    ~SingleTable() override;

    virtual void appendRows(int count);
    virtual void insertRows(int first, int count);
    virtual void removeRows(int first, int count);
    // Removes the given rows at once. A few runs of adjacent rows go one by one,
    // announced run by run; more are removed in one pass and announced as a reset
    // of the rows, so that neither the table nor a view pays per run.
    void removeRowSet(QVector<int> rows);
    virtual void clear();
    virtual void setNotModified();
    virtual QString labelText(bool marks) const;
    virtual QString labelPath(bool marks, bool skipTop) const;
    virtual QString xmlPath(bool byName) const;
    virtual bool hasNotRegeneratedGuids() const;
    virtual void getIndexesByInputType(QList<MyIndex>& list, InputControl::InputType type, bool withNull) const;
    virtual bool checkEmptyRow(int row) const;
    virtual bool checkEmptyRowsValid() const;
    virtual bool checkEmpty() const;
    virtual bool checkValid() const;

    const QVariant& data(int row, int col) const;
    const QVariant& normData(int row, int col) const;
    bool setData(int row, int col, const QVariant& value);
    QString stringData(int row, int col, bool userForm) const;
    void revalidateData(int row, int col);
    void revalidateRow(int row);
    bool setCellInvalid(int row, int col, bool invalid);
    bool setCellDirty(int row, int col, bool dirty);
    bool setRowEmpty(int row, bool empty);
    void setModified(bool value);
    void setEmpty(bool value);
    void setValid(bool value);
    void setEmptyRowsValid(bool value);

    void startLoading();
    void finishLoading();
    void storeGuidCellsForRows(int first, int count);
    // end, when known, bounds the members from above and lets a change near the
    // end of a large table touch only the members it moves.
    static void correctIndexesForInsert(int position, int count, QSet<int>& set, int end = -1);
    static void correctIndexesForRemove(int position, int count, QSet<int>& set, int end = -1);

    void bindForeignExternalTables();
    SingleTable* findTableOnParents(const QString& name) const;
    void maybeFillKeyValueHash(int keyCol, int valueCol);
    void maybeClearKeyValueHash(int col);
    QString keyValueData(const QString& key, int keyCol, int valueCol);
    QSharedPointer<KeyValueDictionary> getColPairKeyValueHash(int keyCol, int valueCol);
    // The first row holding the key, as a dictionary of the key column already
    // read knows it; *known is false while none has been read.
    int firstRowOfKey(int keyCol, const QString& key, bool* known) const;
    QString foreignData(int row, int col) const;
    // What a dependent select of the column may hold in the row; false where it
    // depends on nothing: no filter, an external table that owns no row of this
    // instance, or no value in the controlling cell yet.
    bool selectFilter(int row, int col, SelectFilter* filter) const;
    // The row of ancestor that owns this instance; -1 when ancestor owns none.
    virtual int ownerRowIn(const SingleTable* ancestor) const;

    InputControl* inputControl(int col) const;

    // Checks run before forming: the first place that would make the target document wrong.
    MyIndex firstInvalidCell() const;
    int firstIvalidEmptyRow() const;
    int firstUnclosedRow() const;
    int firstDublicatedRow() const;
    void fillEmptyRequiredItem(int row);
    MyIndex findFirstEmptyRequiredItem();
    bool warnExclusiveFilledItems(QStringList& list);

    FormTableControl* const control;
    int rowCount = 0;
    const int colCount;
    bool modified = false;
    bool empty = true;
    bool valid = true;
    bool emptyRowsValid = true;
    bool loading = false;
    GapVector<QVariant> cells;
    IndexMarks dirtyCells;
    IndexMarks invalidCells;
    IndexMarks guidCells;
    IndexMarks regeneratedGuidCells;
    IndexMarks emptyRows;
    QHash<QPair<int, int>, QSharedPointer<KeyValueDictionary>> keyValueHash;
    QSet<int> keyCols;
    QSet<int> valueCols;
    QHash<int, SingleTable*> foreignTables;
    QHash<int, SingleTable*> externalTables;
    EmptyRequiredItem* emptyRequiredItem = nullptr;

signals:
    void modifiedStatusChanged(bool modified);
    void emptyStatusChanged(bool empty);
    void validStatusChanged(bool valid);
    void emptyRowsValidStatusChanged(bool valid);
    void cellValueChanged(int row, int col);
    void cellStatusChanged(int row, int col);
    void rowStatusChanged(int row);
    void beginInsertRows(int first, int last);
    void endInsertRows();
    void beginRemoveRows(int first, int last);
    void endRemoveRows();
    // Many rows went at once: every row number may have changed.
    void beginResetRows();
    void endResetRows();
    void tableStatusChanged(SingleTable* table);
    void allGuidsRegenerated();

protected:
    enum class Flag { Modified, Empty, Valid, EmptyRowsValid };
    // The flag's signal, then tableStatusChanged(this).
    virtual void announceFlag(Flag flag, bool value);
    virtual void announceAllGuidsRegenerated();
    // First row and count of each run, top down; more than FewRuns of them.
    virtual void removeRuns(const QVector<QPair<int, int>>& runs);
    static constexpr int FewRuns = 8;
    // The table of that name among this table's children, seen from child, one of
    // them or a descendant's ancestor; a table that owns the tables of its rows
    // answers with the one of child's row.
    virtual SingleTable* childTableNamed(const QObject* child, const QString& name) const;
    static SingleTable* firstChildTableNamed(const QObject* ancestor, const QString& name);
    // One step of an element path: Tag[@Name="name"] or Tag[position].
    static QString xmlStep(const QString& tag, const QString& name, int position, bool byName);
    bool hasGuidColumn() const { return !m_guidCols.isEmpty(); }
    // The controlling cell (externalRow, col) of external changed: the dependent
    // selects it filters, here and in the instances its row owns, are checked again.
    virtual void recheckSelectsFilteredBy(const SingleTable* external, int externalRow, int col);
    // Both GUID sets are renumbered together and the regenerated cells are always
    // GUID cells of existing rows, so comparing sizes compares the sets.
    bool allOwnGuidsRegenerated() const { return guidCells.size() == regeneratedGuidCells.size(); }

private:
    InputNormalizer* normalizer(int col) const;
    // The cell's invalid mark as its row's filter has it now.
    void recheckFilteredCell(int row, int col);
    void updateFlagsAfterRowChange();
    void addEmptyRow(int row);
    void removeEmptyRow(int row);
    // Renumbers the cells of a set after a removal: newRow gives each old row's
    // new number, -1 for a removed one.
    static void remapCells(IndexMarks& set, const QVector<int>& newRow, int colCount);

    QVector<int> m_guidCols;
    // Pairs of adjacent rows that are both empty: the coordinate-table rule in
    // constant time.
    int m_adjacentEmptyRows = 0;
};
