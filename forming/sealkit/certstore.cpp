#include "certstore.h"

#include "certrecord.h"
#include "fileguards.h"

#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace sealkit {

namespace {

    // Certificates and keys are small; anything bigger is not one of ours.
    constexpr off_t maxFileSize = 1 << 20;

    bool makeFolders(const std::string& path)
    {
        for (size_t pos = 1; pos <= path.size(); ++pos) {
            if (pos != path.size() && path[pos] != '/')
                continue;
            const std::string part = path.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        return true;
    }

    // Reads a whole regular file opened without following links (a FIFO planted in the
    // store is refused, not waited on); the caller checks what it got. `link` tells a
    // refusal for being a symbolic link.
    bool readWhole(const std::string& path, std::string& content, struct stat* info, bool* link = nullptr)
    {
        const int fd = openRegularFile(path.c_str(), O_NOFOLLOW, info);
        if (link)
            *link = fd < 0 && errno == ELOOP;
        if (fd < 0)
            return false;
        bool ok = info->st_size <= maxFileSize;
        if (ok) {
            content.resize(static_cast<size_t>(info->st_size));
            size_t done = 0;
            while (ok && done < content.size()) {
                const ssize_t n = ::read(fd, &content[done], content.size() - done);
                if (n <= 0)
                    ok = false;
                else
                    done += static_cast<size_t>(n);
            }
        }
        ::close(fd);
        return ok;
    }

    // Wipes key text before the memory goes back.
    void wipe(std::string& secret)
    {
        if (!secret.empty())
            OPENSSL_cleanse(&secret[0], secret.size());
        secret.clear();
    }

    // A GUI program has no terminal to ask on: any pass phrase request fails at once.
    int noPassphrase(char*, int, int, void*)
    {
        return -1;
    }

    std::string stemOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        return name.substr(0, name.rfind('.'));
    }

    // A key kept in the certificate's own file, or beside it under the same name ("a.crt", "a.key").
    bool sameIdentity(const std::string& keyFile, const std::string& certFile)
    {
        return keyFile == certFile || stemOf(keyFile) == stemOf(certFile);
    }

