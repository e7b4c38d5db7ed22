/*
 * Keeps a tree of status nodes over a pack's form tables: the pack at the root, then groups, table
 * nodes, one kind node per nested form table and one node per row under each kind node. A node
 * bound to a table reads its status from that table, and the root reads it from the holder. Group
 * and kind nodes keep their own flags, built from counts of their children's flags. A change
 * travels upward by direct calls: each parent recounts the child and announces itself too if its
 * flags moved. Kind nodes follow the nested table's insert and remove signals, and each begin call
 * must be matched by its end call.
 */
#include "treeitem.h"

#include "childdeletion.h"

#include "abstractcontrol.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"

#include <QMetaMethod>
#include <QSet>
#include <QStringList>
#include <QTextStream>

// A node without a parent is a root, whose holder the caller sets. Any other node takes its
// parent's holder; with append it is also added last and counted at once, and without it the
// caller places and counts it.
TreeItem::TreeItem(AbstractControl* control, TreeItem* parent, bool append)
    : QObject(parent)
    , control(control)
    , parentItem(parent)
{
    if (!parent)
        return;
    holder = parent->holder;
    if (append)
        parent->insertChildItem(parent->childItems.size(), this);
}

// The parent hears a node's signals first, re-emitting them, and its own
// listeners before the node's. It is called rather than connected: six
// connections would cost every node a dozen heap blocks.
void TreeItem::announceStatus(TreeItem* item)
{
    if (parentItem) {
        parentItem->announceStatus(item);
        parentItem->procChildItemStatusChanged(item);
    }
    emit itemStatusChanged(item);
}

// Emits the signal at the root first and then at each node down to this one, the same order
// announceStatus keeps.
template <typename... Args>
void TreeItem::announce(void (TreeItem::*signal)(Args...), Args... args)
{
    if (parentItem)
        parentItem->announce(signal, args...);
    (this->*signal)(args...);
}

// The holder is set after construction because the constructor returns early for a parentless
// node. The root is a PackNode and counts nothing; its status comes from the holder.
TreeItem* TreeItem::createPackNodeItem(PackHolder* holder)
{
    auto* root = new TreeItem(holder->packControl, nullptr, false);
    root->holder = holder;
    for (AbstractControl* child : qAsConst(holder->packControl->children)) {
        if (child->controlType() == AbstractControl::ControlType::Group)
            createGroupNodeItem(child, root);
        else
            createTableNodeItem(child, root);
    }
    return root;
}

// Each child is appended and counted as it is built, so the counters are complete before the flags
// are settled below.
TreeItem* TreeItem::createGroupNodeItem(AbstractControl* group, TreeItem* parent)
{
    auto* node = new TreeItem(group, parent, true);
    for (AbstractControl* child : qAsConst(group->children)) {
        if (child->controlType() == AbstractControl::ControlType::Group)
            createGroupNodeItem(child, node);
        else
            createTableNodeItem(child, node);
    }
    // The children's reports have already brought the flags this far; settle
    // them in case a child had nothing to report.
    node->setGroupModified(node->m_modifiedChildren > 0);
    node->setGroupValid(node->m_invalidChildren == 0);
    node->setGroupEmpty(node->m_nonEmptyChildren == 0);
    return node;
}

// The table is looked up in the holder by the form table's name; a node with no table keeps its
// default flags.
TreeItem* TreeItem::createTableNodeItem(AbstractControl* formTable, TreeItem* parent)
{
    auto* node = new TreeItem(formTable, parent, true);
    NestTable* table = node->holder ? node->holder->realChild(formTable->name) : nullptr;
    if (table) {
        node->setTable(table);
        if (table->nestedCount > 0)
            createNestedNodeItems(table, node);
    }
    return node;
}

