/*
 * Checks DefPolygon::centroid against table rows. Each row's contours become DefPoint vectors
 * through contour() and are appended to a fresh DefPolygon. The returned point must match the
 * expected one within 1e-6 on each axis. The rows expect that only the first contour counts, and
 * that a missing or empty first contour gives the origin. A polygon of either orientation, open or
 * closed, gives its area centroid, and vertices that enclose no area give their plain mean.
 */
#include "defpolygon.h"
#include "testenvironment.h"

namespace {

// Copies only the coordinates; each DefPoint keeps its default designation.
QVector<DefPoint> contour(const QVector<QPointF>& vertices)
{
    QVector<DefPoint> result;
    for (const QPointF& v : vertices) {
        DefPoint p;
        p.x = v.x();
        p.y = v.y();
        result.append(p);
    }
    return result;
}

} // namespace

using Contours = QVector<QVector<QPointF>>;
// Lets QTest hold the nested vector in a data column; without it addColumn<Contours> would not
// build.
Q_DECLARE_METATYPE(Contours)

class TestDefPolygon : public QObject
{
    Q_OBJECT
private slots:
    void centroid_data()
    {
        QTest::addColumn<Contours>("contours");
        QTest::addColumn<QPointF>("centroid");
        const QVector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        QTest::newRow("no contour") << Contours() << QPointF(0, 0);
        QTest::newRow("empty first contour") << Contours({{}, square}) << QPointF(0, 0);
        QTest::newRow("one vertex") << Contours({{{3, 4}}}) << QPointF(3, 4);
        QTest::newRow("closed square") << Contours({square}) << QPointF(5, 5);
        QTest::newRow("open square") << Contours({square.mid(0, 4)}) << QPointF(5, 5);
        QTest::newRow("clockwise square")
            << Contours({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}}) << QPointF(5, 5);
        QTest::newRow("only the first contour counts")
            << Contours({square, {{100, 100}, {200, 100}, {200, 200}}}) << QPointF(5, 5);
        QTest::newRow("triangle") << Contours({{{0, 0}, {6, 0}, {0, 3}}}) << QPointF(2, 1);
        // The L is three unit squares centred at (0.5, 0.5), (1.5, 0.5) and (0.5, 1.5), so each
        // axis averages to 2.5 / 3 = 5/6.
        QTest::newRow("L shape") << Contours({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}})
                                 << QPointF(5.0 / 6.0, 5.0 / 6.0);
        QTest::newRow("collinear: the mean") << Contours({{{0, 0}, {1, 1}, {5, 5}}}) << QPointF(2, 2);
        QTest::newRow("two vertices: the mean") << Contours({{{0, 0}, {4, 2}}}) << QPointF(2, 1);
        // The mean counts the repeated start as well: x = (0 + 3 + 0) / 3 = 1.
        QTest::newRow("closed line counts the repeat") << Contours({{{0, 0}, {3, 0}, {0, 0}}}) << QPointF(1, 0);
        // Coordinates in the millions check that the result still holds to 1e-6 there.
        QTest::newRow("far from the origin")
            << Contours({{{5000000, 7000000}, {5000010, 7000000}, {5000010, 7000010}, {5000000, 7000010}}})
            << QPointF(5000005, 7000005);
    }
    void centroid()
    {
        QFETCH(Contours, contours);
        QFETCH(QPointF, centroid);
        DefPolygon polygon;
        for (const auto& vertices : contours)
            polygon.contours.append(contour(vertices));
        const QPointF result = polygon.centroid();
        QVERIFY2(qAbs(result.x() - centroid.x()) < 1e-6 && qAbs(result.y() - centroid.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(result.x(), 0, 'f', 9).arg(result.y(), 0, 'f', 9)));
    }
};

VERDANO_TEST_MAIN(TestDefPolygon)
#include "tst_defpolygon.moc"