    // A PKCS#8 key decoded as the type its algorithm names; null, with `another` set, when that
    // is not the certificate's algorithm, for then it cannot be its key and is not decoded.
    KeyPtr pkcs8Key(const unsigned char* der, long length, X509* cert, bool* another)
    {
        const unsigned char* p = der;
        PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, length);
        const ASN1_OBJECT* keyAlgorithm = nullptr;
        ASN1_OBJECT* certAlgorithm = nullptr;
        const bool named = info && PKCS8_pkey_get0(&keyAlgorithm, nullptr, nullptr, nullptr, info)
            && X509_PUBKEY_get0_param(&certAlgorithm, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(cert));
        *another = named && OBJ_cmp(keyAlgorithm, certAlgorithm) != 0;
        const int type = named ? EVP_PKEY_type(OBJ_obj2nid(keyAlgorithm)) : NID_undef;
        PKCS8_PRIV_KEY_INFO_free(info);
        if (*another || type == NID_undef)
            return nullptr;
        p = der;
        return KeyPtr(d2i_PrivateKey_ex(type, nullptr, &p, length, nullptr, nullptr));
    }

    // A whole DER private key: PKCS#8, plain or encrypted, or a key type's own structure.
    bool isDerPrivateKey(const std::string& content)
    {
        const auto whole = [&content](auto decode, auto release) {
            const unsigned char* begin = reinterpret_cast<const unsigned char*>(content.data());
            const unsigned char* p = begin;
            auto* decoded = decode(&p, static_cast<long>(content.size()));
            const bool all = decoded && p == begin + content.size();
            if (decoded)
                release(decoded);
            return all;
        };
        const bool found = !content.empty() && content.size() <= size_t(maxFileSize)
            && (whole([](const unsigned char** p, long n) { return d2i_PKCS8_PRIV_KEY_INFO(nullptr, p, n); },
                    PKCS8_PRIV_KEY_INFO_free)
                || whole([](const unsigned char** p, long n) { return d2i_X509_SIG(nullptr, p, n); }, X509_SIG_free)
                || whole(
                    [](const unsigned char** p, long n) { return d2i_AutoPrivateKey(nullptr, p, n); }, EVP_PKEY_free));
        ERR_clear_error();
        return found;
    }

    // The key of a DER key file, as isDerPrivateKey takes it; `another` as above.
    KeyPtr readDerPrivateKey(const std::string& text, X509* cert, bool* another)
    {
        const unsigned char* der = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* p = der;
        PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(text.size()));
        PKCS8_PRIV_KEY_INFO_free(info);
        if (info)
            return pkcs8Key(der, static_cast<long>(text.size()), cert, another);
        p = der;
        return KeyPtr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(text.size())));
    }

    // The first private key of a key file's text, as the library's own reader takes it. That
    // reader tries every decoder there is, which costs a third of a signature for each key file
    // of the store; a PKCS#8 key goes to the decoders of its type alone. `another` as above.
    KeyPtr readPrivateKey(const std::string& text, X509* cert, bool* another)
    {
        *another = false;
        if (text.find("-----BEGIN") == std::string::npos)
            return readDerPrivateKey(text, cert, another);
        const auto input = [&text] {
            return memoryInput(reinterpret_cast<const unsigned char*>(text.data()), static_cast<long>(text.size()));
        };
        BioPtr bio = input();
        KeyPtr key;
        bool seen = false;
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* der = nullptr;
        long length = 0;
        while (!seen && bio && PEM_read_bio(bio.get(), &name, &header, &der, &length) == 1) {
            static const std::string privateKey = "PRIVATE KEY";
            const std::string label = name;
            seen = label.size() >= privateKey.size()
                && label.compare(label.size() - privateKey.size(), privateKey.size(), privateKey) == 0;
            if (label == privateKey)
                key = pkcs8Key(der, length, cert, another);
            OPENSSL_free(name);
            OPENSSL_free(header);
            OPENSSL_clear_free(der, static_cast<size_t>(length));
        }
        ERR_clear_error();
        if (key || *another)
            return key;
        // Any other form, or a PKCS#8 key the type's decoders do not take, goes the whole way.
        bio = input();
        return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
    }

    struct BnFree
    {
        void operator()(BIGNUM* p) const { BN_clear_free(p); }
        void operator()(BN_CTX* p) const { BN_CTX_free(p); }
    };
    using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

    BnPtr rsaPart(const EVP_PKEY* key, const char* name)
    {
        BIGNUM* value = nullptr;
        return BnPtr(EVP_PKEY_get_bn_param(key, name, &value) == 1 ? value : nullptr);
    }

    // An RSA private half whose numbers agree with its public one (the caller has matched n
    // and e with the certificate): n = p·q, d·e ≡ 1 mod lcm(p−1, q−1) and the CRT values
    // derived from them, each reduced. This does not show p and q to be primes: a modulus of
    // three primes written as p = p1·p2, q = p3 agrees as well, and signs what no receiver
    // accepts. 1 agrees, 0 does not, -1 for a key this cannot judge (no CRT values, more
    // than two primes).
    int rsaPrivateHalfFits(const EVP_PKEY* key)
    {
        const BnPtr n = rsaPart(key, OSSL_PKEY_PARAM_RSA_N);
        const BnPtr e = rsaPart(key, OSSL_PKEY_PARAM_RSA_E);
        const BnPtr d = rsaPart(key, OSSL_PKEY_PARAM_RSA_D);
        const BnPtr p = rsaPart(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
        const BnPtr q = rsaPart(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
        const BnPtr dp = rsaPart(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
        const BnPtr dq = rsaPart(key, OSSL_PKEY_PARAM_RSA_EXPONENT2);
        const BnPtr qinv = rsaPart(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
        const bool morePrimes = rsaPart(key, OSSL_PKEY_PARAM_RSA_FACTOR3) != nullptr;
        ERR_clear_error();
        if (!n || !e || !d || !p || !q || !dp || !dq || !qinv || morePrimes)
            return -1;
        const std::unique_ptr<BN_CTX, BnFree> ctx(BN_CTX_secure_new());
        BnPtr p1(BN_secure_new()), q1(BN_secure_new()), value(BN_secure_new());
        if (!ctx || !p1 || !q1 || !value)
            return -1;
        BN_CTX* c = ctx.get();
        const auto is = [](const BIGNUM* a, const BIGNUM* b) { return BN_cmp(a, b) == 0; };
        // A key whose factors are 1 and n multiplies out as well.
        if (!BN_is_odd(e.get()) || BN_is_one(e.get()) || BN_cmp(p.get(), BN_value_one()) <= 0
            || BN_cmp(q.get(), BN_value_one()) <= 0)
            return 0;
        // An unreduced coefficient multiplies out as well, but the signer refuses it.
        if (BN_is_negative(qinv.get()) || BN_is_zero(qinv.get()) || BN_cmp(qinv.get(), p.get()) >= 0)
            return 0;
        bool fits = BN_mul(value.get(), p.get(), q.get(), c) && is(value.get(), n.get());
        fits = fits && BN_sub(p1.get(), p.get(), BN_value_one()) && BN_sub(q1.get(), q.get(), BN_value_one());
        fits = fits && BN_mod(value.get(), d.get(), p1.get(), c) && is(value.get(), dp.get());
        fits = fits && BN_mod(value.get(), d.get(), q1.get(), c) && is(value.get(), dq.get());
        // d·e ≡ 1 mod lcm(p−1, q−1) exactly when it holds mod p−1 and mod q−1, where dp and dq
        // now stand for d; this spares the greatest common divisor, the dearest step by far.
        fits = fits && BN_mod_mul(value.get(), dp.get(), e.get(), p1.get(), c) && BN_is_one(value.get());
        fits = fits && BN_mod_mul(value.get(), dq.get(), e.get(), q1.get(), c) && BN_is_one(value.get());
        fits = fits && BN_mod_mul(value.get(), qinv.get(), q.get(), p.get(), c) && BN_is_one(value.get());
        ERR_clear_error();
        return fits ? 1 : 0;
    }

    // Whether a signature the key makes verifies with the certificate, as a receiver checks it.
    bool signsForCertificate(EVP_PKEY* key, X509* cert)
    {
        static const unsigned char probe[] = "sealkit key probe";
        BioPtr in = memoryInput(probe, sizeof probe);
        CmsPtr cms(in ? CMS_sign(cert, key, nullptr, in.get(), CMS_DETACHED | CMS_BINARY) : nullptr);
        BioPtr again = memoryInput(probe, sizeof probe);
        const bool ok = cms && again
            && CMS_verify(cms.get(), nullptr, nullptr, again.get(), nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY)
                == 1;
        ERR_clear_error();
        return ok;
    }

    enum class KeyCheck { Belongs, Damaged, LeftToSignatures };

    // Whether the private half is the one of the certificate's public key. An RSA key whose
    // numbers agree signs a probe: that costs a signature, where testing p and q for primality,
    // as the library's pairwise check does, costs tens of milliseconds. Key types whose
    // pairwise check the library lacks (the GOST engine's) sign the probe alone. For signing,
    // whose every signature is verified, the probe is left to them.
    KeyCheck checkPrivateHalf(EVP_PKEY* key, X509* cert, bool signing)
    {
        const auto probed = [&] {
            if (signing)
                return KeyCheck::LeftToSignatures;
            return signsForCertificate(key, cert) ? KeyCheck::Belongs : KeyCheck::Damaged;
        };
        if (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS")) {
            const int fits = rsaPrivateHalfFits(key);
            if (fits == 0)
                return KeyCheck::Damaged;
            if (fits == 1)
                return probed();
        }
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        const int checked = ctx ? EVP_PKEY_pairwise_check(ctx) : -2;
        EVP_PKEY_CTX_free(ctx);
        ERR_clear_error();
        if (checked >= 0)
            return checked == 1 ? KeyCheck::Belongs : KeyCheck::Damaged;
        return probed();
    }

    // What the checks found of key files while they stay the same: the check costs up to a
    // signature, and a key found damaged, by a check or by a signature that did not verify,
    // must not pass a later check by chance. A key found to belong still has every signature
    // verified: a probe that verified does not show that the next signature will.
    struct CheckedKey
    {
        KeyFileStamp stamp;
        bool belongs;
    };

    std::mutex checkedKeysLock;
    std::vector<CheckedKey> checkedKeys;
    // Far more key files than a store holds; the oldest go first.
    constexpr size_t maxCheckedKeys = 256;

    // The entry of a stamp; the caller holds the lock.
    std::vector<CheckedKey>::iterator checkedEntry(const KeyFileStamp& stamp)
    {
        return std::find_if(
            checkedKeys.begin(), checkedKeys.end(), [&](const CheckedKey& known) { return known.stamp == stamp; });
    }

    void remember(const KeyFileStamp& stamp, bool belongs)
    {
        const std::lock_guard<std::mutex> lock(checkedKeysLock);
        const auto known = checkedEntry(stamp);
        if (known == checkedKeys.end()) {
            if (checkedKeys.size() >= maxCheckedKeys)
                checkedKeys.erase(checkedKeys.begin());
            checkedKeys.push_back({ stamp, belongs });
        } else {
            known->belongs = known->belongs && belongs;
        }
    }

    bool privateHalfBelongs(EVP_PKEY* key, const StoreEntry& entry, const KeyFileStamp& stamp, bool signing)
    {
        {
            const std::lock_guard<std::mutex> lock(checkedKeysLock);
            const auto found = checkedEntry(stamp);
            if (found != checkedKeys.end())
                return found->belongs;
        }
        const KeyCheck check = checkPrivateHalf(key, entry.cert.get(), signing);
        if (check == KeyCheck::LeftToSignatures)
            return true;
        remember(stamp, check == KeyCheck::Belongs);
        return check == KeyCheck::Belongs;
    }

    KeyFileStamp stampOf(const struct stat& info, const std::string& text, const StoreEntry& entry)
    {
        KeyFileStamp stamp = {};
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
        std::memcpy(stamp.certHash, entry.hash, sizeof stamp.certHash);
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), stamp.textDigest);
        return stamp;
    }

} // namespace

bool KeyFileStamp::operator==(const KeyFileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
        && std::memcmp(certHash, other.certHash, sizeof certHash) == 0
        && std::memcmp(textDigest, other.textDigest, sizeof textDigest) == 0;
}

std::string CertStore::folderOf(int store)
{
    std::string base;
    if (const char* own = std::getenv("SEALKIT_STORE_DIR"); own && *own) {
        base = own;
    } else {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data == '/') {
            base = data;
        } else {
            const char* home = std::getenv("HOME");
            if (!home || *home != '/')
                return {};
            base = std::string(home) + "/.local/share";
        }
        base += "/sealkit";
    }
    return base + '/' + std::to_string(store);
}

