/*
 * Checks how the map view fits, zooms, scrolls, pans and hit-tests the geometry held in a nested
 * table, and how it keeps its per-row caches in step with model edits. Each test builds a Map,
 * which owns one table, its model, a shared selection model and a shown view whose viewport has a
 * fixed pixel size. It fills the table, then calls paint(), since caches, bounds and fitting are
 * settled at paint time. The tests then read the view's public state (scale, center, paths,
 * labels, points) or send it mouse, wheel and key events. ViewSettings are reset before each test,
 * so label switches start from their defaults.
 */
#include "spatialfixture.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "mytablemodel.h"
#include "spatialview.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace SpatialFixture;

namespace {

// A map over one table instance with the selection model its views share;
// the map goes first when it ends.
struct Map
{
    // Parent of the table, declared first so that it is destroyed last and the table outlives the
    // model and view that read it.
    QObject owner;
    NestTable* table;
    std::unique_ptr<MyTableModel> model;
    std::unique_ptr<QItemSelectionModel> selection;
    std::unique_ptr<SpatialView> view;

    explicit Map(FormTableControl* control, QSize size = QSize(400, 300))
        : table(new NestTable(control, &owner))
        , model(new MyTableModel(table, nullptr))
        , selection(new QItemSelectionModel(model.get()))
        , view(new SpatialView)
    {
        view->setModel(model.get());
        view->setSelectionModel(selection.get());
        // The viewport gets exactly the size asked for.
        const QSize bars(
            view->verticalScrollBar()->sizeHint().width(), view->horizontalScrollBar()->sizeHint().height());
        const int frame = 2 * view->frameWidth();
        view->resize(size + bars + QSize(frame, frame));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), hangCeilingMs));
    }
    ~Map() { view.reset(); }

    void addObject(const QString& name, const QStringList& rows)
    {
        table->appendRows(1);
        const int row = table->rowCount - 1;
        // An empty name leaves the name cell untouched, which gives an object with no label.
        if (!name.isEmpty())
            table->setData(row, 0, name);
        // Coordinates go into the nested table under column 0 of the new row, one point per
        // string.
        fill(table->nestedChild(row, 0), rows);
    }
    QImage paint() { return view->viewport()->grab().toImage(); }
    // Rounded to whole pixels, so points hit-tested through screen() may be up to half a pixel off
    // the exact position.
    QPoint screen(double x, double y) const { return view->worldTransform.map(QPointF(x, y)).toPoint(); }
    QPointF data(const QPoint& pos) const { return view->worldTransform.inverted().map(QPointF(pos)); }
    QModelIndex index(int row) const { return model->index(row, 0); }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            // Counts only rows that are selected as a whole under the root, not single cells.
            if (selection->isRowSelected(row, QModelIndex()))
                rows << row;
        }
        return rows;
    }
    void wheel(QPoint angle)
    {
        const QPointF pos(view->viewport()->rect().center());
        // Only the angle delta is set; the pixel delta stays empty, and the event lands at the
        // viewport centre, which zooming must keep fixed.
        QWheelEvent event(pos, QPointF(view->viewport()->mapToGlobal(pos.toPoint())), QPoint(), angle, Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }
};

void drag(QWidget* viewport, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    // One move between press and release is enough to start and update a drag or rubber band.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
}

double expectedFitScale(const SpatialView& view)
{
    const QSize size = view.viewport()->size();
    // The fit leaves a 5% margin. For example, a 400 by 300 viewport on bounds of 55 by 16.5 gives
    // 0.95 * min(7.27, 18.18), about 6.91.
    return 0.95 * std::min(size.width() / view.dataBounds.width(), size.height() / view.dataBounds.height());
}

bool fuzzyEqual(double a, double b)
{
    // Relative tolerance of 1e-9 of the larger magnitude; two zeros compare equal because 0 <= 0.
    return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

} // namespace

class TestSpatialView : public QObject
{
    Q_OBJECT

private slots:
    void init() { ViewSettings::reset(); }

