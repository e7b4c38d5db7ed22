/*
 * Checks how SpatialView reads a coordinate table into one painter path with a closed flag, an
 * area and a length, and how ContourSet bounds a circle. Each case builds a NestTable owned by a
 * local QObject and fills it from fixture row texts, where an empty row separates contours. It
 * then calls the view's table readers. The model readers over MyTableModel must give the same
 * path, flag, area, length, points and names. init resets the view settings before each test.
 */
#include "spatialfixture.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "contourset.h"
#include "mytablemodel.h"
#include "spatialview.h"

#include <QtTest>

#include <memory>

using namespace SpatialFixture;

namespace {

// Unknown kinds, "pts" among them, fall back to the two-decimal table.
FormTableControl* definition(const QString& kind)
{
    const Definitions& d = definitions();
    if (kind == QLatin1String("fine"))
        return d.finePoints;
    if (kind == QLatin1String("ints"))
        return d.intPoints;
    if (kind == QLatin1String("noradius"))
        return d.noRadius;
    return d.points;
}

// Puts one empty row between parts, but none before the first or after the last: two five-row
// squares become eleven rows with row 5 empty.
QStringList joined(std::initializer_list<QStringList> parts)
{
    QStringList rows;
    bool firstPart = true;
    for (const QStringList& part : parts) {
        if (!firstPart)
            rows << QString();
        rows << part;
        firstPart = false;
    }
    return rows;
}

} // namespace

class TestSpatialGeometry : public QObject
{
    Q_OBJECT

private slots:
    void init() { ViewSettings::reset(); }

    void shapes_data();
    void shapes();
    void modelReadingAgreesWithTableReading();
    void pointsAndNames();
    void circleBounds();
};

