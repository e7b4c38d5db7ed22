#pragma once

#include "fileguards.h"

#include <QString>

#include <cerrno>
#include <unistd.h>

// Plays, through the mode-change seam of setOutputMode, a disk that refuses to change the
// modes of the files made on it. A FAT or exFAT disk mounted for everyone shows every file
// there as another user's (nobody's here, which takes root to give) and refuses with EPERM;
// with `foreignFiles` false the user's own files are refused for `error`, a real failure.
// This kernel may have no FAT driver to mount such a disk in a test.
class ModeChangeRefused
{
public:
    ModeChangeRefused(int error, bool foreignFiles)
    {
        s_error = error;
        s_foreignFiles = foreignFiles;
        s_calls = 0;
        outputModeHook = refuse;
    }
    ~ModeChangeRefused() { outputModeHook = nullptr; }
    ModeChangeRefused(const ModeChangeRefused&) = delete;
    ModeChangeRefused& operator=(const ModeChangeRefused&) = delete;

    // Why the disk cannot be played here; empty when it can.
    static QString cannot(bool foreignFiles)
    {
        return foreignFiles && ::geteuid() != 0 ? QStringLiteral("giving a file to another user takes root")
                                                : QString();
    }
    // How often a mode change was asked for.
    static int calls() { return s_calls; }

private:
    static int refuse(int fd, mode_t)
    {
        ++s_calls;
        if (s_foreignFiles && ::fchown(fd, 65534, 65534) != 0)
            return errno;
        return s_error;
    }

    static inline int s_error = 0;
    static inline bool s_foreignFiles = false;
    static inline int s_calls = 0;
};
