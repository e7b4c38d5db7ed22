#pragma once

#include <QPointF>
#include <QVector>

class QString;

// Whether a polyline's flags group (70) marks it closed: the lowest bit, whatever else is set
// beside it (8 for a 3D polyline, 128 for linetype generation).
bool isClosedPolylineFlag(const QString& value);

// The points that stand for the arc a bulge (group 42) puts between two vertices, the two
// vertices left out: one every 4 degrees at most, spread evenly, as GIS readers of DXF place
// them. A bulge of 0, or one that is no finite number, is a straight edge and gives none.
QVector<QPointF> bulgeArcPoints(const QPointF& from, const QPointF& to, double bulge);

// The points of the arc round `centre` that starts at `startAngle` and turns by `sweep`
// (degrees, negative clockwise, less than a whole turn or one), the two ends left out: one
// every 4 degrees at most, spread evenly, as GIS readers of DXF place them.
QVector<QPointF> arcPoints(const QPointF& centre, double radius, double startAngle, double sweep);

// Whether a DXF entity is a curve the readers leave out and tell: ARC, CIRCLE, ELLIPSE, SPLINE.
bool isSkippedDxfCurve(const QString& entity);
