/*
 * Implements the C interface over one process-wide session that holds a certificate store, its
 * refusals, prepared signing and decryption keys, recipients with their cipher, and the buffer
 * that results are handed out through. Each operation is a preparation that fills session fields,
 * then a work call that reads them: MySignPrepare before signing or cosigning, a recipients
 * preparation before encrypting, a decryption preparation before decrypting, and
 * MyCryptOpenOutFile before the to-file calls. Returned pointers point into session vectors, so
 * they stay valid until the next call that refills those vectors, or until MyCryptFinish. The
 * signing, verifying, encrypting and decrypting calls clear OpenSSL's error queue before
 * returning, so callers see only refusals and errno.
 */
#include "sealkit.h"

#include "certrecord.h"
#include "certstore.h"
#include "osslutil.h"
#include "pendingfile.h"
#include "refusals.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The C record layout is fixed for callers: a 256-byte subject and a 256-byte issuer, two 16-byte
// times, then a 20-byte hash at 544, 564 bytes in all.
static_assert(sizeof(MYCERTINFO) == 564, "the certificate record is 564 bytes");
static_assert(offsetof(MYCERTINFO, subject) == 0, "subject at 0");
static_assert(offsetof(MYCERTINFO, issuer) == 256, "issuer at 256");
static_assert(offsetof(MYCERTINFO, notBefore) == 512, "notBefore at 512");
static_assert(offsetof(MYCERTINFO, notAfter) == 528, "notAfter at 528");
static_assert(offsetof(MYCERTINFO, hash) == 544, "hash at 544");
static_assert(sizeof(MYCERTTIME) == 16, "a time is eight 16-bit numbers");

using namespace sealkit;

namespace {

// Refusals is declared before the store, so it is constructed first and the store can take a
// reference to it.
struct Session
{
    Refusals refusals;
    CertStore store { refusals };
    bool storeOpen = false;

    // listRecords owns the records and listPointers points into them; callers get the pointer
    // array, so both live until MyCertFreeList or the next listing.
    std::vector<MYCERTINFO> listRecords;
    std::vector<MYCERTINFO*> listPointers;
    std::vector<MYCERTINFO> signerRecords;
    std::vector<MYCERTINFO*> signerPointers;
    // Holds the last bytes handed out, which may be decrypted content, so wipeOut cleanses it
    // before any reuse.
    std::vector<unsigned char> out;

    X509Ptr signCert;
    KeyPtr signKey;
    KeyOrigin signOrigin;
    std::vector<X509Ptr> recipients;
    // Set only after prepareRecipients has checked that the cipher round trips; encrypt refuses to
    // run while it is null.
    const EVP_CIPHER* cipher = nullptr;
    // Lets decryption try every stored certificate; a prepared decryptKey is checked first and
    // takes precedence over it.
    bool decryptWithAny = false;
    X509Ptr decryptCert;
    KeyPtr decryptKey;
    PendingFile outFile;
    std::string keySubject;
};

// Never destroyed: it must outlive OpenSSL's own clean-up at exit. Whatever call comes first,
// verification included, finds the GOST algorithms loaded.
Session& session()
{
    // The lambda runs once, on the first call, under the static's thread-safe initialization, so
    // engines are loaded before any Session exists.
    static Session* s = [] {
        loadOptionalEngines();
        return new Session;
    }();
    return *s;
}

void wipeOut()
{
    Session& s = session();
    // Cleansed before clearing, because clear keeps the capacity and the old plaintext would
    // otherwise stay in that memory.
    if (!s.out.empty())
        OPENSSL_cleanse(s.out.data(), s.out.size());
    s.out.clear();
}

bool acceptLength(const void* data, int64_t length)
{
    // A length has to fit the int and long parameters that OpenSSL calls take, and a null pointer
    // passes only with zero bytes: (nullptr, 0) is accepted, while (nullptr, 5) is refused.
    return length >= 0 && length <= INT_MAX && (data || length == 0);
}

// Hands bytes out through the session buffer.
int handOut(const unsigned char* bytes, size_t length, unsigned char** out, int* outLength)
{
    // The previous output is wiped first, so any pointer handed out earlier stops being valid
    // here, even when this call fails.
    wipeOut();
    if (length > INT_MAX)
        return 0;
    Session& s = session();
    s.out.assign(bytes, bytes + length);
    if (s.out.empty())
        s.out.reserve(1); // a valid pointer even for nothing
    *out = s.out.data();
    *outLength = static_cast<int>(length);
    return 1;
}

int handOutCms(CMS_ContentInfo* cms, unsigned char** out, int* outLength)
{
    unsigned char* der = nullptr;
    // When given a null pointer, i2d allocates der itself; the buffer is freed once its bytes have
    // been copied into the session buffer.
    const int length = i2d_CMS_ContentInfo(cms, &der);
    if (length <= 0)
        return 0;
    const int ok = handOut(der, static_cast<size_t>(length), out, outLength);
    OPENSSL_free(der);
    return ok;
}

int handOutBio(BIO* bio, unsigned char** out, int* outLength)
{
    char* bytes = nullptr;
    // The pointer refers to the BIO's own memory, so handOut copies the bytes before the caller
    // frees the BIO.
    const long length = BIO_get_mem_data(bio, &bytes);
    if (length < 0)
        return 0;
    return handOut(reinterpret_cast<unsigned char*>(bytes), static_cast<size_t>(length), out, outLength);
}

CmsPtr parseCms(const unsigned char* der, int64_t length)
{
    // Zero length is refused here, unlike in acceptLength, because an empty input can hold no
    // structure.
    if (!der || length <= 0 || length > INT_MAX)
        return nullptr;
    const unsigned char* p = der;
    // d2i advances p past the bytes it consumed, and that position is what gets compared with the
    // end of the input.
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(length)));
    // Trailing bytes mean this is not the structure we wrote.
    if (cms && p != der + length)
        cms.reset();
    return cms;
}

