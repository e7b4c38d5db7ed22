#pragma once

#include "defpolygon.h"
#include "geometryinfo.h"

#include <QMap>
#include <QString>
#include <QVector>

// Writes the objects as the one "FormTable" element the host imports: a row per object with
// its designation and its nested coordinate table. The text is measured as it grows, so a
// drawing too big to import stops the writing with a status line instead of the program.
class ObjectResultWriter
{
public:
    // Far below the largest string Qt can hold, with room for the copies the host makes.
    static constexpr int defaultLimit = 256 * 1024 * 1024;

    QString tableName;
    QString coordTableName;
    bool update = false;
    GeometryInfo geometryInfo;
    QMap<int, QString> fieldNumValueMap;
    // The most characters the text may hold.
    int limit = defaultLimit;

    // The text, or an empty string after the status line when it would pass `limit`.
    QString write(const QVector<DefPolygon>& objects) const;

private:
    int estimatedLength(const QVector<DefPolygon>& objects, int columns) const;
};
