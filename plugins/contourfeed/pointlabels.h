#pragma once

#include "defpoint.h"

#include <QPointF>
#include <QPolygonF>
#include <QVector>

// A label of a drawing as it stands on the sheet: its text, the point it is aligned on, the
// box its letters take and their height. An attribute of a block reference belongs to the
// reference's place.
struct PointLabel
{
    QString def;
    QPointF anchor;
    QPolygonF box;
    double height = 1.0;
    bool owned = false;
    QPointF owner;
};

// Places nearer than this stand for one point: a corner drawn twice, once with each of two
// plots drawn apart, lies a centimetre or two from itself.
constexpr double twinPlaceTolerance = 0.05;

// Names the points of a drawing after the labels beside them, as a surveyor reads the sheet:
// each label names one point and each point takes one label, the nearest pairs first, a
// reference's own attribute before all, markers before the bare corners of contours; where the
// drawing sets its numbers at one offset from their points, a label at that offset counts as
// nearest. A label names no point farther from it than its letters are high, a few times over,
// and no name is given at two places. `points` are sorted and lie apart; `markers` tells which
// are markers. Their designations are replaced, by an empty one where no label names the point;
// twin places take one name. Returns the number of labels that name no point.
int nameAfterLabels(QVector<DefPoint>& points, const QVector<bool>& markers, const QVector<PointLabel>& labels);

// The status line of a point drawing whose labels, `count` of them, name no point.
QString unplacedLabelsLine(const QString& fileName, int count);

// The status line of a point drawing whose points, `count` of them, lost a designation another
// place carries.
QString repeatedPointNamesLine(const QString& fileName, int count);

// Keeps each designation at one place: of sorted points that carry the same designation
// (letter case aside, as the coordinate table compares them), the first keeps it, and so do
// its twins; the others lose theirs, to be named anew. Returns the number of designations lost.
int keepEachNameAtOnePlace(QVector<DefPoint>& points);
