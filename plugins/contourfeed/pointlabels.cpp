#include "pointlabels.h"

#include "cutdrawing.h"

#include <QDir>
#include <QHash>
#include <QLineF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// A label names points no farther from it than this many heights of its letters: the number
// stands beside its corner at any scale, a third or so of its height away, seldom two.
constexpr double reachInHeights = 3.0;
// A label beyond this many points by X from its anchor looks no further: only a drawing made
// to be slow puts so many within a label's reach.
constexpr int maxScannedPerSide = 4096;
// Labels enough to learn from how the drawing sets its numbers.
constexpr int minConventionLabels = 5;

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    const double t = length > 0.0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

double distanceToBox(const QPointF& p, const QPolygonF& box)
{
    if (box.size() < 3)
        return std::numeric_limits<double>::infinity();
    if (box.containsPoint(p, Qt::OddEvenFill))
        return 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < box.size(); ++i)
        best = std::min(best, distanceToSegment(p, box.at(i), box.at((i + 1) % box.size())));
    return best;
}

// How far a label stands from a point as a reader sees it: from the point it is aligned on,
// or from its letters, which count a little farther, since a number's letters may run over a
// neighbour's corner while its anchor sits at its own.
double labelDistance(const PointLabel& label, const QPointF& p)
{
    const double anchor = QLineF(label.anchor, p).length();
    return std::min(anchor, distanceToBox(p, label.box) + label.height / 2.0);
}

