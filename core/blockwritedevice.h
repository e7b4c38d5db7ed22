#pragma once

#include <QByteArray>
#include <QIODevice>

// Gathers small writes and passes them on to another device in large blocks, so
// the device behind it works once per block rather than once per token.
class BlockWriteDevice : public QIODevice
{
public:
    static constexpr int defaultBlockSize = 256 * 1024;

    explicit BlockWriteDevice(QIODevice* inner, int blockSize = defaultBlockSize);

    bool isSequential() const override { return true; }
    // Passes on what is gathered; false once any block was not taken whole.
    bool flushBlock();
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_inner;
    QByteArray m_block;
    int m_blockSize;
    bool m_failed = false;
};
