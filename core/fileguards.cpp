/*
 * Opens and checks regular files by descriptor, judges who may write a file from its stat, and
 * replaces a file's contents through a temporary file in the same folder. keepRegularFile takes
 * ownership of the descriptor it is given: on any failure it closes it and returns -1 with errno
 * set, and openRegularFile opens with O_NONBLOCK before handing over, so opening a FIFO does not
 * block. replaceFileAt returns an errno value rather than setting errno.
 */
#include "fileguards.h"

#include "privategroup.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

int keepRegularFile(int fd, struct stat* info)
{
    if (fd < 0)
        return -1;
    struct stat own = {};
    struct stat* status = info ? info : &own;
    // errno is saved before close, which may overwrite it, so the caller sees the fstat failure.
    if (::fstat(fd, status) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Directories, devices and FIFOs are refused with EINVAL, and the descriptor is closed.
    if (!S_ISREG(status->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK was wanted only for the open; it is cleared so later reads block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int openRegularFile(const char* path, int extraFlags, struct stat* info)
{
    return keepRegularFile(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags), info);
}

bool writableOnlyByUser(const struct stat& info, bool rootMayOwn, bool ownGroupMayWrite)
{
    const bool ownOwner = info.st_uid == ::geteuid() || (rootMayOwn && info.st_uid == 0);
    if (!ownOwner || (info.st_mode & S_IWOTH) != 0)
        return false;
    // Owned by the user, or by root when allowed, with no world write and no group write: accepted
    // without a group lookup.
    if ((info.st_mode & S_IWGRP) == 0)
        return true;
    return ownGroupMayWrite && ofOwnersPrivateGroup(info);
}

bool ofOwnersPrivateGroup(const struct stat& info)
{
    GroupMembership group;
    return lookUpGroup(info.st_gid, &group) && isPrivateGroupOf(group, info.st_uid, userNameOf(info.st_uid));
}

int replaceFileAt(int folderFd, const char* name, const void* data, size_t size)
{
    // Short, so that a name near the file system's limit still gets its temporary file.
    std::random_device random;
    char temporary[32];
    int fd = -1;
    // Up to 100 random names are tried; only EEXIST leads to another try, and any other error is
    // returned at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::snprintf(temporary, sizeof temporary, ".%08x.part", unsigned(random()));
        fd = ::openat(folderFd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    int error = 0;
    while (done < size && !error) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        // A short write continues from done, EINTR retries, and a zero-byte write becomes EIO so
        // the loop cannot spin forever.
        if (written > 0)
            done += size_t(written);
        else if (written < 0 && errno != EINTR)
            error = errno;
        else if (written == 0)
            error = EIO;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    // The rename runs only after the write, fsync and close all succeeded, so name is replaced
    // only by a complete file; on any error the temporary is removed instead.
    if (!error && ::renameat(folderFd, temporary, folderFd, name) != 0)
        error = errno;
    if (error)
        ::unlinkat(folderFd, temporary, 0);
    return error;
}
