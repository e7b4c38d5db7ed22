#include "nearestpoint.h"
#include "testenvironment.h"

#include <QRandomGenerator>
#include <algorithm>
#include <limits>

namespace {

DefPoint point(double x, double y, const QString& def = QString())
{
    DefPoint p;
    p.def = def;
    p.x = x;
    p.y = y;
    return p;
}

double squared(const DefPoint& a, const QPointF& p)
{
    return (a.x - p.x()) * (a.x - p.x()) + (a.y - p.y()) * (a.y - p.y());
}

} // namespace

class TestNearestPoint : public QObject
{
    Q_OBJECT
private slots:
    void order()
    {
        QVERIFY(point(1, 5) < point(2, 0));
        QVERIFY(point(1, 1) < point(1, 2));
        QVERIFY(!(point(1, 2, "a") < point(1, 2, "b")));
        QVERIFY(!(point(1, 2, "b") < point(1, 2, "a")));
    }

    void samePlace_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << 0.0 << 0.0 << true;
        QTest::newRow("within") << 0.005 << -0.005 << true;
        QTest::newRow("x beyond") << 0.02 << 0.0 << false;
        QTest::newRow("y beyond") << 0.0 << -0.02 << false;
    }
    void samePlace()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, same);
        QCOMPARE(point(100, 200).isSamePlace(point(100 + dx, 200 + dy)), same);
        QCOMPARE(point(100 + dx, 200 + dy).isSamePlace(point(100, 200)), same);
    }

    void edges()
    {
        QVector<DefPoint> points;
        QCOMPARE(findNearestPoint(points, QPointF(0, 0)), nullptr);

        points.append(point(1000, -1000, "far"));
        QCOMPARE(findNearestPoint(points, QPointF(0, 0)), &points.at(0));

        // Equal distance on either side of p.x: the one at the lower bound wins.
        points = {point(-1, 0, "left"), point(1, 0, "right")};
        QCOMPARE(findNearestPoint(points, QPointF(0, 0))->def, QString("right"));
        // Everything left of p: the last point is the nearest candidate.
        points = {point(-3, 0), point(-2, 0, "last")};
        QCOMPARE(findNearestPoint(points, QPointF(5, 0))->def, QString("last"));
        // A point far in Y at the lower bound loses to one farther in X.
        points = {point(-5, 0, "a"), point(-1, 0, "b"), point(0, 50, "c"), point(3, 0, "d")};
        QCOMPARE(findNearestPoint(points, QPointF(0, 0))->def, QString("b"));
    }

    void nonFinite_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("nan x") << nan << 0.0;
        QTest::newRow("nan y") << 0.0 << nan;
        QTest::newRow("inf x") << inf << 0.0;
        QTest::newRow("-inf y") << 0.0 << -inf;
    }
    void nonFinite()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        const QVector<DefPoint> points = {point(0, 0), point(1, 1)};
        QCOMPARE(findNearestPoint(points, QPointF(x, y)), nullptr);
    }

    void againstBruteForce_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("grid");
        QTest::newRow("scattered 1") << 1u << false;
        QTest::newRow("scattered 2") << 2u << false;
        QTest::newRow("grid, many equal X") << 3u << true;
    }
    void againstBruteForce()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, grid);
        QRandomGenerator random(seed);
        QVector<DefPoint> points;
        for (int i = 0; i < 4000; ++i) {
            if (grid)
                points.append(point(random.bounded(40), random.bounded(100)));
            else
                points.append(point(random.bounded(10000.0), random.bounded(10000.0)));
        }
        std::sort(points.begin(), points.end());

        for (int q = 0; q < 2000; ++q) {
            const QPointF p = grid ? QPointF(random.bounded(44.0) - 2, random.bounded(104.0) - 2)
                                   : QPointF(random.bounded(10400.0) - 200, random.bounded(10400.0) - 200);
            double best = std::numeric_limits<double>::max();
            for (const DefPoint& candidate : points)
                best = qMin(best, squared(candidate, p));
            const DefPoint* found = findNearestPoint(points, p);
            QVERIFY(found);
            QVERIFY(found >= points.constData() && found < points.constData() + points.size());
            QCOMPARE(squared(*found, p), best);
        }
    }
};

VERDANO_TEST_MAIN(TestNearestPoint)
#include "tst_nearestpoint.moc"
