/*
 * Writes an output file under a temporary name beneath a held folder and puts it at its own name
 * only on commit. open holds the folder (a duplicate of the given descriptor, or opened from the
 * path), refuses a folder at the name, creates the temporary file with the older file's
 * permissions and opens QFile on that descriptor without taking ownership. writeData keeps the
 * first write failure; commit flushes, then passes the descriptor and both names to
 * commitTemporaryAt. cancelWriting, also run by the destructor, removes the temporary file while
 * it is still pending.
 */
#include "linksafesavefile.h"

#include "fileguards.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

std::function<void(const QString&)> LinkSafeSaveFile::commitHook;

LinkSafeSaveFile::LinkSafeSaveFile(const QString& path)
    : QFile(path)
    , m_path(path)
    , m_leaf(QFile::encodeName(QFileInfo(path).fileName()))
{ }

LinkSafeSaveFile::LinkSafeSaveFile(int folderFd, const QString& path)
    : LinkSafeSaveFile(path)
{
    // The duplicate belongs to this object, so the destructor may close it; a negative descriptor
    // leaves EBADF, which open then reports.
    m_folderFd = folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (m_folderFd < 0)
        m_error = folderFd >= 0 ? errno : EBADF;
}

LinkSafeSaveFile::~LinkSafeSaveFile()
{
    cancelWriting();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool LinkSafeSaveFile::open(OpenMode mode)
{
    if (isOpen() || m_pending || m_leaf.isEmpty()) {
        errno = m_leaf.isEmpty() ? ENOENT : EBUSY;
        m_error = errno;
        return false;
    }
    if (m_folderFd < 0) {
        // A failure kept from the constructor is reported again; the folder is never opened by its
        // path in its place.
        if (m_error) {
            errno = m_error;
            return false;
        }
        m_folderFd = ::open(
            QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd < 0) {
            m_error = errno;
            return false;
        }
    }
    // A folder at the name would refuse the rename only after the whole output was made.
    // A file there keeps its permissions, as a save in place would.
    struct stat existing = {};
    mode_t permissions = 0666;
    if (::fstatat(m_folderFd, m_leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            m_error = errno = EISDIR;
            return false;
        }
        if (S_ISREG(existing.st_mode))
            permissions = existing.st_mode & 0777;
    }
    const int fd = createTemporaryAt(m_folderFd, m_temporary, permissions);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    // With 0666 the mode is left as created; any other mode is set on the descriptor itself.
    if (permissions != 0666)
        ::fchmod(fd, permissions);
    m_pending = true;
    // Kept open past the close: commit hands this very descriptor over, with none more needed.
    m_fd = fd;
    // DontCloseHandle keeps m_fd open across QFile's close; because m_pending is already set,
    // cancelWriting also unlinks the temporary file here.
    if (!QFile::open(fd, mode, QFileDevice::DontCloseHandle)) {
        cancelWriting();
        m_error = errno = EIO;
        return false;
    }
    m_error = 0;
    return true;
}

qint64 LinkSafeSaveFile::writeData(const char* data, qint64 length)
{
    // Cleared so that a short write leaving no errno is kept as EIO; only the first failure is
    // kept.
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    if (written != length && !m_error)
        m_error = errno ? errno : EIO;
    return written;
}

bool LinkSafeSaveFile::commit(int* kept)
{
    if (kept)
        *kept = -1;
    if (!m_pending || !isOpen()) {
        if (!m_error)
            m_error = EBADF;
        return false;
    }
    errno = 0;
    if (!m_error && (!flush() || error() != QFileDevice::NoError))
        m_error = errno ? errno : EIO;
    if (m_error) {
        cancelWriting();
        return false;
    }
    if (commitHook)
        commitHook(m_path);
    const int error = commitTemporaryAt(m_folderFd, m_fd, m_temporary, m_leaf.constData());
    // Cleared before cancelWriting so that it unlinks nothing at the temporary name after
    // commitTemporaryAt has run.
    m_pending = false;
    close();
    // Taking the descriptor out of m_fd keeps cancelWriting from closing it; in every other case
    // cancelWriting closes it.
    if (!error && kept)
        *kept = std::exchange(m_fd, -1);
    cancelWriting();
    m_error = error;
    errno = error;
    return !error;
}

void LinkSafeSaveFile::cancelWriting()
{
    if (isOpen())
        close();
    if (m_pending)
        ::unlinkat(m_folderFd, m_temporary, 0);
    m_pending = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
