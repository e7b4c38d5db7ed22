#include "pendingfile.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sealkit {

namespace {

    std::string randomSuffix()
    {
        unsigned char bytes[6] = {};
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            return {};
        static const char digits[] = "0123456789abcdef";
        std::string suffix;
        for (unsigned char b : bytes) {
            suffix += digits[b >> 4];
            suffix += digits[b & 15];
        }
        return suffix;
    }

} // namespace

bool PendingFile::open(const std::string& target)
{
    discard();
    if (target.empty() || target.back() == '/')
        return false;
    struct stat existing = {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string suffix = randomSuffix();
        if (suffix.empty())
            return false;
        const std::string temp = target + "." + suffix + ".part";
        // The umask shapes a new file, as for any file the program creates.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A replaced file keeps its permissions.
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);
        m_fd = fd;
        m_target = target;
        m_temp = temp;
        return true;
    }
    return false;
}

bool PendingFile::commit(const char* bytes, size_t length)
{
    if (m_fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < length) {
        const ssize_t n = ::write(m_fd, bytes + done, length - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    ok = ok && std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok)
        ::unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
    return ok;
}

void PendingFile::discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
}

} // namespace sealkit
