#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QQueue>
#include <QVector>

class NestTable;
class TreeItem;

// The grouped package tree, over the status tree of a package document: the
// structure's groups, its tables, and below a table one node per kind of
// nested table holding that kind's instances. A node's identity is its status
// tree item; the package node itself is not shown.
class HolderGroupTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    HolderGroupTreeModel(TreeItem* root, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QModelIndex indexFromTable(NestTable* table) const;
    QModelIndex indexFromItem(TreeItem* item) const;

private slots:
    void procBeginInsertChilds(TreeItem* parent, int first, int last);
    void procEndInsertChilds();
    void procBeginRemoveChilds(TreeItem* parent, int first, int last);
    void procEndRemoveChilds();
    void procItemStatusChanged(TreeItem* item);

private:
    struct Change
    {
        QPointer<TreeItem> parent;
        int first = -1;
        int last = -1;
    };

    TreeItem* itemAt(const QModelIndex& index) const;
    void repaintFrom(const Change& change, int first);
    bool changing() const;
    void repaint(TreeItem* item);
    void repaintOwed();
    QVariant toolTip(const TreeItem* item) const;

    TreeItem* const m_root;
    // A table with several nested kinds announces one row to every kind node
    // at once: begin, begin, end, end. Qt takes one change at a time, so the
    // insertions wait in line; a kind node drops its rows when it announces
    // their removal, so a removal ends as soon as the next one begins.
    QQueue<Change> m_waitingInserts;
    Change m_insert;
    Change m_remove;
    bool m_inserting = false;
    bool m_removing = false;
    // Nodes that reported a status change meanwhile, repainted afterwards.
    QVector<QPointer<TreeItem>> m_owed;
};
