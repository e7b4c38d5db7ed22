/*
 * Turns a HATCH entity's group pairs into contours through a state machine that take drives pair
 * by pair. Head waits for the path count (91); each path opens with its type flags (92), runs
 * through a polyline or an edge list, and closes with its source count (97). Points reach the last
 * contour through addPoint, which caps their total; any bad pair calls fail, which parks the
 * machine in Rest and marks the hatch broken.
 */
#include "hatchboundary.h"

#include "dxfshapes.h"
#include "finitenumber.h"
#include "sameplace.h"

#include <QtMath>

#include <cmath>

namespace {

// More points than a result of the import can hold rows for.
constexpr qint64 maxHatchPoints = 4 * 1024 * 1024;

// The groups of a line or arc edge, in the order of their places in the edge's table.
constexpr int edgeGroups[] = { 10, 20, 11, 21, 40, 50, 51, 73 };

bool samePlace(const QPointF& a, const QPointF& b)
{
    return isSamePlace(a.x(), a.y(), b.x(), b.y());
}

QPointF onCircle(const QPointF& centre, double radius, double degrees)
{
    const double angle = qDegreesToRadians(degrees);
    return QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
}

} // namespace

bool HatchBoundary::number(const QString& value, double& target)
{
    bool ok = false;
    target = toFiniteDouble(value, &ok);
    if (!ok)
        fail();
    return ok;
}

void HatchBoundary::addPoint(const QPointF& point)
{
    // The count runs over every contour, so the cap bounds the whole hatch; the point past it is
    // dropped.
    if (++m_pointCount > maxHatchPoints) {
        fail();
        return;
    }
    m_contours.last().append(point);
}

void HatchBoundary::startPath(int flags)
{
    m_contours.append(QVector<QPointF>());
    m_bulges.clear();
    m_seenX = m_seenY = false;
    m_hasBulge = false;
    // Bit 2 marks a polyline path; the others are made of edges.
    m_state = (flags & 2) ? State::PolylineHead : State::EdgeCount;
}

void HatchBoundary::closePolylinePath()
{
    // The contour is rebuilt so that each vertex is followed by its bulge's arc points: vertices
    // A, B, C give A, arc A to B, B, arc B to C, C, arc C to A.
    const QVector<QPointF> vertices = m_contours.last();
    m_contours.last().clear();
    for (int i = 0; i < vertices.size() && !m_broken; ++i) {
        addPoint(vertices.at(i));
        // The path is closed: the last vertex's bulge is the arc back to the first.
        for (const QPointF& point : bulgeArcPoints(vertices.at(i), vertices.at((i + 1) % vertices.size()), m_bulges.at(i)))
            addPoint(point);
    }
}

void HatchBoundary::appendArc(const QPointF& centre, double radius, double startAngle, double sweep)
{
    for (const QPointF& point : arcPoints(centre, radius, startAngle, sweep))
        addPoint(point);
    // arcPoints leaves out both ends: the end is added here, the start by the caller.
    addPoint(onCircle(centre, radius, startAngle + sweep));
}

void HatchBoundary::endEdge()
{
    auto has = [this](int place) { return (m_edgeSeen & (1u << place)) != 0; };
    QVector<QPointF>& contour = m_contours.last();
    auto startAt = [&](const QPointF& point) {
        // An edge that starts where the previous one ended does not repeat the shared point.
        if (contour.isEmpty() || !samePlace(contour.last(), point))
            addPoint(point);
    };
    if (m_edgeType == 1) {
        if (!has(0) || !has(1) || !has(2) || !has(3))
            return fail();
        startAt(QPointF(m_edge[0], m_edge[1]));
        addPoint(QPointF(m_edge[2], m_edge[3]));
        return;
    }
    const double radius = m_edge[4];
    // An arc needs its centre, radius and both angles; a radius of 0 or less breaks the hatch.
    if (!has(0) || !has(1) || !has(4) || !has(5) || !has(6) || !(radius > 0.0))
        return fail();
    const QPointF centre(m_edge[0], m_edge[1]);
    // Angles run counter-clockwise; a clockwise arc keeps them mirrored, so it starts at the
    // start angle's negative and turns the other way.
    const bool counterClockwise = !has(7) || m_edge[7] != 0.0;
    double sweep = std::fmod(m_edge[6] - m_edge[5], 360.0);
    // Example: angles 350 to 10 give fmod(-340, 360) = -340, plus 360 is 20 degrees; equal angles
    // give 0, which becomes a whole circle.
    if (sweep <= 0.0)
        sweep += 360.0;
    // Clockwise, 30 to 90 starts at -30 and turns by -60, ending at -90.
    const double start = counterClockwise ? m_edge[5] : -m_edge[5];
    startAt(onCircle(centre, radius, start));
    appendArc(centre, radius, start, counterClockwise ? sweep : -sweep);
}

