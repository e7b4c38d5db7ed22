#pragma once

#include <QCryptographicHash>
#include <QIODevice>

// Passes a device's bytes through unchanged and hashes them on the way, so a file is
// read once by its parser and still stamped with what was read.
class HashingReader : public QIODevice
{
public:
    explicit HashingReader(QIODevice* source);

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    // Reads what the consumer left unread, so the hash covers the whole source.
    bool drain();
    QByteArray result() const { return m_hash.result(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_source;
    QCryptographicHash m_hash;
    bool m_failed = false;
};