CmsPtr parseDetachedSignature(const unsigned char* der, int64_t length)
{
    CmsPtr cms = parseCms(der, length);
    // Only signed data without embedded content is accepted, because the content always arrives
    // separately from the caller.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || !CMS_is_detached(cms.get()))
        return nullptr;
    return cms;
}

// Every signer's digest and signature checked against the data; certificates are not chained.
bool verifyAll(CMS_ContentInfo* cms, const unsigned char* data, int64_t length)
{
    // The content goes in behind a filter: CMS_verify copies a memory BIO into one of its own,
    // which it does not free when a digest algorithm of the signature is unknown.
    BioPtr content = memoryInput(data, static_cast<long>(length));
    BioPtr in(content ? BIO_new(BIO_f_null()) : nullptr);
    if (!in)
        return false;
    BIO_push(in.get(), content.get());
    const bool verified
        = CMS_verify(cms, nullptr, nullptr, in.get(), nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
    // Unlinking content again means the two owners each free a separate BIO.
    BIO_pop(in.get());
    return verified;
}

bool isGost(X509* cert)
{
    const EVP_PKEY* key = X509_get0_pubkey(cert);
    // A certificate without a readable public key does not count as GOST.
    const int id = key ? EVP_PKEY_get_base_id(key) : NID_undef;
    return id == NID_id_GostR3410_2001 || id == NID_id_GostR3410_2012_256 || id == NID_id_GostR3410_2012_512;
}

// GOST key transport only takes a GOST content cipher; everyone else gets AES.
const char* contentCipherName(const std::vector<X509Ptr>& recipients)
{
    // A single GOST recipient switches the whole envelope to the GOST cipher, since every
    // recipient shares one content cipher.
    for (const X509Ptr& cert : recipients) {
        if (isGost(cert.get()))
            return gostContentCipher();
    }
    return "aes-256-cbc";
}

int prepareRecipients(const unsigned char* const* hashes, int count)
{
    Session& s = session();
    // The earlier recipients and cipher are dropped first, so a failed preparation leaves nothing
    // for encrypt to use.
    s.recipients.clear();
    s.cipher = nullptr;
    if (!s.storeOpen || !hashes || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        const StoreEntry* entry = s.store.find(hashes[i]);
        // An unknown hash fails the whole set rather than encrypting for fewer recipients than
        // were asked for.
        if (!entry) {
            s.recipients.clear();
            return 0;
        }
        // The store keeps its own reference; this up-ref gives the recipient list one of its own,
        // which X509Ptr releases.
        X509_up_ref(entry->cert.get());
        s.recipients.emplace_back(entry->cert.get());
    }
    // A cipher that does not give back what it took would report success over ruined files.
    const char* name = contentCipherName(s.recipients);
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(name);
    if (!cipherRoundTrips(cipher)) {
        // The refusal names the cipher so the caller can show why encryption was declined; a
        // repeated refusal is stored only once.
        s.refusals.add(MyRefusedCipher, name);
        s.recipients.clear();
        return 0;
    }
    s.cipher = cipher;
    return 1;
}

bool encrypt(const unsigned char* data, int64_t length, BIO* sink)
{
    Session& s = session();
    if (s.recipients.empty() || !s.cipher || !acceptLength(data, length))
        return false;
    BioPtr in = memoryInput(data, static_cast<long>(length));
    // CMS_PARTIAL holds off finalizing, so recipients can be added one at a time before CMS_final
    // reads the content.
    const unsigned int flags = CMS_BINARY | CMS_PARTIAL;
    CmsPtr cms(in ? CMS_encrypt(nullptr, in.get(), s.cipher, flags) : nullptr);
    if (!cms)
        return false;
    // With its own key context per recipient, GOST key transport gets its parameters at encryption time.
    for (const X509Ptr& cert : s.recipients) {
        // If any recipient fails, the whole envelope is abandoned, and cms frees the partly built
        // structure.
        if (!CMS_add1_recipient_cert(cms.get(), cert.get(), flags | CMS_KEY_PARAM))
            return false;
    }
    // CMS_final reads and encrypts the content from in, and the encoded structure then goes into
    // the sink the caller supplied.
    return CMS_final(cms.get(), in.get(), nullptr, CMS_BINARY) == 1 && i2d_CMS_bio(sink, cms.get()) == 1;
}

// The key of a certificate one preparation names: without one, the refusals say why.
KeyPtr preparedKey(const StoreEntry& entry, KeyOrigin* signing = nullptr)
{
    Session& s = session();
    int reason = 0;
    std::string subject;
    KeyPtr key = s.store.keyFor(entry, &reason, &subject, true, signing);
    // Only MyRefusedNoKey is recorded here; this function adds no refusal for any other reason
    // keyFor reports.
    if (!key && reason == MyRefusedNoKey)
        s.refusals.add(reason, subject);
    return key;
}

// Whether a signer's signature, just made, verifies with the signing certificate's public
// key, as a receiver checks it: over the signed attributes, whose digest of the content is the
// one just computed, so the content is not read again. A key whose signature does not verify
// signs nothing more.
bool signatureVerifies(CMS_SignerInfo* signer)
{
    Session& s = session();
    // The signer's key becomes the certificate's public one.
    if (signer)
        CMS_SignerInfo_set1_signer_cert(signer, s.signCert.get());
    const bool verified = signer && CMS_SignerInfo_verify(signer) == 1;
    // Errors left by a failed verification are cleared so they do not mix with the outcome of
    // later calls.
    ERR_clear_error();
    if (!verified) {
        // The origin recorded at preparation goes to the store's refuseDamaged, and the prepared
        // pair is dropped, so signing returns 0 until MySignPrepare succeeds again.
        s.store.refuseDamaged(s.signOrigin);
        s.signKey.reset();
        s.signCert.reset();
    }
    return verified;
}

// Whether the envelope names the certificate among its recipients; one kind that names no
// certificate may be for anyone.
bool addressedTo(CMS_ContentInfo* cms, X509* cert)
{
    // When the recipient list cannot be read, the envelope names no one and the result is false.
    STACK_OF(CMS_RecipientInfo)* infos = CMS_get0_RecipientInfos(cms);
    for (int i = 0; infos && i < sk_CMS_RecipientInfo_num(infos); ++i) {
        CMS_RecipientInfo* info = sk_CMS_RecipientInfo_value(infos, i);
        switch (CMS_RecipientInfo_type(info)) {
        case CMS_RECIPINFO_TRANS:
            if (CMS_RecipientInfo_ktri_cert_cmp(info, cert) == 0)
                return true;
            break;
        case CMS_RECIPINFO_AGREE: {
            // Key agreement can carry several encrypted keys, each naming its own recipient, so
            // every one of them is compared.
            STACK_OF(CMS_RecipientEncryptedKey)* keys = CMS_RecipientInfo_kari_get0_reks(info);
            for (int j = 0; keys && j < sk_CMS_RecipientEncryptedKey_num(keys); ++j) {
                if (CMS_RecipientEncryptedKey_cert_cmp(sk_CMS_RecipientEncryptedKey_value(keys, j), cert) == 0)
                    return true;
            }
            break;
        }
        default:
            // Any kind other than key transport or key agreement ends the search as addressed,
            // which leaves the attempt to CMS_decrypt.
            return true;
        }
    }
    return false;
}

bool decrypt(const unsigned char* data, int64_t length, BIO* sink)
{
    Session& s = session();
    CmsPtr cms = parseCms(data, length);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
        return false;
    // The sender chose the content cipher: one that ruins its own round trip would hand back
    // wrong bytes as if they were the content.
    const int cipherNid = envelopeCipherNid(data, static_cast<long>(length));
    // A cipher OpenSSL does not know gives null here and skips the round-trip check, leaving the
    // failure to CMS_decrypt.
    const EVP_CIPHER* cipher = cipherNid != NID_undef ? EVP_get_cipherbynid(cipherNid) : nullptr;
    if (cipher && !cipherRoundTrips(cipher)) {
        s.refusals.add(MyRefusedCipher, OBJ_nid2sn(cipherNid));
        return false;
    }
    // After MyDecryptToFilePrepare, its certificate is the only one tried, and the refusal says
    // the envelope is not addressed to it.
    if (s.decryptKey) {
        if (!addressedTo(cms.get(), s.decryptCert.get())) {
            s.refusals.add(MyRefusedNotRecipient, std::string());
            return false;
        }
        // Passing the certificate lets CMS_decrypt pick the recipient info that matches it rather
        // than trying the key against every one.
        return CMS_decrypt(cms.get(), s.decryptKey.get(), s.decryptCert.get(), nullptr, sink, CMS_BINARY) == 1;
    }
    // With neither preparation done, decryption fails without adding any refusal.
    if (!s.decryptWithAny)
        return false;
    bool anyAddressed = false;
    // The first pass only asks whether any stored certificate is named, so an envelope meant for
    // no one is reported once instead of failing key by key.
    for (const StoreEntry& entry : s.store.entries())
        anyAddressed = anyAddressed || addressedTo(cms.get(), entry.cert.get());
    if (!anyAddressed) {
        s.refusals.add(MyRefusedNotRecipient, std::string());
        return false;
    }
    for (const StoreEntry& entry : s.store.entries()) {
        // A failed attempt may have left part of its output behind.
        BIO_reset(sink);
        // The caller tells the chosen certificate's own reason; the others' keys are no concern of the user's.
        KeyPtr key = s.store.keyFor(entry, nullptr, nullptr, false);
        // Keys are fetched in store order, and the first certificate whose key decrypts the
        // envelope wins.
        if (key && CMS_decrypt(cms.get(), key.get(), entry.cert.get(), nullptr, sink, CMS_BINARY) == 1)
            return true;
        // Each failure's errors are cleared so the next attempt, and in the end the caller, start
        // from an empty queue.
        ERR_clear_error();
    }
    return false;
}

// 0, or why the output file could not be written.
int writeOutFile(BIO* bio)
{
    Session& s = session();
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(bio, &bytes);
    // A negative length means the BIO gave no data: the pending file is discarded and EIO is
    // reported.
    if (length < 0) {
        s.outFile.discard();
        return EIO;
    }
    // commit closes the file whatever the outcome; its error becomes the errno the caller sees.
    return s.outFile.commit(bytes, static_cast<size_t>(length)) ? 0 : s.outFile.error();
}

// The end of a streamed encryption or decryption: errno tells the output file's failure.
int toFileResult(bool made, int writeError)
{
    // One attempt per opened output: a failed one leaves the target as it was.
    session().outFile.discard();
    ERR_clear_error();
    // errno is 0 when encryption or decryption itself failed, and it is the write's errno when
    // only the file failed, so after a 0 result the caller can tell the two apart by errno.
    errno = made ? writeError : 0;
    return made && !writeError ? 1 : 0;
}

// A surrogate pair joins into one code point: D83D DE00 gives 0x1F600, which is written as the
// four bytes F0 9F 98 80.
std::string utf16ToUtf8(const uint16_t* text)
{
    std::string result;
    for (const uint16_t* p = text; *p; ++p) {
        uint32_t c = *p;
        // p[1] is read only after a high surrogate; at the terminator it is 0, which fails the
        // range test.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            return {}; // a lone surrogate names no file
        }
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

} // namespace

extern "C" {

int MyCertSetStore(int store)
{
    Session& s = session();
    // storeOpen gates listing results, recipient preparation and decryption with any key; a failed
    // reopen turns all of them off.
    s.storeOpen = s.store.open(store);
    return s.storeOpen ? 1 : 0;
}

int MyCertGetList(MYCERTINFO*** list, int* count)
{
    if (!list || !count)
        return 0;
    Session& s = session();
    // The previous list is freed first, so pointers handed out earlier stop being valid.
    MyCertFreeList();
    const auto& entries = s.store.entries();
    // The records are sized before any pointer is taken, so no later reallocation can move what
    // the pointers refer to.
    s.listRecords.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        fillRecord(entries[i].cert.get(), entries[i].hash, &s.listRecords[i]);
        s.listPointers.push_back(&s.listRecords[i]);
    }
    *list = s.listPointers.empty() ? nullptr : s.listPointers.data();
    *count = static_cast<int>(s.listPointers.size());
    // The list is built either way; the return value tells whether the store is open.
    return s.storeOpen ? 1 : 0;
}

int MyCertFreeList(void)
{
    Session& s = session();
    s.listPointers.clear();
    // shrink_to_fit releases the memory itself, not only the count.
    s.listPointers.shrink_to_fit();
    s.listRecords.clear();
    s.listRecords.shrink_to_fit();
    return 1;
}

int MyCertGetInfo(const unsigned char* hash, MYCERTINFO* info)
{
    if (!info)
        return 0;
    const StoreEntry* entry = session().store.find(hash);
    if (!entry)
        return 0;
    fillRecord(entry->cert.get(), entry->hash, info);
    return 1;
}

int MySignPrepare(const unsigned char* hash)
{
    Session& s = session();
    // Any earlier preparation is dropped first, so a failed preparation leaves signing disabled.
    s.signCert.reset();
    s.signKey.reset();
    s.signOrigin = KeyOrigin();
    const StoreEntry* entry = s.store.find(hash);
    if (!entry)
        return 0;
    KeyPtr key = preparedKey(*entry, &s.signOrigin);
    if (!key)
        return 0;
    // The session takes its own reference to the certificate, since the store keeps one as well.
    X509_up_ref(entry->cert.get());
    s.signCert.reset(entry->cert.get());
    s.signKey = std::move(key);
    return 1;
}

int MySignMessage(const unsigned char* data, int64_t length, unsigned char** out, int* outLength)
{
    Session& s = session();
    // Signing needs a successful MySignPrepare; a key that signatureVerifies has dropped also ends
    // here.
    if (!s.signKey || !out || !outLength || !acceptLength(data, length))
        return 0;
    BioPtr in = memoryInput(data, static_cast<long>(length));
    CmsPtr cms(
        in ? CMS_sign(s.signCert.get(), s.signKey.get(), nullptr, in.get(), CMS_DETACHED | CMS_BINARY) : nullptr);
    STACK_OF(CMS_SignerInfo)* signers = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
    // CMS_sign made one signer, first in the list, and the structure is handed out only when that
    // signature verifies.
    const int ok = cms && signatureVerifies(signers ? sk_CMS_SignerInfo_value(signers, 0) : nullptr)
        ? handOutCms(cms.get(), out, outLength)
        : 0;
    ERR_clear_error();
    return ok;
}

int MyCosignMessage(const unsigned char* data, int64_t length, const unsigned char* signature, int64_t signatureLength,
    unsigned char** out, int* outLength)
{
    Session& s = session();
    if (!s.signKey || !out || !outLength || !acceptLength(data, length))
        return 0;
    CmsPtr cms = parseDetachedSignature(signature, signatureLength);
    // A broken signature is not extended: the result would look signed by everyone in it.
    if (!cms || !verifyAll(cms.get(), data, length)) {
        ERR_clear_error();
        return 0;
    }
    int ok = 0;
    // The certificate set refuses a second copy of a certificate it already carries.
    unsigned int flags = CMS_PARTIAL | CMS_BINARY;
    // CMS_get1_certs returns a new stack whose certificates carry their own references, so the
    // stack is freed with pop_free.
    if (STACK_OF(X509)* carried = CMS_get1_certs(cms.get())) {
        for (int i = 0; i < sk_X509_num(carried); ++i) {
            if (X509_cmp(sk_X509_value(carried, i), s.signCert.get()) == 0)
                flags |= CMS_NOCERTS;
        }
        sk_X509_pop_free(carried, X509_free);
    }
    // Under CMS_PARTIAL the signer is added unsigned, so its attributes can be set before
    // CMS_SignerInfo_sign.
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), s.signCert.get(), s.signKey.get(), nullptr, flags);
    X509_ALGOR* digestAlg = nullptr;
    if (si) {
        CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digestAlg, nullptr);
        const ASN1_OBJECT* digestObject = nullptr;
        X509_ALGOR_get0(&digestObject, nullptr, nullptr, digestAlg);
        const EVP_MD* md = digestObject ? EVP_get_digestbyobj(digestObject) : nullptr;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        // Empty data can arrive as a null pointer; this one-byte array gives EVP_Digest a valid
        // address to use with length 0.
        static const unsigned char empty[1] = { 0 };
        // The new signer signs the same content digest the existing signers signed.
        ok = md && EVP_Digest(data ? data : empty, static_cast<size_t>(length), digest, &digestLength, md, nullptr)
            && CMS_signed_add1_attr_by_NID(
                si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest, static_cast<int>(digestLength))
            && CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT,
                const_cast<ASN1_OBJECT*>(CMS_get0_eContentType(cms.get())), -1)
            && CMS_SignerInfo_sign(si) == 1 && signatureVerifies(si);
    }
    // The structure is encoded only after the digest, both attributes, the signature and the
    // self-check have all succeeded.
    if (ok)
        ok = handOutCms(cms.get(), out, outLength);
    ERR_clear_error();
    return ok;
}

