#pragma once

#include "testenvironment.h"
#include "testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

// How both import plug-ins begin the line that tells a drawing was cut short.
const QString cutPrefix = QStringLiteral("Ошибка: файл обрезан, чтение остановлено в строке ");

// How both import plug-ins tell the MIF objects of kinds they make nothing of: `kinds` as
// "Rect: 1, Text: 2".
inline QString skippedObjectsLine(const QString& path, const QString& kinds)
{
    return QStringLiteral("Внимание: в файле %1 пропущены объекты (%2). Они не импортированы.")
        .arg(QDir::toNativeSeparators(path), kinds);
}

inline QByteArray drawingFixture(const QString& name)
{
    return readFile(TestEnvironment::sourcePath(QStringLiteral("tests/fixtures/drawings/") + name));
}

// The sizes a drawing is cut to: every line boundary, the empty file among them.
inline QList<int> lineBoundaries(const QByteArray& content)
{
    QList<int> sizes { 0 };
    for (int i = 0; i < content.size(); ++i) {
        if (content.at(i) == '\n')
            sizes.append(i + 1);
    }
    return sizes;
}

// Whether a DXF cut to `size` reads as the whole: every section it opened is closed, and its
// entities are there; only what follows them may be missing.
inline bool dxfCutReadsWhole(const QByteArray& dxf, int size)
{
    const int entitiesEnd = dxf.indexOf("0\nENDSEC\n", dxf.indexOf("2\nENTITIES\n")) + 9;
    const int objectsStart = dxf.indexOf("0\nSECTION\n2\nOBJECTS\n");
    const int objectsEnd = dxf.indexOf("0\nENDSEC\n", objectsStart) + 9;
    return size >= entitiesEnd && !(size > objectsStart + 2 && size < objectsEnd);
}
