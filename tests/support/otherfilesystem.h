#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// A writable folder on another file system than the temporary folder (a tmpfs as a rule),
// where a test may make its own subfolder; empty when this machine has none.
inline QString otherFileSystemFolder()
{
    struct stat temporary = {};
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &temporary) != 0)
        return QString();
    const QStringList candidates = { QStringLiteral("/dev/shm"), QStringLiteral("/run/shm"),
        QStringLiteral("/run/user/%1").arg(::getuid()), QStringLiteral("/var/tmp") };
    for (const QString& candidate : candidates) {
        struct stat info = {};
        const QByteArray native = QFile::encodeName(candidate);
        if (::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev != temporary.st_dev
            && ::access(native.constData(), W_OK | X_OK) == 0)
            return candidate;
    }
    return QString();
}
