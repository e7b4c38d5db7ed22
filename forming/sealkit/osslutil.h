#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace sealkit {

struct OsslFree
{
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

using BioPtr = std::unique_ptr<BIO, OsslFree>;
using X509Ptr = std::unique_ptr<X509, OsslFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OsslFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, OsslFree>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), OsslFree>;

// A read-only memory BIO over caller bytes; an empty input gets a valid pointer.
BioPtr memoryInput(const unsigned char* data, long length);

// Loads the GOST engine when the system has it; once per process.
void loadOptionalEngines();

// Whether CMS content encrypted with `cipher` decrypts to the same bytes, across the sizes
// where counter modes with key meshing are known to go wrong; asked once per cipher.
bool cipherRoundTrips(const EVP_CIPHER* cipher);

// The content cipher taken for GOST recipients; tests name a refused one to take that road.
const char* gostContentCipher();
void setGostContentCipher(const char* name);

// The content cipher an enveloped-data CMS structure names, from its DER or BER encoding;
// NID_undef when it cannot be found.
int envelopeCipherNid(const unsigned char* der, long length);

} // namespace sealkit