// Points of `points` nearer than the twin tolerance join one place: the index of its first
// point for each point.
QVector<int> twinPlaces(const QVector<DefPoint>& points)
{
    QVector<int> parent(points.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&parent](int i) {
        while (parent.at(i) != i)
            i = parent[i] = parent.at(parent.at(i));
        return i;
    };
    for (int i = 0; i < points.size(); ++i) {
        for (int j = i + 1; j < points.size() && points.at(j).x - points.at(i).x <= twinPlaceTolerance; ++j) {
            if (std::hypot(points.at(j).x - points.at(i).x, points.at(j).y - points.at(i).y) > twinPlaceTolerance)
                continue;
            const int a = root(i);
            const int b = root(j);
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    for (int i = 0; i < points.size(); ++i)
        parent[i] = root(i);
    return parent;
}

struct Pair
{
    int rank;
    double distance;
    int label;
    int place;
    // The point of the place the distance is taken to.
    int point;
};

bool operator<(const Pair& a, const Pair& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.label != b.label)
        return a.label < b.label;
    return a.place < b.place;
}

// The pairs of one label with the places within its reach.
void addPairs(const QVector<DefPoint>& points, const QVector<bool>& markers, const QVector<int>& places,
    const PointLabel& label, int index, QVector<Pair>& pairs)
{
    const double reach = reachInHeights * label.height;
    QRectF area = label.box.boundingRect().united(QRectF(label.anchor, QSizeF(0.0, 0.0)));
    area.adjust(-reach, -reach, reach, reach);
    const auto byX = [](const DefPoint& p, double x) { return p.x < x; };
    // An attribute names the place of its own reference first, however far its letters stand.
    if (label.owned) {
        const double x = label.owner.x();
        for (auto it = std::lower_bound(points.cbegin(), points.cend(), x - DefPoint::epsilon, byX);
             it != points.cend() && it->x <= x + DefPoint::epsilon; ++it) {
            if (isSamePlace(it->x, it->y, x, label.owner.y())) {
                pairs.append({ 0, 0.0, index, places.at(int(it - points.cbegin())), int(it - points.cbegin()) });
                break;
            }
        }
    }
    auto consider = [&](int i) {
        const DefPoint& point = points.at(i);
        const QPointF p(point.x, point.y);
        if (p.y() < area.top() || p.y() > area.bottom())
            return;
        const double distance = labelDistance(label, p);
        if (distance <= reach)
            pairs.append({ markers.value(i) ? 1 : 2, distance, index, places.at(i), i });
    };
    const int start = int(std::lower_bound(points.cbegin(), points.cend(), label.anchor.x(), byX) - points.cbegin());
    for (int i = start, scanned = 0; i < points.size() && points.at(i).x <= area.right() && scanned < maxScannedPerSide;
         ++i, ++scanned)
        consider(i);
    for (int i = start - 1, scanned = 0; i >= 0 && points.at(i).x >= area.left() && scanned < maxScannedPerSide;
         --i, ++scanned)
        consider(i);
}

// The direction the label's letters run in.
QPointF letterDirection(const PointLabel& label)
{
    if (label.box.size() >= 2) {
        const QPointF run = label.box.at(1) - label.box.at(0);
        const double length = std::hypot(run.x(), run.y());
        if (length > 0.0)
            return run / length;
    }
    return QPointF(1.0, 0.0);
}

// Where the label's anchor stands from `point`, in heights of its letters along and across them.
QPointF offsetInHeights(const PointLabel& label, const QPointF& point)
{
    const QPointF along = letterDirection(label);
    const QPointF offset = (label.anchor - point) / label.height;
    return QPointF(QPointF::dotProduct(offset, along), QPointF::dotProduct(offset, QPointF(-along.y(), along.x())));
}

double median(QVector<double> values)
{
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The drawing's own way of setting a number beside its point, when it has one: CAD sets every
// label at one offset, up and to the right most often, and where that puts it nearer a
// neighbour's corner than its own, the reader still knows it by the way the others stand. The
// way is learnt from the labels whose nearest place is plain, the next one half as far again
// at least; it holds when most of them agree.
bool drawingConvention(
    const QVector<Pair>& pairs, const QVector<DefPoint>& points, const QVector<PointLabel>& labels, QPointF& convention)
{
    QVector<double> xs;
    QVector<double> ys;
    QVector<QPointF> offsets;
    for (int begin = 0; begin < pairs.size();) {
        int end = begin;
        const Pair* nearest = nullptr;
        double next = std::numeric_limits<double>::infinity();
        for (; end < pairs.size() && pairs.at(end).label == pairs.at(begin).label; ++end) {
            const Pair& pair = pairs.at(end);
            if (pair.rank == 0)
                continue;
            if (!nearest || pair.distance < nearest->distance) {
                if (nearest && nearest->place != pair.place)
                    next = std::min(next, nearest->distance);
                nearest = &pair;
            } else if (pair.place != nearest->place) {
                next = std::min(next, pair.distance);
            }
        }
        if (nearest && next >= 1.5 * nearest->distance) {
            const DefPoint& point = points.at(nearest->point);
            const QPointF offset = offsetInHeights(labels.at(nearest->label), QPointF(point.x, point.y));
            offsets.append(offset);
            xs.append(offset.x());
            ys.append(offset.y());
        }
        begin = end;
    }
    if (offsets.size() < minConventionLabels)
        return false;
    convention = QPointF(median(xs), median(ys));
    const double size = std::hypot(convention.x(), convention.y());
    const auto agrees = [&](const QPointF& offset) {
        return std::hypot(offset.x() - convention.x(), offset.y() - convention.y()) <= size / 4.0;
    };
    return size > 0.0 && std::count_if(offsets.cbegin(), offsets.cend(), agrees) * 2 > offsets.size();
}

} // namespace

int nameAfterLabels(QVector<DefPoint>& points, const QVector<bool>& markers, const QVector<PointLabel>& labels)
{
    const QVector<int> places = twinPlaces(points);
    QVector<bool> placeMarker(points.size(), false);
    for (int i = 0; i < points.size(); ++i) {
        if (markers.value(i))
            placeMarker[places.at(i)] = true;
    }
    QVector<bool> rankedMarkers(points.size());
    for (int i = 0; i < points.size(); ++i)
        rankedMarkers[i] = placeMarker.at(places.at(i));

    QVector<Pair> pairs;
    QVector<QString> keys(labels.size());
    for (int l = 0; l < labels.size(); ++l) {
        keys[l] = labels.at(l).def.toCaseFolded();
        if (!labels.at(l).def.isEmpty())
            addPairs(points, rankedMarkers, places, labels.at(l), l, pairs);
    }
    // A label that stands where the drawing sets numbers beside a point is that point's.
    QPointF convention;
    if (drawingConvention(pairs, points, labels, convention)) {
        for (Pair& pair : pairs) {
            if (pair.rank == 0)
                continue;
            const PointLabel& label = labels.at(pair.label);
            const DefPoint& point = points.at(pair.point);
            const QPointF apart = offsetInHeights(label, QPointF(point.x, point.y)) - convention;
            pair.distance = std::min(pair.distance, std::hypot(apart.x(), apart.y()) * label.height);
        }
    }
    std::sort(pairs.begin(), pairs.end());

    QVector<int> chosen(points.size(), -1);
    QVector<bool> labelUsed(labels.size(), false);
    QSet<QString> given;
    int named = 0;
    for (const Pair& pair : qAsConst(pairs)) {
        if (labelUsed.at(pair.label))
            continue;
        const QString& key = keys.at(pair.label);
        const int holder = chosen.at(pair.place);
        if (holder >= 0) {
            // The same number written twice at one corner, once with each plot drawn there, is
            // one name.
            if (keys.at(holder) == key) {
                labelUsed[pair.label] = true;
                ++named;
            }
            continue;
        }
        // A name already given names nothing more: the label is left, the place waits for another.
        if (given.contains(key))
            continue;
        given.insert(key);
        labelUsed[pair.label] = true;
        chosen[pair.place] = pair.label;
        ++named;
    }
    for (int i = 0; i < points.size(); ++i) {
        const int label = chosen.at(places.at(i));
        points[i].def = label >= 0 ? labels.at(label).def : QString();
    }
    const int withText = int(
        std::count_if(labels.cbegin(), labels.cend(), [](const PointLabel& label) { return !label.def.isEmpty(); }));
    return withText - named;
}

QString unplacedLabelsLine(const QString& fileName, int count)
{
    return countedFileLine("Внимание: в файле %1 подписей точек, не отнесённых ни к одной точке: %2. "
                           "Их обозначения не использованы.",
        fileName, count);
}

QString repeatedPointNamesLine(const QString& fileName, int count)
{
    return countedFileLine("Внимание: в файле точек %1 обозначений точек, повторённых в другом месте: %2. "
                           "Эти точки получили новые обозначения.",
        fileName, count);
}

int keepEachNameAtOnePlace(QVector<DefPoint>& points)
{
    QHash<QString, DefPoint> holders;
    int lost = 0;
    for (DefPoint& point : points) {
        if (point.def.isEmpty())
            continue;
        const QString key = point.def.toCaseFolded();
        const auto holder = holders.constFind(key);
        if (holder == holders.cend()) {
            holders.insert(key, point);
        } else if (std::hypot(holder->x - point.x, holder->y - point.y) > twinPlaceTolerance) {
            point.def.clear();
            ++lost;
        }
    }
    return lost;
}