int MyVerifyDetachedMessageSignature(const unsigned char* signature, int64_t signatureLength, const unsigned char* data,
    int64_t length, MYCERTINFO*** signers, int* signerCount)
{
    Session& s = session();
    // Earlier signer records are dropped on every call, so earlier pointers stop being valid even
    // when the call fails early.
    s.signerPointers.clear();
    s.signerRecords.clear();
    if (!signers || !signerCount || !acceptLength(data, length))
        return 0;
    *signers = nullptr;
    *signerCount = 0;
    CmsPtr cms = parseDetachedSignature(signature, signatureLength);
    if (!cms || !verifyAll(cms.get(), data, length)) {
        ERR_clear_error();
        return 0;
    }
    // The certificates in the returned stack stay owned by cms, so only the stack itself is freed
    // below.
    STACK_OF(X509)* certs = CMS_get0_signers(cms.get());
    const int n = certs ? sk_X509_num(certs) : 0;
    s.signerRecords.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        X509* cert = sk_X509_value(certs, i);
        // The hash is computed from the certificate itself, so signers that are not in the store
        // get records as well.
        unsigned char hash[20] = {};
        certificateHash(cert, hash);
        fillRecord(cert, hash, &s.signerRecords[static_cast<size_t>(i)]);
        s.signerPointers.push_back(&s.signerRecords[static_cast<size_t>(i)]);
    }
    sk_X509_free(certs);
    ERR_clear_error();
    *signers = s.signerPointers.empty() ? nullptr : s.signerPointers.data();
    *signerCount = n;
    // A signature that verifies but has no signers still returns 0.
    return n > 0 ? 1 : 0;
}

