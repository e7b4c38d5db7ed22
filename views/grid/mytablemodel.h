#pragma once

#include <QAbstractTableModel>

class SingleTable;

// The item model through which every view sees one table instance: rows and
// cells of the table, edits written back through the table's normalising
// setData, and each cell's state shown as the colours and fonts of the display
// settings. The table's signals are the only source of change notifications.
class MyTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    MyTableModel(SingleTable* table, QObject* parent);

    SingleTable* table() const { return m_table; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Removes the given rows at once; see SingleTable::removeRowSet.
    void removeRowSet(const QVector<int>& rows);
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void procTableChanged();

private slots:
    void procRowChanged(int row);
    void procCellChanged(int row, int col);
    void procBeginInsertRows(int first, int last);
    void procEndInsertRows();
    void procBeginRemoveRows(int first, int last);
    void procEndRemoveRows();
    void procBeginResetRows();
    void procEndResetRows();

private:
    bool isCell(const QModelIndex& index) const;
    QVariant toolTip(int row, int col) const;

    SingleTable* const m_table;
};
