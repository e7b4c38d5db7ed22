#pragma once

#include <QAbstractItemView>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTransform>

class MyTableModel;
class NestTable;
class QRubberBand;
class SingleTable;

// The map of a coordinate table (each row a point, the whole table one
// geometry) or of an object table (each row an object whose geometry is its
// nested coordinate table). It shares the grid model and the selection model
// of the table's other views, so current row and selection follow them.
//
// The geometry is cached per row and rebuilt lazily at the next paint; in
// object mode only the objects whose nested tables changed are read again.
// Its state is public so that the tests and the benchmark can look at it.
class SpatialView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit SpatialView(QWidget* parent = nullptr);
    ~SpatialView() override;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& pos) const override;

    void connectToNestedTables(MyTableModel* model);

    // View geometry.
    void setScale(double s);
    void fitView();
    void maybeFitView();
    void adjustCenter();
    void updateScrollBars();
    // Zoom limits follow the data, so that any extent fits a small view and the
    // transform stays invertible and precise at the largest zoom.
    double minScale() const;
    double maxScale() const;

    // Geometry of coordinate tables.
    void onePathFromModel(MyTableModel* model, QPainterPath& path, bool& closed) const;
    void onePathFromTable(SingleTable* table, QPainterPath& path, bool& closed) const;
    void pointsFromModel(MyTableModel* model, QMap<int, QPointF>& points, QMap<int, QString>& names) const;
    void pointsFromTable(SingleTable* table, QMap<int, QPointF>& points, QMap<int, QString>& names) const;
    void areaLengthFromModel(MyTableModel* model, bool withArea, double& area, double& length) const;
    void areaLengthFromTable(SingleTable* table, bool withArea, double& area, double& length) const;
    void updateGraphicsFromData();

    // Painting.
    void drawPolies(QPainter& painter);
    void drawPoints(QPainter& painter);
    void drawDebug(QPainter& painter);
    // The lines of an object's label: its name, then area and length as the
    // settings ask; empty for a row without a label.
    QStringList labelLines(int row) const;

    bool pointMode = false;
    bool dirty = true;
    QSet<NestTable*> dirtyNestedTables;
    QRectF dataBounds;
    double scale = 1;
    QPointF center;
    QRectF centerLimits;
    QRectF fitBounds;
    QMap<int, QPainterPath> paths;
    QMap<int, bool> closedFlags;
    QMap<int, QString> labels;
    QMap<int, QPointF> points;
    QMap<int, QString> pointNames;
    QMap<int, double> areas;
    QMap<int, double> lengths;
    QTransform worldTransform;
    QPointF panPressData;
    QPointF panMoveData;
    QPointF panPressPos;
    QPointF panMovePos;
    bool updatingScrollBars = true;
    bool panning = false;
    double pointRadiusPx = 1;
    double pointRadiusUnits = 1;
    double lineWidthPx = 1;
    double lineWidthUnits = 1;
    double labelPointSize = 9;
    QPoint bandOrigin;
    QRubberBand* rubberBand = nullptr;

public slots:
    void nestedDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void nestedRowCountChanged(const QModelIndex& parent, int first, int last);
    void nestedTableCellChanged(int row, int col);
    void nestedTableRowCountChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

protected slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
        const QVector<int>& roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private slots:
    void procNestedChildrenAboutToBeInserted(NestTable* parent, int first, int last);
    void procNestedChildrenInserted();
    void forgetRows();

private:
    MyTableModel* boundModel() const;
    void connectNestedTable(NestTable* child);
    NestTable* boundTable() const;
    NestTable* spatialChild(int row) const;
    void markNestedDirty(NestTable* table);
    void clearCache();
    void shiftRows(int from, int by);
    void dropRows(int first, int last);
    void rebuildPointMode(MyTableModel* model);
    void rebuildObjectMode(MyTableModel* model, NestTable* table);
    void computeBounds();
    void updateWorldTransform();
    void panTo(const QPoint& pos);
    QPointF toData(const QPointF& pos) const;
    // Rows selected in the selection model, whole or by any cell.
    QSet<int> selectedRows() const;
    bool hasGeometry() const { return !paths.isEmpty() || !points.isEmpty(); }

    QPointer<MyTableModel> m_boundModel;
    // Positions in the bound table's nestedChildren of instances being created.
    int m_newChildrenFirst = -1;
    int m_newChildrenLast = -1;
    // Coordinate mode: the contours of paths[0] one by one with their bounds,
    // so that a paint strokes only those on screen.
    QVector<QPainterPath> m_contourPaths;
    QVector<QRectF> m_contourBounds;
    bool m_banding = false;
    // Object rows whose label must be read again, and the area and length
    // switches the cached labels were built with.
    QSet<int> m_dirtyLabelRows;
    bool m_builtShowArea = false;
    bool m_builtShowLength = false;
};
