#pragma once

#include "sameplace.h"

#include <QString>
#include <QtGlobal>

// A named point of a drawing. Points order by X, then by Y; the designation takes no part.
struct DefPoint
{
    static constexpr double epsilon = samePlaceTolerance;

    QString def;
    double x = 0.0;
    double y = 0.0;

    bool isSamePlace(const DefPoint& other) const { return ::isSamePlace(x, y, other.x, other.y); }
};
Q_DECLARE_TYPEINFO(DefPoint, Q_MOVABLE_TYPE);

inline bool operator<(const DefPoint& a, const DefPoint& b)
{
    return a.x < b.x || (!(b.x < a.x) && a.y < b.y);
}
