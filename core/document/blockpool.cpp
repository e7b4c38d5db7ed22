/*
 * Keeps one process-wide pool behind a mutex. take hands back the most recently given block. give
 * keeps at most 16 unshared blocks of up to 2 MiB capacity.
 */
#include "blockpool.h"

BlockPool& BlockPool::instance()
{
    static BlockPool pool;
    return pool;
}

QByteArray BlockPool::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_blocks.empty())
        return QByteArray();
    QByteArray block = std::move(m_blocks.back());
    m_blocks.pop_back();
    return block;
}

void BlockPool::give(QByteArray& block)
{
    if (!block.isNull() && block.isDetached() && block.capacity() <= maxKeptSize) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_blocks.size() < maxKept) {
            m_blocks.push_back(std::move(block));
            return;
        }
    }
    block = QByteArray();
}
