/*
 * Finds the point nearest to `p` by a binary search on x, then scans outward both ways from there.
 * Each scan stops once the x gap alone exceeds the best distance found so far.
 */
#include "nearestpoint.h"

#include <QtNumeric>

#include <algorithm>

namespace {

double squaredDistance(const DefPoint& a, const QPointF& p)
{
    const double dx = a.x - p.x();
    const double dy = a.y - p.y();
    return dx * dx + dy * dy;
}

} // namespace

const DefPoint* findNearestPoint(const QVector<DefPoint>& points, const QPointF& p)
{
    // A NaN coordinate would make the lower_bound comparisons meaningless, so non-finite input
    // returns null.
    if (points.isEmpty() || !qIsFinite(p.x()) || !qIsFinite(p.y()))
        return nullptr;

    const auto begin = points.constBegin();
    const auto end = points.constEnd();
    // `lower` is the first point with x >= p.x, which needs `points` ascending by x.
    const auto lower = std::lower_bound(begin, end, p.x(), [](const DefPoint& a, double x) { return a.x < x; });

    const DefPoint* best = nullptr;
    double bestDistance = 0.0;
    auto consider = [&](const DefPoint& candidate) {
        const double distance = squaredDistance(candidate, p);
        if (!best || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    };
    auto beyondReach = [&](const DefPoint& candidate) {
        const double dx = candidate.x - p.x();
        return dx * dx > bestDistance;
    };

    // Seeding with both neighbours of p.x sets bestDistance before either scan. For example, with
    // x values 0, 5, 9 and p=(6,0), 9 gives 9 and 5 gives 1. Going back to 0 gives 36 > 1, which
    // stops the scan.
    if (lower != end)
        consider(*lower);
    if (lower != begin)
        consider(*(lower - 1));
    if (lower != end) {
        for (auto it = lower + 1; it != end; ++it) {
            if (beyondReach(*it))
                break;
            consider(*it);
        }
    }
    if (lower - begin >= 2) {
        // `it` is checked against `begin` before each decrement, so it never steps below the first
        // element.
        for (auto it = lower - 2;; --it) {
            if (beyondReach(*it))
                break;
            consider(*it);
            if (it == begin)
                break;
        }
    }
    return best;
}