// One kind node, with no control, per nested form table, in kind order, so a kind node's index
// among its parent's children is its kind. All kind nodes hear the same insert and remove signals.
// Returns the parent, not the kind nodes.
TreeItem* TreeItem::createNestedNodeItems(NestTable* table, TreeItem* parent)
{
    for (int kind = 0; kind < table->nestedCount; ++kind) {
        auto* kindNode = new TreeItem(nullptr, parent, true);
        connect(table, &NestTable::beginInsertChilds, kindNode, &TreeItem::procBeginInsertChilds);
        connect(table, &NestTable::endInsertChilds, kindNode, &TreeItem::procEndInsertChilds);
        connect(table, &NestTable::beginRemoveChilds, kindNode, &TreeItem::procBeginRemoveChilds);
        connect(table, &NestTable::endRemoveChilds, kindNode, &TreeItem::procEndRemoveChilds);
        kindNode->kindLabel = table->control->nestedFormTables.at(kind)->labelText(true);
        for (int row = 0; row < table->rowCount; ++row)
            createNestedTableItem(table, row, kind, kindNode, true);
    }
    return parent;
}

// A row whose nested table does not exist yet still gets a node, so the kind node's children stay
// one per row.
TreeItem* TreeItem::createNestedTableItem(NestTable* table, int row, int kind, TreeItem* parent, bool append)
{
    NestTable* nested = table->nestedChild(row, kind);
    auto* node = new TreeItem(table->control->nestedFormTables.value(kind), parent, append);
    if (nested) {
        node->setTable(nested);
        if (nested->nestedCount > 0)
            createNestedNodeItems(nested, node);
    }
    return node;
}

void TreeItem::setTable(NestTable* newTable)
{
    // By meta-method: a connection by member pointer needs a slot object, a heap
    // block more for every node.
    static const QMetaMethod status = QMetaMethod::fromSignal(&SingleTable::tableStatusChanged);
    static const QMetaMethod slot
        = staticMetaObject.method(staticMetaObject.indexOfSlot("procTableStatusChanged(SingleTable*)"));
    if (table)
        disconnect(table, status, this, slot);
    table = newTable;
    if (table)
        connect(table, status, this, slot);
    // A node already counted by its parent may now answer differently.
    if (parentItem && m_counted)
        parentItem->procChildItemStatusChanged(this);
}

// A node with no control is a kind node. A table control whose parent has no control, that is a
// kind node, is a nested table node; under the root, a group or no parent it is a table node.
int TreeItem::treeNodeType() const
{
    if (!control)
        return KindNode;
    switch (control->controlType()) {
    case AbstractControl::ControlType::Pack:
        return PackNode;
    case AbstractControl::ControlType::Group:
        return GroupNode;
    default:
        return !parentItem || parentItem->control ? TableNode : NestedTableNode;
    }
}

// Only groups and kind nodes aggregate their children; every other node reads its status from a
// table or from the holder.
bool TreeItem::keepsOwnStatus() const
{
    const int type = treeNodeType();
    return type == GroupNode || type == KindNode;
}

// The row comes from the nested table's position: with nestedCount 2, position 5 gives row 2. Its
// label is the parent table's cell in tabLabelParentColumn, or a numbered fallback with row + 1
// (here 3) when that cell is empty or no column is set.
QString TreeItem::labelText(bool marks) const
{
    const int type = treeNodeType();
    if (type == KindNode)
        return kindLabel;
    if (type == NestedTableNode && table) {
        const auto* parentTable = qobject_cast<const NestTable*>(table->parent());
        if (parentTable && parentTable->nestedCount > 0 && table->position() >= 0) {
            const int row = table->position() / parentTable->nestedCount;
            const int col = table->control->tabLabelParentColumn;
            QString text = col >= 0 ? parentTable->data(row, col).toString() : QString();
            if (text.isEmpty())
                text = QStringLiteral("Ряд %1").arg(row + 1);
            return text;
        }
    }
    return control ? control->labelText(marks) : QString();
}

// Labels run from the root down to this node and are joined by '/'; skipTop leaves out the root's
// label.
QString TreeItem::labelPath(bool marks, bool skipTop) const
{
    QStringList labels;
    for (const TreeItem* item = this; item; item = item->parentItem) {
        if (skipTop && !item->parentItem)
            break;
        labels.prepend(item->labelText(marks));
    }
    return labels.join(QLatin1Char('/'));
}

// A bound table wins, then the holder at the root, then the node's own flag; isValid and isEmpty
// follow the same order.
bool TreeItem::isModified() const
{
    if (table)
        return table->modified;
    if (!parentItem && holder)
        return holder->modified;
    return modified;
}

bool TreeItem::isValid() const
{
    if (table)
        return table->valid;
    if (!parentItem && holder)
        return holder->valid;
    return valid;
}