    void fitsOnFirstPaintAndRefitsOnLargeChanges();
    void wheel_data();
    void wheel();
    void zoomStopsAtLimitsRelativeToTheData();
    void hugeObjectTableFitsSmallView();
    void dataOnOneLineFits_data();
    void dataOnOneLineFits();
    void narrowDataStaysCentred();
    void scrollBarsMoveTheCentre();
    void controlDragPans();
    void clickSelectsObjects_data();
    void clickSelectsObjects();
    void clickSelectsPoints();
    void rubberBandSelectsTouchedObjectsAndRowsBetween();
    void currentRowFromOtherViewScrollsIntoView();
    void keysMoveTheCurrentRow();
    void rowInsertionAndRemovalShiftTheCache();
    void removalOfManyRunsAtOnceForgetsTheirRows();
    void nestedEditRebuildsOnlyThatObject();
    void nestedTablesOfNewRowsAreWatched();
    void rebindingShowsOnlyTheNewInstance();
    void labelsFollowAreaAndLengthSwitches();
    void modelDestroyedLeavesNothingBehind();
};

void TestSpatialView::fitsOnFirstPaintAndRefitsOnLargeChanges()
{
    Map map(definitions().points);
    // Three 10-unit squares split by blank rows span x 0..50 and y 0..15. The bounds add 5% of
    // each extent on every side: 2.5 and 0.75, giving 55 by 16.5.
    fill(map.table, square(0, 0, 10) + QStringList { "" } + square(20, 0, 10) + QStringList { "" } + square(40, 5, 10));
    map.paint();
    QCOMPARE(map.view->dataBounds, QRectF(-2.5, -0.75, 55, 16.5));
    QVERIFY(fuzzyEqual(map.view->scale, expectedFitScale(*map.view)));
    QCOMPARE(map.view->center, map.view->dataBounds.center());
    QCOMPARE(map.view->fitBounds, map.view->dataBounds);

    // A small edit keeps the user's zoom.
    const double scale = map.view->scale;
    // Moves the first point's X to -2, which widens the data a little without changing fitBounds
    // or the zoom.
    map.table->setData(0, 1, QStringLiteral("-2"));
    map.paint();
    QCOMPARE(map.view->scale, scale);
    QVERIFY(map.view->fitBounds != map.view->dataBounds);

    // A point that doubles the extent refits.
    fill(map.table, { "", "110 0" });
    map.paint();
    QCOMPARE(map.view->fitBounds, map.view->dataBounds);
    QVERIFY(fuzzyEqual(map.view->scale, expectedFitScale(*map.view)));
    QVERIFY(map.view->scale < scale / 1.5);
}

void TestSpatialView::wheel_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<double>("factor");
    // Each whole notch of 120 doubles or halves the scale. A partial notch does not zoom yet, and
    // a mainly sideways turn leaves the zoom alone, even with some vertical part.
    QTest::newRow("one notch forward") << QPoint(0, 120) << 2.0;
    QTest::newRow("one notch back") << QPoint(0, -120) << 0.5;
    QTest::newRow("two notches") << QPoint(0, 240) << 4.0;
    QTest::newRow("trackpad part of a notch") << QPoint(0, 60) << 1.0;
    QTest::newRow("sideways only") << QPoint(120, 0) << 1.0;
    QTest::newRow("sideways, a little down") << QPoint(240, -60) << 1.0;
}

void TestSpatialView::wheel()
{
    QFETCH(QPoint, angle);
    QFETCH(double, factor);
    Map map(definitions().points);
    fill(map.table, square(0, 0, 100));
    map.paint();
    const double before = map.view->scale;
    const QPointF center = map.view->center;
    map.wheel(angle);
    QVERIFY(fuzzyEqual(map.view->scale, before * factor));
    // Zooming keeps the middle of the viewport.
    QCOMPARE(map.view->center, center);
    // Points keep a radius of 10 pixels, so their radius in data units shrinks as the scale grows.
    QVERIFY(fuzzyEqual(map.view->pointRadiusUnits, 10 / map.view->scale));
}

