/*
 * Renders SpatialView into images and checks pixel colours at world points mapped through the
 * view's world transform. The checks cover fills, red outlines, markers for normal, current and
 * selected rows, labels, the message shown when nothing can be drawn, line widths across zoom
 * steps, and a sample package. Map wires a table into a MyTableModel and a selection model, then
 * shows a view whose viewport has the requested size. Each image is saved into a temporary folder
 * that is kept when a test failed, and also copied into the folder named by VERDANO_SHOTS when
 * that is set.
 */
#include "../core/packfixture.h"
#include "spatialfixture.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "mytablemodel.h"
#include "packholder.h"
#include "spatialview.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace SpatialFixture;

namespace {

struct Map
{
    // Parent of any table Map creates itself, so that table is deleted along with Map.
    QObject owner;
    NestTable* table = nullptr;
    std::unique_ptr<MyTableModel> model;
    std::unique_ptr<QItemSelectionModel> selection;
    std::unique_ptr<SpatialView> view;

    // The given table is used as it is, and Map does not become its parent.
    explicit Map(NestTable* bound, QSize size = QSize(400, 300)) { bind(bound, size); }
    explicit Map(FormTableControl* control, QSize size = QSize(400, 300))
    {
        bind(new NestTable(control, &owner), size);
    }
    void bind(NestTable* bound, QSize size)
    {
        table = bound;
        model.reset(new MyTableModel(bound, nullptr));
        selection.reset(new QItemSelectionModel(model.get()));
        view.reset(new SpatialView);
        view->setModel(model.get());
        view->setSelectionModel(selection.get());
        // Grows the widget by the scroll bars' sizes and the frame on both sides, so the viewport
        // keeps the requested size when the bars show.
        const QSize bars(
            view->verticalScrollBar()->sizeHint().width(), view->horizontalScrollBar()->sizeHint().height());
        const int frame = 2 * view->frameWidth();
        view->resize(size + bars + QSize(frame, frame));
        view->show();
        // Waits for exposure so the viewport has been laid out before any grab.
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), hangCeilingMs));
        // Focus made the first row current; the tests choose their own.
        selection->clearCurrentIndex();
    }
    // The view goes first, while the model and selection it points to still exist.
    ~Map() { view.reset(); }

    void addObject(const QString& name, const QStringList& rows)
    {
        // Appends one object row and names it in column 0 when a name is given. It then fills the
        // row's first nested table with the contour rows.
        table->appendRows(1);
        const int row = table->rowCount - 1;
        if (!name.isEmpty())
            table->setData(row, 0, name);
        fill(table->nestedChild(row, 0), rows);
    }
    // Grabs only the viewport, so pixel coordinates match what screen() returns.
    QImage paint() { return view->viewport()->grab().toImage(); }
    // Maps a world point to viewport pixels through the view's current transform, rounding to
    // whole pixels.
    QPoint screen(double x, double y) const { return view->worldTransform.map(QPointF(x, y)).toPoint(); }
};