void CertStore::clear()
{
    m_parsed.clear();
    m_entries.clear();
    m_keyFiles.clear();
    m_links.clear();
    m_refusals.clear();
}

void CertStore::refuse(int reason, const std::string& path, const char* why) const
{
    // Names the file only: nothing of its content may reach a log.
    std::fprintf(stderr, "sealkit: %s: %s; ignored\n", path.c_str(), why);
    m_refusals.add(reason, path);
}

bool CertStore::open(int store)
{
    const std::vector<ParsedFile> before = std::move(m_parsed);
    clear();
    loadOptionalEngines();
    if (store < 0)
        return false;
    const std::string folder = folderOf(store);
    if (folder.empty() || !makeFolders(folder))
        return false;
    struct stat info = {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Whoever else may write here could plant a certificate or a key.
    if (info.st_uid != ::geteuid()) {
        refuse(MyRefusedStoreOwner, folder, "store folder is owned by another user");
        return false;
    }
    // The user's private group (umask 002) holds the user alone.
    if (!writableOnlyByUser(info, false, true)) {
        refuse(MyRefusedStoreFolder, folder, "store folder is writable by group or others (chmod go-w)");
        return false;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.')
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        readFile(folder + '/' + name, before);
    return true;
}

void CertStore::readFile(const std::string& path, const std::vector<ParsedFile>& before)
{
    std::string content;
    struct stat info = {};
    bool link = false;
    if (!readWhole(path, content, &info, &link)) {
        // A link could point at any file of the user's, or be swapped later.
        if (link) {
            refuse(MyRefusedLink, path, "symbolic link in the store");
            m_links.push_back(path);
        }
        return;
    }
    // Only a key file's name is kept; its text is read again when the key is needed.
    // Certificates in the same file (a combined PEM) are listed like any other.
    ParsedFile parsed;
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), parsed.textDigest);
    const auto known = std::find_if(before.begin(), before.end(), [&](const ParsedFile& file) {
        return std::memcmp(file.textDigest, parsed.textDigest, sizeof parsed.textDigest) == 0;
    });
    // Takes over one reference to the certificate; the entry kept for the next opening gets its own.
    const auto add = [&](X509* cert, const unsigned char* hash) {
        StoreEntry entry;
        entry.cert.reset(cert);
        entry.file = path;
        std::memcpy(entry.hash, hash, sizeof entry.hash);
        StoreEntry kept;
        X509_up_ref(cert);
        kept.cert.reset(cert);
        std::memcpy(kept.hash, hash, sizeof kept.hash);
        parsed.entries.push_back(std::move(kept));
        m_entries.push_back(std::move(entry));
    };
    if (known != before.end()) {
        wipe(content);
        parsed.keyFile = known->keyFile;
        if (parsed.keyFile)
            m_keyFiles.push_back(path);
        for (const StoreEntry& entry : known->entries) {
            X509_up_ref(entry.cert.get());
            add(entry.cert.get(), entry.hash);
        }
        m_parsed.push_back(std::move(parsed));
        return;
    }
    const bool pem = content.find("-----BEGIN") != std::string::npos;
    BioPtr bio = memoryInput(reinterpret_cast<const unsigned char*>(content.data()), static_cast<long>(content.size()));
    const auto take = [&](X509* cert) {
        unsigned char hash[20];
        if (certificateHash(cert, hash))
            add(cert, hash);
        else
            X509_free(cert);
    };
    if (pem) {
        parsed.keyFile = content.find("PRIVATE KEY-----") != std::string::npos;
        while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, noPassphrase, nullptr))
            take(cert);
    } else if (X509* cert = d2i_X509_bio(bio.get(), nullptr)) {
        take(cert);
    } else {
        // Not used, but told for its certificate rather than taken for no key at all.
        parsed.keyFile = isDerPrivateKey(content);
    }
    if (parsed.keyFile)
        m_keyFiles.push_back(path);
    bio.reset();
    wipe(content);
    ERR_clear_error();
    m_parsed.push_back(std::move(parsed));
}

