#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The package folder held open for one forming run. Each file of the package is
// opened once beneath it, together with the folder it lies in, so that a link or
// a folder swapped in while the run goes on cannot carry a read or a write out of
// the package: what was checked is what is signed, archived and written beside.
class PackageFolder
{
public:
    // How a file of the package could be opened.
    enum class State { Open, Missing, NamedOutside, LinkedOutside, UncheckedLink, NotRegular, Failed };

    struct HeldFile
    {
        State state = State::Failed;
        int error = 0; // errno of a failed open
        int fd = -1; // the regular file, read-only
        int folderFd = -1; // the folder the name lies in; -1 when it could not be opened
        QString leaf; // the file name within that folder
        bool told = false; // its refusal has been written in this run
    };

    // The folder is reached by its path, links and all; what lies beneath it may not leave it.
    explicit PackageFolder(const QString& folder);
    ~PackageFolder();
    PackageFolder(const PackageFolder&) = delete;
    PackageFolder& operator=(const PackageFolder&) = delete;

    // The file at an absolute path, opened at the first request and held until
    // the folder is released; later requests see the same descriptors.
    HeldFile& file(const QString& path);

    // Runs once per file, between its check and its first use; tests swap files there.
    static std::function<void(const QString& path)> checkedHook;
    // Without openat2, or when a test asks for it, the files are reached by a walk
    // that refuses every link on the way.
    static bool walkOnly;

private:
    HeldFile open(const QString& path) const;
    // Opens a path relative to the folder beneath it; -1 with errno set on failure.
    int openBeneath(const QString& relative, int flags) const;
    int walkBeneath(const QString& relative, int flags) const;

    QString m_folder;
    int m_fd = -1;
    int m_error = 0; // why the folder could not be opened
    QHash<QString, HeldFile> m_files;
};