void TestSpatialView::zoomStopsAtLimitsRelativeToTheData()
{
    Map map(definitions().points);
    // Far-from-origin coordinates test that precision holds at both zoom limits.
    fill(map.table, square(472300, 2198400, 30));
    map.paint();
    // Sixty halvings would go far past the lower limit, so the scale must clamp there.
    for (int i = 0; i < 60; ++i)
        map.wheel(QPoint(0, -120));
    QCOMPARE(map.view->scale, map.view->minScale());
    // The data still spans some pixels.
    QVERIFY(map.view->dataBounds.width() * map.view->scale >= 10 - 1e-9);
    for (int i = 0; i < 200; ++i)
        map.wheel(QPoint(0, 120));
    QCOMPARE(map.view->scale, map.view->maxScale());
    QVERIFY(std::isfinite(map.view->scale));
    QVERIFY(map.view->worldTransform.isInvertible());
    // Hit tests still find the data under the mouse.
    const QPoint middle = map.view->viewport()->rect().center();
    // Mapping the viewport centre back to data must land on center to within 1e-3, even at these
    // large coordinates.
    QVERIFY(QLineF(map.data(middle), map.view->center).length() < 1e-3);
    map.paint();
}

void TestSpatialView::hugeObjectTableFitsSmallView()
{
    // 500 km across, in survey coordinates, in a viewport of 160 by 120 pixels.
    Map map(definitions().objects, QSize(160, 120));
    // The small square lies inside the big one, so the fit is set by the 500000-unit square:
    // padded to 550000, that gives 0.95 * 120 / 550000, about 2.1e-4.
    map.addObject(QStringLiteral("район"), square(400000, 2100000, 500000));
    map.addObject(QStringLiteral("участок"), square(650000, 2350000, 30));
    map.paint();
    QVERIFY(map.view->scale < 0.001);
    QVERIFY(fuzzyEqual(map.view->scale, expectedFitScale(*map.view)));
    QVERIFY(map.view->viewport()->rect().contains(map.view->visualRect(map.index(0))));
    QVERIFY(map.view->worldTransform.isInvertible());
}

void TestSpatialView::dataOnOneLineFits_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("horizontal") << QStringList { "0 0", "100 0" };
    QTest::newRow("vertical") << QStringList { "5 0", "5 100" };
    // Zero-width, zero-height and single-place data must still give bounds with a positive area.
    QTest::newRow("one point") << QStringList { "472300 2198400" };
    QTest::newRow("points in one place") << QStringList { "7 7", "", "7 7" };
}

void TestSpatialView::dataOnOneLineFits()
{
    QFETCH(QStringList, rows);
    Map map(definitions().points);
    fill(map.table, rows);
    map.paint();
    QVERIFY(map.view->dataBounds.width() > 0 && map.view->dataBounds.height() > 0);
    QVERIFY(fuzzyEqual(map.view->scale, expectedFitScale(*map.view)));
    const QRect viewport = map.view->viewport()->rect();
    for (int row = 0; row < map.table->rowCount; ++row) {
        // Blank rows have no entry in points, so only real points are checked.
        if (map.view->points.contains(row))
            QVERIFY(viewport.contains(map.view->visualRect(map.index(row))));
    }
    // Duplicate points each count; only blank rows are left out.
    QCOMPARE(map.view->points.size(), rows.size() - rows.count(QString()));
}

void TestSpatialView::narrowDataStaysCentred()
{
    Map map(definitions().points);
    // Data 1 wide and 100 tall fits horizontally with room to spare, so the horizontal bar has
    // nothing to scroll.
    fill(map.table, { "0 0", "1 0", "1 100", "0 100", "0 0" });
    map.paint();
    QCOMPARE(map.view->horizontalScrollBar()->maximum(), 0);
    const double x = map.view->center.x();
    QCOMPARE(x, map.view->dataBounds.center().x());
    // The range is 0..0, so the bar clamps 50 back to 0 and the centre must not move.
    map.view->horizontalScrollBar()->setValue(50);
    QCOMPARE(map.view->center.x(), x);
}

void TestSpatialView::scrollBarsMoveTheCentre()
{
    Map map(definitions().points);
    fill(map.table, square(0, 0, 100));
    map.paint();
    // Two notches zoom in 4 times, which gives both bars a range of more than 100 pixels.
    map.wheel(QPoint(0, 240));
    QScrollBar* h = map.view->horizontalScrollBar();
    QScrollBar* v = map.view->verticalScrollBar();
    QVERIFY(h->maximum() > 100);
    QVERIFY(v->maximum() > 100);
    const QPointF center = map.view->center;
    h->setValue(h->value() + 40);
    v->setValue(v->value() + 20);
    // The vertical bar runs downwards while Y grows upwards.
    const QPointF moved = map.view->center - center;
    // One pixel of bar movement moves the centre by 1 / scale data units.
    QVERIFY(fuzzyEqual(moved.x(), 40 / map.view->scale));
    QVERIFY(fuzzyEqual(moved.y(), -20 / map.view->scale));
}

