#pragma once

#include "osslutil.h"
#include "refusals.h"

#include <openssl/sha.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace sealkit {

// A key file as it was when its private half was checked with one certificate. A file
// rewritten in place within the file system's time granularity keeps its identity, so its
// text's digest counts too.
struct KeyFileStamp
{
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    unsigned char certHash[20];
    unsigned char textDigest[SHA256_DIGEST_LENGTH];

    bool operator==(const KeyFileStamp& other) const;
};

// A key handed out for signing on the word of its numbers alone (an RSA key's agree with its
// certificate's): its first signature must verify with the certificate before it counts as made.
struct KeyToProve
{
    bool pending = false;
    std::string file;
    KeyFileStamp stamp = {};
};

struct StoreEntry
{
    X509Ptr cert;
    unsigned char hash[20];
    std::string file; // the store file it was read from
};

// The certificates one store file gave, by the digest of its text: parsing a certificate costs
// a good part of a signature, and the store is opened again at each preparation.
struct ParsedFile
{
    unsigned char textDigest[SHA256_DIGEST_LENGTH];
    std::vector<StoreEntry> entries;
};

// One store folder: its certificates in file-name order, and the key files that may
// pair with them. Keys are read only when a certificate's key is asked for.
class CertStore
{
public:
    // Whatever the store declines to use is told to `refusals`.
    explicit CertStore(Refusals& refusals)
        : m_refusals(refusals)
    { }

    // Scans the folder of the store number; false (and an empty store) when it cannot be used.
    bool open(int store);
    void clear();

    const std::vector<StoreEntry>& entries() const { return m_entries; }
    const StoreEntry* find(const unsigned char* hash) const;
    // The certificate's private key; null when none is usable, and then `reason` and `subject`
    // tell why: a refused key file of the certificate, or MyRefusedNoKey and the certificate's file.
    // Without `addRefusals`, a refused key file is not added to the refusals.
    // With `toProve`, a key whose check would cost a signature of its own may be handed out
    // before that check; `toProve` then says so, and the caller settles it with its first signature.
    KeyPtr keyFor(const StoreEntry& entry, int* reason = nullptr, std::string* subject = nullptr,
        bool addRefusals = true, KeyToProve* toProve = nullptr) const;
    // Whether the first signature of a key handed out to prove verified with its certificate:
    // a proven key is not checked again while its file stays the same, a refused one is told.
    void settle(KeyToProve& proof, bool verified) const;

    static std::string folderOf(int store);

private:
    // `before` holds what the last opening parsed, for files whose text has not changed since.
    void readFile(const std::string& path, const std::vector<ParsedFile>& before);
    // Said on stderr for whoever runs the library without a window, and kept for the caller.
    void refuse(int reason, const std::string& path, const char* why) const;

    Refusals& m_refusals;

    std::vector<StoreEntry> m_entries;
    std::vector<std::string> m_keyFiles;
    std::vector<std::string> m_links;
    std::vector<ParsedFile> m_parsed;
};

} // namespace sealkit
