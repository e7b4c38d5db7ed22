// Engines are the only way Debian's GOST support plugs into OpenSSL 3; their API is deprecated there.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "osslutil.h"

#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace sealkit {

void loadOptionalEngines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ENGINE_load_builtin_engines();
        ENGINE* engine = ENGINE_by_id("gost");
        if (engine) {
            if (ENGINE_init(engine)) {
                // Registers the GOST key types, digests and ciphers for everything that follows;
                // the functional reference stays for the process.
                ENGINE_set_default(engine, ENGINE_METHOD_ALL);
            }
            ENGINE_free(engine);
        }
        ERR_clear_error();
    });
}

namespace {

    bool roundTrip(const EVP_CIPHER* cipher)
    {
        // Past several 1 KB and 4 KB sections and ending inside a block: where the engine's
        // ACPKM modes start to decrypt wrongly while reporting success.
        std::vector<unsigned char> probe(3 * 4096 + 123);
        for (size_t i = 0; i < probe.size(); ++i)
            probe[i] = static_cast<unsigned char>(i * 131 + (i >> 8));
        const int keyLength = EVP_CIPHER_get_key_length(cipher);
        std::vector<unsigned char> key(static_cast<size_t>(keyLength > 0 ? keyLength : 1));
        if (keyLength <= 0 || RAND_bytes(key.data(), keyLength) != 1)
            return false;
        BioPtr in = memoryInput(probe.data(), static_cast<long>(probe.size()));
        CmsPtr cms(in ? CMS_EncryptedData_encrypt(in.get(), cipher, key.data(), key.size(), CMS_BINARY) : nullptr);
        unsigned char* der = nullptr;
        const int length = cms ? i2d_CMS_ContentInfo(cms.get(), &der) : 0;
        if (length <= 0)
            return false;
        // Read back from its encoding, as the recipient does.
        const unsigned char* p = der;
        CmsPtr back(d2i_CMS_ContentInfo(nullptr, &p, length));
        OPENSSL_free(der);
        BioPtr out(BIO_new(BIO_s_mem()));
        if (!back || !out
            || CMS_EncryptedData_decrypt(back.get(), key.data(), key.size(), nullptr, out.get(), CMS_BINARY) != 1)
            return false;
        char* plain = nullptr;
        const long plainLength = BIO_get_mem_data(out.get(), &plain);
        return plainLength == static_cast<long>(probe.size())
            && std::equal(probe.begin(), probe.end(), reinterpret_cast<unsigned char*>(plain));
    }

} // namespace

bool cipherRoundTrips(const EVP_CIPHER* cipher)
{
    if (!cipher)
        return false;
    static std::mutex lock;
    static std::map<int, bool> known;
    const std::lock_guard<std::mutex> guard(lock);
    const int nid = EVP_CIPHER_get_nid(cipher);
    auto found = known.find(nid);
    if (found == known.end())
        found = known.emplace(nid, roundTrip(cipher)).first;
    ERR_clear_error();
    return found->second;
}

BioPtr memoryInput(const unsigned char* data, long length)
{
    static const unsigned char empty[1] = { 0 };
    if (!data || length <= 0)
        return BioPtr(BIO_new_mem_buf(empty, 0));
    return BioPtr(BIO_new_mem_buf(data, static_cast<int>(length)));
}

} // namespace sealkit