void TestSpatialView::controlDragPans()
{
    Map map(definitions().points);
    fill(map.table, square(0, 0, 100));
    map.paint();
    map.wheel(QPoint(0, 240));
    const QPoint from(150, 100);
    const QPoint to(230, 160);
    const QPointF grabbed = map.data(from);
    // Control turns the drag into a pan instead of a rubber band, so nothing gets selected.
    drag(map.view->viewport(), from, to, Qt::ControlModifier);
    QVERIFY(!map.view->panning);
    // The data point grabbed at the press must end up under the release point.
    QVERIFY(QLineF(map.data(to), grabbed).length() < 1e-9 * 100);
    QVERIFY(map.selectedRows().isEmpty());
    map.paint();
    // Checked again after a paint, to show that painting does not refit and undo the pan.
    QVERIFY(QLineF(map.data(to), grabbed).length() < 1e-9 * 100);
}

void TestSpatialView::clickSelectsObjects_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("row");
    QTest::newRow("inside the closed object") << QPointF(5, 5) << 0;
    // Square A counts as hit even at this point, so the click selects its row.
    QTest::newRow("inside the hole of the closed object") << QPointF(5, 5.5) << 0;
    // B ends at (20,1) instead of returning to (20,0), so it stays open. Only its line counts as a
    // hit, not the area it surrounds; (20,5) lies on the segment from (20,10) to (20,1).
    QTest::newRow("inside an open contour, away from its line") << QPointF(25, 5) << -1;
    QTest::newRow("on the line of an open contour") << QPointF(20, 5) << 1;
    QTest::newRow("nowhere") << QPointF(15, 5) << -1;
}

void TestSpatialView::clickSelectsObjects()
{
    QFETCH(QPointF, at);
    QFETCH(int, row);
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), { "20 0", "30 0", "30 10", "20 10", "20 1" });
    map.paint();
    // Row 1 is selected first, so the cases that expect no row also show that a miss clears the
    // selection.
    map.selection->select(map.index(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(map.view->viewport(), Qt::LeftButton, Qt::NoModifier, map.screen(at.x(), at.y()));
    if (row < 0) {
        QVERIFY(map.selectedRows().isEmpty());
    } else {
        QCOMPARE(map.selectedRows(), QList<int> { row });
        QCOMPARE(map.selection->currentIndex().row(), row);
    }
}

void TestSpatialView::clickSelectsPoints()
{
    Map map(definitions().points);
    // The first and last rows share both name and place, which tests which row wins on overlap.
    fill(map.table, { "#a 0 0", "#b 50 0", "#c 50 50", "#a 0 0" });
    map.paint();
    const QPoint b = map.screen(50, 0);
    // A hit 9 pixels off in each axis still finds point b; 12 pixels to the side does not.
    QCOMPARE(map.view->indexAt(b + QPoint(9, -9)), map.index(1));
    QVERIFY(!map.view->indexAt(b + QPoint(12, 0)).isValid());
    // The first point in row order wins where two lie on each other.
    QCOMPARE(map.view->indexAt(map.screen(0, 0)), map.index(0));
    QTest::mouseClick(map.view->viewport(), Qt::LeftButton, Qt::NoModifier, b + QPoint(5, 5));
    QCOMPARE(map.selectedRows(), QList<int> { 1 });
    QCOMPARE(map.selection->currentIndex().row(), 1);
}

void TestSpatialView::rubberBandSelectsTouchedObjectsAndRowsBetween()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(20, 30, 10));
    map.addObject(QStringLiteral("C"), square(40, 0, 10));
    map.addObject(QStringLiteral("D"), square(60, 30, 10));
    map.paint();
    map.selection->setCurrentIndex(map.model->index(0, 0), QItemSelectionModel::NoUpdate);
    // The band covers y 4..6 from x -1 to 45. It touches A and C but not B, which lies at y
    // 30..40. B is selected anyway because it lies between the touched rows, and the last touched
    // row becomes current.
    drag(map.view->viewport(), map.screen(-1, 4), map.screen(45, 6));
    QCOMPARE(map.selectedRows(), (QList<int> { 0, 1, 2 }));
    QCOMPARE(map.selection->currentIndex(), map.model->index(2, 0));
    QVERIFY(map.view->rubberBand && !map.view->rubberBand->isVisible());

    // A band over nothing clears the selection.
    drag(map.view->viewport(), map.screen(12, 12), map.screen(18, 18));
    QVERIFY(map.selectedRows().isEmpty());
}