void HatchBoundary::endPath(qint64 sources)
{
    QVector<QPointF>& contour = m_contours.last();
    // The closing repetition of the first point goes; fewer than three points left break the
    // hatch.
    if (contour.size() > 1 && samePlace(contour.first(), contour.last()))
        contour.removeLast();
    if (contour.size() < 3)
        return fail();
    ++m_paths;
    if (sources > 0)
        ++m_pathsWithSources;
    --m_pathsLeft;
    m_state = State::Sources;
}

void HatchBoundary::take(const QString& code, const QString& value)
{
    bool ok = false;
    const int group = code.toInt(&ok);
    if (!ok)
        return fail();
    switch (m_state) {
    case State::Head:
        if (group == 91) {
            m_pathsLeft = value.toLongLong(&ok);
            // A negative count breaks the hatch; a count of 0 goes straight to Rest, with no
            // contour yet not left out.
            if (!ok || m_pathsLeft < 0)
                return fail();
            m_state = m_pathsLeft > 0 ? State::PathType : State::Rest;
        }
        return;
    case State::Sources:
        // The handles of the objects that draw the path.
        if (group == 330)
            return;
        m_state = m_pathsLeft > 0 ? State::PathType : State::Rest;
        // The pair that ended the handles is handed on to the next state, not lost.
        return take(code, value);
    case State::PathType:
        if (group != 92)
            return fail();
        startPath(value.toInt(&ok));
        return ok ? void() : fail();
    case State::PolylineHead:
        // Group 72 says whether bulges follow, 93 gives a vertex count of at least 1, 73 is let
        // through unread; any other group breaks the hatch.
        if (group == 72) {
            m_hasBulge = value.toInt() != 0;
        } else if (group == 93) {
            m_left = value.toLongLong(&ok);
            if (!ok || m_left < 1)
                return fail();
            m_state = State::PolylineVertices;
        } else if (group != 73) {
            fail();
        }
        return;
    case State::PolylineVertices:
        if (group == 10 && m_left > 0 && !m_seenX) {
            m_seenX = number(value, m_x);
        } else if (group == 20 && m_left > 0 && m_seenX) {
            m_seenY = number(value, m_y);
        } else if (group == 42 && m_hasBulge && !m_bulges.isEmpty() && !m_seenX) {
            double bulge = 0.0;
            if (number(value, bulge))
                m_bulges.last() = bulge;
        } else if (group == 97 && m_left == 0 && !m_seenX) {
            closePolylinePath();
            if (!m_broken)
                endPath(value.toLongLong());
        } else {
            fail();
        }
        if (m_seenX && m_seenY) {
            // A vertex is whole when its y arrives; its bulge slot starts at 0, a straight edge.
            addPoint(QPointF(m_x, m_y));
            m_bulges.append(0.0);
            m_seenX = m_seenY = false;
            --m_left;
        }
        return;
    case State::EdgeCount:
        if (group != 93)
            return fail();
        m_left = value.toLongLong(&ok);
        if (!ok || m_left < 1)
            return fail();
        m_state = State::EdgeType;
        return;
    case State::EdgeType:
    case State::EdgeData:
        if (group == 72 && m_state == State::EdgeData) {
            endEdge();
            // A 72 after edge data ends that edge and opens the next: with 2 edges announced, a
            // third 72 brings m_left below 1 and breaks the hatch.
            if (m_broken || --m_left < 1)
                return fail();
        } else if (group == 97 && m_state == State::EdgeData) {
            endEdge();
            if (!m_broken && --m_left != 0)
                fail();
            if (!m_broken)
                endPath(value.toLongLong());
            return;
        } else if (m_state == State::EdgeData) {
            // Each known group fills its place in m_edge and sets that place's bit; any other
            // group breaks the hatch.
            for (int place = 0; place < int(std::size(edgeGroups)); ++place) {
                if (edgeGroups[place] == group) {
                    if (number(value, m_edge[place]))
                        m_edgeSeen |= 1u << place;
                    return;
                }
            }
            return fail();
        } else if (group != 72) {
            return fail();
        }
        m_edgeType = value.toInt();
        // Values of an earlier edge stay in m_edge, but the cleared bits keep has() from using
        // them.
        m_edgeSeen = 0;
        if (m_edgeType == 3 || m_edgeType == 4) {
            // An ellipse or a spline: the hatch is told as left out, its other groups unread.
            m_curved = true;
            m_state = State::Rest;
            return;
        }
        if (m_edgeType != 1 && m_edgeType != 2)
            return fail();
        m_state = State::EdgeData;
        return;
    case State::Rest:
        return;
    }
}

QVector<QVector<QPointF>> HatchBoundary::contours() const
{
    return leftOut() ? QVector<QVector<QPointF>>() : m_contours;
}

bool HatchBoundary::leftOut() const
{
    // Paths still announced at the end mean the entity stopped before all of them were read.
    return m_broken || m_curved || m_pathsLeft > 0;
}