bool TreeItem::isEmpty() const
{
    if (table)
        return table->empty;
    if (!parentItem && holder)
        return holder->empty;
    return empty;
}

// A conditionally required item is required only at the root or when its parent holds something.
bool TreeItem::isRequired() const
{
    if (!control)
        return false;
    if (control->absolutelyRequired())
        return true;
    if (!control->required)
        return false;
    return !parentItem || !parentItem->isEmpty();
}

bool TreeItem::isExclusive() const
{
    return control && control->exclusive;
}

TreeItem* TreeItem::itemFromTable(NestTable* wanted)
{
    if (table == wanted)
        return this;
    for (TreeItem* child : qAsConst(childItems)) {
        if (TreeItem* found = child->itemFromTable(wanted))
            return found;
    }
    return nullptr;
}

// Depth first, parent before children. Kind nodes have no control and never match themselves, but
// their rows are searched; the subtree of a match is not searched.
TreeItem* TreeItem::findFirstEmptyRequiredItem(TreeItem* item)
{
    if (!item)
        return nullptr;
    if (item->control && item->isEmpty() && item->isRequired())
        return item;
    for (TreeItem* child : qAsConst(item->childItems)) {
        if (TreeItem* found = findFirstEmptyRequiredItem(child))
            return found;
    }
    return nullptr;
}

// An exclusive node is listed once, as soon as a second filled child is found, so three filled
// children still list it once. The search still goes on into every child.
void TreeItem::findExclusiveFilledItems(QList<TreeItem*>& list, TreeItem* item)
{
    if (!item)
        return;
    if (item->isExclusive()) {
        int filled = 0;
        for (const TreeItem* child : qAsConst(item->childItems)) {
            if (!child->isEmpty() && ++filled == 2) {
                list.append(item);
                break;
            }
        }
    }
    for (TreeItem* child : qAsConst(item->childItems))
        findExclusiveFilledItems(list, child);
}

void TreeItem::printTreeItem(QTextStream& stream, TreeItem* item)
{
    if (item)
        printTreeItem(stream, item, 0);
}

// One line per node, indented by one tab per level, ending with the node's type number.
void TreeItem::printTreeItem(QTextStream& stream, const TreeItem* item, int depth)
{
    stream << QString(depth, QLatin1Char('\t')) << item->labelText(true) << QStringLiteral("\tТИП: ")
           << item->treeNodeType() << QLatin1Char('\n');
    for (const TreeItem* child : item->childItems)
        printTreeItem(stream, child, depth + 1);
}

// A group stays modified while any counted child is modified; it can become modified at any time.
// Returns true only when the flag changed.
bool TreeItem::setGroupModified(bool value)
{
    if (value == modified || (!value && m_modifiedChildren > 0))
        return false;
    modified = value;
    return true;
}

// A group can become invalid at any time but cannot become valid while any counted child is
// invalid.
bool TreeItem::setGroupValid(bool value)
{
    if (value == valid || (value && m_invalidChildren > 0))
        return false;
    valid = value;
    return true;
}

// A group cannot become empty while any counted child holds something.
bool TreeItem::setGroupEmpty(bool value)
{
    if (value == empty || (value && m_nonEmptyChildren > 0))
        return false;
    empty = value;
    return true;
}

void TreeItem::procTableStatusChanged(SingleTable*)
{
    announceStatus(this);
}

// The child is recounted first, then its flags are offered to the group; the counters refuse any
// offer that a remaining child contradicts. Example: two invalid children, one turns valid: the
// invalid count goes from 2 to 1 and setGroupValid(true) is refused. A null child, sent after a
// removal, offers not modified, valid and empty.
void TreeItem::procChildItemStatusChanged(TreeItem* childItem)
{
    if (!keepsOwnStatus())
        return;
    if (childItem) {
        // A deeper node's change reaches this node again through the child it
        // lies under, which reports for itself if its own status moved.
        if (childItem->parentItem != this || !childItem->m_counted)
            return;
        uncountChild(childItem);
        countChild(childItem);
    }
    const bool childModified = childItem && childItem->isModified();
    const bool childValid = !childItem || childItem->isValid();
    const bool childEmpty = !childItem || childItem->isEmpty();
    bool changed = setGroupModified(childModified);
    changed = setGroupValid(childValid) || changed;
    changed = setGroupEmpty(childEmpty) || changed;
    if (changed)
        announceStatus(this);
}

