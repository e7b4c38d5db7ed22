/*
 * Shows a single row of a source model as row 0 of a one-row table that has the source's columns.
 * A persistent index follows the row while rows above it come or go. Each structural or layout
 * change of the source is passed on as a full reset of this model, and value changes that touch
 * the row are mapped onto row 0. The row is dropped when the source resets or is destroyed.
 */
#include "ownerrowmodel.h"

OwnerRowModel::OwnerRowModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

void OwnerRowModel::setSource(QAbstractItemModel* source, int row)
{
    // Switching sources is one reset, and the old source's signals are cut first so none of them
    // reach this model afterwards.
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // A null source or an out-of-range row leaves an invalid index: no row is shown, though the
    // source's columns still count.
    m_row = source && row >= 0 && row < source->rowCount() ? QPersistentModelIndex(source->index(row, 0))
                                                           : QPersistentModelIndex();
    // Each about-to signal starts a reset and the matching done signal ends it. In between, the
    // source updates the persistent index, so a removal above the row moves it and a removal of
    // the row itself invalidates it.
    if (source) {
        // Coarse but within the contract: structural changes of the source are rare here.
        for (auto aboutTo : { &QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsAboutToBeInserted,
                 &QAbstractItemModel::columnsAboutToBeRemoved, &QAbstractItemModel::columnsAboutToBeInserted })
            connect(source, aboutTo, this, &OwnerRowModel::beginResetModel);
        for (auto done : { &QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted,
                 &QAbstractItemModel::columnsRemoved, &QAbstractItemModel::columnsInserted })
            connect(source, done, this, &OwnerRowModel::endResetModel);
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &OwnerRowModel::beginResetModel);
        // After a source reset the old row has no meaning, so the model ends up empty.
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_row = QPersistentModelIndex();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &OwnerRowModel::beginResetModel);
        connect(source, &QAbstractItemModel::layoutChanged, this, &OwnerRowModel::endResetModel);
        connect(source, &QAbstractItemModel::dataChanged, this, &OwnerRowModel::sourceDataChanged);
        // When the source is destroyed, the row is dropped within a reset of its own.
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_row = QPersistentModelIndex();
            endResetModel();
        });
    }
    endResetModel();
}

int OwnerRowModel::rowCount(const QModelIndex& parent) const
{
    // No rows when there is no source or the tracked row is gone.
    return !parent.isValid() && m_source && m_row.isValid() ? 1 : 0;
}

int OwnerRowModel::columnCount(const QModelIndex& parent) const
{
    return !parent.isValid() && m_source ? m_source->columnCount() : 0;
}

QVariant OwnerRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() != 0 || !m_source || !m_row.isValid())
        return QVariant();
    // Reads the requested column of the tracked row at the row's current position in the source.
    return m_source->index(m_row.row(), index.column()).data(role);
}

void OwnerRowModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // Only top-level changes whose row range covers the tracked row are forwarded, keeping their
    // columns: source rows 2 to 6, columns 1 to 3, with the tracked row at 4, become row 0,
    // columns 1 to 3.
    if (m_row.isValid() && !topLeft.parent().isValid() && topLeft.row() <= m_row.row()
        && m_row.row() <= bottomRight.row())
        emit dataChanged(index(0, topLeft.column()), index(0, bottomRight.column()));
}
