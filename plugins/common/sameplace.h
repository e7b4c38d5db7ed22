#pragma once

#include <QtGlobal>

// Coordinates of a drawing closer than this in X and in Y stand for one and the same point.
constexpr double samePlaceTolerance = 0.01;

inline bool isSamePlace(double x1, double y1, double x2, double y2)
{
    return qAbs(x1 - x2) <= samePlaceTolerance && qAbs(y1 - y2) <= samePlaceTolerance;
}
