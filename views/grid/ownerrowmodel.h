#pragma once

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPointer>

// One row of another model, seen as row 0: how the grid's dependent select
// reads the external table's row that owns the edited instance. The row is
// followed when rows above it come or go, and disappears with it.
class OwnerRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit OwnerRowModel(QObject* parent = nullptr);

    void setSource(QAbstractItemModel* source, int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QPointer<QAbstractItemModel> m_source;
    QPersistentModelIndex m_row;
};
