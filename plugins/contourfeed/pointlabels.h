#pragma once

#include "defpoint.h"

#include <QVector>

// Names the points of a drawing after the labels beside them. A label names the point nearest
// to it, and only when it lies nearer to that point than half the way to the point's nearest
// neighbour: the plot's name in its middle, or a number far from every point, names none. A
// point named by several labels takes the nearest. `points` are sorted and lie apart; their
// designations are replaced, by an empty one where no label names the point.
void nameAfterLabels(QVector<DefPoint>& points, const QVector<DefPoint>& labels);

// Keeps each designation at one place: of sorted points that carry the same designation
// (letter case aside, as the coordinate table compares them), the first keeps it and the others
// lose theirs, to be named anew.
void keepEachNameAtOnePlace(QVector<DefPoint>& points);
