#include "heldmove.h"

#include "fileguards.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

void (*heldMoveHook)(HeldMoveStage, int, const char*) = nullptr;
bool renameFlagsUnsupported = false;

namespace {

bool flagsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// Where a file system renames with neither exchange nor no-replace: the older file keeps a
// second name beside it until the new one is known to be in place.
int placeBesideLink(int fromFolderFd, const char* fromName, int toFolderFd, const char* toName,
    const struct stat& identity, bool hasOlder)
{
    char beside[32] = {};
    int claim = -1;
    if (hasOlder) {
        std::random_device random;
        int result = -1;
        for (int attempt = 0; attempt < 100 && result != 0; ++attempt) {
            std::snprintf(beside, sizeof beside, ".%08x.part", unsigned(random()));
            result = ::linkat(toFolderFd, toName, toFolderFd, beside, 0);
            if (result != 0 && errno != EEXIST)
                break;
        }
        // Claimed like any temporary file; one that another instance took first for a killed
        // run's is left to it. No hard links either (FAT, some shares): the older file
        // cannot be kept aside.
        if (result == 0) {
            claim = ::openat(toFolderFd, beside, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (claim < 0 || !claimTemporary(claim))
                result = -1;
        }
        if (result != 0)
            beside[0] = '\0';
    }
    int error = 0;
    if (heldMoveHook)
        heldMoveHook(HeldMoveStage::Renaming, fromFolderFd, fromName);
    if (::renameat(fromFolderFd, fromName, toFolderFd, toName) != 0) {
        error = errno;
        if (beside[0])
            ::unlinkat(toFolderFd, beside, 0);
    } else if (!liesAt(toFolderFd, toName, identity)) {
        error = ESTALE;
        if (beside[0])
            ::renameat(toFolderFd, beside, toFolderFd, toName);
        else
            ::unlinkat(toFolderFd, toName, 0);
    } else if (beside[0]) {
        ::unlinkat(toFolderFd, beside, 0);
    }
    if (claim >= 0)
        ::close(claim);
    return error;
}

// Renames the file known by identity from fromName to toName on one file system. An older
// file at toName is exchanged with it and removed only after the check of what arrived.
int place(int fromFolderFd, const char* fromName, int toFolderFd, const char* toName, const struct stat& identity)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!liesAt(fromFolderFd, fromName, identity))
            return ESTALE;
        struct stat older = {};
        const bool hasOlder = ::fstatat(toFolderFd, toName, &older, AT_SYMLINK_NOFOLLOW) == 0;
        if (hasOlder && S_ISDIR(older.st_mode))
            return EISDIR;
        // Moved onto itself (the two names are one): already where it belongs.
        if (hasOlder && sameInode(older, identity))
            return 0;
        if (!hasOlder && errno != ENOENT)
            return errno;
        if (heldMoveHook && !renameFlagsUnsupported)
            heldMoveHook(HeldMoveStage::Renaming, fromFolderFd, fromName);
        if (renameFlagsUnsupported)
            return placeBesideLink(fromFolderFd, fromName, toFolderFd, toName, identity, hasOlder);
        if (!hasOlder) {
            if (::renameat2(fromFolderFd, fromName, toFolderFd, toName, RENAME_NOREPLACE) == 0) {
                if (liesAt(toFolderFd, toName, identity))
                    return 0;
                // Another file was swapped in at the instant of the move: back where it was
                // put, or, when that place is taken again, out of this folder.
                if (::renameat2(toFolderFd, toName, fromFolderFd, fromName, RENAME_NOREPLACE) != 0)
                    ::unlinkat(toFolderFd, toName, 0);
                return ESTALE;
            }
        } else if (::renameat2(fromFolderFd, fromName, toFolderFd, toName, RENAME_EXCHANGE) == 0) {
            if (!liesAt(toFolderFd, toName, identity)) {
                ::renameat2(fromFolderFd, fromName, toFolderFd, toName, RENAME_EXCHANGE);
                return ESTALE;
            }
            // The older file now lies where the new one was; it goes only while it is that file.
            if (liesAt(fromFolderFd, fromName, older))
                ::unlinkat(fromFolderFd, fromName, 0);
            return 0;
        }
        const int error = errno;
        if (flagsUnsupported(error))
            return placeBesideLink(fromFolderFd, fromName, toFolderFd, toName, identity, hasOlder);
        // The destination came or went meanwhile: look again.
        if (error != EEXIST && error != ENOENT)
            return error;
    }
    return EAGAIN;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

