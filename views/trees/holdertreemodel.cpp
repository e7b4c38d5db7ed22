/*
 * Presents a package holder's tables as a one-column tree, each index carrying its NestTable: the
 * holder's tables at the top and each table's nestedChildren below it. Status changes arrive
 * through the top-level tables and repaint one node. Every table with nested kinds reports its own
 * insertions and removals, and such tables are connected as they appear at any depth. A begin
 * records its parent table and range, so the matching end can watch new instances, repaint the
 * rows after the change and flush the status reports held back meanwhile.
 */
#include "holdertreemodel.h"

#include "formtablecontrol.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "nesttable.h"
#include "nodeicons.h"
#include "packholder.h"
#include "statuslook.h"
#include "tipabbr.h"

#include <QStringList>

#include <utility>

namespace {

bool setting(const QString& key)
{
    return gst[key].toBool();
}

} // namespace

HolderTreeModel::HolderTreeModel(PackHolder* holder, QObject* parent)
    : QAbstractItemModel(parent)
    , m_holder(holder)
{
    for (NestTable* table : qAsConst(holder->tables)) {
        // Null entries in the holder's list are skipped.
        if (!table)
            continue;
        // A top-level table relays the status of every table below it.
        connect(table, &SingleTable::tableStatusChanged, this, &HolderTreeModel::procTableStatusChanged);
        // Dictionary tables still relay status but are not watched for nested changes.
        if (!PackHolder::isDictionary(table))
            watchChildren(table, -1, -1);
    }
}

// Every table that can hold nested instances announces its own insertions and
// removals here, at any depth: the tables below the top are watched as they
// come, and their connections end with them.
void HolderTreeModel::watchChildren(NestTable* table, int first, int last)
{
    // A table with no nested kinds has nothing to watch.
    if (table->nestedCount < 1)
        return;
    // A negative first marks a table not yet connected: it is connected and all its children are
    // walked. Otherwise only the new rows of an already connected table are walked, so no signal
    // is connected twice.
    if (first < 0) {
        connect(table, &NestTable::beginInsertChilds, this, &HolderTreeModel::procBeginInsertChilds);
        connect(table, &NestTable::endInsertChilds, this, &HolderTreeModel::procEndInsertChilds);
        connect(table, &NestTable::beginRemoveChilds, this, &HolderTreeModel::procBeginRemoveChilds);
        connect(table, &NestTable::endRemoveChilds, this, &HolderTreeModel::procEndRemoveChilds);
        first = 0;
        last = table->nestedChildren.size() - 1;
    }
    // The loop also checks the current size, so a range past the end stops early.
    for (int i = first; i <= last && i < table->nestedChildren.size(); ++i) {
        if (NestTable* child = table->nestedChildren.at(i))
            watchChildren(child, -1, -1);
    }
}

NestTable* HolderTreeModel::tableAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<NestTable*>(index.internalPointer());
}

QModelIndex HolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    NestTable* table = nullptr;
    if (parent.isValid()) {
        const NestTable* parentTable = tableAt(parent);
        if (!parentTable || parent.column() != 0 || row >= parentTable->nestedChildren.size())
            return QModelIndex();
        table = parentTable->nestedChildren.at(row);
    } else {
        // Top-level rows come from the holder's realChild; a null result gives no index.
        table = m_holder->realChild(row);
    }
    return table ? createIndex(row, column, table) : QModelIndex();
}

QModelIndex HolderTreeModel::parent(const QModelIndex& index) const
{
    const NestTable* table = tableAt(index);
    if (!table)
        return QModelIndex();
    // A top-level table's QObject parent is the holder, so the cast gives null and its parent
    // index is invalid.
    return indexFromTable(qobject_cast<NestTable*>(table->parent()));
}

int HolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_holder->tables.size();
    const NestTable* table = tableAt(parent);
    // Only column 0 has children.
    return table && parent.column() == 0 ? table->nestedChildren.size() : 0;
}

int HolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QModelIndex HolderTreeModel::indexFromTable(NestTable* table) const
{
    if (!table)
        return QModelIndex();
    int position = -1;
    // A top-level table's row is its place in the holder's list.
    if (table->parent() == m_holder) {
        position = m_holder->tables.indexOf(table);
    } else if (const auto* parentTable = qobject_cast<const NestTable*>(table->parent())) {
        // A table of another document has no node here.
        const QObject* top = parentTable;
        // Climbs through the NestTable parents to the first owner that is not a table, which must
        // be this holder.
        while (qobject_cast<const NestTable*>(top))
            top = top->parent();
        // The stored position is used only if the parent really holds the table there: a table at
        // position 4 needs nestedChildren[4] to be that table.
        if (top == m_holder && parentTable->nestedChildren.value(table->position()) == table)
            position = table->position();
    }
    return position < 0 ? QModelIndex() : createIndex(position, 0, table);
}

