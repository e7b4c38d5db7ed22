// Construction, binding, change notifications, view geometry, mouse and item-view
// operations of the map. The geometry cache is in spatialviewgeometry.cpp, the
// painting in spatialviewpaint.cpp.

#include "spatialview.h"

#include "formtablecontrol.h"
#include "globalsettings.h"
#include "mytablemodel.h"
#include "names.h"
#include "nesttable.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainterPathStroker>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Below this the determinant of the transform (the square of the scale) comes
// near the point where Qt no longer inverts it.
constexpr double kMinScale = 1e-5;
// Pixels that the whole data keeps at the farthest zoom out.
constexpr double kMinDataPixels = 10;
// The farthest zoom in: the data's extent and its coordinates' magnitude, both
// multiplied by the scale, stay well within the precision of a double.
constexpr double kMaxExtentPixels = 1e8;
constexpr double kMaxMagnitudePixels = 1e12;

// Truncates like a cast, within the range of int: the transform may put
// far-away geometry at any distance.
int toInt(double value)
{
    constexpr double limit = 1e9;
    // The negated test also sends NaN to the lower limit, since every comparison with NaN is
    // false.
    if (!(value > -limit))
        return -int(limit);
    return value < limit ? int(value) : int(limit);
}

QRect toPixelRect(const QRectF& rect)
{
    // Clips to ±1e8 pixels before converting, so toRect stays within int for far-off geometry.
    constexpr double limit = 1e8;
    const QRectF box(-limit, -limit, 2 * limit, 2 * limit);
    return rect.intersected(box).toRect().normalized();
}

int setting(const QString& key)
{
    return gst[key].toInt();
}

template <typename T> void shiftKeys(QMap<int, T>& map, int from, int by)
{
    // Returns early when every key lies below from. Otherwise, keys {1,4,7} shifted from 4 by 2
    // become {1,6,9}.
    if (map.isEmpty() || map.lastKey() < from)
        return;
    QMap<int, T> shifted;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        shifted.insert(it.key() < from ? it.key() : it.key() + by, it.value());
    map.swap(shifted);
}

template <typename T> void dropKeys(QMap<int, T>& map, int first, int last)
{
    if (map.isEmpty() || map.lastKey() < first)
        return;
    QMap<int, T> kept;
    // Keys in first..last vanish and later keys close the gap: {1,4,7} with first 3 and last 5
    // becomes {1,4}.
    const int by = last - first + 1;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.key() < first)
            kept.insert(it.key(), it.value());
        else if (it.key() > last)
            kept.insert(it.key() - by, it.value());
    }
    map.swap(kept);
}

} // namespace

SpatialView::SpatialView(QWidget* parent)
    : QAbstractItemView(parent)
{
    // With the bars always shown, the viewport size does not change as the scroll ranges come and
    // go.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Reads the pixel sizes from the settings and builds the first transform; with empty data
    // bounds the limits are kMinScale and 1e12.
    setScale(1);
}

SpatialView::~SpatialView()
{
    // rubberBand stays null until the first band is drawn; deleting null does nothing.
    delete rubberBand;
}

MyTableModel* SpatialView::boundModel() const
{
    return m_boundModel.data();
}

NestTable* SpatialView::boundTable() const
{
    MyTableModel* model = boundModel();
    // Null when no grid model is bound or its table is not a NestTable.
    return model ? qobject_cast<NestTable*>(model->table()) : nullptr;
}

NestTable* SpatialView::spatialChild(int row) const
{
    NestTable* table = boundTable();
    // The row's coordinate table, picked among the row's nested tables by the control's
    // spatialChildIndex.
    return table ? table->nestedChild(row, table->control->spatialChildIndex) : nullptr;
}

