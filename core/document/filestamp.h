#pragma once

#include <QByteArray>
#include <QString>

struct stat;

// What a file held when this window last read or wrote it, so that a save can tell
// whether another program has written the file since.
class FileStamp
{
public:
    FileStamp() = default;
    FileStamp(const struct stat& info, QByteArray hash);

    bool isNull() const { return m_hash.isEmpty(); }
    // Equal size and modification time need no reading; another time with the same
    // size is decided by the bytes, so a file only touched still matches.
    bool matches(const QString& path) const;

private:
    // The hash of the file's bytes as they are now; empty when it cannot be read.
    static QByteArray hashOf(const QString& path);

    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    QByteArray m_hash;
};
