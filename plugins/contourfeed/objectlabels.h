#pragma once

#include "defpoint.h"
#include "defpolygon.h"

#include <QVector>

// Which label names which object, as a surveyor reads the drawing. A label inside an object
// names it, the innermost object where objects nest; an object without one takes the nearest
// free label within its reach, objects of closed contours before lines, the nearest pairs
// first. A label names one object at most, and a label inside an object names no object that
// lies outside that one: an unlabelled road beside a plot does not take the plot's label.
//
// `labels` are sorted by x. The result holds, for each object from `first` on, the index of
// its label in `labels`, or -1 for an object no label names.
QVector<int> matchObjectLabels(const QVector<DefPolygon>& objects, int first, const QVector<DefPoint>& labels);
