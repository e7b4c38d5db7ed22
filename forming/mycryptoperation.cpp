/*
 * Runs one file at a time through the signing library. prepare picks the certificate or recipients
 * and the operation, and it must come first. sign, verify, encrypt and decrypt then map the input
 * read-only through MappedInput and hand the bytes to the library. Each result is either written
 * whole through a LinkSafeSaveFile or streamed by the library into its own output file. Every step
 * and failure becomes a status line, with the library's refusals after a failure. When dataFd and
 * folderFd are both set, sign works beneath the open folder and keeps the signature's descriptor
 * for takeSignature.
 */
#include "mycryptoperation.h"

#include "fileerrorcause.h"
#include "fileguards.h"
#include "helpers.h"
#include "linksafesavefile.h"
#include "sealkit.h"
#include "sealrefusals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A whole input file mapped read-only, never copied. An empty file cannot be mapped and
// stands for no bytes; a file that opens but does not map, or is no regular file (a FIFO
// would hang the read), counts as not opened, and so does a file over the given limit,
// which is then not mapped at all.
class MappedInput
{
public:
    // Only records the path; nothing is opened until open, which goes through openRegularFile.
    explicit MappedInput(const QString& path)
        : m_file(path)
    { }
    // An open file, read through a descriptor of its own; the given one stays open.
    explicit MappedInput(int fd)
        : m_fd(fd)
    { }
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    // With the default limit no size is refused; sign passes signLimit. For example, with a limit
    // of 100, a 101-byte file sets tooLarge and is closed unmapped.
    bool open(qint64 limit = std::numeric_limits<qint64>::max())
    {
        // A held descriptor takes the descriptor road; otherwise the path is opened into m_file.
        if (m_fd >= 0 ? !openHeld() : !openRegularFile(m_file, m_file.fileName()))
            return false;
        const qint64 size = m_file.size();
        if (size > limit) {
            m_tooLarge = true;
            m_file.close();
            return false;
        }
        // Mapping zero bytes fails, so an empty file succeeds with data() null and size() 0.
        // Callers then pass a null pointer with length 0 to the library.
        if (size == 0)
            return true;
        m_data = m_file.map(0, size);
        if (!m_data) {
            m_file.close();
            return false;
        }
        // The signer reads the file once from start to end: the kernel may read
        // ahead instead of faulting the pages in one by one.
        posix_madvise(m_data, size_t(size), POSIX_MADV_SEQUENTIAL);
        // The size is set only after a successful mapping, so size() stays 0 after any failure.
        m_size = size;
        return true;
    }
    bool tooLarge() const { return m_tooLarge; }

    // Resets data and size as well, so a second call has nothing to unmap.
    void close()
    {
        if (m_data)
            m_file.unmap(m_data);
        m_data = nullptr;
        m_size = 0;
        m_file.close();
    }

