/*
 * Keeps one process-wide list of base folders and resolves resource file names against it.
 * initGlobalResourcePaths fills the list once: the standard app data locations, then the
 * application folder, with a folder from the resourcepath setting inserted second.
 * locateInResource tries each base in order and returns the first existing file, and
 * locateQueryInResource also reports a miss on the status line. Names are first checked with
 * isConfinedRelativePath, so that lookups stay beneath their bases. writableInResource builds a
 * path under the writable app data folder and creates its subfolder there.
 */
#include "resourcepaths.h"

#include "helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QStringList& globalResourcePaths()
{
    static QStringList paths; // function-local static: created once, thread-safe
    return paths;
}

void initGlobalResourcePaths()
{
    QStringList& paths = globalResourcePaths();
    // Only the first call fills the list, so a later change to the resourcepath setting is not
    // picked up.
    if (!paths.isEmpty())
        return;
    paths = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    QString userPath = QDir::fromNativeSeparators(QSettings().value(QStringLiteral("resourcepath")).toString());
    if (userPath.endsWith(QLatin1Char('/')))
        userPath.chop(1);
    paths.append(QCoreApplication::applicationDirPath());
    if (!userPath.isEmpty() && !paths.contains(userPath))
        paths.insert(qMin(1, paths.size()), userPath);
}

bool isConfinedRelativePath(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QString p = QDir::fromNativeSeparators(path);
    if (QDir::isAbsolutePath(p) || p.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = p.split(QLatin1Char('/'));
    // Only a whole ".." segment is rejected, so a name such as "a..b" passes.
    return !parts.contains(QStringLiteral(".."));
}

QString locateInResource(const QString& subFolder, const QString& fileName)
{
    if (fileName.isEmpty() || !isConfinedRelativePath(subFolder) || !isConfinedRelativePath(fileName))
        return QString();
    for (const QString& base : globalResourcePaths()) {
        const QString folder = subFolder.isEmpty() ? base : base + QLatin1Char('/') + subFolder;
        const QString candidate = concatPathFile(folder, fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QString locateQueryInResource(const QString& subFolder, const QString& fileName)
{
    const QString found = locateInResource(subFolder, fileName);
    if (found.isEmpty())
        showStatus(QStringLiteral("Ошибка открытия файла запроса: %1")
                       .arg(QDir::toNativeSeparators(concatPath(subFolder, fileName))));
    return found;
}

QString writableInResource(const QString& subFolder, const QString& fileName)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString name = QDir::fromNativeSeparators(fileName);
    // Only the last segment of fileName is kept. With no slash, lastIndexOf gives -1, so mid(0)
    // keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name == QLatin1String("..") || !isConfinedRelativePath(subFolder))
        return QString();
    const QString folder = subFolder.isEmpty() ? root : root + QLatin1Char('/') + subFolder;
    QDir().mkpath(folder);
    return concatPathFile(folder, name);
}
