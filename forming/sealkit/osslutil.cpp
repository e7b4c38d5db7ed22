// Engines are the only way Debian's GOST support plugs into OpenSSL 3; their API is deprecated there.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "osslutil.h"

#include <openssl/asn1.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rand.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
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

namespace {

    // GOST 28147-89 in CFB mode is the GOST cipher the engine decrypts correctly at every size:
    // its ACPKM counter modes corrupt everything past the first key section.
    std::string gostCipherName = "gost89";

} // namespace

const char* gostContentCipher()
{
    return gostCipherName.c_str();
}

void setGostContentCipher(const char* name)
{
    gostCipherName = name ? name : "gost89";
}

namespace {

    struct Element
    {
        const unsigned char* content = nullptr;
        const unsigned char* end = nullptr; // of the content; the enclosing end when indefinite
        int tag = 0;
        int cls = 0;
        bool indefinite = false;
    };

    bool readHeader(const unsigned char* p, const unsigned char* end, Element& e)
    {
        if (!p || p >= end)
            return false;
        const unsigned char* q = p;
        long length = 0;
        const int rc = ASN1_get_object(&q, &length, &e.tag, &e.cls, end - p);
        if (rc & 0x80)
            return false;
        e.content = q;
        e.indefinite = (rc & 0x21) == 0x21;
        e.end = e.indefinite ? end : q + length;
        return e.end <= end;
    }

    // The position after the element at p; null when it is broken or nested too deep.
    const unsigned char* skipElement(const unsigned char* p, const unsigned char* end, int depth = 0)
    {
        Element e;
        if (depth > 32 || !readHeader(p, end, e))
            return nullptr;
        if (!e.indefinite)
            return e.end;
        const unsigned char* q = e.content;
        while (q && end - q >= 2 && !(q[0] == 0 && q[1] == 0))
            q = skipElement(q, end, depth + 1);
        return q && end - q >= 2 ? q + 2 : nullptr;
    }

    // Steps into the element at *p when it has the tag and class: *p becomes its content.
    bool enter(const unsigned char** p, const unsigned char** end, int tag, int cls)
    {
        Element e;
        if (!readHeader(*p, *end, e) || e.tag != tag || e.cls != cls)
            return false;
        *p = e.content;
        *end = e.end;
        return true;
    }

    bool skip(const unsigned char** p, const unsigned char* end)
    {
        *p = skipElement(*p, end);
        return *p != nullptr;
    }

} // namespace

int envelopeCipherNid(const unsigned char* der, long length)
{
    if (!der || length <= 0)
        return NID_undef;
    const unsigned char* p = der;
    const unsigned char* end = der + length;
    Element optional;
    // ContentInfo { type, [0] EnvelopedData { version, [0] originatorInfo OPTIONAL, recipientInfos,
    // EncryptedContentInfo { type, AlgorithmIdentifier { algorithm, ... }, ... } } }
    const bool found = enter(&p, &end, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL) && skip(&p, end)
        && enter(&p, &end, 0, V_ASN1_CONTEXT_SPECIFIC) && enter(&p, &end, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL)
        && skip(&p, end)
        && (!readHeader(p, end, optional) || optional.cls != V_ASN1_CONTEXT_SPECIFIC || skip(&p, end))
        && skip(&p, end) && enter(&p, &end, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL) && skip(&p, end)
        && enter(&p, &end, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL);
    if (!found || p >= end)
        return NID_undef;
    ASN1_OBJECT* algorithm = d2i_ASN1_OBJECT(nullptr, &p, end - p);
    const int nid = algorithm ? OBJ_obj2nid(algorithm) : NID_undef;
    ASN1_OBJECT_free(algorithm);
    ERR_clear_error();
    return nid;
}

BioPtr memoryInput(const unsigned char* data, long length)
{
    static const unsigned char empty[1] = { 0 };
    if (!data || length <= 0)
        return BioPtr(BIO_new_mem_buf(empty, 0));
    return BioPtr(BIO_new_mem_buf(data, static_cast<int>(length)));
}

} // namespace sealkit