QVariant HolderTreeModel::data(const QModelIndex& index, int role) const
{
    const NestTable* table = tableAt(index);
    if (!table)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return table->labelText(false);
    case Qt::DecorationRole:
        return tableIcon(table->control);
    case Qt::ToolTipRole:
        return toolTip(table);
    case Qt::FontRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        StatusLook look;
        look.invalid = !table->valid;
        look.modified = table->modified;
        look.emptyBack = look.emptyText = table->empty;
        if (role == Qt::FontRole)
            return look.font();
        return role == Qt::BackgroundRole ? look.background() : look.foreground();
    }
    default:
        return QVariant();
    }
}

QVariant HolderTreeModel::toolTip(const NestTable* table) const
{
    const FormTableControl* control = table->control;
    QVector<TipEntry> entries;
    if (setting(Key::tipInputControl))
        entries.append({ Key::tipInputControl, control->tip });
    if (setting(Key::tipUserPath))
        entries.append({ Key::tipUserPath, table->labelPath(false, setting(Key::tipUserPathSkipFirst)) });
    if (setting(Key::tipNativePath))
        entries.append({ Key::tipNativePath, table->xmlPath(setting(Key::tipNativePathUseName)) });
    if (setting(Key::tipTargetPaths))
        entries.append({ Key::tipTargetPaths, control->fullXPathList().join(QLatin1Char('\n')) });
    if (setting(Key::tipStatus)) {
        // This status entry also shows whether empty rows count as valid, which the grouped tree's
        // tooltip does not.
        entries.append({ Key::tipStatus,
            QStringLiteral("Пуст: %1, Валид: %2, Модиф: %3, ПустРядВалид: %4")
                .arg(bNoYes(table->empty), bNoYes(table->valid), bNoYes(table->modified),
                    bNoYes(table->emptyRowsValid)) });
    }
    // With every switch off, the tooltip falls back to the label path.
    if (entries.isEmpty())
        return table->labelPath(false, true);
    return joinTipEntries(entries);
}

QVariant HolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return QStringLiteral("Название");
}

void HolderTreeModel::procBeginInsertChilds(NestTable* parent, int first, int last)
{
    // One change is tracked at a time, and a begin replaces whatever was recorded before.
    m_changing = parent;
    m_changingFirst = first;
    m_changingLast = last;
    // The parent index is found before the rows change.
    beginInsertRows(indexFromTable(parent), first, last);
}

void HolderTreeModel::procEndInsertChilds()
{
    // The rows are closed first, so Qt's begin and end always pair even if the parent is gone.
    endInsertRows();
    NestTable* parent = m_changing;
    m_changing = nullptr;
    // A parent destroyed during the change leaves nothing to watch or repaint.
    if (!parent)
        return;
    // The new instances may hold nested tables of their own, filled later.
    watchChildren(parent, m_changingFirst, m_changingLast);
    // Rows after the new ones renumber: rows 1 to 2 inserted into 5 rows gives 7, and rows 3 to 6
    // are repainted.
    repaintFrom(indexFromTable(parent), m_changingLast + 1);
    repaintOwed();
}

void HolderTreeModel::procBeginRemoveChilds(NestTable* parent, int first, int last)
{
    m_changing = parent;
    m_changingFirst = first;
    m_changingLast = last;
    beginRemoveRows(indexFromTable(parent), first, last);
}

void HolderTreeModel::procEndRemoveChilds()
{
    endRemoveRows();
    NestTable* parent = m_changing;
    m_changing = nullptr;
    // After a removal the following rows have moved up to first, so repainting starts there.
    if (parent)
        repaintFrom(indexFromTable(parent), m_changingFirst);
    repaintOwed();
}

// The labels of nested instances number their rows: the ones after an
// insertion or a removal are renumbered.
void HolderTreeModel::repaintFrom(const QModelIndex& parent, int first)
{
    // The parent's row count after the change bounds the range.
    const int last = rowCount(parent) - 1;
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, 0, parent), index(last, 0, parent));
}

void HolderTreeModel::procTableStatusChanged(SingleTable* singleTable)
{
    auto* table = qobject_cast<NestTable*>(singleTable);
    if (!table)
        return;
    // A report that comes while nested instances are being made or dropped,
    // when the rows are not yet what the views were told, is repainted after.
    if (m_changing) {
        // Each table is owed once, however many reports it sends.
        if (!m_owed.contains(table))
            m_owed.append(table);
        return;
    }
    repaint(table);
}

void HolderTreeModel::repaint(NestTable* table)
{
    const QModelIndex node = indexFromTable(table);
    if (node.isValid())
        emit dataChanged(node, node);
}

void HolderTreeModel::repaintOwed()
{
    // The list is taken and emptied first. Tables destroyed meanwhile read as null through
    // QPointer and are skipped.
    const QVector<QPointer<NestTable>> owed = std::exchange(m_owed, {});
    for (NestTable* table : owed) {
        if (table)
            repaint(table);
    }
}
