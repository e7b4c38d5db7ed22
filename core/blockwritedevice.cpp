#include "blockwritedevice.h"

BlockWriteDevice::BlockWriteDevice(QIODevice* inner, int blockSize)
    : m_inner(inner)
    , m_blockSize(qMax(1, blockSize))
{
    m_block.reserve(m_blockSize);
}

qint64 BlockWriteDevice::writeData(const char* data, qint64 maxSize)
{
    // After a failure nothing more reaches the device: the bytes there stay a prefix of what was written.
    if (m_failed)
        return -1;
    if (m_block.size() + maxSize > m_blockSize && !flushBlock())
        return -1;
    if (maxSize >= m_blockSize) {
        if (m_inner->write(data, maxSize) != maxSize) {
            m_failed = true;
            return -1;
        }
        return maxSize;
    }
    m_block.append(data, int(maxSize));
    return maxSize;
}

bool BlockWriteDevice::flushBlock()
{
    if (m_failed)
        return false;
    if (m_block.isEmpty())
        return true;
    const qint64 size = m_block.size();
    m_failed = m_inner->write(m_block.constData(), size) != size;
    // Emptied without giving up the reserved room.
    m_block.resize(0);
    return !m_failed;
}
