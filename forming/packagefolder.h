#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

#include <sys/stat.h>

// The package folder held open for one forming run. Each file of the package is
// checked once beneath it; what the check saw (device, inode, size, modification
// and change times) is kept, not the file's descriptors, so that a package of thousands of
// files needs only a few at a time. At each use the file is opened beneath the
// folder again and refused when it is no longer the file checked: a link or a
// folder swapped in while the run goes on cannot carry a read or a write out of
// the package, and what was checked is what is signed, archived and written beside.
class PackageFolder
{
public:
    // How a file of the package could be opened.
    enum class State { Open, Missing, NamedOutside, LinkedOutside, UncheckedLink, NotRegular, Changed, Failed };

    struct HeldFile
    {
        State state = State::Failed;
        int error = 0; // errno of a failed open
        QString relative; // the path beneath the package folder
        QString leaf; // the file name within its folder
        struct stat identity = {}; // the file as checked
        bool told = false; // its refusal has been written in this run
    };

    // A file of the package opened for one use, with the folder its name lies in;
    // both are closed when it goes.
    class Opened
    {
    public:
        Opened() = default;
        Opened(Opened&& other) noexcept;
        Opened& operator=(Opened&& other) noexcept;
        ~Opened();
        explicit operator bool() const { return fd >= 0; }

        int fd = -1; // the regular file, read-only, at its start
        int folderFd = -1;
    };

    // The folder is reached by its path, links and all; what lies beneath it may not leave it.
    explicit PackageFolder(const QString& folder);
    ~PackageFolder();
    PackageFolder(const PackageFolder&) = delete;
    PackageFolder& operator=(const PackageFolder&) = delete;

    // The package folder itself, or -1 when it could not be opened.
    int descriptor() const { return m_fd; }

    // The file at an absolute path, checked at the first request; later requests see that check.
    HeldFile& file(const QString& path);
    // The checked file opened again for a use; on failure the file's state and error
    // tell why (Changed when something else now lies at its name) and nothing is open.
    Opened use(const QString& path);
    // A file at an absolute path beneath the folder opened for reading once, without keeping
    // a check: a regular file only. Returns the descriptor, or -1 with errno set.
    int openRegular(const QString& path) const;
    // The signature of a checked file, as signing kept or wrote it (the descriptor is
    // closed here): later uses of the signature take that file and no other.
    void keepSignature(const QString& path, int signatureFd);

    // Runs once per file, between its check and its first use; tests swap files there.
    static std::function<void(const QString& path)> checkedHook;
    // Without openat2, or when a test asks for it, the files are reached by a walk
    // that refuses every link on the way.
    static bool walkOnly;

private:
    HeldFile check(const QString& path);
    // Opens the file and its folder beneath the package folder; -1 with errno set on failure.
    Opened open(const HeldFile& held, struct stat* info) const;
    // Opens a path relative to the folder beneath it; -1 with errno set on failure.
    int openBeneath(const QString& relative, int flags) const;
    int walkBeneath(const QString& relative, int flags) const;

    QString m_folder;
    int m_fd = -1;
    int m_error = 0; // why the folder could not be opened
    QHash<QString, HeldFile> m_files;
    QSet<QString> m_tidied; // subfolders whose stale temporary files are gone
};
