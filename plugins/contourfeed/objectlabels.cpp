#include "objectlabels.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

struct Shape
{
    // Whether the object has a vertex at all.
    bool placed = false;
    bool closed = false;
    // Of the first contour, to find the innermost of nested objects.
    double area = 0.0;
    QPointF centre;
    // How far from the centre a label may stand: the farthest vertex of the first contour.
    double reach = 0.0;
    // The labels that may name the object lie in it.
    QRectF box;
    int vertices = 0;
};

// The vertices the matching may visit in all: a drawing of many large objects over many labels
// would otherwise hold the dialog for hours. Past it the objects left are named anew, and told.
constexpr qint64 vertexVisits = 50 * 1000 * 1000;

struct Pair
{
    double distance;
    int object;
    int label;
};

bool isClosedContour(const QVector<DefPoint>& contour)
{
    return contour.size() >= 4 && contour.first().isSamePlace(contour.last());
}

Shape shapeOf(const DefPolygon& object)
{
    Shape shape;
    if (object.contours.isEmpty() || object.contours.first().isEmpty())
        return shape;
    shape.placed = true;
    shape.closed = std::all_of(object.contours.cbegin(), object.contours.cend(), isClosedContour);
    shape.centre = object.centroid();
    const QVector<DefPoint>& outer = object.contours.first();
    double twiceArea = 0.0;
    for (int i = 0, j = outer.size() - 1; i < outer.size(); j = i++) {
        twiceArea += outer.at(j).x * outer.at(i).y - outer.at(i).x * outer.at(j).y;
        shape.reach
            = std::max(shape.reach, std::hypot(outer.at(i).x - shape.centre.x(), outer.at(i).y - shape.centre.y()));
    }
    shape.area = std::abs(twiceArea) / 2.0;
    for (const QVector<DefPoint>& contour : object.contours)
        shape.vertices += contour.size();
    double left = shape.centre.x();
    double right = left;
    double bottom = shape.centre.y();
    double top = bottom;
    for (const QVector<DefPoint>& contour : object.contours) {
        for (const DefPoint& vertex : contour) {
            left = std::min(left, vertex.x);
            right = std::max(right, vertex.x);
            bottom = std::min(bottom, vertex.y);
            top = std::max(top, vertex.y);
        }
    }
    const double margin = shape.reach + DefPoint::epsilon;
    shape.box = QRectF(QPointF(left - margin, bottom - margin), QPointF(right + margin, top + margin));
    return shape;
}