const StoreEntry* CertStore::find(const unsigned char* hash) const
{
    if (!hash)
        return nullptr;
    for (const StoreEntry& entry : m_entries) {
        if (std::memcmp(entry.hash, hash, 20) == 0)
            return &entry;
    }
    return nullptr;
}

void CertStore::refuseDamaged(const KeyOrigin& origin) const
{
    remember(origin.stamp, false);
    refuse(MyRefusedKeyDamaged, origin.file, "private key does not belong to the certificate (damaged key)");
}

bool CertStore::ofAnotherCertificate(const EVP_PKEY* key, const StoreEntry& entry) const
{
    for (const StoreEntry& other : m_entries) {
        const EVP_PKEY* publicKey = X509_get0_pubkey(other.cert.get());
        if (&other != &entry && publicKey && EVP_PKEY_eq(key, publicKey) == 1)
            return true;
    }
    ERR_clear_error();
    return false;
}

KeyPtr CertStore::keyFor(
    const StoreEntry& entry, int* reason, std::string* subject, bool addRefusals, KeyOrigin* signing) const
{
    if (signing)
        *signing = KeyOrigin();
    int found = MyRefusedNoKey;
    std::string foundFile = entry.file;
    const auto decline = [&](int why, const std::string& path, const char* text) {
        found = why;
        if (addRefusals)
            refuse(why, path, text);
    };
    const auto tell = [&](KeyPtr key) {
        if (reason)
            *reason = key ? 0 : found;
        if (subject)
            *subject = key ? std::string() : foundFile;
        return key;
    };
    const EVP_PKEY* publicKey = X509_get0_pubkey(entry.cert.get());
    if (!publicKey)
        return tell(nullptr);
    for (const std::string& path : m_keyFiles) {
        std::string text;
        struct stat info = {};
        if (!readWhole(path, text, &info)) {
            wipe(text);
            continue;
        }
        const KeyFileStamp stamp = stampOf(info, text, entry);
        const bool pem = text.find("-----BEGIN") != std::string::npos;
        const bool encrypted = pem && text.find("ENCRYPTED") != std::string::npos;
        const bool pkcs8 = pem && text.find("-----BEGIN PRIVATE KEY-----") != std::string::npos;
        KeyPtr key;
        bool another = false;
        if (!encrypted)
            key = readPrivateKey(text, entry.cert.get(), &another);
        wipe(text);
        ERR_clear_error();
        // Another certificate's key is none of this one's business, whatever is wrong with it.
        if (another || (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_get_base_id(publicKey)))
            continue;
        const bool own = key && EVP_PKEY_eq(key.get(), publicKey) == 1;
        // A key that cannot be read, or whose public half is no certificate's of the store (a
        // GOST key file holds none: a damaged one derives another), is taken as its neighbour's
        // by file name.
        if (!own && (!sameIdentity(path, entry.file) || (key && ofAnotherCertificate(key.get(), entry))))
            continue;
        // As ssh does: a key others can read, or that another user may replace, is not used.
        // The user's private group (umask 002) holds the user alone.
        if (info.st_uid != ::geteuid()) {
            decline(MyRefusedKeyOwner, path, "private key file is owned by another user");
        } else if ((info.st_mode & S_IRWXO) || ((info.st_mode & S_IRWXG) && !ofOwnersPrivateGroup(info))) {
            decline(MyRefusedKeyAccess, path, "private key is accessible by group or others (chmod 600)");
        } else if (!pem) {
            decline(MyRefusedKeyDer, path, "private key is in DER; an unencrypted PKCS#8 PEM key is needed");
        } else if (encrypted) {
            decline(MyRefusedKeyEncrypted, path, "private key is encrypted; an unencrypted PKCS#8 key is needed");
        } else if (!key && pkcs8) {
            decline(MyRefusedKeyUnreadable, path, "private key cannot be read (damaged file)");
        } else if (!key || !pkcs8) {
            decline(MyRefusedKeyFormat, path, "not a PKCS#8 private key");
        } else if (!own || !privateHalfBelongs(key.get(), entry, stamp, signing != nullptr)) {
            // Every signature would fail to verify.
            decline(MyRefusedKeyDamaged, path, "private key does not belong to the certificate (damaged key)");
        } else {
            if (signing)
                *signing = KeyOrigin { path, stamp };
            return tell(std::move(key));
        }
        foundFile = path;
    }
    // Its key may be the link that was not followed.
    for (const std::string& path : m_links) {
        if (found == MyRefusedNoKey && sameIdentity(path, entry.file)) {
            found = MyRefusedLink;
            foundFile = path;
        }
    }
    ERR_clear_error();
    return tell(nullptr);
}

} // namespace sealkit
