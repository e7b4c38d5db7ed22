/*
 * Shows the designations of the caller's objects in one editable column. countDefs tallies the
 * designations by case-folded form after each binding and each rename, so that data tints a
 * duplicate row from one hash look-up. setData writes a new designation straight into the caller's
 * vector, recounts it and repaints every background, since a rename may start or end a duplicate
 * in another row.
 */
#include "defmaptablemodel.h"

#include <QBrush>
#include <QColor>

DefMapTableModel::DefMapTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

DefMapTableModel::~DefMapTableModel() = default;

// The reset makes attached views drop their rows and ask rowCount again, so the counts must be
// rebuilt before endResetModel.
void DefMapTableModel::setMap(QVector<DefPolygon>* objects)
{
    beginResetModel();
    map = objects;
    countDefs();
    endResetModel();
}

void DefMapTableModel::countDefs()
{
    // Counted once per binding and rename, so painting a row costs one look-up.
    m_defCounts.clear();
    if (!map)
        return;
    for (const DefPolygon& object : qAsConst(*map)) {
        // Empty designations are not counted, so two unnamed objects are never marked as
        // duplicates.
        if (!object.def.isEmpty())
            ++m_defCounts[object.def.toCaseFolded()];
    }
}

int DefMapTableModel::rowCount(const QModelIndex& parent) const
{
    if (!map || parent.isValid())
        return 0;
    return map->size();
}

int DefMapTableModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// Folding the case makes "ЗУ1" and "зу1" share one key, so each of the two rows finds a count of 2
// and is marked.
bool DefMapTableModel::isDuplicateDef(int row) const
{
    if (!map || row < 0 || row >= map->size())
        return false;
    const QString& def = map->at(row).def;
    return !def.isEmpty() && m_defCounts.value(def.toCaseFolded()) >= 2;
}

QVariant DefMapTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !map || index.row() >= map->size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return map->at(index.row()).def;
    case Qt::BackgroundRole:
        // Only column 0 is tinted, the one column this model has.
        if (index.column() == 0 && isDuplicateDef(index.row()))
            return QBrush(QColor(255, 220, 220));
        return QVariant();
    default:
        return QVariant();
    }
}

bool DefMapTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !map || index.row() >= map->size() || index.column() != 0)
        return false;
    const QString def = value.toString();
    // Written through the caller's vector, so the rename reaches the objects it imports.
    DefPolygon& object = (*map)[index.row()];
    // An unchanged value returns false before any signal, so an edit that leaves the text as it
    // was repaints nothing.
    if (object.def == def)
        return false;
    object.def = def;
    countDefs();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // Every row's background is repainted, because renaming one object can change the mark of any
    // other object that carries the old or the new designation.
    emit dataChanged(this->index(0, 0), this->index(map->size() - 1, 0), {Qt::BackgroundRole});
    return true;
}

QVariant DefMapTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return QStringLiteral("N");
    // Rows are numbered from 1, matching the objects' order in the vector.
    return section + 1;
}

Qt::ItemFlags DefMapTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
