/*
 * Records a file's size, its modification time in nanoseconds and a hash of its bytes, and later
 * checks whether a path still holds the same bytes. matches runs stat first: a missing,
 * non-regular or resized file fails, an equal time passes, and otherwise the file is hashed again
 * in full.
 */
#include "filestamp.h"

#include "hashingdevice.h"
#include "helpers.h"

#include <QFile>

#include <sys/stat.h>

namespace {

qint64 modifiedNs(const struct stat& info)
{
    // For example, 5 s and 250 ns give 5000000250.
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

} // namespace

FileStamp::FileStamp(const struct stat& info, QByteArray hash)
    : m_size(info.st_size)
    , m_modifiedNs(modifiedNs(info))
    , m_hash(std::move(hash))
{ }

QByteArray FileStamp::hashOf(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return QByteArray();
    HashingDevice reader(&file);
    if (!reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !reader.drain())
        return QByteArray();
    return reader.result();
}

bool FileStamp::matches(const QString& path) const
{
    if (isNull())
        return false;
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != m_size)
        return false;
    if (modifiedNs(info) == m_modifiedNs)
        return true;
    return hashOf(path) == m_hash;
}
