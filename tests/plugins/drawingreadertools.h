#pragma once

#include "drawingpeers.h"
#include "mapimport.h"
#include "statusrelay.h"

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