void TestSpatialView::currentRowFromOtherViewScrollsIntoView()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(1000, 1000, 10));
    map.paint();
    for (int i = 0; i < 8; ++i)
        map.wheel(QPoint(0, 120));
    QTableView table;
    table.setModel(map.model.get());
    table.setSelectionModel(map.selection.get());
    // The table view shares the selection model, so making row 1 current here is what makes the
    // map scroll.
    table.selectRow(1);
    // The view centres on B's square, which spans 1000..1010 on both axes.
    QCOMPARE(map.view->center, QPointF(1005, 1005));
    QVERIFY(map.view->viewport()->rect().contains(map.view->visualRect(map.index(1)).center()));
    // Already in view: nothing moves.
    map.view->scrollTo(map.index(1));
    QCOMPARE(map.view->center, QPointF(1005, 1005));
}

void TestSpatialView::keysMoveTheCurrentRow()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(20, 0, 10));
    map.paint();
    map.selection->setCurrentIndex(map.model->index(0, 1), QItemSelectionModel::NoUpdate);
    // Down keeps the column of the current index and stops at the last row.
    QTest::keyClick(map.view.get(), Qt::Key_Down);
    QCOMPARE(map.selection->currentIndex(), map.model->index(1, 1));
    QTest::keyClick(map.view.get(), Qt::Key_Down);
    QCOMPARE(map.selection->currentIndex(), map.model->index(1, 1));
    // Left steps back to the previous row and keeps column 1.
    QTest::keyClick(map.view.get(), Qt::Key_Left);
    QCOMPARE(map.selection->currentIndex(), map.model->index(0, 1));
}

void TestSpatialView::rowInsertionAndRemovalShiftTheCache()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(20, 0, 10));
    map.addObject(QStringLiteral("C"), square(40, 0, 10));
    map.paint();
    const QPainterPath b = map.view->paths.value(1);
    const QPainterPath c = map.view->paths.value(2);

    // Behind the table's back, so that only a rebuild of the row could notice.
    NestTable* points = map.table->nestedChild(1, 0);
    // Overwrites the X of the second point of B's square directly. If the row were rebuilt, its
    // path would differ from the saved b.
    points->cells[points->colCount + 1] = 999.0;

    map.table->insertRows(1, 1);
    // The caches shift their keys as soon as the rows are inserted, before any paint.
    QCOMPARE(map.view->paths.keys(), (QList<int> { 0, 2, 3 }));
    QCOMPARE(map.view->labels.keys(), (QList<int> { 0, 2, 3 }));
    map.paint();
    QCOMPARE(map.view->paths.keys(), (QList<int> { 0, 2, 3 }));
    // Unchanged paths show that the shifted rows were moved in the cache, not rebuilt from the
    // altered cells.
    QCOMPARE(map.view->paths.value(2), b);
    QCOMPARE(map.view->paths.value(3), c);
    QCOMPARE(map.view->labels.value(3), QString("C"));

    // The new row is built at the next paint.
    fill(map.table->nestedChild(1, 0), square(0, 20, 10));
    map.paint();
    QCOMPARE(map.view->paths.keys(), (QList<int> { 0, 1, 2, 3 }));
    // The new row has no path until its nested table gets points; its 10-unit square has an area
    // of 100.
    QCOMPARE(map.view->areas.value(1), 100.0);

    // Removes A and the inserted row, so B and C move down to keys 0 and 1.
    map.table->removeRows(0, 2);
    QCOMPARE(map.view->paths.keys(), (QList<int> { 0, 1 }));
    QCOMPARE(map.view->paths.value(0), b);
    map.paint();
    QCOMPARE(map.view->paths.value(0), b);
    QCOMPARE(map.view->paths.value(1), c);
    QCOMPARE(map.view->labels.values(), (QStringList { "B", "C" }));
}

