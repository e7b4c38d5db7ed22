#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QVector>

class NestTable;
class PackHolder;
class SingleTable;

// The plain package tree: one node per table instance of a package document,
// the document's tables at the top and below each table its nested instances,
// row by row and kind by kind. A node's identity is its table.
class HolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    HolderTreeModel(PackHolder* holder, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QModelIndex indexFromTable(NestTable* table) const;

private slots:
    void procBeginInsertChilds(NestTable* parent, int first, int last);
    void procEndInsertChilds();
    void procBeginRemoveChilds(NestTable* parent, int first, int last);
    void procEndRemoveChilds();
    void procTableStatusChanged(SingleTable* singleTable);

private:
    NestTable* tableAt(const QModelIndex& index) const;
    void watchChildren(NestTable* table, int first, int last);
    void repaintFrom(const QModelIndex& parent, int first);
    void repaint(NestTable* table);
    void repaintOwed();
    QVariant toolTip(const NestTable* table) const;

    PackHolder* const m_holder;
    // The table whose nested instances are being inserted or removed, and from
    // where: the rows after them change their labels. Guarded, as a removal may
    // take the table with it.
    QPointer<NestTable> m_changing;
    int m_changingFirst = -1;
    int m_changingLast = -1;
    // Tables that reported a status change meanwhile, repainted afterwards.
    QVector<QPointer<NestTable>> m_owed;
};
