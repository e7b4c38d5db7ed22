#pragma once

#include "defpoint.h"

#include <QPointF>
#include <QVector>

// One imported object: its designation and its contours in drawing order. A closed contour
// ends with a vertex that repeats the designation of its first vertex.
struct DefPolygon
{
    QString def;
    QVector<QVector<DefPoint>> contours;

    // The centroid of the first contour.
    QPointF centroid() const;
};
Q_DECLARE_TYPEINFO(DefPolygon, Q_MOVABLE_TYPE);
