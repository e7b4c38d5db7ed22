#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Takes whole blocks and has one worker thread hash them and write them to another
// device, so the thread producing the bytes does not wait on the hash or the disk. At
// most a few blocks wait in between, so memory stays bounded however large the file.
// The inner device belongs to the worker from the first write until finish() returns.
class WriteBehindDevice : public QIODevice
{
public:
    explicit WriteBehindDevice(QIODevice* inner, int maxQueued = 4);
    ~WriteBehindDevice() override;

    bool isSequential() const override { return true; }
    // Waits until every block is hashed and written; false when any was not taken whole.
    // The inner device is the caller's again afterwards.
    bool finish();
    // Valid after finish().
    QByteArray result() const { return m_hash.result(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Fails once any earlier block failed, as a device that refuses more bytes would.
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    void run();

    QIODevice* m_inner;
    QCryptographicHash m_hash;
    const std::size_t m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<QByteArray> m_queue;
    std::vector<QByteArray> m_spare;
    bool m_closing = false;
    // The first failure stays; later blocks are dropped so a waiting producer is let go.
    std::atomic<bool> m_failed { false };
    std::thread m_worker;
};
