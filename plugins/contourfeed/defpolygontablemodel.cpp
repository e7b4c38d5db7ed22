/*
 * Presents one object's vertices as table rows. setPolygon binds an index into the caller's
 * vector, rebuildRows lays out a RowInfo for each vertex with a separator row between contours,
 * and findConflicts marks each row whose designation also names a point at another place. Every
 * read goes through boundPolygon and pointAt, which check the row against the vector as it is now.
 * Which columns show the designation, X and Y is set by setNxyColNum, other columns show fixed
 * texts from setFieldNumValueMap, and the column count only grows. Coordinates are written with
 * decimals taken from one precision shared by all models.
 */
#include "defpolygontablemodel.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QLocale>

#include <cmath>

// Shared by every instance of the model; a precision of 0.01 gives coordinates two decimals.
double DefPolygonTableModel::s_coordPrecision = 0.01;

namespace {

const QColor separatorColor(240, 240, 240);
const QColor conflictColor(255, 220, 220);

int decimalsOf(double precision)
{
    int decimals = 0;
    for (double step = precision; step < 1.0 && decimals < 15; step *= 10.0)
        ++decimals;
    return decimals;
}

} // namespace

DefPolygonTableModel::DefPolygonTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

DefPolygonTableModel::~DefPolygonTableModel() = default;

// Binding resets the model, so views drop their old rows before the new layout and conflicts are
// built.
void DefPolygonTableModel::setPolygon(QVector<DefPolygon>* objects, int index)
{
    beginResetModel();
    m_objects = objects;
    m_objectIndex = index;
    rebuildRows();
    endResetModel();
}

// The index is checked against the vector's current size on every call, so a vector that has
// shrunk gives null rather than a stale element.
const DefPolygon* DefPolygonTableModel::boundPolygon() const
{
    if (!m_objects || m_objectIndex < 0 || m_objectIndex >= m_objects->size())
        return nullptr;
    return &m_objects->at(m_objectIndex);
}

const DefPoint* DefPolygonTableModel::pointAt(int row) const
{
    const DefPolygon* polygon = boundPolygon();
    if (!polygon || row < 0 || row >= rows.size())
        return nullptr;
    const RowInfo info = rows.at(row);
    if (info.contour < 0 || info.contour >= polygon->contours.size())
        return nullptr;
    const QVector<DefPoint>& contour = polygon->contours.at(info.contour);
    if (info.point < 0 || info.point >= contour.size())
        return nullptr;
    return &contour.at(info.point);
}

// Two contours of 3 and 2 points give rows 0 to 2, a separator at row 3, and rows 4 and 5; no
// separator follows the last contour.
void DefPolygonTableModel::rebuildRows()
{
    rows.clear();
    const DefPolygon* polygon = boundPolygon();
    if (polygon) {
        const int contourCount = polygon->contours.size();
        for (int c = 0; c < contourCount; ++c) {
            const int pointCount = polygon->contours.at(c).size();
            for (int i = 0; i < pointCount; ++i)
                rows.append(RowInfo{c, i});
            if (c != contourCount - 1)
                rows.append(RowInfo{-1, -1});
        }
    }
    // Conflicts are indexed by row, so they must be found again whenever the rows are laid out
    // anew.
    findConflicts();
}

void DefPolygonTableModel::findConflicts()
{
    // A designation conflicts when another point of the object carries it at a different
    // place. Per designation the spread of its points tells that for every point at once,
    // so painting never compares a row with all others.
    struct Spread
    {
        double minX, maxX, minY, maxY;
    };
    QHash<QString, Spread> spreads;
    // A key stays empty for separator rows and unnamed points, which the second pass skips.
    QVector<QString> keys(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const DefPoint* p = pointAt(row);
        if (!p || p->def.isEmpty())
            continue;
        keys[row] = p->def.toCaseFolded();
        auto it = spreads.find(keys.at(row));
        if (it == spreads.end()) {
            spreads.insert(keys.at(row), Spread{p->x, p->x, p->y, p->y});
            continue;
        }
        it->minX = qMin(it->minX, p->x);
        it->maxX = qMax(it->maxX, p->x);
        it->minY = qMin(it->minY, p->y);
        it->maxY = qMax(it->maxY, p->y);
    }
    // Filling to the row count keeps m_conflicts the same length as rows.
    m_conflicts.fill(false, rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        if (keys.at(row).isEmpty())
            continue;
        const DefPoint* p = pointAt(row);
        const Spread s = spreads.value(keys.at(row));
        // A point lies more than the tolerance from its designation's extreme coordinates: points
        // "1" at (0,0) and (0.005,0) are within 0.01 and unmarked, while at (0.02,0) both are
        // marked.
        m_conflicts[row] = s.maxX - p->x > DefPoint::epsilon || p->x - s.minX > DefPoint::epsilon
            || s.maxY - p->y > DefPoint::epsilon || p->y - s.minY > DefPoint::epsilon;
    }
}

bool DefPolygonTableModel::isConflictingPoint(int row) const
{
    // A separator row or an unbound model has no point, so it is never marked.
    if (!pointAt(row) || row >= m_conflicts.size())
        return false;
    return m_conflicts.at(row);
}

