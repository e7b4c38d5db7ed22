#pragma once

#include "sealkit.h"

#include <openssl/x509.h>

#include <string>

namespace sealkit {

// The SHA-1 of the certificate's DER; false when it cannot be computed.
bool certificateHash(X509* cert, unsigned char hash[20]);

// Fills a record from a certificate and its hash.
void fillRecord(X509* cert, const unsigned char hash[20], MYCERTINFO* record);

// UTF-8 to Windows-1251; characters the code page lacks become '?'.
std::string toWindows1251(const std::string& utf8);

} // namespace sealkit
