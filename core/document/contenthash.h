#pragma once

#include <QByteArray>

struct evp_md_ctx_st;

// The digest a file stamp keeps of a file's bytes. It tells apart bytes this user's
// own programs write; it is no guard against a forger, who could keep size and time
// as well. SHA-1 through OpenSSL: on every load and save of a large package it costs
// less than a plain MD5 (a third with the processor's SHA instructions).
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
    evp_md_ctx_st* m_context;
};
