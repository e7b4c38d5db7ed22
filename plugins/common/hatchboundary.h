#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// Reads the boundary of a DXF HATCH from its group pairs, as GIS readers take it for a
// polygon: each boundary path is a contour, a polyline path with its bulges and an edge path
// of lines and circular arcs, the arcs as points every 4 degrees at most. Ellipse and spline
// edges are not read: a hatch with one is left out whole, as one whose groups do not keep to
// the form. Counts come from the file and size nothing; the points kept are bounded.
class HatchBoundary
{
public:
    // Takes the next pair of the entity, after the pair that names it.
    void take(const QString& code, const QString& value);
    // After the entity's last pair: the contours, each without the closing repetition of its
    // first vertex. Empty when the hatch is left out, or has no boundary path at all.
    QVector<QVector<QPointF>> contours() const;
    // Whether the hatch is left out: a curve it bounds by that is not read, or a broken form.
    bool leftOut() const;
    // Whether every path names the objects that draw it, which the drawing holds beside it.
    bool drawnByObjects() const { return m_paths > 0 && m_pathsWithSources == m_paths; }

private:
    enum class State { Head, PathType, PolylineHead, PolylineVertices, EdgeCount, EdgeType, EdgeData, Sources, Rest };

    void fail() { m_state = State::Rest, m_broken = true; }
    bool number(const QString& value, double& target);
    void addPoint(const QPointF& point);
    void startPath(int flags);
    // The edge read so far joins the path.
    void endEdge();
    // The path read so far is done; the sources of `sources` objects follow it.
    void endPath(qint64 sources);
    void closePolylinePath();
    void appendArc(const QPointF& centre, double radius, double startAngle, double sweep);

    State m_state = State::Head;
    bool m_broken = false;
    bool m_curved = false;
    qint64 m_pathsLeft = 0;
    qint64 m_paths = 0;
    qint64 m_pathsWithSources = 0;
    qint64 m_left = 0;
    qint64 m_pointCount = 0;
    QVector<QVector<QPointF>> m_contours;

    // The polyline path being read.
    bool m_hasBulge = false;
    bool m_seenX = false;
    bool m_seenY = false;
    double m_x = 0.0;
    double m_y = 0.0;
    QVector<double> m_bulges;

    // The edge being read: its type and its groups.
    int m_edgeType = 0;
    double m_edge[8] = {};
    unsigned m_edgeSeen = 0;
    // A spline's 97 may give its fit points or, past them, the path's sources.
    bool m_splineCountSeen = false;
};