void TestSpatialGeometry::shapes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("hasPath");

    const QStringList sq = square(0, 0, 10);
    QTest::newRow("closed square") << "pts" << sq << true << 100.0 << 40.0 << true;
    // The first four points leave the last side out: no closure, area 0 and length 30.
    QTest::newRow("open square") << "pts" << QStringList(sq.mid(0, 4)) << false << 0.0 << 30.0 << true;
    // A 2 by 2 hole inside the 10 by 10 square gives an area of 100 - 4 = 96. Both outlines count
    // toward the length, 40 + 8 = 48.
    QTest::newRow("square with hole") << "pts" << joined({ sq, square(4, 4, 2) }) << true << 96.0 << 48.0 << true;
    // Listing the hole first must not change the result.
    QTest::newRow("hole listed first") << "pts" << joined({ square(4, 4, 2), sq }) << true << 96.0 << 48.0 << true;
    // Rings nested three deep alternate. The square's 100, minus the 6 by 6 hole's 36, plus the 2
    // by 2 island's 4, gives 68. The perimeters add to 40 + 24 + 8 = 72.
    QTest::newRow("island in a hole") << "pts" << joined({ sq, square(2, 2, 6), square(4, 4, 2) }) << true
                                      << 100.0 - 36 + 4 << 40.0 + 24 + 8 << true;
    // The triangle (0,0), (5,2), (2,5) shares a vertex with the outer square. Its shoelace area is
    // (5·5 − 2·2)/2 = 10.5, and its sides are hypot(5,2) twice and hypot(3,3).
    QTest::newRow("hole touching the boundary")
        << "pts" << joined({ sq, { "0 0", "5 2", "2 5", "0 0" } }) << true << 100.0 - 10.5
        << 40.0 + std::hypot(5, 2) * 2 + std::hypot(3, 3) << true;
    QTest::newRow("triangle") << "pts" << QStringList { "0 0", "4 0", "0 3", "0 0" } << true << 6.0 << 12.0 << true;
    // Clockwise order still gives a positive area of 6.
    QTest::newRow("clockwise triangle") << "pts" << QStringList { "0 0", "0 3", "4 0", "0 0" } << true << 6.0 << 12.0
                                        << true;
    // A 20 by 20 square less a 10 by 10 corner: area 300, perimeter 80.
    QTest::newRow("L-shape") << "pts" << QStringList { "0 0", "20 0", "20 10", "10 10", "10 20", "0 20", "0 0" } << true
                             << 300.0 << 80.0 << true;
    // A 30 by 40 rectangle at survey-sized coordinates must still give 1200 and 140 within 1e-6.
    QTest::newRow("survey rectangle far from the origin")
        << "pts"
        << QStringList { "472300.01 2198400.02", "472330.01 2198400.02", "472330.01 2198440.02", "472300.01 2198440.02",
               "472300.01 2198400.02" }
        << true << 1200.0 << 140.0 << true;
    // Blank rows at the ends add no contour.
    QTest::newRow("leading empty row") << "pts" << (QStringList { "" } + sq) << true << 100.0 << 40.0 << true;
    QTest::newRow("empty rows around and between")
        << "pts" << (QStringList { "", "" } + sq + QStringList { "", "" }) << true << 100.0 << 40.0 << true;
    QTest::newRow("two disjoint squares")
        << "pts" << joined({ sq, square(20, 0, 10) }) << true << 200.0 << 80.0 << true;
    // A row with a word for Y is dropped, and the remaining five points still close the square.
    QTest::newRow("invalid Y skipped") << "pts" << QStringList { "0 0", "10 0", "10 abc", "10 10", "0 10", "0 0" }
                                       << true << 100.0 << 40.0 << true;
    // A row holding only a name is skipped rather than splitting the contour.
    QTest::newRow("name only row skipped")
        << "pts" << QStringList { "0 0", "10 0", "#p", "10 10", "0 10", "0 0" } << true << 100.0 << 40.0 << true;
    QTest::newRow("integer coordinates") << "ints" << QStringList { "0 0", "10 0", "10 10", "0 10", "0 0" } << true
                                         << 100.0 << 40.0 << true;
    // A radius puts a circle into the path but adds nothing to the area or length.
    QTest::newRow("point with radius") << "pts" << QStringList { "5 5 5" } << true << 0.0 << 0.0 << true;
    // A radius of 0, like a missing radius column or lone points, gives an empty path.
    QTest::newRow("point with radius 0") << "pts" << QStringList { "5 5 0" } << true << 0.0 << 0.0 << false;
    QTest::newRow("point without radius column") << "noradius" << QStringList { "5 5" } << true << 0.0 << 0.0 << false;
    QTest::newRow("single points only") << "pts" << QStringList { "1 1", "", "2 2" } << true << 0.0 << 0.0 << false;
    QTest::newRow("circle beside a square") << "pts" << joined({ sq, { "30 30 5" } }) << true << 100.0 << 40.0 << true;
    // One open contour among closed ones makes the whole set open, so the area is 0. The length is
    // 40 + 40 + 20, the last part being the two sides drawn through three points.
    QTest::newRow("two closed, one open")
        << "pts" << joined({ sq, square(20, 0, 10), QStringList(sq.mid(0, 3)) }) << false << 0.0 << 100.0 << true;
    QTest::newRow("only empty rows") << "pts" << QStringList { "", "" } << true << 0.0 << 0.0 << false;
    QTest::newRow("no rows") << "pts" << QStringList() << true << 0.0 << 0.0 << false;
    // 1000 + 2^-40: digits a double holds, as a cell must.
    QTest::newRow("closing within 1e-13 relative")
        << "fine" << QStringList { "1000 1000", "1010 1000", "1010 1010", "1000.0000000000009094947 1000" } << true << 50.0
        << 10.0 + 10 + std::hypot(10, 10) << true;
    // Near zero, an absolute gap of 1e-13 still closes.
    QTest::newRow("closing at 0 within 1e-13") << "fine" << QStringList { "0 0", "10 0", "10 10", "1e-13 0" } << true
                                               << 50.0 << 10.0 + 10 + std::hypot(10, 10) << true;
    // A gap of 1e-11 leaves the contour open, so the area is 0 and only three sides count.
    QTest::newRow("not closing at 0 by 1e-11") << "fine" << QStringList { "0 0", "10 0", "10 10", "1e-11 0" } << false
                                               << 0.0 << 10.0 + 10 + std::hypot(10 - 1e-11, 10) << true;
}

