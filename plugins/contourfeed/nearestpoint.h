#pragma once

#include "defpoint.h"

#include <QPointF>
#include <QVector>

// The element of `points` nearest to `p` (squared Euclidean distance), or null for an empty
// vector or a point that is no finite number. `points` must be sorted by the DefPoint order.
// The pointer is valid until `points` changes.
const DefPoint* findNearestPoint(const QVector<DefPoint>& points, const QPointF& p);
