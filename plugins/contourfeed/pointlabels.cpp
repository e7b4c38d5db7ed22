#include "pointlabels.h"

#include "nearestpoint.h"

#include <QPointF>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

double squaredDistance(const DefPoint& a, const DefPoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The squared distance from point `index` to the nearest other point, infinite for a point
// alone. Only the columns of equal X within reach are looked at, each by a bisection on Y, so
// that points aligned on a grid cost no walk along their column.
double nearestOtherSquared(const QVector<DefPoint>& points, int index)
{
    const DefPoint& point = points.at(index);
    const auto begin = points.cbegin();
    const auto end = points.cend();
    const auto self = begin + index;
    auto xBefore = [](const DefPoint& p, double x) { return p.x < x; };
    auto xAfter = [](double x, const DefPoint& p) { return x < p.x; };
    auto yBefore = [](const DefPoint& p, double y) { return p.y < y; };
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](QVector<DefPoint>::const_iterator it) { best = std::min(best, squaredDistance(*it, point)); };
    // The nearest of one column, with `at` the first of it not below the point.
    auto considerColumn = [&](QVector<DefPoint>::const_iterator column, QVector<DefPoint>::const_iterator columnEnd) {
        const auto at = std::lower_bound(column, columnEnd, point.y, yBefore);
        if (at != columnEnd)
            consider(at);
        if (at != column)
            consider(at - 1);
    };

    const auto ownStart = std::lower_bound(begin, self, point.x, xBefore);
    const auto ownEnd = std::upper_bound(self, end, point.x, xAfter);
    if (self != ownStart)
        consider(self - 1);
    if (self + 1 != ownEnd)
        consider(self + 1);
    // Columns to the right, then to the left, until one lies too far by its X alone.
    for (auto column = ownEnd; column != end;) {
        const double dx = column->x - point.x;
        if (dx * dx > best)
            break;
        const auto columnEnd = std::upper_bound(column, end, column->x, xAfter);
        considerColumn(column, columnEnd);
        column = columnEnd;
    }
    for (auto columnEnd = ownStart; columnEnd != begin;) {
        const double x = (columnEnd - 1)->x;
        const double dx = x - point.x;
        if (dx * dx > best)
            break;
        const auto column = std::lower_bound(begin, columnEnd, x, xBefore);
        considerColumn(column, columnEnd);
        columnEnd = column;
    }
    return best;
}

} // namespace

void nameAfterLabels(QVector<DefPoint>& points, const QVector<DefPoint>& labels)
{
    QVector<const DefPoint*> chosen(points.size(), nullptr);
    QVector<double> chosenDistance(points.size(), 0.0);
    for (const DefPoint& label : labels) {
        if (label.def.isEmpty())
            continue;
        const DefPoint* nearest = findNearestPoint(points, QPointF(label.x, label.y));
        if (!nearest)
            return;
        const int index = int(nearest - points.constData());
        const double distance = squaredDistance(*nearest, label);
        // Half the way, squared: a quarter of the squared distance.
        if (!(distance < nearestOtherSquared(points, index) / 4.0))
            continue;
        if (!chosen.at(index) || distance < chosenDistance.at(index)) {
            chosen[index] = &label;
            chosenDistance[index] = distance;
        }
    }
    for (int i = 0; i < points.size(); ++i)
        points[i].def = chosen.at(i) ? chosen.at(i)->def : QString();
}

void keepEachNameAtOnePlace(QVector<DefPoint>& points)
{
    QSet<QString> seen;
    for (DefPoint& point : points) {
        if (point.def.isEmpty())
            continue;
        const QString key = point.def.toCaseFolded();
        if (seen.contains(key))
            point.def.clear();
        else
            seen.insert(key);
    }
}
