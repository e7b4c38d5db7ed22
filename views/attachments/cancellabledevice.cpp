#include "cancellabledevice.h"

#include <utility>

CancellableDevice::CancellableDevice(QIODevice* source, const std::atomic<bool>& cancelled,
                                     std::function<void()> beforeRead)
    : m_source(source)
    , m_cancelled(cancelled)
    , m_beforeRead(std::move(beforeRead))
{
    // Unbuffered: no read runs ahead of the decoder, so a cancel is seen at the next one.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool CancellableDevice::isSequential() const
{
    return m_source->isSequential();
}

qint64 CancellableDevice::size() const
{
    return m_source->size();
}

bool CancellableDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_source->seek(pos);
}

qint64 CancellableDevice::readData(char* data, qint64 maxSize)
{
    // A read refused is no read: the hook hears only of those that may reach the file.
    if (m_cancelled.load(std::memory_order_relaxed))
        return -1;
    if (m_beforeRead)
        m_beforeRead();
    if (m_cancelled.load(std::memory_order_relaxed))
        return -1;
    return m_source->read(data, maxSize);
}

qint64 CancellableDevice::writeData(const char* data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}
