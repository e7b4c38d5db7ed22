/*
 * Presents the status tree below a root TreeItem as a one-column model, each index carrying its
 * TreeItem, with the root's children as top-level rows. The tree's begin and end signals for
 * inserting and removing children are turned into Qt row changes, one at a time. Overlapping
 * insertions wait in a queue, and an open removal ends when the next removal begins. Status
 * reports that come while any change is open or queued are kept in m_owed and repainted once none
 * is left. After each change the rows from the changed point to the end are repainted so numbered
 * labels refresh.
 */
#include "holdergrouptreemodel.h"

#include "formtablecontrol.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "nesttable.h"
#include "nodeicons.h"
#include "statuslook.h"
#include "tipabbr.h"
#include "treeitem.h"

#include <QStringList>

#include <utility>

namespace {

bool setting(const QString& key)
{
    return gst[key].toBool();
}

// The place of an item among its parent's children, -1 when it is not there.
// A kind node can hold a row per row of a large table: the row of an instance
// finds its node without a search.
int positionOf(const TreeItem* item)
{
    const TreeItem* parent = item->parentItem;
    if (!parent)
        return -1;
    // The quick guess applies only to an item with a table under a kind node whose parent table
    // has nested kinds.
    if (item->table && parent->treeNodeType() == TreeItem::KindNode) {
        const auto* parentTable = qobject_cast<const NestTable*>(item->table->parent());
        if (parentTable && parentTable->nestedCount > 0) {
            // A kind node holds one row per instance row, so the position divided by the number of
            // kinds gives the row. Position 7 with 3 kinds gives row 2.
            const int row = item->table->position() / parentTable->nestedCount;
            // The guess is used only when the item really sits there; otherwise the linear search
            // below decides.
            if (parent->childItems.value(row) == item)
                return row;
        }
    }
    return parent->childItems.indexOf(const_cast<TreeItem*>(item));
}

} // namespace

HolderGroupTreeModel::HolderGroupTreeModel(TreeItem* root, QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(root)
{
    // The status tree chains these from every node up to its root.
    connect(root, &TreeItem::itemStatusChanged, this, &HolderGroupTreeModel::procItemStatusChanged);
    // The insert and remove signals are relayed up to the root as well, so connecting the root
    // covers every node.
    connect(root, &TreeItem::beginInsertChilds, this, &HolderGroupTreeModel::procBeginInsertChilds);
    connect(root, &TreeItem::endInsertChilds, this, &HolderGroupTreeModel::procEndInsertChilds);
    connect(root, &TreeItem::beginRemoveChilds, this, &HolderGroupTreeModel::procBeginRemoveChilds);
    connect(root, &TreeItem::endRemoveChilds, this, &HolderGroupTreeModel::procEndRemoveChilds);
}

TreeItem* HolderGroupTreeModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeItem*>(index.internalPointer());
}

QModelIndex HolderGroupTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    const TreeItem* parentItem = parent.isValid() ? itemAt(parent) : m_root;
    // A parent in a column past 0 has no children, and a row past the end gives no index.
    if (!parentItem || parent.column() > 0 || row >= parentItem->childItems.size())
        return QModelIndex();
    TreeItem* item = parentItem->childItems.at(row);
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex HolderGroupTreeModel::parent(const QModelIndex& index) const
{
    const TreeItem* item = itemAt(index);
    TreeItem* parentItem = item ? item->parentItem : nullptr;
    // Top-level items, whose parent is the root, have the invalid parent, as does the root itself.
    if (!parentItem || !parentItem->parentItem)
        return QModelIndex();
    const int position = positionOf(parentItem);
    return position < 0 ? QModelIndex() : createIndex(position, 0, parentItem);
}

int HolderGroupTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const TreeItem* item = parent.isValid() ? itemAt(parent) : m_root;
    return item ? item->childItems.size() : 0;
}

int HolderGroupTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QModelIndex HolderGroupTreeModel::indexFromTable(NestTable* table) const
{
    TreeItem* item = table ? m_root->itemFromTable(table) : nullptr;
    return item ? indexFromItem(item) : QModelIndex();
}

QModelIndex HolderGroupTreeModel::indexFromItem(TreeItem* item) const
{
    // The chain runs from the item up to its topmost ancestor, then is walked back down from just
    // below the root. Each step's index is made under the previous one. For root, group, table:
    // first the group's row under the invalid index, then the table's row under the group.
    QVector<TreeItem*> chain;
    for (TreeItem* step = item; step; step = step->parentItem)
        chain.append(step);
    // The topmost item is the root, which has no node; an item of another tree gives none either.
    if (chain.isEmpty() || chain.last() != m_root)
        return QModelIndex();
    QModelIndex result;
    for (int i = chain.size() - 2; i >= 0; --i) {
        const int position = positionOf(chain.at(i));
        if (position < 0)
            return QModelIndex();
        // index() gives an invalid index if the position no longer fits, and the next step then
        // builds on that.
        result = index(position, 0, result);
    }
    return result;
}

QVariant HolderGroupTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeItem* item = itemAt(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->labelText(true);
    case Qt::DecorationRole:
        switch (item->treeNodeType()) {
        case TreeItem::GroupNode:
        case TreeItem::KindNode:
            return groupIcon();
        case TreeItem::TableNode:
        case TreeItem::NestedTableNode:
            // A table node's icon comes from its table's control when it has a table, else from
            // the item's own control.
            return item->table ? tableIcon(item->table->control) : tableIcon(item->control);
        default:
            return QVariant();
        }
    case Qt::ToolTipRole:
        return toolTip(item);
    case Qt::FontRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The font and both colours come from one status look, so all three roles agree for a
        // node.
        StatusLook look;
        look.invalid = !item->isValid();
        look.modified = item->isModified();
        look.emptyBack = look.emptyText = item->isEmpty();
        if (role == Qt::FontRole)
            return look.font();
        return role == Qt::BackgroundRole ? look.background() : look.foreground();
    }
    default:
        return QVariant();
    }
}

