/*
 * Copies each write into a block, reusing one the worker handed back when there is one, and queues
 * it for a worker thread started on the first write, which writes the blocks to the inner device
 * in order and hashes each one it wrote whole. Two condition variables link the two sides: m_room
 * wakes a producer waiting for a free slot and m_ready wakes the worker for new blocks or closing.
 * finish() sets closing, lets the worker empty the queue and joins it.
 */
#include "writebehinddevice.h"

#include <cstring>

WriteBehindDevice::WriteBehindDevice(QIODevice* inner, int maxQueued)
    : m_inner(inner)
    // Tells bytes apart for a file this user's own programs write; see HashingDevice.
    , m_hash(QCryptographicHash::Md5)
    , m_maxQueued(std::size_t(qMax(1, maxQueued)))
{ }

WriteBehindDevice::~WriteBehindDevice()
{
    finish();
}

qint64 WriteBehindDevice::writeData(const char* data, qint64 maxSize)
{
    if (m_failed)
        return -1;
    if (maxSize <= 0)
        return 0;
    // A block the worker is done with is filled again: a fresh one of this size would
    // be mapped anew and fault in every page.
    QByteArray block;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spare.empty()) {
            block = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    block.resize(int(maxSize));
    memcpy(block.data(), data, size_t(maxSize));
    std::unique_lock<std::mutex> lock(m_mutex);
    // Once finish() has begun, further writes are refused.
    if (m_closing)
        return -1;
    if (!m_worker.joinable())
        m_worker = std::thread([this] { run(); });
    // With the default of four, a fifth block waits here until the worker takes one; a failure
    // also lets the producer go.
    m_room.wait(lock, [this] { return m_queue.size() < m_maxQueued || m_failed; });
    if (m_failed)
        return -1;
    m_queue.push_back(std::move(block));
    m_ready.notify_one();
    return maxSize;
}

void WriteBehindDevice::run()
{
    QByteArray block;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The spare pool is capped at m_maxQueued, so a long run keeps only that many used
            // blocks around.
            if (!block.isNull() && m_spare.size() < m_maxQueued)
                m_spare.push_back(std::move(block));
            block = QByteArray();
            m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            // The queue is empty here only when closing, so blocks queued before finish() are
            // still written.
            if (m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_room.notify_one();
        // After a failure, blocks are still taken off the queue so it empties, but they are
        // neither written nor hashed.
        if (m_failed)
            continue;
        const qint64 written = m_inner->write(block.constData(), block.size());
        if (written != block.size()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
            }
            m_room.notify_all();
            continue;
        }
        // Hashed only after a whole write, in queue order, so the digest covers exactly the bytes
        // the device took.
        m_hash.addData(block.constData(), block.size());
    }
}

bool WriteBehindDevice::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_ready.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // Read after join, so it holds the worker's final verdict.
    return !m_failed;
}
