#include "pendingfile.h"

#include "fileguards.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sealkit {

const char* processStatusPath = "/proc/self/status";

namespace {

    // The process's umask, read without changing it (another thread may be creating files).
    // Where it cannot be read (no /proc in a chroot), the closed one: a file only the user
    // may read is safe, one others may read is not.
    mode_t currentUmask()
    {
        std::FILE* status = std::fopen(processStatusPath, "re");
        unsigned mask = 077;
        if (status) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                if (std::sscanf(line, "Umask: %o", &mask) == 1)
                    break;
            }
            std::fclose(status);
        }
        return mode_t(mask);
    }

} // namespace

bool PendingFile::open(const std::string& target)
{
    discard();
    if (target.empty() || target.back() == '/')
        return false;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    if (leaf == "." || leaf == "..")
        return false;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // A link at the name is replaced, never written through; anything else but a file refuses.
    struct stat existing = {};
    const bool exists = ::fstatat(folderFd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        ::close(folderFd);
        return false;
    }
    const int fd = createTemporaryAt(folderFd, m_temporary, 0600);
    if (fd < 0) {
        ::close(folderFd);
        return false;
    }
    // A replaced file keeps its permissions; a new one gets what the umask gives any file.
    m_mode = exists && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : 0666 & ~currentUmask();
    m_fd = fd;
    m_folderFd = folderFd;
    m_leaf = leaf;
    return true;
}

bool PendingFile::commit(const char* bytes, size_t length)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    int error = 0;
    size_t done = 0;
    while (!error && done < length) {
        const ssize_t n = ::write(m_fd, bytes + done, length - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            error = n < 0 ? errno : EIO;
    }
    if (!error)
        error = setOutputMode(m_fd, m_mode);
    // Synced, renamed within the held folder, removed from there on failure.
    if (!error)
        error = commitTemporaryAt(m_folderFd, m_fd, m_temporary, m_leaf.c_str());
    if (error)
        ::unlinkat(m_folderFd, m_temporary, 0);
    m_error = error;
    ::close(m_fd);
    m_fd = -1;
    ::close(m_folderFd);
    m_folderFd = -1;
    m_temporary[0] = '\0';
    m_leaf.clear();
    return !error;
}

void PendingFile::discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlinkat(m_folderFd, m_temporary, 0);
    ::close(m_folderFd);
    m_folderFd = -1;
    m_temporary[0] = '\0';
    m_leaf.clear();
}

} // namespace sealkit
