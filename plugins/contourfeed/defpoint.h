#pragma once

#include <QString>
#include <QtGlobal>

// A named point of a drawing. Points order by X, then by Y; the designation takes no part.
struct DefPoint
{
    // Coordinates closer than this in X and in Y are one and the same point.
    static constexpr double epsilon = 0.01;

    QString def;
    double x = 0.0;
    double y = 0.0;

    bool isSamePlace(const DefPoint& other) const
    {
        return qAbs(x - other.x) <= epsilon && qAbs(y - other.y) <= epsilon;
    }
};
Q_DECLARE_TYPEINFO(DefPoint, Q_MOVABLE_TYPE);

inline bool operator<(const DefPoint& a, const DefPoint& b)
{
    return a.x < b.x || (!(b.x < a.x) && a.y < b.y);
}
