/*
 * Reads a coordinate table into contours and measures them. fromTable walks the rows in order,
 * ends a contour at each empty row and skips rows without two valid numeric coordinates. The kept
 * contours then feed path building, closedness, length and area. Area nests rings with an odd-even
 * point-in-polygon test, so that holes subtract. The geometric helpers work relative to the sizes
 * involved, to keep precision with large survey coordinates.
 */
#include "contourset.h"

#include "formtablecontrol.h"
#include "singletable.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Fails for an out-of-range column (such as -1 for an absent column), a cell listed as invalid by
// its flat index row × colCount + col, a null cell, a value that does not convert, and infinity or
// NaN.
bool numberAt(const SingleTable* table, int row, int col, double& value)
{
    if (col < 0 || col >= table->colCount || table->invalidCells.contains(row * table->colCount + col))
        return false;
    const QVariant& cell = table->data(row, col);
    if (cell.isNull())
        return false;
    bool ok = false;
    value = cell.toDouble(&ok);
    return ok && std::isfinite(value);
}

enum class Side { Inside, Outside, Boundary };

// Tests collinearity by the cross product, then requires the projection to fall between a and b; a
// degenerate edge matches only its own point.
bool onSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double ex = b.x() - a.x();
    const double ey = b.y() - a.y();
    const double px = p.x() - a.x();
    const double py = p.y() - a.y();
    if (ex == 0 && ey == 0)
        return px == 0 && py == 0;
    const double cross = ex * py - ey * px;
    // Relative to the sizes involved: survey coordinates are large numbers
    // whose differences carry rounding of the decimal values typed in.
    const double tolerance = 1e-9 * (std::abs(ex) + std::abs(ey)) * (std::abs(px) + std::abs(py));
    if (std::abs(cross) > tolerance)
        return false;
    const double dot = px * ex + py * ey;
    // dot runs from 0 at a to |ab|² at b: a=(0,0), b=(2,0), p=(1,0) gives dot 2, within 0 to 4.
    return dot >= -tolerance && dot <= ex * ex + ey * ey + tolerance;
}

// Odd-even crossing test; the polygon is taken as closed.
Side sideOf(const QPointF& p, const QPolygonF& polygon)
{
    bool inside = false;
    const int n = polygon.size();
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = polygon.at(j);
        const QPointF& b = polygon.at(i);
        if (onSegment(p, a, b))
            return Side::Boundary;
        // Only edges crossing the horizontal line through p count. Comparing both ends with a
        // strict > counts a vertex on that line once, and keeps a horizontal edge out of the
        // division.
        if ((b.y() > p.y()) != (a.y() > p.y())) {
            const double x = b.x() + (p.y() - b.y()) * (a.x() - b.x()) / (a.y() - b.y());
            if (p.x() < x)
                inside = !inside;
        }
    }
    return inside ? Side::Inside : Side::Outside;
}

// Contours may share vertices and edges (a hole touching its boundary), so the
// first vertex or edge middle that is not on the other contour decides.
bool liesInside(const QPolygonF& inner, const QPolygonF& outer)
{
    for (const QPointF& p : inner) {
        const Side side = sideOf(p, outer);
        if (side != Side::Boundary)
            return side == Side::Inside;
    }
    for (int i = 0; i + 1 < inner.size(); ++i) {
        const Side side = sideOf((inner.at(i) + inner.at(i + 1)) / 2, outer);
        if (side != Side::Boundary)
            return side == Side::Inside;
    }
    // Every vertex and edge middle lies on the outer boundary, so coinciding rings do not count as
    // nested.
    return false;
}

double shoelaceArea(const QPolygonF& polygon)
{
    double sum = 0;
    const int n = polygon.size();
    if (n < 3)
        return 0;
    // Relative to the first point, so that large survey coordinates keep their precision.
    const QPointF origin = polygon.first();
    for (int i = 0; i < n; ++i) {
        const QPointF a = polygon.at(i) - origin;
        // The modulo adds the last-to-first edge, so an open contour is measured as if closed.
        const QPointF b = polygon.at((i + 1) % n) - origin;
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(sum) / 2;
}

} // namespace