void SpatialView::setModel(QAbstractItemModel* model)
{
    // Taken before the base call replaces the model, so that the old table's connections can be
    // dropped below.
    NestTable* previousTable = boundTable();
    QAbstractItemModel* previousModel = this->model();
    // Resets and layout changes renumber rows, so both lead to forgetRows. The old model's links
    // are cut only when the model really changes.
    if (previousModel && previousModel != model) {
        disconnect(previousModel, &QAbstractItemModel::modelReset, this, &SpatialView::forgetRows);
        disconnect(previousModel, &QAbstractItemModel::layoutChanged, this, &SpatialView::forgetRows);
    }
    QAbstractItemView::setModel(model);
    if (model) {
        // UniqueConnection keeps a repeated setModel with the same model from calling forgetRows
        // twice per signal.
        connect(model, &QAbstractItemModel::modelReset, this, &SpatialView::forgetRows, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SpatialView::forgetRows, Qt::UniqueConnection);
    }
    auto* grid = qobject_cast<MyTableModel*>(model);
    if (previousTable && grid != m_boundModel) {
        // The previous instance's objects no longer concern this view.
        disconnect(previousTable, nullptr, this, nullptr);
        for (NestTable* child : previousTable->nestedChildren) {
            if (child)
                disconnect(child, nullptr, this, nullptr);
        }
    }
    // The cache survives only when the same grid is bound again.
    if (grid != m_boundModel || !grid)
        clearCache();
    m_boundModel = grid;
    // Only tables whose control has hasSpatial get geometry. Its spatial flag then selects point
    // mode for a coordinate table, against object mode.
    if (grid && grid->table()->control->hasSpatial) {
        pointMode = grid->table()->control->spatial;
        if (!pointMode) {
            // Object mode listens to each row's coordinate table and to the creation of the
            // instances for new rows.
            connectToNestedTables(grid);
            if (auto* nest = qobject_cast<NestTable*>(grid->table())) {
                connect(nest, &NestTable::beginInsertChilds, this, &SpatialView::procNestedChildrenAboutToBeInserted,
                    Qt::UniqueConnection);
                connect(nest, &NestTable::endInsertChilds, this, &SpatialView::procNestedChildrenInserted,
                    Qt::UniqueConnection);
            }
        }
    }
    // The geometry is rebuilt lazily at the next paint.
    dirty = true;
    viewport()->update();
}

void SpatialView::connectToNestedTables(MyTableModel* model)
{
    auto* table = model ? qobject_cast<NestTable*>(model->table()) : nullptr;
    if (!table || table->control->spatialChildIndex < 0)
        return;
    // Only the coordinate tables: the other nested tables hold no geometry.
    for (int row = 0; row < table->rowCount; ++row)
        connectNestedTable(table->nestedChild(row, table->control->spatialChildIndex));
}

void SpatialView::connectNestedTable(NestTable* child)
{
    if (!child)
        return;
    // Cell edits and row-count changes both mark only this table dirty, so that only its object is
    // read again.
    connect(child, &SingleTable::cellValueChanged, this, &SpatialView::nestedTableCellChanged, Qt::UniqueConnection);
    connect(child, &SingleTable::endInsertRows, this, &SpatialView::nestedTableRowCountChanged, Qt::UniqueConnection);
    connect(child, &SingleTable::endRemoveRows, this, &SpatialView::nestedTableRowCountChanged, Qt::UniqueConnection);
    connect(child, &SingleTable::endResetRows, this, &SpatialView::nestedTableRowCountChanged, Qt::UniqueConnection);
}

// The instances of new object rows are made after the rows themselves, so the
// map connects them when the table has made them, and only them.
void SpatialView::procNestedChildrenAboutToBeInserted(NestTable* parent, int first, int last)
{
    // Only the bound table's insertions are recorded; procNestedChildrenInserted connects them
    // when endInsertChilds arrives.
    if (parent != boundTable())
        return;
    m_newChildrenFirst = first;
    m_newChildrenLast = last;
}

void SpatialView::procNestedChildrenInserted()
{
    NestTable* table = boundTable();
    // Ignores end signals from other tables and ends without a recorded begin.
    if (sender() != table || m_newChildrenFirst < 0)
        return;
    const int kinds = table->nestedCount;
    const int kind = table->control->spatialChildIndex;
    for (int i = m_newChildrenFirst; i <= m_newChildrenLast && i < table->nestedChildren.size(); ++i) {
        // Positions are taken as row × nestedCount + kind, so only coordinate tables are
        // connected. With 3 kinds and index 1, positions 1, 4, 7 qualify.
        if (kinds > 0 && i % kinds == kind)
            connectNestedTable(table->nestedChildren.at(i));
    }
    // Reset so that a stray end signal connects nothing.
    m_newChildrenFirst = m_newChildrenLast = -1;
}

