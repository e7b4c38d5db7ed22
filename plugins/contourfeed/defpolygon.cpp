/*
 * Finds a point that stands for an object: the area centroid of its first contour, or the mean of
 * its vertices when that contour encloses no area.
 */
#include "defpolygon.h"

QPointF DefPolygon::centroid() const
{
    if (contours.isEmpty() || contours.first().isEmpty())
        return QPointF(0.0, 0.0);
    const QVector<DefPoint>& points = contours.first();
    const int n = points.size();
    if (n == 1)
        return QPointF(points.first().x, points.first().y);

    double sum = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    // Shoelace sums over each edge, including the one from the last vertex back to the first; a
    // closing vertex that repeats the first adds an edge whose cross is zero, so closed and open
    // contours give the same sums.
    for (int i = 0; i < n; ++i) {
        const DefPoint& a = points.at(i);
        const DefPoint& b = points.at((i + 1) % n);
        const double cross = a.x * b.y - b.x * a.y;
        sum += cross;
        cx += (a.x + b.x) * cross;
        cy += (a.y + b.y) * cross;
    }
    const double area = sum / 2.0;
    // A signed area near zero would make the division below blow up, so a flat or single-place
    // contour falls back to the mean.
    if (qAbs(area) <= 1e-12) {
        // No area (a line or a single place): the vertices' mean still lies on the object.
        double mx = 0.0;
        double my = 0.0;
        for (const DefPoint& p : points) {
            mx += p.x;
            my += p.y;
        }
        return QPointF(mx / n, my / n);
    }
    // For the square (0,0),(2,0),(2,2),(0,2) the sums are 8, 24 and 24, the area 4, and the
    // centroid (1,1); a clockwise contour has negative sums and area, and their signs cancel.
    return QPointF(cx / (6.0 * area), cy / (6.0 * area));
}