// Columns are only ever added, so a smaller column number later leaves the extra columns in place,
// empty.
void DefPolygonTableModel::growColumns(int last)
{
    // A view may already show the model: columns it gains are announced, and the cells
    // it has may now show other columns' contents.
    if (last > lastCol) {
        beginInsertColumns(QModelIndex(), lastCol + 1, last);
        lastCol = last;
        endInsertColumns();
    }
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(rows.size() - 1, lastCol));
}

void DefPolygonTableModel::setNxyColNum(int n, int x, int y)
{
    nCol = n;
    xCol = x;
    yCol = y;
    // The largest of the three column numbers decides how far the table must reach.
    growColumns(qMax(qMax(n, x), y));
}

void DefPolygonTableModel::setFieldNumValueMap(const QMap<int, QString>& map)
{
    fieldNumValueMap = map;
    // QMap keeps its keys sorted, so lastKey is the highest column the map fills; an empty map
    // adds no columns but still repaints the cells.
    growColumns(map.isEmpty() ? lastCol : map.lastKey());
}

int DefPolygonTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int DefPolygonTableModel::columnCount(const QModelIndex&) const
{
    return lastCol + 1;
}

// Once a fractional precision has given its decimals, they are kept for every later call; while
// the precision is 1 or more, zero is worked out afresh on each call.
int DefPolygonTableModel::coordDecimals()
{
    static int decimals = -1;
    int places = decimals;
    if (places < 0) {
        const bool fraction = s_coordPrecision > 0.0 && s_coordPrecision < 1.0;
        places = fraction ? decimalsOf(s_coordPrecision) : 0;
        if (fraction)
            decimals = places;
    }
    return places;
}

QString DefPolygonTableModel::formatCoord(double value, bool localized)
{
    // The display role uses the user's locale, while the edit role and plainCoordLength use the C
    // locale with its dot.
    const QLocale locale = localized ? QLocale() : QLocale::c();
    return locale.toString(value, 'f', coordDecimals());
}

int DefPolygonTableModel::plainCoordLength(double value)
{
    // A reader counts every vertex this way: formatting each one too cost a good part of the
    // reading time.
    const int places = coordDecimals();
    // Adding half of the last shown unit counts a carry that rounding makes: with two decimals,
    // 9.996 gives 10.001, that is two integer digits, matching "10.00".
    const double magnitude = qAbs(value) + 0.5 * std::pow(10.0, -places);
    // Powers of ten stay exact up to here; a drawing's coordinates never come near it.
    if (!(magnitude < 1e15))
        return formatCoord(value, false).size();
    int digits = 1;
    for (double power = 10.0; magnitude >= power; power *= 10.0)
        ++digits;
    // Sign, integer digits, then a point and the decimals when there are any: -12.5 with two
    // decimals gives 1 + 2 + 3 = 6, as in "-12.50".
    return (value < 0.0 ? 1 : 0) + digits + (places > 0 ? 1 + places : 0);
}

QVariant DefPolygonTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !boundPolygon() || index.row() >= rows.size())
        return QVariant();
    const int row = index.row();
    // Separator rows carry only their grey background and no text.
    if (rows.at(row).contour < 0)
        return role == Qt::BackgroundRole ? QVariant(QBrush(separatorColor)) : QVariant();
    const DefPoint* p = pointAt(row);
    if (!p)
        return QVariant();

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const int column = index.column();
        if (column == nCol)
            return p->def.isNull() ? QVariant() : QVariant(p->def);
        const bool localized = role == Qt::DisplayRole;
        if (column == xCol)
            return formatCoord(p->x, localized);
        if (column == yCol)
            return formatCoord(p->y, localized);
        // Columns other than the designation, X and Y show the text mapped to that column, the
        // same on every row.
        const auto it = fieldNumValueMap.constFind(column);
        if (it != fieldNumValueMap.constEnd())
            return it.value();
        return QVariant();
    }
    case Qt::BackgroundRole:
        return isConflictingPoint(row) ? QVariant(QBrush(conflictColor)) : QVariant();
    default:
        return QVariant();
    }
}

bool DefPolygonTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the designation cell of a point row is editable; pointAt has already checked the
    // binding, so the indices used to write below are in range.
    if (role != Qt::EditRole || !index.isValid() || index.column() != nCol || !pointAt(index.row()))
        return false;
    const QString def = value.toString();
    const RowInfo info = rows.at(index.row());
    // Written through the caller's vector, so the rename reaches the objects it imports.
    DefPoint& point = (*m_objects)[m_objectIndex].contours[info.contour][info.point];
    if (point.def == def)
        return false;
    point.def = def;
    findConflicts();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // All backgrounds are repainted, because the rename may start or end conflicts on other rows
    // carrying the old or the new designation.
    emit dataChanged(this->index(0, 0), this->index(rows.size() - 1, lastCol), {Qt::BackgroundRole});
    return true;
}

QVariant DefPolygonTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Both headers number from 1, so a separator row also takes a number.
    return section + 1;
}

Qt::ItemFlags DefPolygonTableModel::flags(const QModelIndex& index) const
{
    // Separator rows and an unbound model return no flags, so those cells can be neither selected
    // nor edited.
    if (!index.isValid() || !pointAt(index.row()))
        return Qt::NoItemFlags;
    if (index.column() == nCol)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void DefPolygonTableModel::setCoordPrecision(double precision)
{
    // A zero or negative precision is ignored, leaving the previous one in force.
    if (precision > 0.0)
        s_coordPrecision = precision;
}

double DefPolygonTableModel::coordPrecision()
{
    return s_coordPrecision;
}
