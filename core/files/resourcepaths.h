#pragma once

#include <QString>
#include <QStringList>

// Base folders searched for resource files, first hit wins.
QStringList& globalResourcePaths();

void initGlobalResourcePaths();
QString locateInResource(const QString& subFolder, const QString& fileName);
// The same for a query file; when none is found, the status line names the file looked for
// beneath the resource folders and the result is empty.
QString locateQueryInResource(const QString& subFolder, const QString& fileName);
QString writableInResource(const QString& subFolder, const QString& fileName);
// A relative path that stays inside its base folder: not absolute, no "..".
bool isConfinedRelativePath(const QString& path);