    const unsigned char* data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    // Duplicates the held descriptor with close-on-exec so that QFile can own and close its copy.
    // keepRegularFile returns a negative value when it refuses the duplicate. If QFile cannot take
    // the duplicate, it is closed here.
    bool openHeld()
    {
        const int own = keepRegularFile(::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
        if (own < 0)
            return false;
        if (!m_file.open(own, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(own);
            return false;
        }
        return true;
    }

    QFile m_file;
    // -1 selects the path road in open.
    int m_fd = -1;
    uchar* m_data = nullptr;
    qint64 m_size = 0;
    bool m_tooLarge = false;
};

// Paths in status lines use the platform's separators.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Case-insensitive, so "A.SIG" counts as a signature name.
bool hasExt(const QString& path, const QString& ext)
{
    return fileExt(path).compare(ext, Qt::CaseInsensitive) == 0;
}

// The library reads exactly 20 bytes behind a hash pointer: a shorter hash is no certificate.
const unsigned char* hashOf(const MyCertInfo* cert)
{
    // A null cert also gives null, which callers treat as a failed preparation or as "not signed
    // by this certificate".
    if (!cert || cert->hash.size() != MyCertInfo::HashSize)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(cert->hash.constData());
}

// Writes the whole result or nothing: an existing file is replaced only by a
// complete one. 0, or why the file could not be written; kept as for commit.
int writeWhole(LinkSafeSaveFile& file, const unsigned char* bytes, int length, int* kept = nullptr)
{
    // Bad arguments return EINVAL before the file is touched, so an existing target stays. A
    // length of 0 with null bytes writes an empty file.
    if (length < 0 || (length > 0 && !bytes))
        return EINVAL;
    // cryptFile opens the file earlier to report an open failure before the work, so it is opened
    // here only when still closed. EIO stands in whenever the file reports no error number.
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorNumber() ? file.errorNumber() : EIO;
    if (length > 0 && file.write(reinterpret_cast<const char*>(bytes), length) != length) {
        // Abandons the partial output so that nothing replaces the existing file.
        file.cancelWriting();
        return file.errorNumber() ? file.errorNumber() : EIO;
    }
    // On sign's held road, kept receives the written file, open.
    if (file.commit(kept))
        return 0;
    return file.errorNumber() ? file.errorNumber() : EIO;
}

// An existing signature beneath a held folder: -1 with errno ENOENT when there is
// none; a link at its name counts as none, and the new signature replaces it.
int openSignatureAt(int folderFd, const QString& name)
{
    // O_NOFOLLOW makes a link at the name fail with ELOOP. O_NONBLOCK keeps a FIFO from stalling
    // the open.
    const int fd = ::openat(
        folderFd, QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        errno = ENOENT;
    return fd;
}

// A null array or a count of 0 or less gives an empty list.
QList<MyCertInfo> signerList(MYCERTINFO** records, int count)
{
    QList<MyCertInfo> signers;
    for (int i = 0; records && i < count; ++i)
        signers.append(MyCertInfo(records[i], 0));
    return signers;
}

// The failure line, then the library's reasons, when this preparation opened the store.
void failedPreparation(const QString& line, bool storeOpened)
{
    showStatus(line);
    if (storeOpened)
        showSealRefusals();
}

// An unset, invalid date never counts as expired.
bool expired(const MyCertInfo& cert)
{
    return cert.validTo.isValid() && cert.validTo < QDateTime::currentDateTime();
}

bool notYetValid(const MyCertInfo& cert)
{
    return cert.validFrom.isValid() && cert.validFrom > QDateTime::currentDateTime();
}

QString shownTime(const QDateTime& time)
{
    // Day first, with seconds, as in the program's other status lines.
    return time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QStringList subjectsOf(const QList<MyCertInfo>& signers)
{
    QStringList subjects;
    for (const MyCertInfo& signer : signers)
        subjects.append(signer.subject);
    return subjects;
}

} // namespace

// Only sizes above the limit are refused, so a file of exactly INT_MAX bytes is still signed.
qint64 MyCryptOperation::signLimit = INT_MAX;

// dataFd and folderFd start at -1, so sign takes the path road unless both are set.
MyCryptOperation::MyCryptOperation(const QString& fileName)
    : fileName(fileName)
    , cert(nullptr)
    , toFile(false)
    , quiet(false)
{ }

// Resets m_keyReasonTold so that a new preparation tells the chosen key's reason again. Verify
// needs no certificate; any other operation fails without a 20-byte hash.
bool MyCryptOperation::prepare(CryptOpEnum op, MyCertInfo* cert, CertStoreEnum store, bool toFile)
{
    this->cert = cert;
    // The store is selected only when a certificate is given.
    if (cert)
        MyCertSetStore(store);
    this->toFile = toFile;
    m_keyReasonTold = false;
    const unsigned char* hash = hashOf(cert);
    switch (op) {
    case Sign:
        if (hash && MySignPrepare(hash)) {
            // Signed all the same, as asked; but a receiver checking the chain will refuse it.
            if (expired(*cert))
                showStatus(QStringLiteral("Предупреждение: срок действия сертификата %1 истёк %2, получатель "
                                          "может не принять подпись")
                               .arg(cert->subject, shownTime(cert->validTo)));
            else if (notYetValid(*cert))
                showStatus(QStringLiteral("Предупреждение: срок действия сертификата %1 ещё не начался, он "
                                          "начнётся %2, получатель может не принять подпись")
                               .arg(cert->subject, shownTime(cert->validFrom)));
            return true;
        }
        // The library's reasons follow only when a certificate was given, since only then was a
        // store selected.
        failedPreparation(QStringLiteral("Ошибка подготовки сертификата для подписывания"), cert != nullptr);
        return false;
    case Verify:
        return true;
    case Encrypt:
        if (hash) {
            // A single recipient passed as a one-element array.
            const unsigned char* recipients[] = { hash };
            if (toFile ? MyEncryptToFilePrepare(recipients, 1) : MyEncryptMessagePrepare(recipients, 1))
                return true;
        }
        failedPreparation(QStringLiteral("Ошибка подготовки сертификата для шифрования"), cert != nullptr);
        return false;
    case Decrypt:
        // The hash is required on both roads, even though the in-memory preparation does not take
        // it.
        if (hash && (toFile ? MyDecryptToFilePrepare(hash) : MyDecryptMessagePrepare()))
            return true;
        showStatus(QStringLiteral("Ошибка подготовки сертификата для расшифровки"));
        if (cert)
            tellDecryptionRefusals();
        return false;
    }
    return false;
}

// A list of exactly one certificate goes through the single-certificate form for any operation.
// Otherwise only Encrypt is accepted. this->cert and m_keyReasonTold are left as they were.
bool MyCryptOperation::prepare(CryptOpEnum op, QList<MyCertInfo>* certs, CertStoreEnum store, bool toFile)
{
    if (certs && certs->size() == 1)
        return prepare(op, &(*certs)[0], store, toFile);
    if (op != Encrypt)
        return false;
    this->toFile = toFile;
    const int count = certs ? certs->size() : 0;
    if (count > 0)
        MyCertSetStore(store);
    // For example, 70 certificates give this warning, and only the first 64 are used.
    if (count > MaxRecipients)
        showStatus(QStringLiteral("Предупреждение: максимальное поддерживаемое число сертификатов для шифрования %1")
                       .arg(MaxRecipients));
    std::vector<const unsigned char*> recipients;
    bool complete = true;
    for (int i = 0; i < qMin(count, int(MaxRecipients)); ++i) {
        const unsigned char* hash = hashOf(&certs->at(i));
        // One certificate without a usable hash fails the whole preparation, though its null still
        // goes into the list.
        complete = complete && hash;
        recipients.push_back(hash);
    }
    const int n = static_cast<int>(recipients.size());
    if (complete
        && (toFile ? MyEncryptToFilePrepare(recipients.data(), n) : MyEncryptMessagePrepare(recipients.data(), n)))
        return true;
    // A null or empty list reaches the library with 0 recipients; if it refuses, no reasons are
    // shown.
    failedPreparation(QStringLiteral("Ошибка подготовки сертификатов для шифрования"), count > 0);
    return false;
}

MyCryptOperation::~MyCryptOperation()
{
    // Closes a signature that takeSignature never handed over.
    if (signatureFd >= 0)
        ::close(signatureFd);
}

int MyCryptOperation::takeSignature()
{
    // Hands over ownership and leaves -1, so the destructor does not close it. A second call
    // returns -1.
    return std::exchange(signatureFd, -1);
}

void MyCryptOperation::finish()
{
    MyCryptFinish();
}

int MyCryptOperation::sign(SigModeEnum mode)
{
    // A signature file is never itself signed: 0, with no status line.
    if (hasExt(fileName, QStringLiteral("sig")))
        return 0;
    const QString sigName = fileName + QStringLiteral(".sig");
    // The held road needs both descriptors; with only one set, sign uses the paths.
    const bool held = dataFd >= 0 && folderFd >= 0;
    // sigLeaf is opened beneath folderFd; sigName names the file on the path road and in status
    // lines.
    const QString sigLeaf = QFileInfo(fileName).fileName() + QStringLiteral(".sig");
    // A signature left over from an earlier call is closed, so each call starts at -1.
    if (signatureFd >= 0)
        ::close(signatureFd);
    signatureFd = -1;
    // On the held road the signature written is handed back, for the archive to take that very file.
    const auto save = [&](const unsigned char* bytes, int length) {
        const std::unique_ptr<LinkSafeSaveFile> file(
            held ? new LinkSafeSaveFile(folderFd, sigName) : new LinkSafeSaveFile(sigName));
        return writeWhole(*file, bytes, length, held ? &signatureFd : nullptr);
    };
    // Both branches are prvalues, so C++17's guaranteed elision builds the object in place without
    // a copy or move.
    MappedInput data = held ? MappedInput(dataFd) : MappedInput(fileName);
    if (!data.open(signLimit)) {
        if (data.tooLarge())
            showStatus(QStringLiteral("Файл данных слишком велик для подписи (больше %1 байт): %2")
                           .arg(signLimit)
                           .arg(shown(fileName)));
        else
            showStatus(QStringLiteral("Ошибка открытия исходного файла данных: ") + shown(fileName));
        return 0;
    }
    unsigned char* out = nullptr;
    int outLength = 0;
    int existingFd = -1;
    bool existing = false;
    // SignNew never looks at an existing signature: the new one replaces it.
    if (mode != SignNew) {
        if (held) {
            existingFd = openSignatureAt(folderFd, sigLeaf);
            // Any error other than ENOENT counts as an existing signature rather than an absent
            // one.
            existing = existingFd >= 0 || errno != ENOENT;
        } else {
            // QFile::exists follows links, unlike the held road.
            existing = QFile::exists(sigName);
        }
    }
    // Closes the existing signature on every return, unless it was swapped into signatureFd first.
    const auto closeExisting = qScopeGuard([&] {
        if (existingFd >= 0)
            ::close(existingFd);
    });
    if (existing) {
        // The held form reads a duplicate, so existingFd stays open for the guard or the swap.
        MappedInput signature = held ? MappedInput(existingFd) : MappedInput(sigName);
        if (!signature.open()) {
            showStatus(QStringLiteral("Ошибка открытия существующего файла подписи: %1").arg(shown(sigName)));
            return 0;
        }
        MYCERTINFO** records = nullptr;
        int count = 0;
        // An existing signature that does not verify is neither co-signed nor replaced, in any
        // mode.
        if (!MyVerifyDetachedMessageSignature(
                signature.data(), signature.size(), data.data(), data.size(), &records, &count)) {
            showStatus(
                QStringLiteral("Ошибка. Для файла данных %1 имеющаяся подпись некорректна").arg(shown(fileName)));
            return 0;
        }
        const QList<MyCertInfo> signers = signerList(records, count);
        const unsigned char* own = hashOf(cert);
        bool signedByCert = false;
        // Compares each signer's hash with the chosen certificate's over HashSize bytes. Without a
        // certificate, signedByCert stays false.
        for (int i = 0; own && records && i < count; ++i)
            signedByCert = signedByCert || std::memcmp(records[i]->hash, own, MyCertInfo::HashSize) == 0;
        showStatus(QStringLiteral("Для файла %1 данных уже имеется корректная подпись, подписано: %2")
                       .arg(shown(fileName), subjectsOf(signers).join(QStringLiteral(", "))));
        // Skips when the chosen certificate already signed, in any mode that gets here, or when
        // SignSkipSigned finds any valid signer. SignCosign with other signers goes on to co-sign.
        if (signedByCert || mode == SignSkipSigned) {
            if (signedByCert)
                showStatus(QStringLiteral("Файл данных %1 уже подписан выбранным сертификатом: %2 - пропускаем")
                               .arg(shown(fileName), cert->subject));
            else
                showStatus(QStringLiteral("Файл данных %1 уже подписан - пропускаем").arg(shown(fileName)));
            // signatureFd is -1 here, so the checked signature passes to takeSignature and the
            // guard closes nothing. On the path road both stay -1.
            std::swap(signatureFd, existingFd);
            return 3;
        }
        if (!MyCosignMessage(data.data(), data.size(), signature.data(), signature.size(), &out, &outLength)) {
            showStatus(QStringLiteral("Ошибка формирования подписи для файла: ") + shown(fileName));
            showSealRefusals();
            return 0;
        }
        // Releases the old signature's mapping before save replaces that file; the data stays
        // mapped.
        signature.close();
        // The old signature stays in place until the new one is completely on disk.
        if (const int error = save(out, outLength)) {
            showStatus(QStringLiteral("Ошибка открытия файла подписи для записи: ") + shown(sigName)
                + QStringLiteral(" - ") + fileErrorCause(error));
            return 0;
        }
        if (!quiet)
            showStatus(QStringLiteral("Подпись успешно добавлена в файл подписи: ") + shown(sigName));
        return 2;
    }
    // Reached when there is no signature yet, or in SignNew mode.
    if (!MySignMessage(data.data(), data.size(), &out, &outLength)) {
        showStatus(QStringLiteral("Ошибка формирования подписи для файла: ") + shown(fileName));
        // A key whose signature did not verify with its certificate is told.
        showSealRefusals();
        return 0;
    }
    if (const int error = save(out, outLength)) {
        showStatus(QStringLiteral("Ошибка создания файла подписи: ") + shown(sigName) + QStringLiteral(" - ")
            + fileErrorCause(error));
        return 0;
    }
    if (!quiet)
        showStatus(QStringLiteral("Файл подписи создан успешно: ") + shown(sigName));
    return 1;
}

// Reads from the paths only; dataFd and folderFd play no part. Appends the signers to the caller's
// list rather than replacing it.
bool MyCryptOperation::verify(QList<MyCertInfo>* signers)
{
    // Only names ending in .sig are verified; anything else returns false with no status line.
    if (!hasExt(fileName, QStringLiteral("sig")))
        return false;
    // The data file's name is the signature's name with its extension removed.
    const QString dataName = replaceFileExt(fileName, QString());
    MappedInput signature(fileName);
    if (!signature.open()) {
        showStatus(QStringLiteral("Ошибка открытия файла подписи: ") + shown(fileName));
        return false;
    }
    showStatus(QStringLiteral("Файл подписи: ") + shown(fileName));
    MappedInput data(dataName);
    if (!data.open()) {
        showStatus(QStringLiteral("Ошибка открытия файла данных: ") + shown(dataName));
        return false;
    }
    showStatus(QStringLiteral("Файл данных: ") + shown(dataName));
    MYCERTINFO** records = nullptr;
    int count = 0;
    // A signature without a signer proves nothing.
    if (!MyVerifyDetachedMessageSignature(
            signature.data(), signature.size(), data.data(), data.size(), &records, &count)
        || !records || count <= 0) {
        showStatus(QStringLiteral("Ошибка проверки подписи!"));
        return false;
    }
    const QList<MyCertInfo> found = signerList(records, count);
    // A single signer goes on one line; several are numbered from 1.
    if (found.size() == 1) {
        showStatus(QStringLiteral("Подпись проверена успешно, подписано: ") + found.first().subject);
    } else {
        showStatus(QStringLiteral("Подпись проверена успешно, подписано:"));
        for (int i = 0; i < found.size(); ++i)
            showStatus(QStringLiteral("%1. %2").arg(i + 1).arg(found.at(i).subject));
    }
    // Validity warnings are told, but the signature still counts as verified.
    for (const MyCertInfo& signer : found) {
        if (expired(signer))
            showStatus(QStringLiteral("На момент проверки срок действия сертификата %1 истёк (%2)")
                           .arg(signer.subject, shownTime(signer.validTo)));
        else if (notYetValid(signer))
            showStatus(QStringLiteral("На момент проверки срок действия сертификата %1 ещё не начался (начнётся %2)")
                           .arg(signer.subject, shownTime(signer.validFrom)));
    }
    if (signers)
        signers->append(found);
    return true;
}

bool MyCryptOperation::encrypt()
{
    // toFile was set by prepare, so the road follows the preparation.
    return toFile ? encryptStream() : encryptMes();
}

bool MyCryptOperation::decrypt()
{
    return toFile ? decryptStream() : decryptMes();
}

bool MyCryptOperation::encryptMes()
{
    return cryptFile(true, false);
}

bool MyCryptOperation::encryptStream()
{
    return cryptFile(true, true);
}

bool MyCryptOperation::decryptMes()
{
    return cryptFile(false, false);
}

bool MyCryptOperation::decryptStream()
{
    return cryptFile(false, true);
}

// The four roads differ only in direction and in where the output goes: in memory
// through a save file, or streamed by the library into its own file.
bool MyCryptOperation::cryptFile(bool encrypting, bool stream)
{
    // For example, encrypting "a.enc", or decrypting "a.txt", returns false with no status line.
    if (hasExt(fileName, QStringLiteral("enc")) == encrypting)
        return false;
    // Encryption appends ".enc"; decryption removes the extension.
    const QString outName = encrypting ? fileName + QStringLiteral(".enc") : replaceFileExt(fileName, QString());
    const QString plainShown = QStringLiteral("Расшифрованный файл: ");
    const QString encryptedShown = QStringLiteral("Зашифрованный файл: ");
    const QString plainOpenError = encrypting ? QStringLiteral("Ошибка открытия исходного нешифрованного файла: ")
                                              : QStringLiteral("Ошибка открытия файла для расшифрования: ");
    const QString encryptedOpenError = QStringLiteral("Ошибка открытия зашифрованного файла: ");
    // The error lines swap by direction: the source is plain when encrypting and encrypted when
    // decrypting.
    const QString sourceOpenError = encrypting ? plainOpenError : encryptedOpenError;
    const QString outputOpenError = encrypting ? encryptedOpenError : plainOpenError;
    const QString failed = encrypting ? QStringLiteral("Ошибка шифрования!") : QStringLiteral("Ошибка расшифровки!");

    MappedInput source(fileName);
    if (!source.open()) {
        showStatus(sourceOpenError + shown(fileName));
        return false;
    }
    showStatus((encrypting ? plainShown : encryptedShown) + shown(fileName));

    // Built on both roads, but opened and written only on the in-memory road.
    LinkSafeSaveFile output(outName);
    // On the stream road the library opens the output itself, from the name's UTF-16 code units;
    // nonzero means it opened.
    const bool outputOpen = stream ? MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(outName.utf16())) != 0
                                   : output.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!outputOpen) {
        showStatus(outputOpenError + shown(outName));
        return false;
    }
    showStatus((encrypting ? encryptedShown : plainShown) + shown(outName));

    // A result that could not be written says why, as the in-memory road does.
    const auto writeFailed = [&](int error) {
        showStatus(outputOpenError + shown(outName) + QStringLiteral(" - ") + fileErrorCause(error));
    };
    if (stream) {
        const int done = encrypting ? MyEncryptToFile(source.data(), source.size())
                                    : MyDecryptToFile(source.data(), source.size());
        // errno is taken at once, before any status line can change it.
        const int error = errno;
        // A failure with errno set is told as a write failure; one without is told as the
        // library's refusal.
        if (!done && error) {
            writeFailed(error);
            return false;
        }
        if (!done) {
            showStatus(failed);
            // Encryption shows the library's refusals unfiltered; decryption keeps only those that
            // concern the user.
            if (encrypting)
                showSealRefusals();
            else
                tellDecryptionRefusals();
            return false;
        }
    } else {
        unsigned char* out = nullptr;
        int outLength = 0;
        const int done = encrypting ? MyEncryptMessage(source.data(), source.size(), &out, &outLength)
                                    : MyDecryptMessage(source.data(), source.size(), &out, &outLength);
        if (!done) {
            showStatus(failed);
            if (encrypting)
                showSealRefusals();
            else
                tellDecryptionRefusals();
            return false;
        }
        // output is already open, so writeWhole only writes and commits it.
        if (const int error = writeWhole(output, out, outLength)) {
            writeFailed(error);
            return false;
        }
    }
    // The in-memory encryption's line has no "!", the others have.
    showStatus(!encrypting ? QStringLiteral("Расшифрование прошло успешно!")
            : stream       ? QStringLiteral("Шифрование прошло успешно!")
                           : QStringLiteral("Шифрование прошло успешно"));
    return true;
}

// In-memory decryption tries every key of the store, and any key may be refused for its own
// reasons: what concerns the user is the store, the envelope's cipher and the chosen
// certificate's own key, the last told once per preparation.
void MyCryptOperation::tellDecryptionRefusals()
{
    // Returns early when the envelope names another recipient, since the key is then not at fault.
    // A store refusal suppresses the key check that follows.
    const MYREFUSAL* list = nullptr;
    int count = 0;
    bool storeRefused = false;
    // Both the list pointer and the count are checked, so an empty or null list shows nothing.
    if (MyTakeRefusals(&list, &count)) {
        for (int i = 0; list && i < count; ++i) {
            const int reason = list[i].reason;
            const bool ofStore = reason == MyRefusedStoreFolder || reason == MyRefusedStoreOwner;
            if (ofStore || reason == MyRefusedCipher)
                showStatus(sealRefusalLine(reason, list[i].subject));
            // The key is fine then: the envelope is for someone else.
            if (reason == MyRefusedNotRecipient) {
                // Only the stream road has a chosen certificate to name. The in-memory road tried
                // every key of the store, so no key there fits.
                showStatus(toFile && cert
                        ? QStringLiteral("Файл зашифрован не для выбранного сертификата: %1").arg(cert->subject)
                        : QStringLiteral("Файл зашифрован для сертификата, которого нет в хранилище"));
                m_keyReasonTold = true;
                return;
            }
            storeRefused = storeRefused || ofStore;
        }
    }
    const unsigned char* hash = hashOf(cert);
    // A refused store holds no certificate: its line is the reason.
    if (!hash || storeRefused || m_keyReasonTold)
        return;
    // Set before asking, so even a key the library finds fine is not asked about again in this
    // preparation.
    m_keyReasonTold = true;
    int reason = 0;
    const char* subject = nullptr;
    // Nonzero means the key shows no reason to tell.
    if (MyCertKeyState(hash, &reason, &subject))
        return;
    // Without a subject from the library, the no-key line names the chosen certificate.
    showStatus(subject ? sealRefusalLine(reason, subject) : sealNoKeyLine(cert->subject));
    // Its refusal is told now, not with the next file's.
    MyTakeRefusals(&list, &count);
}
