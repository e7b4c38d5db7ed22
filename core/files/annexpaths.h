#pragma once

#include <QString>

// The one spelling of an attachment path: the watcher's file states, the
// copier's results and the image cache's keys all use it, so a change the
// watcher reports reaches the cached image. An absolute cell text stays as it
// is; a relative one is resolved against the package folder and cleaned.
QString annexKey(const QString& cellText);

// The folder relative attachment names lead into: the current directory, or, on the
// thread reading a package, that package's folder until the read ends.
QString packageFolder();

// While it lives, packageFolder() on this thread is folder: a package being read has
// its attachment names checked against its own folder, while the current directory
// still belongs to the package shown.
class PackageFolderScope
{
public:
    explicit PackageFolderScope(const QString& folder);
    ~PackageFolderScope();
    PackageFolderScope(const PackageFolderScope&) = delete;
    PackageFolderScope& operator=(const PackageFolderScope&) = delete;

private:
    const QString m_folder;
    const QString* const m_outer;
};

// The folder part of a key made by annexKey.
QString annexFolderOf(const QString& key);

// True when the file or folder lies inside the package folder, decided on
// canonical paths (links resolved) and case-sensitively. A path that does not
// exist is judged by its nearest existing parent folder.
bool insidePackageFolder(const QString& path);
// The same test against a given folder instead of the package folder.
bool insideFolder(const QString& path, const QString& folder);