int MyEncryptMessagePrepare(const unsigned char* const* hashes, int count)
{
    return prepareRecipients(hashes, count);
}

int MyEncryptToFilePrepare(const unsigned char* const* hashes, int count)
{
    // This body is the same as MyEncryptMessagePrepare, and both fill one shared recipient list.
    return prepareRecipients(hashes, count);
}

int MyDecryptMessagePrepare(void)
{
    Session& s = session();
    s.decryptCert.reset();
    s.decryptKey.reset();
    // Decrypting with any key is allowed only while the store is open, and a certificate prepared
    // earlier is dropped.
    s.decryptWithAny = s.storeOpen;
    return s.decryptWithAny ? 1 : 0;
}

int MyDecryptToFilePrepare(const unsigned char* hash)
{
    Session& s = session();
    // A specific certificate replaces decryption with any key, and a failed preparation leaves
    // neither in place.
    s.decryptWithAny = false;
    s.decryptCert.reset();
    s.decryptKey.reset();
    const StoreEntry* entry = s.store.find(hash);
    if (!entry)
        return 0;
    KeyPtr key = preparedKey(*entry);
    if (!key)
        return 0;
    X509_up_ref(entry->cert.get());
    s.decryptCert.reset(entry->cert.get());
    s.decryptKey = std::move(key);
    return 1;
}

