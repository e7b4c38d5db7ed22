/*
 * Gives the forming tests their small package structures and builds native file text for them.
 * formingPack sets up one PackListControl per process on its first call: it adds the fixtures
 * folder to the global resource paths, keeps the list alive and reads "Verdano" from it. Every
 * call after that only switches the current pack. nativeText wraps table text in a Pack element,
 * and rowsText and cellText build the FormTable, Row and Cell markup that goes inside it,
 * inserting names and values with no XML escaping.
 */
#pragma once

#include "keepalive.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "testenvironment.h"

// The small package structures of tests/fixtures/forming, with their queries.
inline PackControl* formingPack(const QString& name)
{
    static PackListControl* list = nullptr;
    if (!list) {
        initGlobalResourcePaths();
        QStringList& paths = globalResourcePaths();
        // The fixtures go in at index 1, or at 0 when the list is empty, so an existing first path
        // stays ahead of them.
        paths.insert(qMin(1, paths.size()), TestEnvironment::sourcePath(QStringLiteral("tests/fixtures/forming")));
        list = keepAlive(new PackListControl(nullptr));
        list->readFromXmlFile(QStringLiteral("Verdano"));
    }
    return list->setCurrentPack(name);
}

// A native file of the given tables, of any structure.
inline QByteArray nativeText(const QString& packName, const QString& tables)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pack Name=\"%1\">%2</Pack>\n")
        .arg(packName, tables)
        .toUtf8();
}

inline QString rowsText(const QString& table, const QStringList& rows)
{
    QString text = QStringLiteral("<FormTable Name=\"%1\">").arg(table);
    for (const QString& row : rows)
        text += QStringLiteral("<Row>%1</Row>").arg(row);
    return text + QStringLiteral("</FormTable>");
}

inline QString cellText(const QString& name, const QString& value)
{
    return QStringLiteral("<Cell Name=\"%1\">%2</Cell>").arg(name, value);
}
