#include "fileguards.h"

#include "privategroup.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const char* path, int extraFlags, struct stat* info)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return -1;
    struct stat own = {};
    struct stat* status = info ? info : &own;
    if (::fstat(fd, status) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(status->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool writableOnlyByUser(const struct stat& info, bool rootMayOwn, bool ownGroupMayWrite)
{
    const bool ownOwner = info.st_uid == ::geteuid() || (rootMayOwn && info.st_uid == 0);
    if (!ownOwner || (info.st_mode & S_IWOTH) != 0)
        return false;
    if ((info.st_mode & S_IWGRP) == 0)
        return true;
    if (!ownGroupMayWrite)
        return false;
    GroupMembership group;
    return lookUpGroup(info.st_gid, &group) && isPrivateGroupOf(group, info.st_uid, userNameOf(info.st_uid));
}
