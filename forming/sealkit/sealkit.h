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
 * MyCryptFinish before it, leaves an existing file untouched. When either fails, errno tells why
 * the file could not be written, and is 0 when the failure was not the file's.
 *
 * A store is the folder "<data>/sealkit/<store>" where <data> is $XDG_DATA_HOME (or
 * ~/.local/share); $SEALKIT_STORE_DIR replaces "<data>/sealkit". It holds certificates
 * (PEM or DER) and unencrypted PKCS#8 PEM private keys readable by their owner only.
 *
 * What the library refuses to use is kept as a list of refusals (MyGetRefusals): a store
 * folder others may write to, a key file others may read, an encrypted or non-PKCS#8 key, a
 * key whose private half does not belong to its certificate, a symbolic link in the store, a
 * content cipher that does not survive its own round trip (when encrypting, and when an
 * envelope to decrypt names it). A key file counts only for the certificate it belongs to.
 * MyCertSetStore starts the list anew; later calls add to it. In-memory decryption tries the
 * key of every certificate and adds none of their refusals: MyCertKeyState tells one's own.
 *
 * Every signature MySignMessage and MyCosignMessage make is verified with the certificate's
 * public key before it is handed out: one that does not verify is not, the call fails with the
 * refusal MyRefusedKeyDamaged, and the prepared key signs nothing more. A key found damaged, by
 * a check or by a signature, is refused again while its file (identity, modification time and
 * text) stays the same; a key found to belong is not checked again then, but its signatures are.
 * A key file in DER is found, for its certificate, and refused.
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

typedef enum _MYREFUSALREASON
{
    MyRefusedStoreFolder = 1, /* the store folder is writable by group or others */
    MyRefusedKeyAccess = 2,   /* a key file readable or writable by group or others */
    MyRefusedKeyEncrypted = 3,
    MyRefusedKeyFormat = 4,   /* a PEM key in another form than unencrypted PKCS#8 */
    MyRefusedLink = 5,        /* a symbolic link in the store folder */
    MyRefusedCipher = 6,      /* the content cipher does not decrypt what it encrypted */
    MyRefusedNoKey = 7,       /* the store holds no private key of the certificate (subject: its file) */
    MyRefusedKeyDamaged = 8,  /* the private half does not belong to the certificate's public key */
    MyRefusedKeyOwner = 9,    /* a key file owned by another user */
    MyRefusedStoreOwner = 10, /* the store folder belongs to another user */
    MyRefusedNotRecipient = 11, /* the envelope is not for the prepared certificate, or for none of the store's */
    MyRefusedKeyDer = 12,       /* a key file in DER, where PEM is needed */
    MyRefusedKeyUnreadable = 13 /* a PKCS#8 PEM key that does not decode (a damaged file) */
} MYREFUSALREASON;

/* One refusal: the reason and what was refused, a UTF-8 path or, for a cipher, its name. */
typedef struct _MYREFUSAL
{
    int reason;
    const char* subject;
} MYREFUSAL;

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

/* The refusals since the last MyCertSetStore, oldest first; valid until the next call of the
 * library; *count is 0 when nothing was refused. */
int MyGetRefusals(const MYREFUSAL** list, int* count);
/* As MyGetRefusals, but only those no earlier MyTakeRefusals handed out: each is told once. */
int MyTakeRefusals(const MYREFUSAL** list, int* count);

/* Whether the certificate's private key can be used: 1 and *reason 0 when it can; otherwise 0,
 * *reason the refusal reason (MyRefusedNoKey when the store holds no key of it) and *subject
 * the file concerned, valid until the next call of the library. A refused key file is also
 * added to the refusals; a missing key is not. */
int MyCertKeyState(const unsigned char* hash, int* reason, const char** subject);

#ifdef __cplusplus
}
#endif