// Many separate runs go at once, which the model reports as a reset: the map
// forgets the removed rows, and a click where one was drawn picks no other row.
void TestSpatialView::removalOfManyRunsAtOnceForgetsTheirRows()
{
    // Rows 0, 2, ..., 18 are removed, leaving O1, O3, ..., O19 in order.
    QVector<int> evenRows;
    QStringList oddNames;
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0)
            evenRows << i;
        else
            oddNames << QStringLiteral("O%1").arg(i);
    }

    Map objects(definitions().objects);
    for (int i = 0; i < 20; ++i)
        objects.addObject(QStringLiteral("O%1").arg(i), square(20 * i, 0, 10));
    objects.paint();
    QSignalSpy reset(objects.model.get(), &QAbstractItemModel::modelReset);
    objects.model->removeRowSet(evenRows);
    QCOMPARE(reset.count(), 1);
    objects.paint();
    QCOMPARE(objects.view->paths.size(), 10);
    QCOMPARE(objects.view->labels.values(), oddNames);
    // x = 45 was inside O2, which is gone, so nothing may be hit.
    QTest::mouseClick(objects.view->viewport(), Qt::LeftButton, Qt::NoModifier, objects.screen(45, 5));
    QVERIFY(objects.selectedRows().isEmpty());
    // x = 65 is inside O3, which is now row 1.
    QTest::mouseClick(objects.view->viewport(), Qt::LeftButton, Qt::NoModifier, objects.screen(65, 5));
    QCOMPARE(objects.selectedRows(), QList<int> { 1 });

    Map points(definitions().points);
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("#O%1 %2 0").arg(i).arg(20 * i);
    fill(points.table, rows);
    points.paint();
    points.model->removeRowSet(evenRows);
    points.paint();
    QCOMPARE(points.view->points.size(), 10);
    QCOMPARE(points.view->pointNames.values(), oddNames);
}

void TestSpatialView::nestedEditRebuildsOnlyThatObject()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(20, 0, 10));
    map.paint();
    NestTable* a = map.table->nestedChild(0, 0);
    // Changed behind the table's back. A's path stays 0..10 only if A is not rebuilt.
    a->cells[1] = 999.0;

    NestTable* b = map.table->nestedChild(1, 0);
    // Moves the third corner of B from (30,10) to (40,10). The shape becomes a trapezoid with
    // parallel sides 10 and 20 and height 10, giving an area of 150 and a bounding box of 20..40
    // by 0..10.
    b->setData(2, 1, QStringLiteral("40"));
    // The edit is recorded at once, before any paint.
    QVERIFY(map.view->dirtyNestedTables.contains(b));
    // The map repaints by itself.
    VERDANO_TRY_VERIFY(!map.view->dirty);
    QCOMPARE(map.view->paths.value(1).boundingRect(), QRectF(20, 0, 20, 10));
    QCOMPARE(map.view->paths.value(0).boundingRect(), QRectF(0, 0, 10, 10));
    QCOMPARE(map.view->closedFlags.value(1), true);
    QCOMPARE(map.view->areas.value(1), 150.0);

    // Emptying an object drops it with its label.
    b->removeRows(0, b->rowCount);
    VERDANO_TRY_VERIFY(!map.view->dirty);
    QCOMPARE(map.view->paths.keys(), QList<int> { 0 });
    QCOMPARE(map.view->labels.keys(), QList<int> { 0 });
}

void TestSpatialView::nestedTablesOfNewRowsAreWatched()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.paint();
    // A new, empty row adds no path, but its nested table must still be watched.
    map.table->appendRows(1);
    map.paint();
    QCOMPARE(map.view->paths.keys(), QList<int> { 0 });
    map.table->setData(1, 0, QStringLiteral("B"));
    fill(map.table->nestedChild(1, 0), square(20, 0, 10));
    // Filling the nested table of the appended row marks the view dirty without any further setup.
    QVERIFY(map.view->dirty);
    map.paint();
    QCOMPARE(map.view->paths.keys(), (QList<int> { 0, 1 }));
    QCOMPARE(map.view->labels.value(1), QString("B"));
}

