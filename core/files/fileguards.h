#pragma once

// Plain POSIX checks on files that come from outside, shared by the Qt code and the
// signing library, which links no Qt.

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

struct stat;

// Opens a file read-only only when it is a regular file. The open never waits (a FIFO
// would hold it until a writer came) and the type is judged on what was opened, not on
// the name, so nothing swapped in between slips through. extraFlags adds open flags
// (O_NOFOLLOW); info, when given, receives the file's status. Returns the descriptor in
// blocking mode, or -1 with errno set (EINVAL for a file that is not a regular one).
int openRegularFile(const char* path, int extraFlags = 0, struct stat* info = nullptr);

// The check openRegularFile makes, for a descriptor opened otherwise (beneath a held folder)
// with O_NONBLOCK: keeps it only when it is a regular file, in blocking mode, and closes it
// otherwise. Returns fd, or -1 with errno set (EINVAL for a file that is not a regular one).
int keepRegularFile(int fd, struct stat* info = nullptr);

// Whether a file or folder holds what its owner put there and nobody else: neither its
// group nor others may write it, and its owner is the user, or root where rootMayOwn
// (an installed program's folders). With ownGroupMayWrite, the owner's private group may
// write it too (privategroup.h): its only member is the owner, so it is as safe as mode 755.
bool writableOnlyByUser(const struct stat& info, bool rootMayOwn, bool ownGroupMayWrite = false);

// Whether the file's group is its owner's private group: sharing with it shares with nobody.
bool ofOwnersPrivateGroup(const struct stat& info);

// The names in a folder held open, "." and ".." left out, read through a descriptor of
// their own, so from the top whatever the held one has read. Empty when it cannot be read.
std::vector<std::string> entryNames(int folderFd);

// Whether two statuses are of one file: the same device and inode.
bool sameInode(const struct stat& a, const struct stat& b);

// Whether the entry name beneath a held folder is the file known by identity, not a link to it.
bool liesAt(int folderFd, const char* name, const struct stat& identity);

// A fresh file beneath a held folder under a short temporary name (written into
// temporary), opened for reading and writing: O_EXCL and O_NOFOLLOW, so nothing
// planted there is opened instead. The file is claimed (claimTemporary) for as long as
// the descriptor stays open. Returns the descriptor, or -1 with errno set.
int createTemporaryAt(int folderFd, char (&temporary)[32], mode_t mode = 0666);

// A temporary file is claimed by whoever holds it open with a lock on it, so that another
// instance tidying up after killed runs leaves it alone; the kernel lets go of a killed
// run's claims. False only when someone else holds the claim; where the file system has
// no locks, claiming cannot fail (and nothing is ever taken as unclaimed).
bool claimTemporary(int fd);

// Removes the entry name beneath a held folder when it is a regular file of the user's that
// nobody claims.
void removeUnclaimedTemporary(int folderFd, const char* name);

// Gives an output this program made (fd) its permissions. A disk that keeps no owners or
// modes of its own (FAT or exFAT mounted for everyone) shows every file as another user's
// and refuses the change, though the user may write there: its mount decides every file's
// mode, so that refusal is no failure. Returns 0, or the errno of any other failure.
int setOutputMode(int fd, mode_t mode);

// Stands in for fchmod in setOutputMode (0 or an errno); tests play such a disk with it.
// Null outside tests.
extern int (*outputModeHook)(int fd, mode_t mode);

// Whether name is one createTemporaryAt gives: a dot, eight lower-case hexadecimal digits, ".part".
bool isOwnTemporaryName(const char* name);

// A run that was killed leaves its temporary files behind; the next one removes them from
// the folders it works in: only this program's names, regular files of the user's that no
// live instance claims. On a disk that keeps no owners (FAT or exFAT mounted for everyone,
// where every file shows another owner) the claim alone decides.
void removeStaleTemporaries(int folderFd);

// Where tests step in: a temporary file being tidied has been opened, not yet claimed.
extern void (*tidyHook)(int folderFd, const char* name);

// Syncs a temporary output before it takes its name, so that a crash leaves the older file
// or the whole new one. Returns fsync's result.
int syncOutput(int fd);

// Syncs a file or folder (a folder, so that a new name in it lasts a crash). Returns fsync's result.
int syncFile(int fd);

// What tests count: temporary outputs synced, and temporary outputs put at their names.
struct OutputCounts
{
    std::atomic<unsigned> synced { 0 };
    std::atomic<unsigned> renamed { 0 };
};
extern OutputCounts outputCounts;

// What tests look at: the files and folders each sync reached (device and inode), noted only
// while recordSyncs is on.
struct SyncedFile
{
    dev_t device;
    ino_t inode;
};
extern std::atomic<bool> recordSyncs;
std::vector<SyncedFile> syncedFiles();
void clearSyncedFiles();

// Syncs a file made by createTemporaryAt and renames it over name in the same held
// folder: a link at the name is replaced, never followed, and an older file stays
// until the new one is complete. The descriptor stays open; the temporary file is
// removed on failure. Returns 0, or the errno of the failure.
int commitTemporaryAt(int folderFd, int fd, const char* temporary, const char* name);
