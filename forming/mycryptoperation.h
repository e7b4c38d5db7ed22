#pragma once

#include "mycertinfo.h"

#include <QList>
#include <QString>

// The program's client of the signing library for data files: one preparation, then one
// file at a time, each step reported as a status line. Detached signatures go to the data
// file's name followed by ".sig", encrypted files to the name followed by ".enc".
class MyCryptOperation
{
public:
    enum CryptOpEnum { Sign = 0, Verify = 1, Encrypt = 2, Decrypt = 3 };
    enum SigModeEnum { SignNew = 0, SignSkipSigned = 1, SignCosign = 2 };

    static constexpr int MaxRecipients = 64;
    // The signing library takes at most INT_MAX bytes at once; larger files are
    // refused before they are mapped. Tests lower it to take that road.
    static qint64 signLimit;

    explicit MyCryptOperation(const QString& fileName);
    ~MyCryptOperation();
    MyCryptOperation(const MyCryptOperation&) = delete;
    MyCryptOperation& operator=(const MyCryptOperation&) = delete;

    bool prepare(CryptOpEnum op, MyCertInfo* cert, CertStoreEnum store, bool toFile);
    bool prepare(CryptOpEnum op, QList<MyCertInfo>* certs, CertStoreEnum store, bool toFile);
    void finish();

    // 0 error or refused file, 1 new signature, 2 co-signature, 3 skipped: a valid signature exists.
    int sign(SigModeEnum mode);
    bool verify(QList<MyCertInfo>* signers);
    bool encrypt();
    bool decrypt();
    bool encryptMes();
    bool encryptStream();
    bool decryptMes();
    bool decryptStream();

    QString fileName;
    MyCertInfo* cert;
    bool toFile;
    bool quiet;
    // When both are set, sign reads the data from this open file and keeps its
    // signature file beneath this open folder, under the file name of fileName
    // followed by ".sig"; fileName then only names them in the status lines.
    int dataFd = -1;
    int folderFd = -1;
    // After sign on that road: the signature file it kept or wrote, open, or -1. The
    // caller takes it over, so that what was checked or written is what is used later.
    int takeSignature();

private:
    int signatureFd = -1;
    bool cryptFile(bool encrypting, bool stream);
    void tellDecryptionRefusals();

    // The chosen certificate's reason for failing decryption was told since the preparation.
    bool m_keyReasonTold = false;
};