// Even-odd over every contour, so that a label in a hole is not inside.
bool contains(const DefPolygon& object, const QPointF& place)
{
    bool inside = false;
    for (const QVector<DefPoint>& contour : object.contours) {
        for (int i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
            const DefPoint& a = contour.at(i);
            const DefPoint& b = contour.at(j);
            if ((a.y > place.y()) != (b.y > place.y())
                && place.x() < (b.x - a.x) * (place.y() - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    return inside;
}

// The distance from `place` to the object's outline, and whether the place stands within
// reach: near the centre, or in front of an edge no farther than that edge is long (a
// narrow plot's label stands in the street before its short edge).
double outlineDistance(const DefPolygon& object, const Shape& shape, const QPointF& place, bool& inReach)
{
    inReach = std::hypot(place.x() - shape.centre.x(), place.y() - shape.centre.y())
        <= shape.reach + DefPoint::epsilon;
    double nearest = std::numeric_limits<double>::infinity();
    for (const QVector<DefPoint>& contour : object.contours) {
        for (int i = 0; i < contour.size(); ++i) {
            const QPointF a(contour.at(i).x, contour.at(i).y);
            if (contour.size() == 1) {
                nearest = std::min(nearest, std::hypot(place.x() - a.x(), place.y() - a.y()));
                continue;
            }
            if (i + 1 == contour.size())
                break;
            const QPointF b(contour.at(i + 1).x, contour.at(i + 1).y);
            const QPointF edge = b - a;
            const double length2 = QPointF::dotProduct(edge, edge);
            const double t = length2 > 0.0 ? QPointF::dotProduct(place - a, edge) / length2 : 0.0;
            const QPointF foot = a + edge * std::clamp(t, 0.0, 1.0);
            const double distance = std::hypot(place.x() - foot.x(), place.y() - foot.y());
            nearest = std::min(nearest, distance);
            const double front = std::min(std::sqrt(length2), shape.reach);
            if (t >= 0.0 && t <= 1.0 && distance <= front + DefPoint::epsilon)
                inReach = true;
        }
    }
    return nearest;
}

QPointF placeOf(const DefPoint& label)
{
    return QPointF(label.x, label.y);
}

// Nearest pairs first; among equals the object read first, then the label first in order.
void assign(QVector<Pair>& pairs, QVector<int>& labelOf, QVector<bool>& taken, int first)
{
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return std::tie(a.distance, a.object, a.label) < std::tie(b.distance, b.object, b.label);
    });
    for (const Pair& pair : qAsConst(pairs)) {
        int& label = labelOf[pair.object - first];
        if (label < 0 && !taken.at(pair.label)) {
            label = pair.label;
            taken[pair.label] = true;
        }
    }
    pairs.clear();
}

} // namespace

QVector<int> matchObjectLabels(const QVector<DefPolygon>& objects, int first, const QVector<DefPoint>& labels)
{
    const int count = std::max(0, objects.size() - first);
    QVector<int> labelOf(count, -1);
    if (count == 0 || labels.isEmpty())
        return labelOf;
    QVector<Shape> shapes;
    shapes.reserve(count);
    for (int i = first; i < objects.size(); ++i)
        shapes.append(shapeOf(objects.at(i)));

    // The labels near each object, found through their order by x.
    auto byX = [](const DefPoint& label, double x) { return label.x < x; };
    qint64 visitsLeft = vertexVisits;
    auto visit = [&](int o) {
        visitsLeft -= shapes.at(o).vertices;
        return visitsLeft >= 0;
    };
    QVector<QVector<int>> near(count);
    // The closed objects each label stands inside.
    QVector<QVector<int>> containers(labels.size());
    for (int o = 0; o < count; ++o) {
        const Shape& shape = shapes.at(o);
        if (!shape.placed)
            continue;
        auto it = std::lower_bound(labels.cbegin(), labels.cend(), shape.box.left(), byX);
        for (; it != labels.cend() && it->x <= shape.box.right() && visitsLeft >= 0; ++it) {
            --visitsLeft;
            if (it->y < shape.box.top() || it->y > shape.box.bottom())
                continue;
            if (!visit(o))
                break;
            const int label = int(it - labels.cbegin());
            near[o].append(label);
            if (shape.closed && contains(objects.at(first + o), placeOf(*it)))
                containers[label].append(o);
        }
    }

    QVector<bool> taken(labels.size(), false);
    QVector<Pair> pairs;
    // A label names the innermost object it stands in, the one nearest to the centre where an
    // object holds several.
    QVector<int> innermostOf(labels.size(), -1);
    for (int label = 0; label < labels.size(); ++label) {
        const QVector<int>& in = containers.at(label);
        if (in.isEmpty())
            continue;
        const int innermost = *std::min_element(in.cbegin(), in.cend(),
            [&](int a, int b) { return std::tie(shapes.at(a).area, a) < std::tie(shapes.at(b).area, b); });
        innermostOf[label] = innermost;
        const QPointF centre = shapes.at(innermost).centre;
        pairs.append({ std::hypot(labels.at(label).x - centre.x(), labels.at(label).y - centre.y()), first + innermost,
            label });
    }
    assign(pairs, labelOf, taken, first);

    // A label inside an object is free only to the objects inside that one too.
    auto freeTo = [&](int label, int o) {
        const int k = innermostOf.at(label);
        return k < 0 || k == o || (visit(k) && contains(objects.at(first + k), shapes.at(o).centre));
    };
    for (const bool closed : { true, false }) {
        for (int o = 0; o < count; ++o) {
            if (shapes.at(o).closed != closed || labelOf.at(o) >= 0)
                continue;
            for (const int label : near.at(o)) {
                if (taken.at(label) || !freeTo(label, o) || !visit(o))
                    continue;
                bool inReach = false;
                const double distance
                    = outlineDistance(objects.at(first + o), shapes.at(o), placeOf(labels.at(label)), inReach);
                if (inReach)
                    pairs.append({ distance, first + o, label });
            }
        }
        assign(pairs, labelOf, taken, first);
    }
    return labelOf;
}
