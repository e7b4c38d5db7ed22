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

// Where a key handed out for signing came from: a signature of it that does not verify
// marks that file as damaged.
struct KeyOrigin
{
    std::string file;
    KeyFileStamp stamp = {};
};

struct StoreEntry
{
    X509Ptr cert;
    unsigned char hash[20];
    std::string file; // the store file it was read from
};

// The certificates one store file gave, and whether it holds a key, by the digest of its
// text: parsing a certificate costs a good part of a signature, and the store is opened again
// at each preparation.
struct ParsedFile
{
    unsigned char textDigest[SHA256_DIGEST_LENGTH];
    std::vector<StoreEntry> entries;
    bool keyFile = false;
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
    // With `signing`, the key is for signing, whose every signature is verified: a check that
    // would cost a signature of its own is left to them, and `signing` tells where the key came from.
    KeyPtr keyFor(const StoreEntry& entry, int* reason = nullptr, std::string* subject = nullptr,
        bool addRefusals = true, KeyOrigin* signing = nullptr) const;
    // A signature of the key did not verify with its certificate: its file is refused, now and
    // while it stays the same.
    void refuseDamaged(const KeyOrigin& origin) const;

    static std::string folderOf(int store);

private:
    // `before` holds what the last opening parsed, for files whose text has not changed since.
    void readFile(const std::string& path, const std::vector<ParsedFile>& before);
    // Whether the key is the one of a certificate of the store other than `entry`'s.
    bool ofAnotherCertificate(const EVP_PKEY* key, const StoreEntry& entry) const;
    // Said on stderr for whoever runs the library without a window, and kept for the caller.
    void refuse(int reason, const std::string& path, const char* why) const;

    Refusals& m_refusals;

    std::vector<StoreEntry> m_entries;
    std::vector<std::string> m_keyFiles;
    std::vector<std::string> m_links;
    std::vector<ParsedFile> m_parsed;
};

} // namespace sealkit
