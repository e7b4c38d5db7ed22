#pragma once

#include "simpletablemodel.h"

// The point table of the coordinate import: column 0 holds the designation, the other
// columns numbers, shown with two decimals in the user's locale and edited as stored.
// Rows are inserted and removed through the item-model interface.
class CoordinateTableModel : public SimpleTableModel
{
    Q_OBJECT
public:
    using SimpleTableModel::SimpleTableModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
};
