// The geometry cache of the map: contours, points, areas and lengths of the
// bound table, rebuilt lazily and, in object mode, only for changed objects.

#include "spatialview.h"

#include "contourset.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "mytablemodel.h"
#include "names.h"
#include "nesttable.h"

#include <algorithm>
#include <limits>

namespace {

// The bound table is read through its model: as many rows as the view sees.
ContourSet contoursOfModel(const MyTableModel* model, const QModelIndex& root)
{
    return ContourSet::fromTable(model->table(), model->rowCount(root));
}

} // namespace

void SpatialView::onePathFromModel(MyTableModel* model, QPainterPath& path, bool& closed) const
{
    const ContourSet set = contoursOfModel(model, rootIndex());
    path = set.path();
    closed = set.closed();
}

void SpatialView::onePathFromTable(SingleTable* table, QPainterPath& path, bool& closed) const
{
    const ContourSet set = ContourSet::fromTable(table, table->rowCount);
    path = set.path();
    closed = set.closed();
}

void SpatialView::pointsFromModel(MyTableModel* model, QMap<int, QPointF>& points, QMap<int, QString>& names) const
{
    const SingleTable* table = model->table();
    const int rows = std::min(model->rowCount(rootIndex()), table->rowCount);
    const int nameCol = table->control->nCol;
    for (int row = 0; row < rows; ++row) {
        QPointF point;
        if (!ContourSet::usablePoint(table, row, point))
            continue;
        points.insert(row, point);
        // What the grid shows.
        const QString name = model->data(model->index(row, nameCol, rootIndex()), Qt::DisplayRole).toString();
        if (!name.isEmpty())
            names.insert(row, name);
    }
}

void SpatialView::pointsFromTable(SingleTable* table, QMap<int, QPointF>& points, QMap<int, QString>& names) const
{
    const int nameCol = table->control->nCol;
    for (int row = 0; row < table->rowCount; ++row) {
        QPointF point;
        if (!ContourSet::usablePoint(table, row, point))
            continue;
        points.insert(row, point);
        const QString name = table->normData(row, nameCol).toString();
        if (!name.isEmpty())
            names.insert(row, name);
    }
}

void SpatialView::areaLengthFromModel(MyTableModel* model, bool withArea, double& area, double& length) const
{
    const ContourSet set = contoursOfModel(model, rootIndex());
    area = withArea ? set.area() : 0;
    length = set.length();
}

void SpatialView::areaLengthFromTable(SingleTable* table, bool withArea, double& area, double& length) const
{
    const ContourSet set = ContourSet::fromTable(table, table->rowCount);
    area = withArea ? set.area() : 0;
    length = set.length();
}

void SpatialView::updateGraphicsFromData()
{
    MyTableModel* model = boundModel();
    NestTable* table = boundTable();
    if (!table) {
        // No grid model over a table (or it is gone): nothing of an earlier table stays.
        clearCache();
        dataBounds = QRectF();
        dirty = false;
        return;
    }
    if (pointMode)
        rebuildPointMode(model);
    else
        rebuildObjectMode(model, table);
    computeBounds();
    dirty = false;
}

void SpatialView::rebuildPointMode(MyTableModel* model)
{
    clearCache();
    const ContourSet set = contoursOfModel(model, rootIndex());
    const QPainterPath path = set.path();
    if (!path.isEmpty()) {
        const bool closed = set.closed();
        paths.insert(0, path);
        closedFlags.insert(0, closed);
        m_contourPaths = set.contourPaths();
        for (const QPainterPath& contour : qAsConst(m_contourPaths))
            m_contourBounds.append(contour.boundingRect());
        if (gst[Key::showArea].toBool() || gst[Key::showLength].toBool()) {
            areas.insert(0, closed ? set.area() : 0);
            lengths.insert(0, set.length());
        }
    }
    // Points show even when no contour does, single points without radius included.
    pointsFromModel(model, points, pointNames);
}

void SpatialView::rebuildObjectMode(MyTableModel* model, NestTable* table)
{
    const bool showArea = gst[Key::showArea].toBool();
    const bool showLength = gst[Key::showLength].toBool();
    if (showArea != m_builtShowArea || showLength != m_builtShowLength) {
        // Areas and lengths were computed for other switches: build every object again.
        clearCache();
        m_builtShowArea = showArea;
        m_builtShowLength = showLength;
    }
    const int rows = table->rowCount;
    const int kind = table->control->spatialChildIndex;
    // The set is only compared against, never followed: its tables may be gone.
    for (int row = 0; row < rows && !dirtyNestedTables.isEmpty(); ++row) {
        NestTable* child = table->nestedChild(row, kind);
        if (child && dirtyNestedTables.remove(child)) {
            paths.remove(row);
            closedFlags.remove(row);
            labels.remove(row);
            areas.remove(row);
            lengths.remove(row);
        }
    }
    dirtyNestedTables.clear();

    const bool withNumbers = showArea || showLength;
    for (int row = 0; row < rows; ++row) {
        if (paths.contains(row))
            continue;
        NestTable* child = table->nestedChild(row, kind);
        if (!child)
            continue;
        const ContourSet set = ContourSet::fromTable(child, child->rowCount);
        const QPainterPath path = set.path();
        if (path.isEmpty()) {
            labels.remove(row);
            m_dirtyLabelRows.remove(row);
            continue;
        }
        const bool closed = set.closed();
        paths.insert(row, path);
        closedFlags.insert(row, closed);
        if (withNumbers) {
            areas.insert(row, closed ? set.area() : 0);
            lengths.insert(row, set.length());
        }
        m_dirtyLabelRows.insert(row);
    }

    // Names are read again only for objects built now and rows whose name cell changed.
    const int nameCol = table->control->nCol;
    for (int row : qAsConst(m_dirtyLabelRows)) {
        if (!paths.contains(row)) {
            labels.remove(row);
            continue;
        }
        const QString name = model->data(model->index(row, nameCol, rootIndex()), Qt::DisplayRole).toString();
        if (name.isEmpty())
            labels.remove(row);
        else
            labels.insert(row, name);
    }
    m_dirtyLabelRows.clear();
}

void SpatialView::computeBounds()
{
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = -left;
    double bottom = -left;
    auto add = [&](double x0, double y0, double x1, double y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    };
    for (const QPainterPath& path : qAsConst(paths)) {
        const QRectF r = path.boundingRect();
        add(r.left(), r.top(), r.right(), r.bottom());
    }
    for (const QPointF& p : qAsConst(points))
        add(p.x(), p.y(), p.x(), p.y());
    if (left > right) {
        dataBounds = QRectF();
        return;
    }
    const double w = right - left;
    const double h = bottom - top;
    // 5 % of margin on every side. Data on one line gets a band a tenth of its
    // length across, a single place a unit square, so that everything fits.
    if (w > 0 && h > 0)
        dataBounds = QRectF(left - 0.05 * w, top - 0.05 * h, 1.1 * w, 1.1 * h);
    else if (w > 0)
        dataBounds = QRectF(left - 0.05 * w, top - 0.05 * w, 1.1 * w, 0.1 * w);
    else if (h > 0)
        dataBounds = QRectF(left - 0.05 * h, top - 0.05 * h, 0.1 * h, 1.1 * h);
    else
        dataBounds = QRectF(left - 0.5, top - 0.5, 1, 1);
}
