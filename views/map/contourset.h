#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

class SingleTable;

// The contours of one coordinate table: runs of usable points between its
// empty rows, with the path, closedness, area and length the map shows.
class ContourSet
{
public:
    // Rows 0 to rowCount - 1 of table.
    static ContourSet fromTable(const SingleTable* table, int rowCount);
    // A row is a point when both coordinates are valid cells whose values
    // convert to numbers; both readings of a table use this one rule.
    static bool usablePoint(const SingleTable* table, int row, QPointF& point);
    // The row's radius: a valid number in the radius column, else 0.
    static double radius(const SingleTable* table, int row);

    bool isEmpty() const { return m_contours.isEmpty(); }
    // Contours of two or more points as open polylines, single points with a
    // positive radius as circles, under the odd-even fill rule.
    QPainterPath path() const;
    // The same contours one path each, for drawing only what is on screen.
    QVector<QPainterPath> contourPaths() const;
    // Whether every contour of two or more points ends where it starts.
    bool closed() const;
    // The total length of all segments; no closing segment is added.
    double length() const;
    // The area enclosed under the odd-even rule: a contour lying inside an odd
    // number of others is a hole, every other contour adds its own area.
    double area() const;

private:
    struct Contour
    {
        QPolygonF points;
        double radius = 0;
    };
    QVector<Contour> m_contours;
};
