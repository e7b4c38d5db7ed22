#pragma once

// Brings a file this program made in one held folder to a name in another held folder,
// on the same file system or across two. Plain POSIX: the signing library links no Qt.

#include <sys/types.h>

// What moveHeldFile returns for a copy that does not read back as the file: no errno says
// that, and a real input-output error must keep its own cause.
inline constexpr int HeldCopyDiffers = -1;

// Moves the file open as fd, which lies at fromName beneath fromFolderFd, to toName
// beneath toFolderFd. Nothing is reached by a path: both folders are held descriptors.
// - Before anything moves, the file at fromName must be fd's file (ESTALE otherwise).
// - On one file system the file is renamed; an older file at toName is exchanged, not
//   overwritten, and goes only once fd's file is known to lie at toName. Where something
//   else arrived there instead, everything is put back and ESTALE returned.
// - Across file systems (EXDEV) fd's bytes are copied into a fresh temporary file beneath
//   toFolderFd (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600), synced, read back and compared with
//   fd's bytes (HeldCopyDiffers when they differ), given fd's permissions only then (setOutputMode) and
//   put at toName as above.
//   The file at fromName is removed only then, and only while it still is fd's file.
// A link at toName is replaced, never followed; a folder there gives EISDIR. On every
// failure the older file at toName stays and the temporary copy is gone. fd stays open.
// Returns 0, HeldCopyDiffers, or the errno of the failure.
int moveHeldFile(int fromFolderFd, const char* fromName, int fd, int toFolderFd, const char* toName);

// Where tests step in: after the check of the file at fromName (folder and name are the
// source's), after the temporary copy is synced (the destination folder and the temporary
// name), and at each rename, after the last check before it (the folder and name renamed
// from). Null outside tests.
enum class HeldMoveStage { Checked, Copied, Renaming };
extern void (*heldMoveHook)(HeldMoveStage stage, int folderFd, const char* name);
// Tests take the road of a file system that renames with neither exchange nor no-replace.
extern bool renameFlagsUnsupported;
