#pragma once

#include <QByteArray>

struct XXH3_state_s;

// The digest a file stamp keeps of a file's bytes. It tells apart bytes this user's
// own programs write; it is no guard against a forger, who could keep size and time
// as well. A 128-bit XXH3: every load and save of a package hashes all of it, and at
// a tenth of the cost of the fastest cryptographic digest a save no longer waits on it.
class ContentHash
{
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void addData(const char* data, qint64 size);
    // The digest of everything added so far; more may be added afterwards.
    QByteArray result() const;

private:
    XXH3_state_s* m_state;
};
