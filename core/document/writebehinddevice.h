#pragma once

#include "contenthash.h"

#include <QByteArray>
#include <QIODevice>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Takes whole blocks and has two worker threads write them to another device and hash
// them, so the thread producing the bytes waits on neither the disk nor the hash, and
// neither waits on the other. At most a few blocks wait in between, so memory stays
// bounded however large the file.
// With no room for waiting blocks there are no workers: each block is written and hashed
// on the producing thread before the call returns, from where it lies.
// The inner device belongs to the workers from the first write until finish() returns.
class WriteBehindDevice : public QIODevice
{
public:
    explicit WriteBehindDevice(QIODevice* inner, int maxQueued = 4);
    ~WriteBehindDevice() override;

    bool isSequential() const override { return true; }
    // Takes a whole block as written, without copying it; false once any block failed.
    bool writeBlock(QByteArray&& block);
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
    // One worker and the blocks waiting for it.
    struct Stage
    {
        std::deque<QByteArray> queue;
        std::thread thread;
    };
    void run(Stage& stage);
    void process(const Stage& stage, const QByteArray& block);
    // Without workers: written and hashed at once; false once closing or failed.
    bool passOn(const char* data, qint64 size);
    bool writeThrough(const char* data, qint64 size);
    // Waits for room in the queues; false once closing or failed.
    bool enqueue(QByteArray&& block);
    void startWriteback(qint64 size);

    QIODevice* m_inner;
    ContentHash m_hash;
    const std::size_t m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    Stage m_writing;
    Stage m_hashing;
    bool m_closing = false;
    // Bytes written to the inner device, and where those the disk was not yet asked
    // to start on begin; the writing stage's own.
    qint64 m_writtenTotal = 0;
    qint64 m_writebackStart = 0;
    // The first failure stays; later blocks are dropped so a waiting producer is let go.
    std::atomic<bool> m_failed { false };
};
