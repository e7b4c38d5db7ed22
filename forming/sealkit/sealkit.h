#pragma once

/*
 * sealkit: certificate store, detached CMS signatures and CMS encryption over OpenSSL.
 *
 * Conventions: every call returns non-zero on success and 0 on failure. Bytes a call
 * hands back belong to the library and stay valid until the next call that hands back
 * bytes, or until MyCryptFinish. Record arrays stay valid until MyCertFreeList (listing)
 * or the next verification / MyCryptFinish (signers). Hashes are the 20-byte SHA-1 of a
 * certificate's DER encoding.
 *
 * MyCryptOpenOutFile takes a UTF-16 path and readies one write: the next MyEncryptToFile or
 * MyDecryptToFile replaces the file only once its whole result is written; a failure, or
 * MyCryptFinish before it, leaves an existing file untouched.
 *
 * A store is the folder "<data>/sealkit/<store>" where <data> is $XDG_DATA_HOME (or
 * ~/.local/share); $SEALKIT_STORE_DIR replaces "<data>/sealkit". It holds certificates
 * (PEM or DER) and unencrypted PKCS#8 PEM private keys readable by their owner only.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _MYCERTTIME
{
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
} MYCERTTIME;

/* One certificate; names are one-line distinguished names in Windows-1251, times local. */
typedef struct _MYCERTINFO
{
    char subject[256];
    char issuer[256];
    MYCERTTIME notBefore;
    MYCERTTIME notAfter;
    unsigned char hash[20];
} MYCERTINFO;

int MyCertSetStore(int store);
int MyCertGetList(MYCERTINFO*** list, int* count);
int MyCertFreeList(void);
int MyCertGetInfo(const unsigned char* hash, MYCERTINFO* info);

int MySignPrepare(const unsigned char* hash);
int MySignMessage(const unsigned char* data, int64_t length, unsigned char** out, int* outLength);
int MyCosignMessage(const unsigned char* data, int64_t length, const unsigned char* signature, int64_t signatureLength,
    unsigned char** out, int* outLength);
int MyVerifyDetachedMessageSignature(const unsigned char* signature, int64_t signatureLength, const unsigned char* data,
    int64_t length, MYCERTINFO*** signers, int* signerCount);

int MyEncryptMessagePrepare(const unsigned char* const* hashes, int count);
int MyEncryptToFilePrepare(const unsigned char* const* hashes, int count);
int MyDecryptMessagePrepare(void);
int MyDecryptToFilePrepare(const unsigned char* hash);
int MyEncryptMessage(const unsigned char* data, int64_t length, unsigned char** out, int* outLength);
int MyDecryptMessage(const unsigned char* data, int64_t length, unsigned char** out, int* outLength);
int MyCryptOpenOutFile(const uint16_t* path);
int MyEncryptToFile(const unsigned char* data, int64_t length);
int MyDecryptToFile(const unsigned char* data, int64_t length);

int MyCryptFinish(void);

#ifdef __cplusplus
}
#endif
