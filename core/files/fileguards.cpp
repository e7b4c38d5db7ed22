#include "fileguards.h"

#include "privategroup.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int keepRegularFile(int fd, struct stat* info)
{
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

int openRegularFile(const char* path, int extraFlags, struct stat* info)
{
    return keepRegularFile(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags), info);
}

bool writableOnlyByUser(const struct stat& info, bool rootMayOwn, bool ownGroupMayWrite)
{
    const bool ownOwner = info.st_uid == ::geteuid() || (rootMayOwn && info.st_uid == 0);
    if (!ownOwner || (info.st_mode & S_IWOTH) != 0)
        return false;
    if ((info.st_mode & S_IWGRP) == 0)
        return true;
    return ownGroupMayWrite && ofOwnersPrivateGroup(info);
}

bool ofOwnersPrivateGroup(const struct stat& info)
{
    GroupMembership group;
    return lookUpGroup(info.st_gid, &group) && isPrivateGroupOf(group, info.st_uid, userNameOf(info.st_uid));
}

std::vector<std::string> entryNames(int folderFd)
{
    std::vector<std::string> names;
    const int listFd = folderFd >= 0 ? ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool liesAt(int folderFd, const char* name, const struct stat& identity)
{
    struct stat info = {};
    return ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(info, identity);
}

namespace {

// Whether name beneath folderFd is the file open as fd.
bool namesFile(int folderFd, const char* name, int fd)
{
    struct stat open = {};
    return ::fstat(fd, &open) == 0 && liesAt(folderFd, name, open);
}

} // namespace

bool claimTemporary(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

void (*tidyHook)(int, const char*) = nullptr;

namespace {

// Whether the disk of a held folder keeps no owners of its own (FAT or exFAT mounted for
// everyone): a file just made there shows another owner than its maker.
bool keepsNoOwners(int folderFd)
{
    char probe[32] = {};
    const int fd = createTemporaryAt(folderFd, probe, 0600);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool foreign = ::fstat(fd, &info) == 0 && info.st_uid != ::geteuid();
    if (namesFile(folderFd, probe, fd))
        ::unlinkat(folderFd, probe, 0);
    ::close(fd);
    return foreign;
}

// anyOwner: the disk keeps no owners, and only the claim tells whose a file is.
void removeUnclaimed(int folderFd, const char* name, bool anyOwner)
{
    struct stat info = {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
        || (info.st_uid != ::geteuid() && !anyOwner))
        return;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (tidyHook)
        tidyHook(folderFd, name);
    // Held while the entry goes: its writer, if it lives, could not have claimed it since.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(folderFd, name, fd))
        ::unlinkat(folderFd, name, 0);
    ::close(fd);
}

} // namespace

void removeUnclaimedTemporary(int folderFd, const char* name)
{
    removeUnclaimed(folderFd, name, false);
}

bool isOwnTemporaryName(const char* name)
{
    if (std::strlen(name) != 14 || name[0] != '.' || std::strcmp(name + 9, ".part") != 0)
        return false;
    for (int i = 1; i < 9; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

void removeStaleTemporaries(int folderFd)
{
    // Asked only where a file shows another owner: a disk that keeps owners rarely has one.
    enum { Unknown, Kept, NotKept } owners = Unknown;
    for (const std::string& name : entryNames(folderFd)) {
        if (!isOwnTemporaryName(name.c_str()))
            continue;
        struct stat info = {};
        if (owners == Unknown && ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && info.st_uid != ::geteuid())
            owners = keepsNoOwners(folderFd) ? NotKept : Kept;
        removeUnclaimed(folderFd, name.c_str(), owners == NotKept);
    }
}

int createTemporaryAt(int folderFd, char (&temporary)[32], mode_t mode)
{
    // Short, so that a name near the file system's limit still gets its temporary file.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(temporary, sizeof temporary, ".%08x.part", unsigned(random()));
        const int fd = ::openat(folderFd, temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                return fd;
            continue;
        }
        // Another instance tidying the folder may have taken the fresh file for a killed
        // run's before the claim: that name is lost, another is tried.
        if (claimTemporary(fd) && namesFile(folderFd, temporary, fd))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int (*outputModeHook)(int, mode_t) = nullptr;

int setOutputMode(int fd, mode_t mode)
{
    const int error = outputModeHook ? outputModeHook(fd, mode) : ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error != EPERM)
        return error;
    // A file just made by this user that the file system says is someone else's: it keeps
    // no owners, and what it shows for the mode is the mount's.
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_uid != ::geteuid())
        return 0;
    return error;
}

OutputCounts outputCounts;
std::atomic<bool> recordSyncs { false };

namespace {

std::mutex syncedMutex;
std::vector<SyncedFile> synced;

} // namespace

std::vector<SyncedFile> syncedFiles()
{
    const std::lock_guard<std::mutex> lock(syncedMutex);
    return synced;
}

void clearSyncedFiles()
{
    const std::lock_guard<std::mutex> lock(syncedMutex);
    synced.clear();
}

int syncFile(int fd)
{
    const int result = ::fsync(fd);
    struct stat info = {};
    if (result == 0 && recordSyncs && ::fstat(fd, &info) == 0) {
        const std::lock_guard<std::mutex> lock(syncedMutex);
        synced.push_back({ info.st_dev, info.st_ino });
    }
    return result;
}

int syncOutput(int fd)
{
    const int result = syncFile(fd);
    if (result == 0)
        ++outputCounts.synced;
    return result;
}

int commitTemporaryAt(int folderFd, int fd, const char* temporary, const char* name)
{
    int error = 0;
    if (syncOutput(fd) != 0)
        error = errno;
    else if (::renameat(folderFd, temporary, folderFd, name) != 0)
        error = errno;
    else
        ++outputCounts.renamed;
    if (error)
        ::unlinkat(folderFd, temporary, 0);
    return error;
}
