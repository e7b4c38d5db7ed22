// The signing library's readers of outside input. Byte 0 picks the reader (its low two
// bits), the rest is what it reads:
//   0  a certificate file (PEM or DER) in a store of its own, listed and looked up;
//   1  a private key file beside the store's certificate, taken for a signature;
//   2  a detached CMS signature, verified over fixed data and cosigned;
//   3  a CMS message, its content cipher looked up, decrypted with the store's certificate and key.
// The store's certificate and key are made once per process. A signature made with the
// store's key, found beside a key of the input, must verify.

#include "fuzzenvironment.h"

#include "osslutil.h"
#include "sealkit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "sealkit: %s\n", what);
    std::abort();
}

const QByteArray signedData("подписываемые данные");

QString storeBase()
{
    return fuzzWorkFolder() + QStringLiteral("/sealkit");
}

QString storeFolder(int store)
{
    return storeBase() + QLatin1Char('/') + QString::number(store);
}

void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        fail("cannot write a store file");
}

QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

// A self-signed certificate and its key in PEM, as an identity of the store holds them.
void makeIdentity(QByteArray* certificate, QByteArray* key)
{
    EVP_PKEY* pkey = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    if (!pkey || !cert)
        fail("cannot make an identity");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 24 * 3600);
    X509_set_pubkey(cert, pkey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>("Подписант"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    if (X509_sign(cert, pkey, EVP_sha256()) <= 0)
        fail("cannot sign the certificate");
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, cert);
    *certificate = bioBytes(out);
    BIO_free(out);
    out = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(out, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    *key = bioBytes(out);
    BIO_free(out);
    X509_free(cert);
    EVP_PKEY_free(pkey);
}

struct Identity
{
    QByteArray certificate;
    QByteArray hash; // SHA-1 of its DER, as the library names certificates
};

// Store 0: the identity; store 1: the identity, with a key from the input read first.
const Identity& identity()
{
    static Identity made;
    if (!made.certificate.isEmpty())
        return made;
    qputenv("SEALKIT_STORE_DIR", QFile::encodeName(storeBase()));
    QByteArray key;
    makeIdentity(&made.certificate, &key);
    BIO* in = BIO_new_mem_buf(made.certificate.constData(), made.certificate.size());
    X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    unsigned char hash[20];
    unsigned int length = 0;
    if (!cert || X509_digest(cert, EVP_sha1(), hash, &length) != 1 || length != sizeof hash)
        fail("cannot take the identity's hash");
    made.hash = QByteArray(reinterpret_cast<const char*>(hash), sizeof hash);
    X509_free(cert);
    BIO_free(in);
    for (int store : { 0, 1, 2 }) {
        if (!QDir().mkpath(storeFolder(store))
            || !QFile::setPermissions(storeFolder(store), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            fail("cannot make a store");
    }
    writePrivateFile(storeFolder(0) + QStringLiteral("/identity.crt"), made.certificate);
    writePrivateFile(storeFolder(0) + QStringLiteral("/identity.key"), key);
    writePrivateFile(storeFolder(1) + QStringLiteral("/identity.crt"), made.certificate);
    writePrivateFile(storeFolder(1) + QStringLiteral("/identity.key"), key);
    return made;
}

// The identity's hash once the store lists it. The input's file is listed as well, and may
// hold certificates of its own, even one of the same subject.
QByteArray identityHash(int store)
{
    MYCERTINFO** list = nullptr;
    int count = 0;
    bool listed = false;
    if (MyCertSetStore(store) && MyCertGetList(&list, &count)) {
        for (int i = 0; i < count; ++i)
            listed = listed || QByteArray(reinterpret_cast<const char*>(list[i]->hash), 20) == identity().hash;
    }
    MyCertFreeList();
    if (!listed)
        fail("the store's certificate is not listed");
    return identity().hash;
}

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

void readCertificate(const QByteArray& input)
{
    writePrivateFile(storeFolder(2) + QStringLiteral("/input.crt"), input);
    MYCERTINFO** list = nullptr;
    int count = 0;
    if (!MyCertSetStore(2) || !MyCertGetList(&list, &count))
        fail("a store with any file in it does not open");
    QList<QByteArray> hashes;
    for (int i = 0; i < count; ++i)
        hashes << QByteArray(reinterpret_cast<const char*>(list[i]->hash), 20);
    MyCertFreeList();
    for (const QByteArray& hash : hashes) {
        MYCERTINFO info = {};
        if (!MyCertGetInfo(bytes(hash), &info))
            fail("a listed certificate is not found by its hash");
    }
}

void readKey(const QByteArray& input)
{
    // Named to be read before the identity's own key, which then signs.
    writePrivateFile(storeFolder(1) + QStringLiteral("/a-input.key"), input);
    const QByteArray hash = identityHash(1);
    if (!MySignPrepare(bytes(hash)))
        fail("the store's own key is not found beside a key of the input");
    unsigned char* out = nullptr;
    int outLength = 0;
    if (!MySignMessage(bytes(signedData), signedData.size(), &out, &outLength))
        fail("the store's own key does not sign");
    const QByteArray signature(reinterpret_cast<const char*>(out), outLength);
    MYCERTINFO** signers = nullptr;
    int count = 0;
    if (!MyVerifyDetachedMessageSignature(
            bytes(signature), signature.size(), bytes(signedData), signedData.size(), &signers, &count))
        fail("a signature made beside a key of the input does not verify");
}

void readSignature(const QByteArray& input)
{
    const QByteArray hash = identityHash(0);
    MYCERTINFO** signers = nullptr;
    int count = 0;
    MyVerifyDetachedMessageSignature(bytes(input), input.size(), bytes(signedData), signedData.size(), &signers, &count);
    unsigned char* out = nullptr;
    int outLength = 0;
    if (MySignPrepare(bytes(hash)))
        MyCosignMessage(bytes(signedData), signedData.size(), bytes(input), input.size(), &out, &outLength);
}

void readMessage(const QByteArray& input)
{
    // Also over bytes the CMS parser would turn away before the library looks for the cipher.
    sealkit::envelopeCipherNid(bytes(input), input.size());
    identityHash(0);
    unsigned char* out = nullptr;
    int outLength = 0;
    if (MyDecryptMessagePrepare())
        MyDecryptMessage(bytes(input), input.size(), &out, &outLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    identity();
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] & 3) {
    case 0:
        readCertificate(input);
        break;
    case 1:
        readKey(input);
        break;
    case 2:
        readSignature(input);
        break;
    default:
        readMessage(input);
        break;
    }
    MyCryptFinish();
    return 0;
}