void SpatialView::clearCache()
{
    // Empties every per-row cache and the pending dirty sets; scale, centre and bounds are kept.
    paths.clear();
    closedFlags.clear();
    labels.clear();
    points.clear();
    pointNames.clear();
    areas.clear();
    lengths.clear();
    dirtyNestedTables.clear();
    m_dirtyLabelRows.clear();
    m_contourPaths.clear();
    m_contourBounds.clear();
}

// Rows went or moved all at once (a removal of many runs comes as a reset):
// any cached row may now be another object.
void SpatialView::forgetRows()
{
    clearCache();
    // Connects the coordinate tables of the renumbered rows; UniqueConnection adds no second link
    // for tables already connected.
    if (!pointMode)
        connectToNestedTables(boundModel());
    dirty = true;
    viewport()->update();
}

void SpatialView::markNestedDirty(NestTable* table)
{
    // Ignores tables whose parent is not the bound table, such as those of a model bound earlier.
    if (!table || table->parent() != boundTable())
        return;
    dirty = true;
    dirtyNestedTables.insert(table);
    viewport()->update();
}

void SpatialView::nestedTableCellChanged(int, int)
{
    // The sender is the nested table itself, as connected in connectNestedTable.
    markNestedDirty(qobject_cast<NestTable*>(sender()));
}

void SpatialView::nestedTableRowCountChanged()
{
    markNestedDirty(qobject_cast<NestTable*>(sender()));
}

void SpatialView::nestedDataChanged(const QModelIndex&, const QModelIndex&)
{
    // Here the sender is a grid model over a nested table, and that table is marked.
    if (auto* model = qobject_cast<MyTableModel*>(sender()))
        markNestedDirty(qobject_cast<NestTable*>(model->table()));
}

void SpatialView::nestedRowCountChanged(const QModelIndex&, int, int)
{
    if (auto* model = qobject_cast<MyTableModel*>(sender()))
        markNestedDirty(qobject_cast<NestTable*>(model->table()));
}

void SpatialView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles)
{
    dirty = true;
    NestTable* table = boundTable();
    // A change that covers the name column queues those rows' labels to be read again; the
    // geometry of every change is reread through dirty.
    if (!pointMode && table && topLeft.isValid() && bottomRight.isValid()) {
        const int nameCol = table->control->nCol;
        if (topLeft.column() <= nameCol && nameCol <= bottomRight.column()) {
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                m_dirtyLabelRows.insert(row);
        }
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

void SpatialView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    dirty = true;
    // Only top-level rows in object mode. Cached entries at and after start move down by the
    // number of inserted rows, so they stay with their objects.
    if (!pointMode && !parent.isValid() && start <= end)
        shiftRows(start, end - start + 1);
    QAbstractItemView::rowsInserted(parent, start, end);
    viewport()->update();
}

void SpatialView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    dirty = true;
    // Called before removal, while start and end still name the rows that go.
    if (!pointMode && !parent.isValid() && start <= end)
        dropRows(start, end);
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    viewport()->update();
}

void SpatialView::shiftRows(int from, int by)
{
    shiftKeys(paths, from, by);
    shiftKeys(closedFlags, from, by);
    shiftKeys(labels, from, by);
    shiftKeys(areas, from, by);
    shiftKeys(lengths, from, by);
    QSet<int> labelRows;
    for (int row : qAsConst(m_dirtyLabelRows))
        labelRows.insert(row < from ? row : row + by);
    m_dirtyLabelRows.swap(labelRows);
}

void SpatialView::dropRows(int first, int last)
{
    dropKeys(paths, first, last);
    dropKeys(closedFlags, first, last);
    dropKeys(labels, first, last);
    dropKeys(areas, first, last);
    dropKeys(lengths, first, last);
    QSet<int> labelRows;
    for (int row : qAsConst(m_dirtyLabelRows)) {
        if (row < first)
            labelRows.insert(row);
        else if (row > last)
            labelRows.insert(row - (last - first + 1));
    }
    m_dirtyLabelRows.swap(labelRows);
}

// View geometry.

double SpatialView::maxScale() const
{
    // The largest coordinate magnitude times the scale stays below 1e12 pixels, and the extent
    // below 1e8. Data near x 5e6 spanning 1000 units gives min(2e5, 1e5) = 1e5.
    const double magnitude = std::max({ 1.0, std::abs(dataBounds.left()), std::abs(dataBounds.right()),
        std::abs(dataBounds.top()), std::abs(dataBounds.bottom()) });
    double s = kMaxMagnitudePixels / magnitude;
    const double extent = std::max(dataBounds.width(), dataBounds.height());
    if (extent > 0)
        s = std::min(s, kMaxExtentPixels / extent);
    // Never below kMinScale, even for huge coordinates.
    return std::max(s, kMinScale);
}

