#pragma once

#include "fileguards.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <vector>

// Whether one of the syncs noted while recordSyncs was on reached what is at `path` now.
inline bool wasSynced(const std::vector<SyncedFile>& synced, const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    for (const SyncedFile& one : synced) {
        if (one.device == info.st_dev && one.inode == info.st_ino)
            return true;
    }
    return false;
}
