#include "hashingdevice.h"

HashingDevice::HashingDevice(QIODevice* inner)
    : m_inner(inner)
    // Tells bytes apart for a file this user's own programs write; not a guard against
    // a forger, who could keep size and time as well. A quarter of SHA-256's cost on
    // every load and save of a large package.
    , m_hash(QCryptographicHash::Md5)
{ }

bool HashingDevice::atEnd() const
{
    return QIODevice::atEnd() && m_inner->atEnd();
}

qint64 HashingDevice::readData(char* data, qint64 maxSize)
{
    const qint64 n = m_inner->read(data, maxSize);
    if (n > 0)
        m_hash.addData(data, int(n));
    else if (n < 0)
        m_failed = true;
    return n;
}

qint64 HashingDevice::writeData(const char* data, qint64 maxSize)
{
    const qint64 n = m_inner->write(data, maxSize);
    // A short write is an error the caller sees; the hash then no longer matters.
    if (n > 0)
        m_hash.addData(data, int(n));
    return n;
}

bool HashingDevice::drain()
{
    char buffer[64 * 1024];
    while (!m_failed) {
        const qint64 n = read(buffer, sizeof buffer);
        if (n <= 0)
            break;
    }
    return !m_failed;
}
