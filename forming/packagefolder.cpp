#include "packagefolder.h"

#include "fileguards.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

std::function<void(const QString&)> PackageFolder::checkedHook;
bool PackageFolder::walkOnly = false;

namespace {

void closeIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// A run holds two descriptors per file of the package until it ends; the usual
// soft limit of 1024 would refuse a package of a few hundred attachments.
void allowManyOpenFiles()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

PackageFolder::PackageFolder(const QString& folder)
    : m_folder(folder)
{
    allowManyOpenFiles();
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_error = m_fd < 0 ? errno : 0;
}

PackageFolder::~PackageFolder()
{
    for (const HeldFile& held : qAsConst(m_files)) {
        closeIfOpen(held.fd);
        closeIfOpen(held.folderFd);
    }
    closeIfOpen(m_fd);
}

PackageFolder::HeldFile& PackageFolder::file(const QString& path)
{
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        it = m_files.insert(path, open(path));
        if (it->state == State::Open && checkedHook)
            checkedHook(path);
    }
    return *it;
}

PackageFolder::HeldFile PackageFolder::open(const QString& path) const
{
    HeldFile held;
    const QString prefix = m_folder + QLatin1Char('/');
    if (!path.startsWith(prefix)) {
        held.state = State::NamedOutside;
        return held;
    }
    if (m_fd < 0) {
        held.error = m_error;
        return held;
    }
    const QString relative = path.mid(prefix.size());
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    held.leaf = relative.mid(slash + 1);
    const QString parent = slash < 0 ? QStringLiteral(".") : relative.left(slash);

    // The open never waits on a FIFO and takes no terminal; the type is judged on what was opened.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    // A signature made in this run lies in the folder held for its file, where it was written.
    const auto signedFile = m_files.constFind(path.chopped(qMin(4, path.size())));
    const bool isSignature
        = path.endsWith(QLatin1String(".sig")) && signedFile != m_files.cend() && signedFile->folderFd >= 0;
    if (isSignature) {
        held.folderFd = ::fcntl(signedFile->folderFd, F_DUPFD_CLOEXEC, 0);
        held.fd = ::openat(held.folderFd, QFile::encodeName(held.leaf).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    } else {
        // A file whose folder leads out would have its signature written out there.
        held.folderFd = openBeneath(parent, O_RDONLY | O_DIRECTORY);
        if (held.folderFd >= 0)
            held.fd = openBeneath(relative, flags);
    }
    if (held.fd < 0) {
        held.error = errno;
        held.state = held.error == ENOENT || held.error == ENOTDIR ? State::Missing
            : held.error == EXDEV                                  ? State::LinkedOutside
            : held.error == ELOOP                                  ? State::UncheckedLink
                                                                   : State::Failed;
        return held;
    }
    held.fd = keepRegularFile(held.fd);
    if (held.fd < 0) {
        held.error = errno;
        held.state = held.error == EINVAL ? State::NotRegular : State::Failed;
        return held;
    }
    held.state = State::Open;
    return held;
}

int PackageFolder::openBeneath(const QString& relative, int flags) const
{
    if (!walkOnly) {
        open_how how = {};
        how.flags = quint64(flags | O_CLOEXEC);
        // Links that stay inside the folder are followed, as a path would be.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const QByteArray name = QFile::encodeName(relative);
        int fd;
        do
            fd = int(::syscall(SYS_openat2, m_fd, name.constData(), &how, sizeof how));
        while (fd < 0 && errno == EAGAIN);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return fd;
    }
    return walkBeneath(relative, flags);
}

int PackageFolder::walkBeneath(const QString& relative, int flags) const
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int current = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    for (int i = 0; current >= 0 && i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts.at(i) == QLatin1String("..")) {
            ::close(current);
            errno = EXDEV;
            return -1;
        }
        const QByteArray name = QFile::encodeName(parts.at(i));
        const int next
            = ::openat(current, name.constData(), (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        if (next < 0) {
            // O_DIRECTORY meets a link as "not a folder"; it is a link all the same.
            struct stat info = {};
            if (::fstatat(current, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                error = ELOOP;
        }
        ::close(current);
        current = next;
        errno = error;
    }
    return current;
}
