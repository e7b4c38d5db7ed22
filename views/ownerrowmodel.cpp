/*
 * Shows one row of a source model as the only row of a table. setSource resets the model, and a
 * missing source or an out-of-range row leaves it empty.
 */
#include "ownerrowmodel.h"

OwnerRowModel::OwnerRowModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

void OwnerRowModel::setSource(QAbstractItemModel* source, int row)
{
    beginResetModel();
    m_source = source;
    m_row = row;
    endResetModel();
}

int OwnerRowModel::rowCount(const QModelIndex& parent) const
{
    return !parent.isValid() && m_source && m_row >= 0 && m_row < m_source->rowCount() ? 1 : 0;
}

int OwnerRowModel::columnCount(const QModelIndex& parent) const
{
    return !parent.isValid() && m_source ? m_source->columnCount() : 0;
}

QVariant OwnerRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() != 0 || !m_source)
        return QVariant();
    // Row 0 stands for m_row, and columns pass through unchanged.
    return m_source->index(m_row, index.column()).data(role);
}