ssize_t readAt(int fd, char* data, size_t size, off_t offset)
{
    ssize_t result;
    do
        result = ::pread(fd, data, size, offset);
    while (result < 0 && errno == EINTR);
    return result;
}

int copyInto(int fd, int out)
{
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t got = readAt(fd, buffer, sizeof buffer, offset);
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (!writeAll(out, buffer, size_t(got)))
            return errno ? errno : EIO;
        offset += got;
    }
}

// Reads both files back from their starts: HeldCopyDiffers where they differ in any byte or length.
int compareFiles(int a, int b)
{
    char left[65536];
    char right[65536];
    for (off_t offset = 0;;) {
        const ssize_t got = readAt(a, left, sizeof left, offset);
        if (got < 0)
            return errno;
        ssize_t other = 0;
        while (other < got) {
            const ssize_t more = readAt(b, right + other, size_t(got - other), offset + other);
            if (more < 0)
                return errno;
            if (more == 0)
                break;
            other += more;
        }
        if (other != got || std::memcmp(left, right, size_t(got)) != 0)
            return HeldCopyDiffers;
        if (got == 0)
            return readAt(b, right, 1, offset) == 0 ? 0 : HeldCopyDiffers;
        offset += got;
    }
}

int copyAcross(
    int fromFolderFd, const char* fromName, int fd, int toFolderFd, const char* toName, const struct stat& identity)
{
    char temporary[32] = {};
    const int out = createTemporaryAt(toFolderFd, temporary, 0600);
    if (out < 0)
        return errno;
    struct stat made = {};
    int error = ::fstat(out, &made) != 0 ? errno : 0;
    if (!error)
        error = copyInto(fd, out);
    if (!error && syncOutput(out) != 0)
        error = errno;
    if (!error && heldMoveHook)
        heldMoveHook(HeldMoveStage::Copied, toFolderFd, temporary);
    // Only bytes known to be the file's replace anything at toName.
    if (!error)
        error = compareFiles(fd, out);
    if (!error && !liesAt(fromFolderFd, fromName, identity))
        error = ESTALE;
    // Closed to others until it is about to take its name: a run killed meanwhile leaves a
    // copy that is the user's alone.
    if (!error)
        error = setOutputMode(out, identity.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
    if (!error)
        error = place(toFolderFd, temporary, toFolderFd, toName, made);
    if (!error)
        ++outputCounts.renamed;
    ::close(out);
    if (error) {
        if (liesAt(toFolderFd, temporary, made))
            ::unlinkat(toFolderFd, temporary, 0);
        return error;
    }
    if (liesAt(fromFolderFd, fromName, identity))
        ::unlinkat(fromFolderFd, fromName, 0);
    return 0;
}

} // namespace

int moveHeldFile(int fromFolderFd, const char* fromName, int fd, int toFolderFd, const char* toName)
{
    struct stat identity = {};
    if (fromFolderFd < 0 || toFolderFd < 0 || fd < 0)
        return EBADF;
    if (::fstat(fd, &identity) != 0)
        return errno;
    if (!S_ISREG(identity.st_mode))
        return EINVAL;
    if (!liesAt(fromFolderFd, fromName, identity))
        return ESTALE;
    if (heldMoveHook)
        heldMoveHook(HeldMoveStage::Checked, fromFolderFd, fromName);
    int error = place(fromFolderFd, fromName, toFolderFd, toName, identity);
    if (error == EXDEV)
        error = copyAcross(fromFolderFd, fromName, fd, toFolderFd, toName, identity);
    // The new name lasts a crash.
    if (!error)
        syncFile(toFolderFd);
    return error;
}