double SpatialView::minScale() const
{
    const double extent = std::max(dataBounds.width(), dataBounds.height());
    // The whole extent keeps at least 10 pixels, so 1000 units give 0.01. The result is then
    // capped by maxScale, since both limits follow the data.
    const double s = extent > 0 ? std::max(kMinScale, kMinDataPixels / extent) : kMinScale;
    return std::min(s, maxScale());
}

void SpatialView::setScale(double s)
{
    // NaN, infinite, zero and negative scales leave the view as it was.
    if (!std::isfinite(s) || s <= 0)
        return;
    scale = qBound(minScale(), s, maxScale());
    // The pixel sizes are read from the settings on each call, so a changed setting applies at the
    // next setScale.
    pointRadiusPx = qBound(1, setting(Key::pointRadius), 30);
    lineWidthPx = qBound(1, setting(Key::lineWidth), 30);
    const double appSize = QApplication::font().pointSizeF();
    // Falls back to 9 points when the application font has only a pixel size (pointSizeF is then
    // -1).
    labelPointSize = qBound(6.0, (appSize > 0 ? appSize : 9.0) + setting(Key::labelSizeAdd), 60.0);
    // The pixel sizes converted to data units, for hit tests and strokes in data coordinates.
    pointRadiusUnits = pointRadiusPx / scale;
    lineWidthUnits = lineWidthPx / scale;
    updateWorldTransform();
}

void SpatialView::fitView()
{
    fitBounds = dataBounds;
    const QSize size = viewport()->size();
    if (dataBounds.width() > 0 && dataBounds.height() > 0)
        setScale(0.95 * std::min(size.width() / dataBounds.width(), size.height() / dataBounds.height()));
    // Centres on the data even when the scale was not changed.
    center = dataBounds.center();
    updateWorldTransform();
}

void SpatialView::maybeFitView()
{
    if (!(dataBounds.width() > 0 && dataBounds.height() > 0)) {
        fitBounds = QRectF();
        return;
    }
    // The first data with a non-zero area is always fitted.
    if (!(fitBounds.width() > 0 && fitBounds.height() > 0)) {
        fitView();
        return;
    }
    // Refits only when the width or height has changed by more than 20% since the last fit. A
    // width going from 100 to 150 gives a ratio of 0.67, off by 0.33, so the view refits.
    if (std::abs(fitBounds.width() / dataBounds.width() - 1) > 0.2
        || std::abs(fitBounds.height() / dataBounds.height() - 1) > 0.2)
        fitView();
}

void SpatialView::adjustCenter()
{
    const double hw = viewport()->width() * 0.5 / scale;
    const double hh = viewport()->height() * 0.5 / scale;
    // The centre may range over the data shrunk by half a viewport on each side, so that the
    // view's edges stay within the data.
    QRectF limits(
        dataBounds.left() + hw, dataBounds.top() + hh, dataBounds.width() - 2 * hw, dataBounds.height() - 2 * hh);
    // Data narrower than the view pins the centre to the data's centre on that axis.
    if (limits.width() < 0) {
        limits.setX(dataBounds.center().x());
        limits.setWidth(0);
    }
    if (limits.height() < 0) {
        limits.setY(dataBounds.center().y());
        limits.setHeight(0);
    }
    centerLimits = limits;
    if (!centerLimits.contains(center)) {
        // Clamps each axis of the centre into the limits.
        center.setX(std::max(limits.left(), std::min(center.x(), limits.left() + limits.width())));
        center.setY(std::max(limits.top(), std::min(center.y(), limits.top() + limits.height())));
    }
    updateWorldTransform();
}