void TestSpatialView::rebindingShowsOnlyTheNewInstance()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(20, 0, 10));
    map.paint();
    // Owned by map.owner, so it lives as long as the map.
    auto* other = new NestTable(definitions().objects, &map.owner);
    MyTableModel otherModel(other, nullptr);
    QItemSelectionModel otherSelection(&otherModel);
    other->appendRows(1);
    other->setData(0, 0, QStringLiteral("Z"));
    fill(other->nestedChild(0, 0), square(100, 100, 5));
    // Rebinding drops the caches and watchers of the first model, so only Z is shown.
    map.view->setModel(&otherModel);
    map.view->setSelectionModel(&otherSelection);
    map.paint();
    QCOMPARE(map.view->paths.keys(), QList<int> { 0 });
    QCOMPARE(map.view->paths.value(0).boundingRect(), QRectF(100, 100, 5, 5));
    QCOMPARE(map.view->labels.values(), QStringList { "Z" });

    // The first instance no longer reaches the map.
    map.table->nestedChild(0, 0)->setData(0, 1, QStringLiteral("3"));
    QVERIFY(map.view->dirtyNestedTables.isEmpty());
    // otherSelection and otherModel are declared after map and are destroyed before it, so the
    // view is pointed back at the first model first.
    map.view->setModel(map.model.get());
    map.view->setSelectionModel(map.selection.get());
}

void TestSpatialView::labelsFollowAreaAndLengthSwitches()
{
    // With both switches off, no areas are computed and a label holds only the name.
    mutableGst[Key::showArea] = false;
    mutableGst[Key::showLength] = false;
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QString(), square(20, 0, 10));
    map.addObject(QStringLiteral("C"), square(1000, 0, 1000));
    map.paint();
    QVERIFY(map.view->areas.isEmpty());
    QCOMPARE(map.view->labelLines(0), QStringList { "A" });
    // A row with no name has no label lines at all, even when area or length is on.
    QCOMPARE(map.view->labelLines(1), QStringList());

    mutableGst[Key::showArea] = true;
    map.paint();
    // Numbers use a decimal comma with two decimals. The 1000-unit square's area, 1000000, is
    // grouped by non-breaking spaces.
    QCOMPARE(map.view->labelLines(0), (QStringList { "A", "S=100,00" }));
    QCOMPARE(
        map.view->labelLines(2), (QStringList { "C", QString("S=1") + QChar(0xa0) + "000" + QChar(0xa0) + "000,00" }));
    mutableGst[Key::showLength] = true;
    map.paint();
    // Area and length share one line, separated by "; "; the length is the square's perimeter of
    // 40.
    QCOMPARE(map.view->labelLines(0), (QStringList { "A", "S=100,00; L=40,00" }));
    mutableGst[Key::showArea] = false;
    // labelLines reads the switches when it is called, so no paint is needed after a switch
    // change.
    QCOMPARE(map.view->labelLines(0), (QStringList { "A", "L=40,00" }));
    QCOMPARE(map.view->labelLines(1), QStringList());

    // A new name shows at the next paint.
    map.table->setData(1, 0, QStringLiteral("B"));
    map.paint();
    // A renamed row's label changes only after the next paint.
    QCOMPARE(map.view->labelLines(1), (QStringList { "B", "L=40,00" }));
}

void TestSpatialView::modelDestroyedLeavesNothingBehind()
{
    Map map(definitions().objects);
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.paint();
    QVERIFY(!map.view->paths.isEmpty());
    // The selection model is dropped before the model it refers to.
    map.selection.reset();
    map.model.reset();
    map.paint();
    QVERIFY(map.view->paths.isEmpty());
    QVERIFY(map.view->labels.isEmpty());
    // With the model gone, hit tests find nothing, even at a point that was painted before.
    QVERIFY(!map.view->indexAt(QPoint(10, 10)).isValid());
}

VERDANO_TEST_MAIN(TestSpatialView)
#include "tst_spatialview.moc"
