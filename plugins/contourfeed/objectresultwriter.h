#pragma once

#include "defpolygon.h"
#include "geometryinfo.h"
#include "resultlimit.h"

#include <QMap>
#include <QString>
#include <QVector>

// Writes the objects as the one "FormTable" element the host imports: a row per object with
// its designation and its nested coordinate table. The text is measured as it grows, so a
// drawing too big to import stops the writing with a status line instead of the program.
class ObjectResultWriter
{
public:
    static constexpr int defaultLimit = importResultLimit;

    QString tableName;
    QString coordTableName;
    bool update = false;
    GeometryInfo geometryInfo;
    QMap<int, QString> fieldNumValueMap;
    // The most characters the text may hold.
    int limit = defaultLimit;

    // The text, or an empty string after the status line when it would pass `limit`.
    QString write(const QVector<DefPolygon>& objects) const;

    // What write() spends at most on the outer table, on an object's row without its points,
    // on a point row and on a row between contours: a reader adds them up as it goes.
    qint64 tableLength() const;
    qint64 objectLength(const QString& def) const;
    qint64 pointLength(const DefPoint& point) const;
    static constexpr qint64 separatorLength = 19;
    // The status line of a result past `limit`.
    QString tooBigLine() const;

private:
    int estimatedLength(const QVector<DefPolygon>& objects, int columns) const;
};
