#pragma once

#include "drawingpeers.h"
#include "mapimport.h"
#include "statusrelay.h"

#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>

// The status lines the readers sent since the last take.
inline QStringList& readerStatusLines()
{
    static QStringList lines;
    return lines;
}

inline void collectReaderStatus(const QString& line)
{
    readerStatusLines().append(line);
}

inline QStringList takeReaderStatus()
{
    const QStringList lines = readerStatusLines();
    readerStatusLines().clear();
    return lines;
}

inline void startCollectingReaderStatus()
{
    contourfeed::setStatusFunc(&collectReaderStatus);
    readerStatusLines().clear();
}

// A reader set up as the object plug-in sets it up: UTF-8, numbering from 1,
// points named "н", objects named by `objectPref`.
inline void configureReader(
    MapImport& reader, QVector<DefPolygon>& result, const QString& path, const QString& objectPref)
{
    result.clear();
    reader.result = &result;
    reader.objectFileName = path;
    reader.pointPref = QStringLiteral("н");
    reader.pointStartNum = 1;
    reader.objectPref = objectPref;
    reader.objectStartNum = 1;
    reader.setEncoding("UTF-8");
}

// An object's contours as points, to set beside a peer's reading.
inline QVector<QVector<QPointF>> contourPoints(const DefPolygon& object)
{
    QVector<QVector<QPointF>> parts;
    for (const QVector<DefPoint>& contour : object.contours) {
        QVector<QPointF> points;
        for (const DefPoint& p : contour)
            points.append(QPointF(p.x, p.y));
        parts.append(points);
    }
    return parts;
}

// The point names that stand at two places in `objects`, letter case aside as the coordinate
// table compares them; `apart` says whether two points of one name are two places.
template <typename Apart>
QStringList namesAtTwoPlaces(const QVector<DefPolygon>& objects, Apart apart)
{
    QMap<QString, DefPoint> first;
    QStringList twice;
    for (const DefPolygon& object : objects) {
        for (const QVector<DefPoint>& contour : object.contours) {
            for (const DefPoint& p : contour) {
                const QString key = p.def.toCaseFolded();
                const auto known = first.constFind(key);
                if (known == first.cend())
                    first.insert(key, p);
                else if (apart(*known, p) && !twice.contains(p.def))
                    twice.append(p.def);
            }
        }
    }
    return twice;
}

// Farther apart than the tolerance.
inline QStringList namesAtTwoPlaces(const QVector<DefPolygon>& objects)
{
    return namesAtTwoPlaces(objects, [](const DefPoint& a, const DefPoint& b) { return !a.isSamePlace(b); });
}