int MyEncryptMessage(const unsigned char* data, int64_t length, unsigned char** out, int* outLength)
{
    if (!out || !outLength)
        return 0;
    BioPtr sink(BIO_new(BIO_s_mem()));
    const int ok = sink && encrypt(data, length, sink.get()) ? handOutBio(sink.get(), out, outLength) : 0;
    ERR_clear_error();
    return ok;
}

int MyDecryptMessage(const unsigned char* data, int64_t length, unsigned char** out, int* outLength)
{
    if (!out || !outLength)
        return 0;
    // Plaintext is collected in secure memory and then copied into out, which wipeOut cleanses
    // before its next use.
    BioPtr sink(BIO_new(BIO_s_secmem()));
    const int ok = sink && decrypt(data, length, sink.get()) ? handOutBio(sink.get(), out, outLength) : 0;
    ERR_clear_error();
    return ok;
}

int MyCryptOpenOutFile(const uint16_t* path)
{
    Session& s = session();
    // Any pending file is discarded first, so a failed open leaves no output prepared.
    s.outFile.discard();
    if (!path)
        return 0;
    // A path with a lone surrogate converts to an empty string, and PendingFile::open rejects an
    // empty target.
    return s.outFile.open(utf16ToUtf8(path)) ? 1 : 0;
}

