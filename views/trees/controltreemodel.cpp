/*
 * Exposes a control definition tree as a four-column model of type, name, label and target paths,
 * and each index carries its control as the internal pointer. The flags given at construction pick
 * the lists that are walked. The whole tree uses children and parent. Otherwise the model uses
 * realChildren followed, when nested tables are on, by nestedFormTables, with realParent as
 * parent. childCount, child, parentOf and positionOf alone read those lists, so index, rowCount
 * and parent agree with one another. Nothing is cached.
 */
#include "controltreemodel.h"

#include "abstractcontrol.h"
#include "packcontrol.h"

ControlTreeModel::ControlTreeModel(PackControl* root, bool wholeTree, bool withNested, QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(root)
    , m_wholeTree(wholeTree)
    , m_withNested(withNested)
    , m_headers({ QStringLiteral("Тип контрола"), QStringLiteral("Наименование"), QStringLiteral("Заголовок"),
          QStringLiteral("Пути") })
{ }

AbstractControl* ControlTreeModel::nodeAt(const QModelIndex& index) const
{
    // Indexes of another model are refused, so a foreign internal pointer is never cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<AbstractControl*>(index.internalPointer());
}

const AbstractControl* ControlTreeModel::nodeOrRoot(const QModelIndex& parent) const
{
    return parent.isValid() ? nodeAt(parent) : m_root;
}

int ControlTreeModel::childCount(const AbstractControl* node) const
{
    if (!node)
        return 0;
    if (m_wholeTree)
        return node->children.size();
    // Real children come first, then the nested tables: 3 real and 2 nested give 5 rows, rows 3
    // and 4 being the nested ones.
    return node->realChildren.size() + (m_withNested ? node->nestedFormTables.size() : 0);
}

AbstractControl* ControlTreeModel::child(const AbstractControl* node, int row) const
{
    if (!node || row < 0)
        return nullptr;
    // value() yields null for a row past the end instead of asserting.
    if (m_wholeTree)
        return node->children.value(row);
    if (row < node->realChildren.size())
        return node->realChildren.at(row);
    // With 3 real children, row 4 maps to nested table 1.
    return m_withNested ? node->nestedFormTables.value(row - node->realChildren.size()) : nullptr;
}

AbstractControl* ControlTreeModel::parentOf(const AbstractControl* node) const
{
    // The node must not be null; the callers check this before calling.
    return m_wholeTree ? node->parent : node->realParent;
}

int ControlTreeModel::positionOf(const AbstractControl* node, const AbstractControl* parent) const
{
    // The lists hold non-const pointers, hence the cast for indexOf; the node is not changed.
    auto* wanted = const_cast<AbstractControl*>(node);
    if (m_wholeTree)
        return parent->children.indexOf(wanted);
    const int real = parent->realChildren.indexOf(wanted);
    if (real >= 0 || !m_withNested)
        return real;
    const int nested = parent->nestedFormTables.indexOf(wanted);
    // A nested table's position is counted after the real children, the same order child() uses.
    return nested < 0 ? -1 : parent->realChildren.size() + nested;
}

int ControlTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as tree views expect.
    if (parent.column() > 0)
        return 0;
    return childCount(nodeOrRoot(parent));
}

int ControlTreeModel::columnCount(const QModelIndex&) const
{
    return m_headers.size();
}

QModelIndex ControlTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= m_headers.size() || parent.column() > 0)
        return QModelIndex();
    AbstractControl* node = child(nodeOrRoot(parent), row);
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex ControlTreeModel::parent(const QModelIndex& index) const
{
    const AbstractControl* node = nodeAt(index);
    AbstractControl* parentNode = node ? parentOf(node) : nullptr;
    // Children of the root get the invalid parent, since the root has no node of its own.
    if (!parentNode || parentNode == m_root)
        return QModelIndex();
    const AbstractControl* grandParent = parentOf(parentNode);
    // The parent's row is its place under its own parent. A parent missing from that list gives no
    // index.
    const int position = grandParent ? positionOf(parentNode, grandParent) : -1;
    return position < 0 ? QModelIndex() : createIndex(position, 0, parentNode);
}

QVariant ControlTreeModel::data(const QModelIndex& index, int role) const
{
    const AbstractControl* node = nodeAt(index);
    // The tooltip shows the same text as the cell.
    if (!node || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return QVariant();
    switch (index.column()) {
    case 0:
        switch (node->controlType()) {
        case AbstractControl::ControlType::Group:
            return QStringLiteral("Группа");
        case AbstractControl::ControlType::Input:
            return QStringLiteral("Элемент");
        case AbstractControl::ControlType::FormTable:
            return QStringLiteral("Таблица");
        case AbstractControl::ControlType::Pack:
            return QStringLiteral("Пакет");
        case AbstractControl::ControlType::PackList:
            return QStringLiteral("Список");
        }
        return QVariant();
    case 1:
        return node->name;
    case 2:
        return node->labelText(true);
    case 3:
        // A control with several target paths lists them separated by semicolons.
        return node->fullXPathList().join(QLatin1Char(';'));
    default:
        return QVariant();
    }
}

QVariant ControlTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}
