#include "writebehinddevice.h"

#include "blockpool.h"
#include "xmlblockwriter.h"

#include <QFileDevice>

#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

WriteBehindDevice::WriteBehindDevice(QIODevice* inner, int maxQueued)
    : m_inner(inner)
    , m_maxQueued(std::size_t(qMax(0, maxQueued)))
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
    if (m_maxQueued == 0)
        return passOn(data, maxSize) ? maxSize : -1;
    // A block an earlier one was written from is filled again: fresh memory faults in every page.
    QByteArray block = BlockPool::instance().take();
    // Fresh room as large as a usual block at once, so that blocks taken again need not grow.
    if (block.capacity() < maxSize)
        block.reserve(int(qMax<qint64>(maxSize, XmlBlockWriter::roomSize)));
    block.resize(int(maxSize));
    memcpy(block.data(), data, size_t(maxSize));
    return enqueue(std::move(block)) ? maxSize : -1;
}

bool WriteBehindDevice::writeBlock(QByteArray&& block)
{
    if (m_failed || !isWritable())
        return false;
    return block.isEmpty() || enqueue(std::move(block));
}

bool WriteBehindDevice::enqueue(QByteArray&& block)
{
    if (m_maxQueued == 0) {
        const bool passed = passOn(block.constData(), block.size());
        BlockPool::instance().give(block);
        return passed;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_closing)
        return false;
    if (!m_writing.thread.joinable()) {
        m_writing.thread = std::thread([this] { run(m_writing); });
        m_hashing.thread = std::thread([this] { run(m_hashing); });
    }
    m_room.wait(lock, [this] {
        return (m_writing.queue.size() < m_maxQueued && m_hashing.queue.size() < m_maxQueued) || m_failed;
    });
    if (m_failed)
        return false;
    // Both stages share the block's bytes.
    m_hashing.queue.push_back(block);
    m_writing.queue.push_back(std::move(block));
    m_ready.notify_all();
    return true;
}

void WriteBehindDevice::run(Stage& stage)
{
    QByteArray block;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Every copy is made and let go under the lock, so the last stage to let go
            // sees the block alone and keeps it for reuse.
            BlockPool::instance().give(block);
            m_ready.wait(lock, [&] { return !stage.queue.empty() || m_closing; });
            if (stage.queue.empty())
                return;
            block = std::move(stage.queue.front());
            stage.queue.pop_front();
        }
        m_room.notify_one();
        if (!m_failed)
            process(stage, block);
    }
}

void WriteBehindDevice::process(const Stage& stage, const QByteArray& block)
{
    if (&stage == &m_hashing)
        m_hash.addData(block.constData(), block.size());
    else
        writeThrough(block.constData(), block.size());
}

bool WriteBehindDevice::passOn(const char* data, qint64 size)
{
    // Only this thread touches the state: no worker was started.
    if (m_closing || m_failed || !writeThrough(data, size))
        return false;
    m_hash.addData(data, size);
    return true;
}

bool WriteBehindDevice::writeThrough(const char* data, qint64 size)
{
    if (m_inner->write(data, size) != size) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
        }
        m_room.notify_all();
        return false;
    }
    startWriteback(size);
    return true;
}

void WriteBehindDevice::startWriteback(qint64 size)
{
#ifdef Q_OS_LINUX
    // The disk starts on what is written while the rest is formed, so the sync at the
    // commit waits only for the tail. A hint: a refusal changes nothing written.
    // A few megabytes at a time: the disk takes larger runs faster.
    m_writtenTotal += size;
    if (m_writtenTotal - m_writebackStart < 4 * 1024 * 1024)
        return;
    auto* file = qobject_cast<QFileDevice*>(m_inner);
    if (file && file->handle() >= 0 && file->flush())
        ::sync_file_range(file->handle(), m_writebackStart, m_writtenTotal - m_writebackStart, SYNC_FILE_RANGE_WRITE);
    m_writebackStart = m_writtenTotal;
#else
    Q_UNUSED(size);
#endif
}

bool WriteBehindDevice::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_ready.notify_all();
    for (Stage* stage : { &m_writing, &m_hashing }) {
        if (stage->thread.joinable())
            stage->thread.join();
    }
    return !m_failed;
}