int MyEncryptToFile(const unsigned char* data, int64_t length)
{
    BioPtr sink(BIO_new(BIO_s_mem()));
    // Encryption runs even when no output file is open; commit then fails with EBADF, and errno
    // reports it.
    const bool made = sink && encrypt(data, length, sink.get());
    return toFileResult(made, made ? writeOutFile(sink.get()) : 0);
}

int MyDecryptToFile(const unsigned char* data, int64_t length)
{
    BioPtr sink(BIO_new(BIO_s_secmem()));
    const bool made = sink && decrypt(data, length, sink.get());
    return toFileResult(made, made ? writeOutFile(sink.get()) : 0);
}

int MyCryptFinish(void)
{
    Session& s = session();
    wipeOut();
    // After wiping, shrink_to_fit frees the buffer, so pointers handed out earlier are no longer
    // valid.
    s.out.shrink_to_fit();
    s.signerPointers.clear();
    s.signerRecords.clear();
    s.signCert.reset();
    s.signKey.reset();
    s.signOrigin = KeyOrigin();
    s.recipients.clear();
    s.cipher = nullptr;
    s.decryptWithAny = false;
    s.decryptCert.reset();
    s.decryptKey.reset();
    s.outFile.discard();
    return 1;
}

int MyGetRefusals(const MYREFUSAL** list, int* count)
{
    if (!list || !count)
        return 0;
    *list = session().refusals.list(count);
    return 1;
}

int MyTakeRefusals(const MYREFUSAL** list, int* count)
{
    if (!list || !count)
        return 0;
    *list = session().refusals.list(count, true);
    return 1;
}

int MyCertKeyState(const unsigned char* hash, int* reason, const char** subject)
{
    if (!reason || !subject)
        return 0;
    Session& s = session();
    *reason = MyRefusedNoKey;
    *subject = nullptr;
    const StoreEntry* entry = s.store.find(hash);
    if (!entry)
        return 0;
    // keySubject lives in the session, so the subject pointer returned stays valid until the next
    // such call.
    const KeyPtr key = s.store.keyFor(*entry, reason, &s.keySubject);
    *subject = s.keySubject.c_str();
    return key ? 1 : 0;
}

} // extern "C"
