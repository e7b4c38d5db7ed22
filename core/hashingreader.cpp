/*
 * Forwards reads from the source unchanged and adds each chunk to a SHA-256 hash. Writes are
 * refused, drain reads whatever is left so the hash covers the whole source, and a failed read
 * makes drain return false.
 */
#include "hashingreader.h"

HashingReader::HashingReader(QIODevice* source)
    : m_source(source)
    , m_hash(QCryptographicHash::Sha256)
{ }

bool HashingReader::atEnd() const
{
    return QIODevice::atEnd() && m_source->atEnd();
}

qint64 HashingReader::readData(char* data, qint64 maxSize)
{
    const qint64 n = m_source->read(data, maxSize);
    if (n > 0)
        m_hash.addData(data, int(n));
    else if (n < 0)
        m_failed = true;
    return n;
}

qint64 HashingReader::writeData(const char*, qint64)
{
    return -1;
}

bool HashingReader::drain()
{
    char buffer[64 * 1024];
    while (!m_failed) {
        const qint64 n = read(buffer, sizeof buffer);
        if (n <= 0)
            break;
    }
    return !m_failed;
}
