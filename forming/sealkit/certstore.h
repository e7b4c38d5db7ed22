#pragma once

#include "osslutil.h"
#include "refusals.h"

#include <string>
#include <vector>

namespace sealkit {

struct StoreEntry
{
    X509Ptr cert;
    unsigned char hash[20];
    std::string file; // the store file it was read from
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
    KeyPtr keyFor(
        const StoreEntry& entry, int* reason = nullptr, std::string* subject = nullptr, bool addRefusals = true) const;

    static std::string folderOf(int store);

private:
    void readFile(const std::string& path);
    // Said on stderr for whoever runs the library without a window, and kept for the caller.
    void refuse(int reason, const std::string& path, const char* why) const;

    Refusals& m_refusals;

    std::vector<StoreEntry> m_entries;
    std::vector<std::string> m_keyFiles;
    std::vector<std::string> m_links;
};

} // namespace sealkit
