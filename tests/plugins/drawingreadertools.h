#pragma once

#include "drawingpeers.h"
#include "statusrelay.h"

#include <QString>
#include <QStringList>
#include <QTest>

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
