#pragma once

#include <QList>
#include <QObject>
#include <QString>

class AbstractControl;
class NestTable;
class PackHolder;
class QTextStream;
class SingleTable;

// A node of the status tree over one package document: the package, its
// groups, its tables, and below a table one node per nested form table kind
// with one node per row's nested table. Status changes and child insertions
// and removals travel up to the root, where the grouped package tree listens.
class TreeItem : public QObject
{
    Q_OBJECT
public:
    enum NodeType { PackNode = 0, GroupNode = 1, TableNode = 2, KindNode = 3, NestedTableNode = 4 };

    TreeItem(AbstractControl* control, TreeItem* parent, bool append);

    static TreeItem* createPackNodeItem(PackHolder* holder);
    static TreeItem* createGroupNodeItem(AbstractControl* group, TreeItem* parent);
    static TreeItem* createTableNodeItem(AbstractControl* formTable, TreeItem* parent);
    static TreeItem* createNestedNodeItems(NestTable* table, TreeItem* parent);
    static TreeItem* createNestedTableItem(NestTable* table, int row, int kind, TreeItem* parent, bool append);

    void setTable(NestTable* table);

    int treeNodeType() const;
    QString labelText(bool marks) const;
    QString labelPath(bool marks, bool skipTop) const;
    bool isModified() const;
    bool isValid() const;
    bool isEmpty() const;
    bool isRequired() const;
    bool isExclusive() const;
    TreeItem* itemFromTable(NestTable* table);

    static TreeItem* findFirstEmptyRequiredItem(TreeItem* item);
    static void findExclusiveFilledItems(QList<TreeItem*>& list, TreeItem* item);
    static void printTreeItem(QTextStream& stream, TreeItem* item);

    bool setGroupModified(bool value);
    bool setGroupValid(bool value);
    bool setGroupEmpty(bool value);

    AbstractControl* const control;
    TreeItem* const parentItem;
    PackHolder* holder = nullptr;
    NestTable* table = nullptr;
    bool modified = false;
    bool valid = true;
    bool empty = true;
    QString kindLabel;
    QList<TreeItem*> childItems;
    NestTable* pendingTable = nullptr;
    int pendingFirstRow = -1;
    int pendingLastRow = -1;

signals:
    void itemStatusChanged(TreeItem* item);
    void beginInsertChilds(TreeItem* parent, int first, int last);
    void endInsertChilds();
    void beginRemoveChilds(TreeItem* parent, int first, int last);
    void endRemoveChilds();

private slots:
    void procTableStatusChanged(SingleTable* table);
    void procChildItemStatusChanged(TreeItem* childItem);
    void procBeginInsertChilds(NestTable* parent, int first, int last);
    void procEndInsertChilds();
    void procBeginRemoveChilds(NestTable* parent, int first, int last);
    void procEndRemoveChilds();

private:
    void announceStatus(TreeItem* item);
    template <typename... Args>
    void announce(void (TreeItem::*signal)(Args...), Args... args);
    void attachTable(NestTable* table);
    void insertChildItem(int position, TreeItem* child);
    void countChild(TreeItem* child);
    void uncountChild(TreeItem* child);
    bool keepsOwnStatus() const;
    static void printTreeItem(QTextStream& stream, const TreeItem* item, int depth);

    // How many direct children are modified, invalid or not empty, so that a
    // report from one child settles a group's flags without visiting the others.
    int m_modifiedChildren = 0;
    int m_invalidChildren = 0;
    int m_nonEmptyChildren = 0;
    // This node's status as its parent last counted it.
    bool m_counted = false;
    bool m_countedModified = false;
    bool m_countedValid = true;
    bool m_countedEmpty = true;
    bool m_removing = false;
};
