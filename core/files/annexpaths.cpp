/*
 * Resolves attachment cell texts to keys and tests whether paths lie within a folder. A
 * thread-local pointer names the package folder; PackageFolderScope points it at its own copy and
 * restores the outer one when destroyed, so scopes on one thread must end in reverse order.
 * annexKey and annexFolderOf rely on packageFolder, and insideFolder compares canonical paths.
 */
#include "annexpaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Null outside any scope, so packageFolder falls back to the current directory.
thread_local const QString* t_readFolder = nullptr;

} // namespace

QString packageFolder()
{
    return t_readFolder ? *t_readFolder : QDir::currentPath();
}

PackageFolderScope::PackageFolderScope(const QString& folder)
    : m_folder(folder)
    , m_outer(t_readFolder)
{
    t_readFolder = &m_folder;
}

PackageFolderScope::~PackageFolderScope()
{
    t_readFolder = m_outer;
}

QString annexKey(const QString& cellText)
{
    if (cellText.isEmpty() || QDir::isAbsolutePath(cellText))
        return cellText;
    return QDir::cleanPath(packageFolder() + QLatin1Char('/') + cellText);
}

QString annexFolderOf(const QString& key)
{
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return packageFolder();
    // A key such as "/a.png" gives "/" rather than an empty folder.
    return slash == 0 ? QStringLiteral("/") : key.left(slash);
}

namespace {

// A missing file cannot be canonicalised; its folder can, and decides where it would land.
QString canonicalOrParent(const QString& path)
{
    // For /pkg/new/x.png where only /pkg exists, tail grows to "/new/x.png" while current shrinks
    // to /pkg, whose canonical path is joined with that tail.
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString tail;
    while (!current.isEmpty()) {
        const QString real = QFileInfo(current).canonicalFilePath();
        if (!real.isEmpty())
            return tail.isEmpty() ? real : QDir::cleanPath(real + tail);
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QString();
        const QString name = current.mid(slash);
        // A ".." after a missing folder cannot be judged without the folder.
        if (name == QLatin1String("/.."))
            return QString();
        tail = name + tail;
        current = current.left(slash);
    }
    return QString();
}

} // namespace

bool insidePackageFolder(const QString& path)
{
    const QString folder = packageFolder();
    return insideFolder(QDir(folder).absoluteFilePath(path), folder);
}

bool insideFolder(const QString& path, const QString& folder)
{
    const QString real = canonicalOrParent(path);
    QString base = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty())
        return false;
    // The trailing slash keeps /pkg2 from counting as inside /pkg; the folder itself, lacking the
    // slash, is not inside either.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return real.startsWith(base);
}