void TestSpatialGeometry::shapes()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, rows);
    QFETCH(bool, closed);
    QFETCH(double, area);
    QFETCH(double, length);
    QFETCH(bool, hasPath);

    QObject owner;
    auto* table = new NestTable(definition(kind), &owner);
    fill(table, rows);
    SpatialView view;
    QPainterPath path;
    bool isClosed = false;
    view.onePathFromTable(table, path, isClosed);
    QCOMPARE(isClosed, closed);
    QCOMPARE(!path.isEmpty(), hasPath);
    // Starting below zero shows whether the reader wrote the values at all.
    double a = -1;
    double l = -1;
    // The closed flag from the path reading is passed on to the area reading.
    view.areaLengthFromTable(table, isClosed, a, l);
    QVERIFY2(qAbs(a - area) < 1e-6, qPrintable(QString::number(a, 'g', 17)));
    QVERIFY2(qAbs(l - length) < 1e-6, qPrintable(QString::number(l, 'g', 17)));
    // The area must not come out negative, whatever the winding.
    QVERIFY(a >= 0);
}

void TestSpatialGeometry::modelReadingAgreesWithTableReading()
{
    QObject owner;
    auto* table = new NestTable(definitions().points, &owner);
    // Mixes a closed square, named rows holding an invalid cell and a radius, and an open
    // four-point contour, so the set as a whole is open.
    fill(table,
        joined({ square(0, 0, 10), { "#a 1 abc", "#b 3 3", "#c 4 4 1" }, QStringList(square(2, 2, 5).mid(0, 4)) }));
    MyTableModel model(table, nullptr);
    SpatialView view;
    QPainterPath fromModel;
    QPainterPath fromTable;
    bool closedModel = true;
    bool closedTable = true;
    view.onePathFromModel(&model, fromModel, closedModel);
    view.onePathFromTable(table, fromTable, closedTable);
    // Both readers must yield the identical path and flag.
    QCOMPARE(fromModel, fromTable);
    QCOMPARE(closedModel, closedTable);
    QVERIFY(!closedModel);
    double a1 = 0, l1 = 0, a2 = 0, l2 = 0;
    // Both area readings get the same flag, true, so only the reading source differs.
    view.areaLengthFromModel(&model, true, a1, l1);
    view.areaLengthFromTable(table, true, a2, l2);
    QCOMPARE(a1, a2);
    QCOMPARE(l1, l2);
}

void TestSpatialGeometry::pointsAndNames()
{
    QObject owner;
    auto* table = new NestTable(definitions().points, &owner);
    // Row 1 has an invalid X, row 4 has no name, and row 5 has a name but no coordinates.
    fill(table, { "#н1 1.5 2", "#н2 abc 2", "", "#н3 3 4", "5 6", "#н4" });
    MyTableModel model(table, nullptr);
    SpatialView view;
    QMap<int, QPointF> points;
    QMap<int, QString> names;
    view.pointsFromModel(&model, points, names);
    // The maps are keyed by table row: rows 1 and 5 give no point, and neither does the blank row
    // 2.
    QCOMPARE(points.keys(), (QList<int> { 0, 3, 4 }));
    QCOMPARE(points.value(0), QPointF(1.5, 2));
    // A name is kept only for a row that also has a valid point, so "н2" and "н4" are dropped.
    QCOMPARE(names.keys(), (QList<int> { 0, 3 }));
    QCOMPARE(names.value(3), QString("н3"));
    QMap<int, QPointF> tablePoints;
    QMap<int, QString> tableNames;
    view.pointsFromTable(table, tablePoints, tableNames);
    QCOMPARE(tablePoints, points);
    QCOMPARE(tableNames, names);
}

void TestSpatialGeometry::circleBounds()
{
    QObject owner;
    auto* table = new NestTable(definitions().points, &owner);
    fill(table, { "5 5 5" });
    const ContourSet set = ContourSet::fromTable(table, table->rowCount);
    // A circle of radius 5 about (5,5) spans 0 to 10 both ways, yet it counts toward neither
    // length nor area.
    QCOMPARE(set.path().boundingRect(), QRectF(0, 0, 10, 10));
    QCOMPARE(set.length(), 0.0);
    QCOMPARE(set.area(), 0.0);
}

VERDANO_TEST_MAIN(TestSpatialGeometry)
#include "tst_spatialgeometry.moc"
