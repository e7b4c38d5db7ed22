#pragma once

#include "singletable.h"

class PackControl;

// A table that owns, row by row, one instance of each of its nested form
// tables, folds their status into its own and relays theirs upward. Every table
// of an open package is one.
class NestTable : public SingleTable
{
    Q_OBJECT
public:
    NestTable(FormTableControl* control, QObject* parent);

    NestTable* nestedChild(int row, int kind) const;
    NestTable* nestedChild(int row, const QString& name) const;
    // Position in the parent table's nestedChildren; -1 for a top-level table.
    int position() const;
    void createNestedChildren(int first, int count);
    void deleteNestedChildren(int first, int count);
    NestTable* findIf(bool (*pred)(NestTable*)) const;
    void findIf(QList<NestTable*>& list, bool (*pred)(NestTable*)) const;

    void appendRows(int count) override;
    void insertRows(int first, int count) override;
    void removeRows(int first, int count) override;
    void clear() override;
    void setNotModified() override;
    QString labelText(bool marks) const override;
    QString labelPath(bool marks, bool skipTop) const override;
    QString xmlPath(bool byName) const override;
    bool hasNotRegeneratedGuids() const override;
    void getIndexesByInputType(QList<MyIndex>& list, InputControl::InputType type, bool withNull) const override;
    bool checkEmptyRow(int row) const override;
    bool checkEmptyRowsValid() const override;
    bool checkEmpty() const override;
    bool checkValid() const override;
    int ownerRowIn(const SingleTable* ancestor) const override;

    const int nestedCount;
    GapVector<NestTable*> nestedChildren;
    PackControl* const packControl;

signals:
    void beginInsertChilds(NestTable* parent, int first, int last);
    void endInsertChilds();
    void beginRemoveChilds(NestTable* parent, int first, int last);
    void endRemoveChilds();

protected:
    void removeRuns(const QVector<QPair<int, int>>& runs) override;
    SingleTable* childTableNamed(const QObject* child, const QString& name) const override;
    void recheckSelectsFilteredBy(const SingleTable* external, int externalRow, int col) override;
    // The owning table hears first, as its first listener would: it is told by a
    // call, as connections would cost every nested table a dozen heap blocks.
    void announceFlag(Flag flag, bool value) override;
    void announceAllGuidsRegenerated() override;

private slots:
    void procChildModifiedChanged(bool modified);
    void procChildEmptyChanged(bool empty);
    void procChildValidChanged(bool valid);
    void procChildEmptyRowsValidChanged(bool valid);

private:
    void procChildFlagChanged(NestTable* child, Flag flag, bool value);
    void procChildGuidsRegenerated(NestTable* child);
    NestTable* parentTable() const;
    static void countChildFlag(const NestTable* child, int& count, bool set);
    // Positions are renumbered when next asked for, so a row inserted or removed
    // in a large table does not visit the instances of every row below it.
    void setPositionsFrom(int first);
    void refreshPositions() const;
    void deleteInstances(int from, int to);
    void forgetChild(const NestTable* child);
    // Brings m_guidsPending up to date and tells the parent table when it changed.
    void updateGuidsPending();

    const bool m_hasGuids;
    mutable int m_position = -1;
    mutable int m_positionsStaleFrom = -1;
    // Nested instances, dictionaries left out, that are not empty, not valid, or
    // hold forbidden empty rows: the status of a table does not visit its rows.
    int m_nonEmptyChildren = 0;
    int m_invalidChildren = 0;
    int m_badEmptyRowsChildren = 0;
    // Nested instances, dictionaries included, with GUIDs not regenerated, and
    // whether this table last counted as such with its parent.
    int m_pendingGuidChildren = 0;
    bool m_guidsPending = false;
};
