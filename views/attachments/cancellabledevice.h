#pragma once

#include <QIODevice>

#include <atomic>
#include <functional>

// A read-only view of an open device whose reads fail once a flag is set, so a
// decoder working through it gives up at its next read instead of finishing.
// beforeRead is called before each read that is not refused yet; one refused while
// it runs is still refused.
class CancellableDevice : public QIODevice
{
public:
    CancellableDevice(QIODevice* source, const std::atomic<bool>& cancelled,
                      std::function<void()> beforeRead = {});

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_source;
    const std::atomic<bool>& m_cancelled;
    std::function<void()> m_beforeRead;
};
