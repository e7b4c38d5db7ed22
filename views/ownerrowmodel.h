#pragma once

#include <QAbstractTableModel>
#include <QPointer>

// One row of another model, seen as row 0: how the grid's dependent select
// reads the external table's row that owns the edited instance. Read when an
// editor opens, so it sends no change signals of its own.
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
    QPointer<QAbstractItemModel> m_source;
    int m_row = -1;
};
