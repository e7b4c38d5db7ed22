/*
 * Wraps another device, passing reads and writes through and adding every byte actually moved to a
 * ContentHash. A negative read marks the device failed, and drain reports that after it reads the
 * source to its end in 64 KiB pieces.
 */
#include "hashingdevice.h"

HashingDevice::HashingDevice(QIODevice* inner)
    : m_inner(inner)
{ }

bool HashingDevice::atEnd() const
{
    // Both this device's buffer and the inner source must be used up.
    return QIODevice::atEnd() && m_inner->atEnd();
}

qint64 HashingDevice::readData(char* data, qint64 maxSize)
{
    const qint64 n = m_inner->read(data, maxSize);
    if (n > 0)
        m_hash.addData(data, n);
    else if (n < 0)
        m_failed = true;
    return n;
}

qint64 HashingDevice::writeData(const char* data, qint64 maxSize)
{
    const qint64 n = m_inner->write(data, maxSize);
    // A short write is an error the caller sees; the hash then no longer matters.
    if (n > 0)
        m_hash.addData(data, n);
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