void SpatialView::updateScrollBars()
{
    // Setting ranges and values makes the scroll area call scrollContentsBy; the flag stops that
    // call from moving the centre again.
    updatingScrollBars = true;
    const double vw = viewport()->width();
    const double vh = viewport()->height();
    // The scroll range is the data's pixel extent beyond one viewport.
    int hmax = toInt(dataBounds.width() * scale - vw);
    // A range of a single pixel is dropped to none.
    if (hmax == 1)
        hmax = 0;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(hmax, 0));
    // The pixel offset of the viewport's left edge from the data's left edge.
    h->setValue(toInt((center.x() - dataBounds.left()) * scale - vw * 0.5));
    h->setPageStep(int(vw));
    int vmax = toInt(dataBounds.height() * scale - vh);
    if (vmax == 1)
        vmax = 0;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(vmax, 0));
    // Inverted because data Y grows upward and the bar grows downward: with the centre at its
    // lowest limit the bar sits at vmax.
    v->setValue(vmax - toInt((center.y() - dataBounds.top()) * scale - vh * 0.5));
    v->setPageStep(int(vh));
    updatingScrollBars = false;
}

// Maps a coordinate p to F(scale × (p − center)) + (vw/2, vh/2), F flipping Y
// so that larger values lie higher up. It follows every change of scale,
// centre and size at once, so hit tests and panning between two paints use
// what the next paint shows.
void SpatialView::updateWorldTransform()
{
    const int hw = viewport()->width() / 2;
    const int hh = viewport()->height() / 2;
    // The half sizes are whole pixels. With scale 2, centre (100,50) and a 400×300 viewport,
    // (100,50) maps to (200,150) and (101,51) to (202,148), higher up.
    worldTransform = QTransform(scale, 0, 0, -scale, hw - scale * center.x(), hh + scale * center.y());
}

QPointF SpatialView::toData(const QPointF& pos) const
{
    // Inverts on every call; a scale of at least kMinScale keeps the transform invertible.
    return worldTransform.inverted().map(pos);
}

void SpatialView::scrollContentsBy(int dx, int dy)
{
    if (!updatingScrollBars) {
        // The centre moves opposite to the content, in data units; dy is added because Y is
        // flipped.
        center += QPointF(-dx / scale, dy / scale);
        updateWorldTransform();
    }
    viewport()->update();
}

void SpatialView::resizeEvent(QResizeEvent* event)
{
    // A new size changes how much data fits, so the centre limits and bar ranges are recomputed.
    adjustCenter();
    updateScrollBars();
    QAbstractItemView::resizeEvent(event);
}

void SpatialView::wheelEvent(QWheelEvent* event)
{
    // Only whole notches of the vertical wheel zoom; a sideways swipe does not.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        // Each notch doubles or halves the scale, within setScale's limits. A delta of -240 gives
        // a quarter, and 60 gives no whole notch, so nothing changes.
        setScale(scale * std::pow(2.0, notches));
        adjustCenter();
        updateScrollBars();
        viewport()->update();
    }
    event->accept();
}

// Mouse: Control and the left button pan, the left button alone draws a rubber band.

void SpatialView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        panPressPos = event->pos();
        // The data point under the press; the pan keeps it under the cursor.
        panPressData = toData(panPressPos);
        panning = true;
        return;
    }
    bandOrigin = event->pos();
    if (!rubberBand)
        rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    rubberBand->setGeometry(QRect(bandOrigin, QSize()));
    rubberBand->show();
    m_banding = true;
}

void SpatialView::panTo(const QPoint& pos)
{
    panMovePos = pos;
    panMoveData = toData(pos);
    // Moves the centre by the distance between the press point and the cursor, in data units, so
    // that the press point follows the cursor.
    center += panPressData - panMoveData;
    // adjustCenter clamps to the limits and rebuilds the transform used by the next toData.
    adjustCenter();
    updateScrollBars();
    viewport()->update();
}

void SpatialView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held are ignored.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (panning)
        panTo(event->pos());
    else if (rubberBand && m_banding)
        rubberBand->setGeometry(QRect(bandOrigin, event->pos()).normalized());
}

void SpatialView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (panning) {
        // The release ends a pan at the release position.
        panTo(event->pos());
        panning = false;
        return;
    }
    if (!m_banding)
        return;
    m_banding = false;
    if (rubberBand)
        rubberBand->hide();
    // The band replaces the selection; a click without a drag gives a one-pixel rectangle.
    setSelection(QRect(bandOrigin, event->pos()), QItemSelectionModel::ClearAndSelect);
}

// Item-view operations.