// A child's position in the parent table is row times nestedCount plus kind, so positions become
// rows: with nestedCount 3, first 6 and last 11 give rows 2 to 3. The rows are kept for
// procEndInsertChilds.
void TreeItem::procBeginInsertChilds(NestTable* parentTable, int first, int last)
{
    const int n = parentTable ? parentTable->nestedCount : 0;
    if (n < 1)
        return;
    pendingTable = parentTable;
    pendingFirstRow = first / n;
    pendingLastRow = (last + 1) / n - 1;
    announce(&TreeItem::beginInsertChilds, this, pendingFirstRow, pendingLastRow);
}

// The nested tables exist by now. This node's index among its parent's children is its kind, and
// each new node is inserted at its row and counted there.
void TreeItem::procEndInsertChilds()
{
    if (!pendingTable)
        return;
    const int kind = parentItem ? parentItem->childItems.indexOf(this) : -1;
    for (int row = pendingFirstRow; row <= pendingLastRow; ++row)
        insertChildItem(row, createNestedTableItem(pendingTable, row, kind, this, false));
    pendingTable = nullptr;
    announce(&TreeItem::endInsertChilds);
}

// Rows are worked out as in procBeginRemoveChilds, and the last row is clamped to the nodes that
// exist. m_removing pairs this with procEndRemoveChilds, so an end call with nothing begun does
// nothing.
void TreeItem::procBeginRemoveChilds(NestTable* parentTable, int first, int last)
{
    const int n = parentTable ? parentTable->nestedCount : 0;
    if (n < 1)
        return;
    const int firstRow = first / n;
    const int lastRow = qMin((last + 1) / n - 1, childItems.size() - 1);
    if (firstRow < 0 || firstRow > lastRow)
        return;
    m_removing = true;
    announce(&TreeItem::beginRemoveChilds, this, firstRow, lastRow);
    QList<TreeItem*> removed;
    if (firstRow == 0 && lastRow == childItems.size() - 1) {
        // All of them (a table cleared): no count to take off child by child,
        // which would visit every node once more before deleting it.
        removed.swap(childItems);
        m_modifiedChildren = 0;
        m_invalidChildren = 0;
        m_nonEmptyChildren = 0;
    } else {
        removed = childItems.mid(firstRow, lastRow - firstRow + 1);
        for (TreeItem* child : qAsConst(removed))
            uncountChild(child);
        // One block move: removing the rows one by one would shift the rest once per row.
        childItems.erase(childItems.begin() + firstRow, childItems.begin() + lastRow + 1);
    }
    deleteChildren(this, QObjectList(removed.cbegin(), removed.cend()));
}

// With the removed children gone, the flags are offered again with no child, so that a group can
// turn valid, empty or not modified.
void TreeItem::procEndRemoveChilds()
{
    if (!m_removing)
        return;
    m_removing = false;
    announce(&TreeItem::endRemoveChilds);
    procChildItemStatusChanged(nullptr);
}

// The position is clamped to the list, so an out-of-range row appends or prepends rather than
// failing.
void TreeItem::insertChildItem(int position, TreeItem* child)
{
    childItems.insert(qBound(0, position, childItems.size()), child);
    countChild(child);
}

// The child's flags are stored as they were counted, so uncountChild takes off exactly what was
// added, even after the child's status has changed.
void TreeItem::countChild(TreeItem* child)
{
    if (!keepsOwnStatus())
        return;
    child->m_counted = true;
    child->m_countedModified = child->isModified();
    child->m_countedValid = child->isValid();
    child->m_countedEmpty = child->isEmpty();
    m_modifiedChildren += int(child->m_countedModified);
    m_invalidChildren += int(!child->m_countedValid);
    m_nonEmptyChildren += int(!child->m_countedEmpty);
}

// m_counted makes a second uncount of the same child do nothing.
void TreeItem::uncountChild(TreeItem* child)
{
    if (!child->m_counted)
        return;
    child->m_counted = false;
    m_modifiedChildren -= int(child->m_countedModified);
    m_invalidChildren -= int(!child->m_countedValid);
    m_nonEmptyChildren -= int(!child->m_countedEmpty);
}
