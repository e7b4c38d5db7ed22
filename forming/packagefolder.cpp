/*
 * Keeps a package folder open and reaches its files only beneath it. The first choice is openat2
 * with RESOLVE_BENEATH; without it, or with walkOnly set, a step-by-step openat walk refuses every
 * link and "..". file() checks each path once and caches a HeldFile with its stat identity. use()
 * reopens the file, compares it with that identity, and marks it Changed on a mismatch.
 * keepSignature records the descriptor signing used, so later uses of the signature demand that
 * file.
 */
#include "packagefolder.h"

#include "fileguards.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

// Empty by default: file() calls it only when set.
std::function<void(const QString&)> PackageFolder::checkedHook;
bool PackageFolder::walkOnly = false;

namespace {

void closeIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// ENOTDIR counts as missing: a part of the path is not a folder. EXDEV is an escape from the
// folder, and EINVAL is what keepRegularFile gives for a file that is not regular.
PackageFolder::State stateOf(int error)
{
    using State = PackageFolder::State;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return State::Missing;
    case EXDEV:
        return State::LinkedOutside;
    case ELOOP:
        return State::UncheckedLink;
    case EINVAL:
        return State::NotRegular;
    default:
        return State::Failed;
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    // Besides sameInode, the size and both timestamps must match to the nanosecond.
    return sameInode(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        // A rewrite can set the modification time back; the change time it cannot.
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

// The source is left with -1 in both fields, so its destructor closes nothing.
PackageFolder::Opened::Opened(Opened&& other) noexcept
    : fd(std::exchange(other.fd, -1))
    , folderFd(std::exchange(other.folderFd, -1))
{ }

PackageFolder::Opened& PackageFolder::Opened::operator=(Opened&& other) noexcept
{
    // A self-move would otherwise close the descriptors it keeps.
    if (this != &other) {
        closeIfOpen(fd);
        closeIfOpen(folderFd);
        fd = std::exchange(other.fd, -1);
        folderFd = std::exchange(other.folderFd, -1);
    }
    return *this;
}

PackageFolder::Opened::~Opened()
{
    closeIfOpen(fd);
    closeIfOpen(folderFd);
}

PackageFolder::PackageFolder(const QString& folder)
    : m_folder(folder)
{
    // Opened by path, following links; O_DIRECTORY refuses anything that is not a folder.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Kept so that every later request reports why the folder is missing.
    m_error = m_fd < 0 ? errno : 0;
    removeStaleTemporaries(m_fd);
}

PackageFolder::~PackageFolder()
{
    closeIfOpen(m_fd);
}

PackageFolder::HeldFile& PackageFolder::file(const QString& path)
{
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        // The first check is cached for the run; only use() changes its state afterwards.
        it = m_files.insert(path, check(path));
        if (it->state == State::Open && checkedHook)
            checkedHook(path);
    }
    return *it;
}

PackageFolder::Opened PackageFolder::use(const QString& path)
{
    HeldFile& held = file(path);
    if (held.state != State::Open) {
        // A file that failed its check reports its stored error. NamedOutside carries 0.
        errno = held.error;
        return Opened();
    }
    struct stat now = {};
    Opened opened = open(held, &now);
    if (!opened) {
        held.error = errno;
        held.state = stateOf(held.error);
    } else if (!sameFile(now, held.identity)) {
        // Resetting closes both descriptors, so a swapped-in file is never handed out.
        opened = Opened();
        held.error = 0;
        held.state = State::Changed;
    }
    return opened;
}

int PackageFolder::openRegular(const QString& path) const
{
    const QString prefix = m_folder + QLatin1Char('/');
    // The prefix includes the slash, so "/pkg2/x" does not lie under "/pkg".
    if (!path.startsWith(prefix)) {
        errno = EXDEV;
        return -1;
    }
    if (m_fd < 0) {
        errno = m_error;
        return -1;
    }
    return keepRegularFile(openBeneath(path.mid(prefix.size()), O_RDONLY | O_NONBLOCK | O_NOCTTY));
}

void PackageFolder::keepSignature(const QString& path, int signatureFd)
{
    const HeldFile& signedFile = file(path);
    HeldFile held;
    // The name is derived even when the signed file failed, so that the entry can still report
    // why.
    held.relative = signedFile.relative + QStringLiteral(".sig");
    held.leaf = signedFile.leaf + QStringLiteral(".sig");
    // No descriptor gives EBADF; a signed file that failed passes on its own error.
    if (signatureFd < 0 || signedFile.state != State::Open) {
        held.error = signatureFd < 0 ? EBADF : signedFile.error;
    } else if (::fstat(signatureFd, &held.identity) != 0) {
        held.error = errno;
    } else {
        // The identity comes from the very descriptor signing used; use() later compares the
        // reopened name with it.
        held.state = S_ISREG(held.identity.st_mode) ? State::Open : State::NotRegular;
    }
    // Closed in every case; the caller's ownership ends here.
    closeIfOpen(signatureFd);
    // Replaces any earlier check under that name, so file() returns this entry and never checks
    // the name afresh.
    m_files.insert(path + QStringLiteral(".sig"), held);
}

PackageFolder::HeldFile PackageFolder::check(const QString& path)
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
    held.relative = path.mid(prefix.size());
    // A file directly in the folder has no slash, and its leaf is the whole relative path.
    held.leaf = held.relative.mid(held.relative.lastIndexOf(QLatin1Char('/')) + 1);
    // Both descriptors close when check returns; only the identity is kept.
    const Opened opened = open(held, &held.identity);
    if (!opened) {
        held.error = errno;
        held.state = stateOf(held.error);
        return held;
    }
    held.state = State::Open;
    // A file directly in the folder gives an empty parent; the folder itself was tidied by the
    // constructor.
    const QString parent = held.relative.left(qMax(0, held.relative.lastIndexOf(QLatin1Char('/'))));
    if (!parent.isEmpty() && !m_tidied.contains(parent)) {
        m_tidied.insert(parent);
        removeStaleTemporaries(opened.folderFd);
    }
    return held;
}

PackageFolder::Opened PackageFolder::open(const HeldFile& held, struct stat* info) const
{
    const int slash = held.relative.lastIndexOf(QLatin1Char('/'));
    // A file directly in the folder has "." as its parent.
    const QString parent = slash < 0 ? QStringLiteral(".") : held.relative.left(slash);
    Opened opened;
    // A file whose folder leads out would have its signature written out there.
    opened.folderFd = openBeneath(parent, O_RDONLY | O_DIRECTORY);
    if (opened.folderFd < 0)
        return opened;
    // The open never waits on a FIFO and takes no terminal; the type is judged on what was opened.
    const int fd = openBeneath(held.relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return opened;
    // EINVAL: no regular file.
    opened.fd = keepRegularFile(fd, info);
    return opened;
}

int PackageFolder::openBeneath(const QString& relative, int flags) const
{
    if (!walkOnly) {
        // Zeroed, so the mode is 0 and no further resolve flags apply.
        open_how how = {};
        how.flags = quint64(flags | O_CLOEXEC);
        // Links that stay inside the folder are followed, as a path would be.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const QByteArray name = QFile::encodeName(relative);
        int fd;
        // openat2 reports EAGAIN when a rename races the lookup beneath the folder; the open is
        // tried again.
        do
            fd = int(::syscall(SYS_openat2, m_fd, name.constData(), &how, sizeof how));
        while (fd < 0 && errno == EAGAIN);
        // ENOSYS (a kernel without openat2) or EPERM (the call is blocked) falls back to the walk.
        // Any other error is returned as it is.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return fd;
    }
    return walkBeneath(relative, flags);
}

int PackageFolder::walkBeneath(const QString& relative, int flags) const
{
    // Skipping empty parts makes doubled slashes harmless. An empty path returns a duplicate of
    // the folder itself.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int current = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    for (int i = 0; current >= 0 && i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts.at(i) == QLatin1String("..")) {
            ::close(current);
            // A step up is refused as an escape, matching openat2's EXDEV.
            errno = EXDEV;
            return -1;
        }
        const QByteArray name = QFile::encodeName(parts.at(i));
        const int next
            = ::openat(current, name.constData(), (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        // Saved before fstatat and close can change errno.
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