bool near(QColor actual, QColor expected, int tolerance = 10)
{
    // Compares red, green and blue separately within the tolerance, ignoring alpha.
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// On failure, prints the position and both colours by name.
#define COMPARE_COLOR(image, pos, expected)                                                                            \
    do {                                                                                                               \
        const QColor actual_ = (image).pixelColor(pos);                                                                \
        QVERIFY2(near(actual_, expected),                                                                              \
            qPrintable(QString("at %1,%2: %3 instead of %4")                                                           \
                           .arg((pos).x())                                                                             \
                           .arg((pos).y())                                                                             \
                           .arg(actual_.name(), QColor(expected).name())));                                            \
    } while (false)

// Over white: the fill and marker colours of the default settings.
const QColor fillOnWhite(255, 191, 191);
const QColor selectedOnWhite(255, 255, 192);
const QColor pointOnWhite(127, 127, 191);
const QColor pointOnFill(127, 95, 159);
const QColor selectedPointOnFill(255, 223, 96);
const QColor white(255, 255, 255);

bool dark(QColor c)
{
    // A pixel counts as text only when all three channels are below 110.
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

// The bounding box of the dark (text) pixels within an area.
QRect darkPixels(const QImage& image, const QRect& area)
{
    // Starts as a null rectangle, and uniting each dark pixel grows it. It stays empty if no dark
    // pixel is found.
    QRect box;
    // Clipped to the image, so pixelColor is only asked for pixels inside it.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (dark(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// How many pixels of red a line puts across one column: its width on screen.
double redAcross(const QImage& image, int x, int top, int bottom)
{
    // Red on white keeps red at 255 and lowers green, so each pixel adds its coverage. A solid
    // pixel adds 1 and a half-covered edge about 0.5, so three solid pixels sum to 3.
    double sum = 0;
    for (int y = top; y <= bottom; ++y)
        sum += (255 - image.pixelColor(x, y).green()) / 255.0;
    return sum;
}

} // namespace

class TestSpatialPaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_dir.reset(new QTemporaryDir); }
    void init() { ViewSettings::reset(); }
    // Keeps the saved images when the last test failed.
    void cleanupTestCase() { m_dir->setAutoRemove(!QTest::currentTestFailed()); }

    void coordinateTable();
    void singlePointsWithoutRadiusShow();
    void noContoursMessage();
    void lineWidthStaysInPixels_data();
    void lineWidthStaysInPixels();
    void objectsPaintOnlySelectedRowsAsSelected();
    void currentObject();
    void sampleObjects();
    void sampleCoordinates();
    void zoomedInPaintKeepsHolesAndFills();

private:
    void save(const QImage& image, const QString& name)
    {
        QVERIFY(image.save(m_dir->filePath(name + ".png")));
        // When VERDANO_SHOTS names a folder, a second copy goes there.
        const QString shots = qEnvironmentVariable("VERDANO_SHOTS");
        if (!shots.isEmpty())
            image.save(shots + "/" + name + ".png");
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSpatialPaint::coordinateTable()
{
    Map map(definitions().points);
    // A closed 100 by 100 square of named points, whose first and last rows are both named "н1".
    fill(map.table, { "#н1 0 0", "#н2 100 0", "#н3 100 100", "#н4 0 100", "#н1 0 0" });
    // Row 2 is selected and row 1 is made current without being selected, which leaves row 3
    // normal.
    map.selection->select(map.model->index(2, 1), QItemSelectionModel::Select);
    map.selection->setCurrentIndex(map.model->index(1, 1), QItemSelectionModel::NoUpdate);
    const QImage image = map.paint();
    save(image, "coordinates");

    COMPARE_COLOR(image, map.screen(50, 50), fillOnWhite);
    COMPARE_COLOR(image, map.screen(50, 0), QColor(Qt::red));
    COMPARE_COLOR(image, map.screen(0, 50), QColor(Qt::red));
    // Markers: normal, current, selected; the quarter inside the square lies on the fill.
    COMPARE_COLOR(image, map.screen(0, 100) + QPoint(5, 5), pointOnFill);
    // The +5,+5 quarter of the marker at (0,100) lies on the fill, and the −5,−5 quarter lies on
    // white.
    COMPARE_COLOR(image, map.screen(0, 100) + QPoint(-5, -5), pointOnWhite);
    // The current row's marker at (100,0) is plain yellow.
    COMPARE_COLOR(image, map.screen(100, 0) + QPoint(5, 5), QColor(255, 255, 0));
    COMPARE_COLOR(image, map.screen(100, 100) + QPoint(-5, 5), selectedPointOnFill);
    COMPARE_COLOR(image, map.screen(100, 100) + QPoint(-5, -5), QColor(255, 255, 128));
    // Names start up and to the right of their points; no area or length in this mode.
    const QPoint n3 = map.screen(100, 100);
    // A box starting 10 pixels right of н3 and 25 pixels up must hold some text.
    QVERIFY(!darkPixels(image, QRect(n3.x() + 10, n3.y() - 25, 40, 16)).isEmpty());
    const QPoint middle = map.screen(50, 50);
    // No text appears in the middle, since neither area nor length is written here, though the
    // view still computes areas.
    QVERIFY(darkPixels(image, QRect(middle - QPoint(60, 30), QSize(120, 60))).isEmpty());
    QVERIFY(!map.view->areas.isEmpty());
}

void TestSpatialPaint::singlePointsWithoutRadiusShow()
{
    Map map(definitions().points);
    fill(map.table, { "#a 10 10", "", "#b 30 20" });
    const QImage image = map.paint();
    save(image, "single-points");
    // Lone points make no path but still get their markers.
    QVERIFY(map.view->paths.isEmpty());
    COMPARE_COLOR(image, map.screen(10, 10) + QPoint(-4, 4), pointOnWhite);
    COMPARE_COLOR(image, map.screen(30, 20) + QPoint(-4, 4), pointOnWhite);
    const QPoint middle = map.view->viewport()->rect().center();
    // No message text appears across the middle of the viewport.
    QVERIFY(darkPixels(image, QRect(middle - QPoint(100, 12), QSize(200, 24))).isEmpty());
}

void TestSpatialPaint::noContoursMessage()
{
    Map map(definitions().objects);
    // The first object's contour holds only an invalid row and an empty row, and the second object
    // has none, so nothing can be drawn.
    map.table->appendRows(2);
    fill(map.table->nestedChild(0, 0), { "#a 1 abc", "" });
    const QImage image = map.paint();
    save(image, "no-contours");
    const QSize size = map.view->viewport()->size();
    // The message is located as the box around all dark pixels. It must be centred within 3 by 4
    // pixels and be wider than 100.
    const QRect text = darkPixels(image, image.rect());
    QVERIFY(!text.isEmpty());
    QVERIFY2(qAbs(text.center().x() - size.width() / 2) <= 3, qPrintable(QString::number(text.center().x())));
    QVERIFY2(qAbs(text.center().y() - size.height() / 2) <= 4, qPrintable(QString::number(text.center().y())));
    QVERIFY(text.width() > 100);
}

void TestSpatialPaint::lineWidthStaysInPixels_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<double>("pixels");
    QTest::newRow("3") << 3 << 3.0;
    QTest::newRow("50, at most 30") << 50 << 30.0;
}

void TestSpatialPaint::lineWidthStaysInPixels()
{
    QFETCH(int, setting);
    QFETCH(double, pixels);
    // Changes the setting for this test only, since init resets it.
    mutableGst[Key::lineWidth] = setting;
    Map map(definitions().noRadius);
    fill(map.table, { "0 0", "200 0" });
    // Measures at the line's midpoint, sends one wheel step, then paints again, three times over,
    // so the width must hold at three scales.
    for (int zoom = 0; zoom < 3; ++zoom) {
        const QImage image = map.paint();
        save(image, QString("line-%1-zoom-%2").arg(setting).arg(zoom));
        const QPoint at = map.screen(100, 0);
        // Sums the red across 81 pixels around the line.
        const double width = redAcross(image, at.x(), at.y() - 40, at.y() + 40);
        QVERIFY2(qAbs(width - pixels) < 0.6, qPrintable(QString("%1 at zoom %2").arg(width).arg(zoom)));
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(map.view->viewport(), &wheel);
    }
}

void TestSpatialPaint::objectsPaintOnlySelectedRowsAsSelected()
{
    // A, B and C are closed 10 by 10 squares, each 10 apart, and the fourth object is an open
    // three-point line.
    Map map(definitions().objects, QSize(500, 200));
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), square(20, 0, 10));
    map.addObject(QStringLiteral("C"), square(40, 0, 10));
    // Without a name, so that no label covers it.
    map.addObject(QString(), { "60 0", "70 0", "70 10" });
    // Rows 0, 2 and 3 are selected, and B stays unselected.
    map.selection->select(map.model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    map.selection->select(map.model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    map.selection->select(map.model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage image = map.paint();
    save(image, "objects-selected");
    // Inside a selected closed object the fill takes the selected colour, while B keeps the normal
    // fill.
    COMPARE_COLOR(image, map.screen(2, 8), selectedOnWhite);
    COMPARE_COLOR(image, map.screen(22, 8), fillOnWhite);
    COMPARE_COLOR(image, map.screen(42, 8), selectedOnWhite);
    // Closed objects keep the normal outline; an open selected one gets a yellow line.
    COMPARE_COLOR(image, map.screen(5, 0), QColor(Qt::red));
    COMPARE_COLOR(image, map.screen(65, 0), QColor(Qt::yellow));
    COMPARE_COLOR(image, map.screen(65, 4), white);
    // Labels sit in the middle of their objects.
    for (double x : { 5.0, 25.0, 45.0 }) {
        const QPoint c = map.screen(x, 5);
        QVERIFY(!darkPixels(image, QRect(c - QPoint(15, 8), QSize(30, 16))).isEmpty());
    }
}

void TestSpatialPaint::currentObject()
{
    Map map(definitions().objects, QSize(500, 200));
    map.addObject(QStringLiteral("A"), square(0, 0, 10));
    map.addObject(QStringLiteral("B"), { "20 0", "30 0", "30 10" });
    // Current without being selected.
    map.selection->setCurrentIndex(map.model->index(0, 0), QItemSelectionModel::NoUpdate);
    QImage image = map.paint();
    save(image, "objects-current-closed");
    // The dense pattern: almost all pixels half-transparent yellow, a few left white.
    int yellow = 0;
    const QPoint corner = map.screen(1, 9);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            yellow += near(image.pixelColor(corner + QPoint(x, y)), QColor(255, 255, 128), 6);
    }
    QVERIFY2(yellow >= 50 && yellow < 64, qPrintable(QString::number(yellow)));
    COMPARE_COLOR(image, map.screen(5, 0), QColor(Qt::red));

    // Makes the open object current instead.
    map.selection->setCurrentIndex(map.model->index(1, 0), QItemSelectionModel::NoUpdate);
    image = map.paint();
    save(image, "objects-current-open");
    const QPoint at = map.screen(25, 0);
    // Twice the normal width, in yellow.
    double width = 0;
    // Yellow lowers blue, so summing (255 − blue)/255 across the line measures its width, expected
    // to be 6 pixels.
    for (int y = at.y() - 20; y <= at.y() + 20; ++y)
        width += (255 - image.pixelColor(at.x(), y).blue()) / 255.0;
    QVERIFY2(qAbs(width - 6) < 0.6, qPrintable(QString::number(width)));
}

void TestSpatialPaint::sampleObjects()
{
    // Loads the sample package, whose plots table the checks below expect to hold three plots.
    PackHolder doc(resourcePack("MezhevoiPlan"), nullptr);
    QVERIFY(doc.load(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp")));
    NestTable* plots = doc.realChild("Plots");
    Map map(plots, QSize(1000, 600));
    const QImage image = map.paint();
    save(image, "sample-objects");

    QCOMPARE(map.view->paths.keys(), (QList<int> { 0, 1, 2 }));
    // Labels come from the plots' names, one per row.
    QCOMPARE(map.view->labels.values(), (QStringList { ":ЗУ1", ":ЗУ2", ":ЗУ3" }));
    QCOMPARE(map.view->closedFlags.values(), (QList<bool> { true, true, true }));
    // The areas the file states.
    const int areaCol = plots->control->indexByNameReal("Area");
    QVERIFY(areaCol >= 0);
    // Each computed area must equal the value stored in that plot's Area column.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(map.view->areas.value(row), plots->data(row, areaCol).toDouble());
    QCOMPARE(map.view->lengths.values(), (QList<double> { 140, 150, 200 }));

    // :ЗУ2 has a hole; its body and the other plots are filled.
    COMPARE_COLOR(image, map.screen(472342.5, 2198419), white);
    COMPARE_COLOR(image, map.screen(472335, 2198425), fillOnWhite);
    COMPARE_COLOR(image, map.screen(472305, 2198435), fillOnWhite);
    COMPARE_COLOR(image, map.screen(472405, 2198445), fillOnWhite);
    // A point outside all plots stays white.
    COMPARE_COLOR(image, map.screen(472380, 2198420), white);
}

void TestSpatialPaint::sampleCoordinates()
{
    PackHolder doc(resourcePack("MezhevoiPlan"), nullptr);
    QVERIFY(doc.load(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp")));
    // The nested Contours table of plot row 1 puts the view into point mode.
    NestTable* contours = doc.realChild("Plots")->nestedChild(1, "Contours");
    Map map(contours, QSize(600, 600));
    const QImage image = map.paint();
    save(image, "sample-coordinates");
    QVERIFY(map.view->pointMode);
    // Ten point rows, with row 7 named "н10", read as one closed contour of area 850.
    QCOMPARE(map.view->points.size(), 10);
    QCOMPARE(map.view->pointNames.value(7), QString("н10"));
    QCOMPARE(map.view->areas.value(0), 850.0);
    QCOMPARE(map.view->closedFlags.value(0), true);
    COMPARE_COLOR(image, map.screen(472342.5, 2198415), white);
    COMPARE_COLOR(image, map.screen(472335, 2198425), fillOnWhite);
}

void TestSpatialPaint::zoomedInPaintKeepsHolesAndFills()
{
    // Only part of the table on screen: the outer contour's edges, and a
    // contour far away, are all off screen.
    Map map(definitions().points);
    fill(map.table,
        square(0, 0, 100) + QStringList { "" } + square(40, 40, 20) + QStringList { "" } + square(1000, 0, 10));
    map.paint();
    for (int i = 0; i < 5; ++i) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(map.view->viewport(), &wheel);
    }
    // Centres the view on the hole's corner, and adjustCenter must leave that centre in place.
    map.view->center = QPointF(40, 40);
    map.view->adjustCenter();
    QCOMPARE(map.view->center, QPointF(40, 40));
    const QImage image = map.paint();
    save(image, "zoomed-hole-corner");
    // Inside the hole stays white, and outside it lies the outer square's fill, even though the
    // outer edges are off screen.
    COMPARE_COLOR(image, map.screen(41, 41), white);
    COMPARE_COLOR(image, map.screen(39, 39), fillOnWhite);
    COMPARE_COLOR(image, map.screen(39, 41), fillOnWhite);
    // The hole's edge at x = 40 is drawn in red.
    COMPARE_COLOR(image, map.screen(40, 45), QColor(Qt::red));
}

VERDANO_TEST_MAIN(TestSpatialPaint)
#include "tst_spatialpaint.moc"