QVariant HolderGroupTreeModel::toolTip(const TreeItem* item) const
{
    const AbstractControl* control = item->control;
    QVector<TipEntry> entries;
    // Each switch that is on adds one tooltip entry. With no control the input entry is left out,
    // and the path entries become empty texts.
    if (setting(Key::tipInputControl) && control)
        entries.append({ Key::tipInputControl, control->tip });
    if (setting(Key::tipUserPath))
        entries.append({ Key::tipUserPath, item->labelPath(false, setting(Key::tipUserPathSkipFirst)) });
    if (setting(Key::tipNativePath)) {
        entries.append(
            { Key::tipNativePath, item->table ? item->table->xmlPath(setting(Key::tipNativePathUseName)) : QString() });
    }
    if (setting(Key::tipTargetPaths))
        entries.append({ Key::tipTargetPaths, control ? control->fullXPathList().join(QLatin1Char('\n')) : QString() });
    if (setting(Key::tipStatus)) {
        entries.append({ Key::tipStatus,
            QStringLiteral("Пуст: %1, Валид: %2, Модиф: %3")
                .arg(bNoYes(item->isEmpty()), bNoYes(item->isValid()), bNoYes(item->isModified())) });
    }
    // With every switch off, the tooltip falls back to the label path.
    if (entries.isEmpty())
        return item->labelPath(false, true);
    return joinTipEntries(entries);
}

QVariant HolderGroupTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return QStringLiteral("Название");
}

void HolderGroupTreeModel::procBeginInsertChilds(TreeItem* parent, int first, int last)
{
    Change change { parent, first, last };
    // Qt takes no nested beginInsertRows, so a begin that comes while another insertion is open
    // waits in line.
    if (m_inserting) {
        m_waitingInserts.enqueue(change);
        return;
    }
    m_inserting = true;
    m_insert = change;
    // The parent index is found now, while the tree still matches what the views were told.
    beginInsertRows(indexFromItem(parent), first, last);
}

void HolderGroupTreeModel::procEndInsertChilds()
{
    // With begin, begin, end, end, the first end closes the first insertion and opens the queued
    // one, which the second end then closes. An end with nothing open is ignored.
    if (!m_inserting)
        return;
    endInsertRows();
    const Change done = m_insert;
    m_inserting = false;
    // Rows after the inserted ones renumber: rows 2 to 3 inserted repaints from row 4 to the end.
    repaintFrom(done, done.last + 1);
    // The next kind node has not added its rows yet: its insertion starts now.
    while (!m_waitingInserts.isEmpty() && !m_inserting) {
        const Change next = m_waitingInserts.dequeue();
        // A queued parent that was destroyed meanwhile reads as null and is skipped.
        if (next.parent)
            procBeginInsertChilds(next.parent, next.first, next.last);
    }
    // Owed repaints run only once nothing is open or queued.
    repaintOwed();
}

void HolderGroupTreeModel::procBeginRemoveChilds(TreeItem* parent, int first, int last)
{
    // The kind node that announced the removal before has dropped its rows by now.
    if (m_removing)
        procEndRemoveChilds();
    m_removing = true;
    m_remove = Change { parent, first, last };
    // The parent index is found before the rows are dropped.
    beginRemoveRows(indexFromItem(parent), first, last);
}

void HolderGroupTreeModel::procEndRemoveChilds()
{
    // The later kind nodes' ends find their removals over already.
    if (!m_removing)
        return;
    endRemoveRows();
    m_removing = false;
    // After a removal the following rows have moved up to first, so repainting starts there.
    repaintFrom(m_remove, m_remove.first);
    repaintOwed();
}

// The labels of nested table nodes number their rows: the ones after an
// insertion or a removal are renumbered.
void HolderGroupTreeModel::repaintFrom(const Change& change, int first)
{
    if (!change.parent)
        return;
    // The range is checked against the current child count, so a change at the end repaints
    // nothing.
    const int last = change.parent->childItems.size() - 1;
    if (first < 0 || first > last)
        return;
    const QModelIndex parent = indexFromItem(change.parent);
    // The root maps to the invalid index, which is a proper parent here; any other parent without
    // an index is skipped.
    if (change.parent == m_root || parent.isValid())
        emit dataChanged(index(first, 0, parent), index(last, 0, parent));
}

bool HolderGroupTreeModel::changing() const
{
    // Queued insertions count as well, so nothing is repainted until the line is empty.
    return m_inserting || m_removing || !m_waitingInserts.isEmpty();
}

void HolderGroupTreeModel::procItemStatusChanged(TreeItem* item)
{
    // The root has no node.
    if (!item || item == m_root)
        return;
    // A report that comes while rows are changing, when they are not yet what
    // the views were told, is repainted after.
    if (changing()) {
        // Each item is owed once, however many reports it sends.
        if (!m_owed.contains(item))
            m_owed.append(item);
        return;
    }
    repaint(item);
}

void HolderGroupTreeModel::repaint(TreeItem* item)
{
    const QModelIndex node = indexFromItem(item);
    if (node.isValid())
        emit dataChanged(node, node);
}

void HolderGroupTreeModel::repaintOwed()
{
    if (changing())
        return;
    // The list is taken and emptied first, so reports raised during repainting go to a fresh list.
    // Items destroyed meanwhile read as null through QPointer and are skipped.
    const QVector<QPointer<TreeItem>> owed = std::exchange(m_owed, {});
    for (TreeItem* item : owed) {
        if (item)
            repaint(item);
    }
}