bool ContourSet::usablePoint(const SingleTable* table, int row, QPointF& point)
{
    double x = 0;
    double y = 0;
    if (!numberAt(table, row, table->control->xCol, x) || !numberAt(table, row, table->control->yCol, y))
        return false;
    point = QPointF(x, y);
    return true;
}

double ContourSet::radius(const SingleTable* table, int row)
{
    double r = 0;
    return numberAt(table, row, table->control->rCol, r) ? r : 0;
}

ContourSet ContourSet::fromTable(const SingleTable* table, int rowCount)
{
    ContourSet set;
    Contour current;
    auto finish = [&set, &current] {
        // A run is kept only when it can be drawn: two or more points, or a single point with a
        // positive radius, drawn as a circle.
        if (current.points.size() >= 2 || (current.points.size() == 1 && current.radius > 0))
            set.m_contours.append(current);
        current = Contour();
    };
    const int rows = std::min(rowCount, table->rowCount);
    const bool hasRadius = table->control->rCol >= 0;
    for (int row = 0; row < rows; ++row) {
        if (table->emptyRows.contains(row)) {
            finish();
            continue;
        }
        QPointF point;
        if (!usablePoint(table, row, point))
            continue;
        current.points.append(point);
        // Each usable row overwrites the radius, so a contour keeps the radius of its last usable
        // row.
        current.radius = hasRadius ? radius(table, row) : 0;
    }
    finish();
    return set;
}

namespace {

void addContour(QPainterPath& path, const QPolygonF& points, double radius)
{
    if (points.size() >= 2) {
        path.addPolygon(points);
    } else {
        // One point only here; fromTable keeps a single point only when its radius is positive.
        const QPointF& c = points.first();
        path.addEllipse(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius));
    }
}

} // namespace

QPainterPath ContourSet::path() const
{
    QPainterPath path;
    for (const Contour& contour : m_contours)
        addContour(path, contour.points, contour.radius);
    return path;
}

QVector<QPainterPath> ContourSet::contourPaths() const
{
    QVector<QPainterPath> paths;
    paths.reserve(m_contours.size());
    for (const Contour& contour : m_contours) {
        QPainterPath path;
        addContour(path, contour.points, contour.radius);
        paths.append(path);
    }
    return paths;
}

bool ContourSet::closed() const
{
    for (const Contour& contour : m_contours) {
        // Single-point circles do not affect closedness.
        if (contour.points.size() >= 2 && contour.points.first() != contour.points.last())
            return false;
    }
    return true;
}

double ContourSet::length() const
{
    double length = 0;
    for (const Contour& contour : m_contours) {
        const QPolygonF& p = contour.points;
        for (int i = 1; i < p.size(); ++i)
            length += std::hypot(p.at(i).x() - p.at(i - 1).x(), p.at(i).y() - p.at(i - 1).y());
    }
    return length;
}

double ContourSet::area() const
{
    struct Ring
    {
        const QPolygonF* polygon;
        QRectF bounds;
        double area;
    };
    QVector<Ring> rings;
    for (const Contour& contour : m_contours) {
        const double a = shoelaceArea(contour.points);
        // Rings with fewer than three points or zero area neither add area nor act as containers.
        if (a > 0)
            rings.append({ &contour.points, contour.points.boundingRect(), a });
    }
    double total = 0;
    for (int i = 0; i < rings.size(); ++i) {
        const Ring& ring = rings.at(i);
        int depth = 0;
        for (int j = 0; j < rings.size(); ++j) {
            const Ring& other = rings.at(j);
            // A ring inside another is no larger and lies within its bounds.
            if (j != i && other.area >= ring.area && other.bounds.contains(ring.bounds)
                && liesInside(*ring.polygon, *other.polygon))
                ++depth;
        }
        // Even depth adds and odd depth subtracts. An outer ring of 100 around a hole of 20 gives
        // 80. An island inside that hole has depth 2 and adds back.
        total += depth % 2 == 0 ? ring.area : -ring.area;
    }
    // Clamped at zero in case the subtracted rings outweigh the rings that contain them.
    return std::max(total, 0.0);
}
