#pragma once

#include <QByteArray>

#include <mutex>
#include <vector>

// Keeps a few large byte blocks between saves, so that saving again does not map fresh
// memory for its blocks: every fresh page costs a fault, which on some machines costs
// more than forming the bytes that fill it.
class BlockPool
{
public:
    static BlockPool& instance();

    // A kept block, its bytes undefined, or an empty array when none is kept.
    QByteArray take();
    // Kept while fewer than the limit are; a shared block, or one larger than a save's
    // usual block (a piece of one huge row), is only let go.
    void give(QByteArray& block);

    static constexpr std::size_t maxKept = 16;
    static constexpr int maxKeptSize = 2 * 1024 * 1024;

private:
    std::mutex m_mutex;
    std::vector<QByteArray> m_blocks;
};