QModelIndex SpatialView::indexAt(const QPoint& pos) const
{
    if (!model())
        return QModelIndex();
    const QPointF p = toData(pos);
    if (pointMode) {
        for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
            // A hit square of pointRadiusUnits each way, in data units; the lowest row wins.
            if (std::abs(it->x() - p.x()) <= pointRadiusUnits && std::abs(it->y() - p.y()) <= pointRadiusUnits)
                return model()->index(it.key(), 0, rootIndex());
        }
        return QModelIndex();
    }
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        // Fill containment, which takes an open polyline as closed; the lowest row wins.
        if (it->contains(p))
            return model()->index(it.key(), 0, rootIndex());
    }
    return QModelIndex();
}

QRect SpatialView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model())
        return QRect();
    const int row = index.row();
    if (pointMode) {
        auto it = points.constFind(row);
        if (it == points.constEnd())
            return QRect();
        const QPointF s = worldTransform.map(*it);
        // A square one point diameter wide, centred on the point's screen position.
        const int side = toInt(2 * pointRadiusPx);
        return QRect(toInt(s.x() - pointRadiusPx), toInt(s.y() - pointRadiusPx), side, side);
    }
    auto it = paths.constFind(row);
    if (it == paths.constEnd())
        return QRect();
    // Clipped to ±1e8 pixels so that the conversion fits int.
    return toPixelRect(worldTransform.mapRect(it->boundingRect()));
}

void SpatialView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    if (!model() || !selectionModel())
        return;
    const QRect r = rect.normalized();
    QVector<int> hits;
    if (pointMode) {
        for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
            if (visualRect(model()->index(it.key(), 0, rootIndex())).intersects(r))
                hits.append(it.key());
        }
    } else {
        // The band in data units, for the exact tests below.
        const QRectF dataRect = worldTransform.inverted().mapRect(QRectF(r.topLeft(), r.size()));
        QPainterPathStroker stroker;
        stroker.setWidth(2 * pointRadiusUnits);
        for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
            // The cheap bounding-box test comes first.
            if (!visualRect(model()->index(it.key(), 0, rootIndex())).intersects(r))
                continue;
            // Closed objects are hit by their area, open ones by a stroke one point radius either
            // side of the line.
            const bool hit = closedFlags.value(it.key()) ? it->intersects(dataRect)
                                                         : stroker.createStroke(*it).intersects(dataRect);
            if (hit)
                hits.append(it.key());
        }
    }
    if (hits.isEmpty()) {
        // An empty selection with ClearAndSelect clears the current selection.
        selectionModel()->select(QItemSelection(), flags);
    } else {
        const QModelIndex first = model()->index(hits.first(), 0, rootIndex());
        const QModelIndex last = model()->index(hits.last(), 0, rootIndex());
        // Selects one row range from the first hit row to the last. The current index moves to the
        // last hit, keeping the current column.
        selectionModel()->select(QItemSelection(first, last), flags | QItemSelectionModel::Rows);
        const QModelIndex current = selectionModel()->currentIndex();
        selectionModel()->setCurrentIndex(
            model()->index(hits.last(), current.isValid() ? current.column() : 0, rootIndex()),
            QItemSelectionModel::Current);
    }
    viewport()->update();
}

QRegion SpatialView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Rows without cached geometry give an invalid rect and add nothing.
            const QRect rect = visualRect(model()->index(row, 0, range.parent()));
            if (rect.isValid())
                region += rect;
        }
    }
    return region;
}

void SpatialView::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (!index.isValid() || index.model() != model())
        return;
    QPointF target;
    if (pointMode && points.contains(index.row()))
        target = points.value(index.row());
    else if (!pointMode && paths.contains(index.row()))
        target = paths.value(index.row()).boundingRect().center();
    else
        return;
    // A target already on screen leaves the view where it is.
    if (QRectF(viewport()->rect()).contains(worldTransform.map(target)))
        return;
    // Otherwise the target is centred, within the centre limits.
    center = target;
    adjustCenter();
    updateScrollBars();
    viewport()->update();
}

QModelIndex SpatialView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const QModelIndex current = currentIndex();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return QModelIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MoveLeft:
        // Up and left step back one row, down and right step forward, clamped to the table; other
        // actions keep the row.
        row = std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveRight:
        row = std::min(rows - 1, row + 1);
        break;
    default:
        break;
    }
    viewport()->update();
    return model()->index(row, current.column(), rootIndex());
}

int SpatialView::horizontalOffset() const
{
    // Offsets are the scroll bar values, in pixels.
    return horizontalScrollBar()->value();
}

int SpatialView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool SpatialView::isIndexHidden(const QModelIndex&) const
{
    // Every row counts as visible.
    return false;
}
