#pragma once

#include "contenthash.h"

#include <QIODevice>

// Passes bytes to or from another device unchanged and hashes them on the way, so a
// file is stamped with what was parsed or written without being read a second time.
class HashingDevice : public QIODevice
{
public:
    explicit HashingDevice(QIODevice* inner);

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    // Reads what the consumer left unread, so the hash covers the whole source.
    bool drain();
    QByteArray result() const { return m_hash.result(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_inner;
    ContentHash m_hash;
    bool m_failed = false;
};
