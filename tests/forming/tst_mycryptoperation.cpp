/*
 * Tests MyCryptOperation's signing, verification, encryption and decryption, with the openssl
 * command line as the other party that makes or reads each file. initTestCase builds one
 * certificate store for the whole run in a temporary folder named by SEALKIT_STORE_DIR. Store 0
 * holds three RSA identities ("chosen", "other", "third"), and store 1 holds 65 certificates over
 * one shared key; stores 2 to 6 are built and removed inside single tests. Each test function, and
 * each data row, gets a fresh work folder from init. A test calls prepare before sign, encrypt or
 * decrypt, while verify is also called on an unprepared operation. Results are checked through the
 * status lines StatusCollector gathers, the files left in the work folder and what openssl makes
 * of them; cleanup calls MyCryptFinish and keeps the work folder of a failed test.
 */
#include "badrsakey.h"
#include "certfactory.h"
#include "diskforeveryone.h"
#include "linksafesavefile.h"
#include "mycertinfo.h"
#include "mycertstoreinfo.h"
#include "mycryptoperation.h"
#include "osslutil.h"
#include "sealkit.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace CertFactory;

namespace {

// A null certificate typed as MyCertInfo*: prepare is also given pointers to QList<MyCertInfo>,
// and a bare nullptr would not say which of these forms is meant.
MyCertInfo* const noCert = nullptr;

// The signature file signModes lays beside the data file: none, one made by the chosen
// certificate, one made by the other, or a signature over different data, which does not verify
// for this file.
enum Existing { NoSignature, ByChosen, ByOther, Invalid };

// Files past `bytes` cannot grow while this lives: a full disk, as a write sees it.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise the
    // limit back without privilege.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Without this, a write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by
        // default; with the signal ignored, the write fails with EFBIG and the code under test
        // sees an ordinary error. The old handler is kept so it can be put back.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no later write can pass the lowered limit while
    // the default handler is back in place.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits in force before construction, put back whole by the destructor.
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// Gives 0 when stat fails, for example for a missing file. Comparing inodes tells a file that was
// replaced by a newly written one from a file left untouched, which equal content alone would not
// show.
ino_t inodeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The signer certificates openssl finds in a detached signature it has verified; -1 when it does not verify.
int opensslSigners(const QString& sigFile, const QString& dataFile, const QString& work)
{
    // The signers file is removed first, so the count can only come from this verification and
    // never from an earlier call.
    const QString signers = work + "/signers.pem";
    QFile::remove(signers);
    // -noverify skips the certificate chain check, because the test certificates are self-made;
    // only the signature over the given content is checked. -signer writes each signer certificate
    // in PEM form.
    const Run run = openssl({ "cms", "-verify", "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile,
        "-noverify", "-signer", signers, "-out", "/dev/null" });
    if (run.exitCode != 0)
        return -1;
    // Each PEM certificate starts with one BEGIN CERTIFICATE header, so after a co-signature this
    // gives 2.
    return readFile(signers).count("BEGIN CERTIFICATE");
}

} // namespace

// Holds the store, which lives for the whole case, and the per-test work folder; the MyCertInfo
// members are resolved once in initTestCase and shared by every test.
class TestMyCryptOperation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signModes_data();
    void signModes();
    void refusedByExtension_data();
    void refusedByExtension();
    void signerSubjectsJoined();
    void emptyDataFile();
    void oversizedDataFileRefused();
    void verifyLines_data();
    void verifyLines();
    void verifyFailures();
    void encryptionReadByOpenssl_data();
    void encryptionReadByOpenssl();
    void decryptsOpensslEncryption_data();
    void decryptsOpensslEncryption();
    void listPreparation();
    void sixtyFiveRecipients();
    void signatureWriteFailures_data();
    void signatureWriteFailures();
    void failedDecryptionKeepsOldFile_data();
    void failedDecryptionKeepsOldFile();
    void failedEncryptionWriteKeepsOldFile_data();
    void failedEncryptionWriteKeepsOldFile();
    void outputOnDiskForEveryone_data();
    void outputOnDiskForEveryone();
    void refusalsReachTheStatus_data();
    void refusalsReachTheStatus();
    void keyOfAgreeingNumbersRefused_data();
    void keyOfAgreeingNumbersRefused();
    void fifoInputsRefused_data();
    void fifoInputsRefused();
    void refusedCipherOnBothRoads_data();
    void refusedCipherOnBothRoads();
    void certificateOutsideValidity_data();
    void certificateOutsideValidity();
    void decryptionTellsOwnReasonOnly_data();
    void decryptionTellsOwnReasonOnly();
    void storeOfUmask002Signs();
    void outputsReplaceLinksPlantedWhileWritten_data();
    void outputsReplaceLinksPlantedWhileWritten();

private:
    // The work folder of the current test function or data row, replaced by init.
    QString work() const { return m_dir->path(); }
    // Store 0 file layout: keyOf("chosen") gives <store>/0/chosen.key, next to certOf("chosen"),
    // which gives <store>/0/chosen.crt.
    QString keyOf(const QString& name) const { return m_store.path() + "/0/" + name + ".key"; }
    QString certOf(const QString& name) const { return m_store.path() + "/0/" + name + ".crt"; }
    // Writes a detached signature of `dataFile` with the openssl command, as another program would.
    void opensslSign(const QString& dataFile, const QString& signer, const QString& sigFile);
    // Taking the lines also empties the collector, so a bare call drops lines a test does not
    // check, and the next comparison sees only what came after.
    QStringList lines() { return StatusCollector::instance().takeLines(); }

    // Created when the fixture is constructed, before initTestCase puts its path into the
    // environment.
    QTemporaryDir m_store;
    // Reset by init, so one test's files never meet the next one's.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The certificates of store 0 that tests sign, encrypt and decrypt with; m_third is also used
    // as a non-recipient and as a placeholder entry.
    MyCertInfo m_chosen;
    MyCertInfo m_other;
    MyCertInfo m_third;
    // Store 1's 65 recipients, in file-name order 01 to 65.
    QList<MyCertInfo> m_many;
};

void TestMyCryptOperation::initTestCase()
{
    QVERIFY(m_store.isValid());
    // Set before any certificate is looked up, so the library reads this temporary store and no
    // store of the user running the tests.
    qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_store.path()));
    // Folders 0 and 1 get mode 0700; refusalsReachTheStatus shows that a store folder writable by
    // the group is refused.
    for (const QString folder : { "/0", "/1" }) {
        QVERIFY(QDir().mkpath(m_store.path() + folder));
        QFile::setPermissions(m_store.path() + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QStringList names = { "chosen", "other", "third" };
    const QStringList subjects = { "/CN=Выбранный Подписант", "/CN=Другой Подписант", "/CN=Третий Подписант" };
    for (int i = 0; i < names.size(); ++i) {
        // Each identity gets its own RSA key and a certificate with a Cyrillic subject.
        QVERIFY(makeKey("rsa", keyOf(names.at(i))));
        QVERIFY(makeCertificate("rsa", subjects.at(i), keyOf(names.at(i)), certOf(names.at(i))));
    }
    // A certificate is found by its fingerprint in a store given by number, here 0.
    m_chosen = MyCertInfo::certFromHash(fingerprint(certOf("chosen")), 0);
    m_other = MyCertInfo::certFromHash(fingerprint(certOf("other")), 0);
    m_third = MyCertInfo::certFromHash(fingerprint(certOf("third")), 0);
    // The library shows a subject as "CN = value", not in the "/CN=value" form given to openssl.
    QCOMPARE(m_chosen.subject, QString("CN = Выбранный Подписант"));
    QCOMPARE(m_other.subject, QString("CN = Другой Подписант"));

    // Store 1: 65 recipients over one key of their own, in file-name order.
    const QString manyKey = m_store.path() + "/1/shared.key";
    // All 65 certificates share this one key, so the test does not have to make 65 keys.
    QVERIFY(makeKey("rsa", manyKey));
    for (int i = 1; i <= 65; ++i) {
        // Two-digit names keep file-name order equal to number order: arg(i, 2, 10, '0') turns 7
        // into "07", so 65 sorts last.
        const QString file = m_store.path() + QString("/1/%1.crt").arg(i, 2, 10, QChar('0'));
        QVERIFY(makeCertificate("rsa", QString("/CN=Получатель %1").arg(i), manyKey, file));
        m_many << MyCertInfo::certFromHash(fingerprint(file), 1);
        QCOMPARE(m_many.last().subject, QString("CN = Получатель %1").arg(i));
    }
    // Drops any lines that building and resolving the store left, so the first test starts with
    // none.
    StatusCollector::instance().clear();
}

void TestMyCryptOperation::init()
{
    // QtTest runs init before each data row as well, so every row starts in an empty folder.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    StatusCollector::instance().clear();
}

void TestMyCryptOperation::cleanup()
{
    // Runs after every test, so a test that returns early on a failed check still ends the
    // library's work.
    MyCryptFinish();
    // A failed test keeps its folder, so its files can be looked at afterwards.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
}

void TestMyCryptOperation::opensslSign(const QString& dataFile, const QString& signer, const QString& sigFile)
{
    // -binary keeps the data bytes exactly as they are, with no MIME newline translation, which
    // the signature under test also covers; DER matches what the operation reads.
    const Run run = openssl({ "cms", "-sign", "-binary", "-outform", "DER", "-in", dataFile, "-signer", certOf(signer),
        "-inkey", keyOf(signer), "-out", sigFile });
    // QVERIFY2 in a void helper returns only from the helper; the test is marked failed and the
    // caller goes on.
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

void TestMyCryptOperation::signModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("quiet");
    // What sign returns: in these rows 1 when a signature file is created, 2 when a signature is
    // added to one, 3 when the file is skipped as already signed, and 0 on refusal.
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<int>("signersAfter"); // 0: the signature file is left as it was

    // %D: the data file, %S: its signature file, %C: the chosen subject, %O: the other subject.
    const QString created = "Файл подписи создан успешно: %S";
    const QString added = "Подпись успешно добавлена в файл подписи: %S";
    const QString invalid = "Ошибка. Для файла данных %D имеющаяся подпись некорректна";
    const QString byChosen = "Для файла %D данных уже имеется корректная подпись, подписано: %C";
    const QString byOther = "Для файла %D данных уже имеется корректная подпись, подписано: %O";
    const QString skipChosen = "Файл данных %D уже подписан выбранным сертификатом: %C - пропускаем";
    const QString skipSigned = "Файл данных %D уже подписан - пропускаем";
    // Short names keep each row on one line.
    const int New = MyCryptOperation::SignNew;
    const int Skip = MyCryptOperation::SignSkipSigned;
    const int Cosign = MyCryptOperation::SignCosign;

    QTest::newRow("new, none") << New << int(NoSignature) << false << 1 << QStringList { created } << 1;
    // quiet drops the success line only: compare "cosign, other, quiet", which keeps the line
    // about the existing signature but not the "added" line.
    QTest::newRow("new, none, quiet") << New << int(NoSignature) << true << 1 << QStringList() << 1;
    QTest::newRow("new over chosen") << New << int(ByChosen) << false << 1 << QStringList { created } << 1;
    QTest::newRow("new over other") << New << int(ByOther) << false << 1 << QStringList { created } << 1;
    // SignNew does not read the old signature at all, so even an invalid one is replaced with no
    // error line.
    QTest::newRow("new over invalid") << New << int(Invalid) << true << 1 << QStringList() << 1;
    QTest::newRow("skip, none") << Skip << int(NoSignature) << false << 1 << QStringList { created } << 1;
    // The chosen certificate has already signed, so skip mode returns 3 with two lines and leaves
    // the file untouched (signersAfter 0).
    QTest::newRow("skip, chosen") << Skip << int(ByChosen) << false << 3 << QStringList { byChosen, skipChosen } << 0;
    QTest::newRow("skip, other") << Skip << int(ByOther) << false << 3 << QStringList { byOther, skipSigned } << 0;
    QTest::newRow("skip, other, quiet") << Skip << int(ByOther) << true << 3 << QStringList { byOther, skipSigned }
                                        << 0;
    // Skip mode checks the existing signature; one over other data gives 0 and the error line, and
    // the file is kept.
    QTest::newRow("skip, invalid") << Skip << int(Invalid) << false << 0 << QStringList { invalid } << 0;
    QTest::newRow("cosign, none") << Cosign << int(NoSignature) << false << 1 << QStringList { created } << 1;
    QTest::newRow("cosign, none, quiet") << Cosign << int(NoSignature) << true << 1 << QStringList() << 1;
    QTest::newRow("cosign, chosen") << Cosign << int(ByChosen) << false << 3 << QStringList { byChosen, skipChosen }
                                    << 0;
    QTest::newRow("cosign, chosen, quiet")
        << Cosign << int(ByChosen) << true << 3 << QStringList { byChosen, skipChosen } << 0;
    // Cosign with a signature by another certificate adds the chosen one, so openssl then finds 2
    // signers.
    QTest::newRow("cosign, other") << Cosign << int(ByOther) << false << 2 << QStringList { byOther, added } << 2;
    QTest::newRow("cosign, other, quiet") << Cosign << int(ByOther) << true << 2 << QStringList { byOther } << 2;
    // Cosign also refuses to add to a signature that does not verify.
    QTest::newRow("cosign, invalid") << Cosign << int(Invalid) << false << 0 << QStringList { invalid } << 0;
}

void TestMyCryptOperation::signModes()
{
    QFETCH(int, mode);
    QFETCH(int, existing);
    QFETCH(bool, quiet);
    QFETCH(int, result);
    QFETCH(QStringList, expectedLines);
    QFETCH(int, signersAfter);

    // A Cyrillic file name with a space checks that such paths reach the library and the openssl
    // command intact.
    const QString dataFile = work() + "/Опись документов.xml";
    const QString sigFile = dataFile + ".sig";
    writeFile(dataFile, "<Опись>данные</Опись>\n");
    if (existing == ByChosen || existing == ByOther)
        opensslSign(dataFile, existing == ByChosen ? "chosen" : "other", sigFile);
    if (existing == Invalid) {
        // A valid signature of other content: it verifies on its own, but not for dataFile.
        const QString otherData = work() + "/другое.xml";
        writeFile(otherData, "<Опись>другие данные</Опись>\n");
        opensslSign(otherData, "chosen", sigFile);
    }
    // Taken before the operation, so an untouched file can be told from a rewritten one; for
    // NoSignature both stand for an absent file.
    const QByteArray before = readFile(sigFile);
    const ino_t inodeBefore = inodeOf(sigFile);

    // Built with no file name; fileName is set after prepare, as a run over many files would do.
    MyCryptOperation op { QString() };
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
    // A successful preparation writes no status line.
    QVERIFY(lines().isEmpty());
    op.quiet = quiet;
    op.fileName = dataFile;
    // The int from the data table is cast back to the mode enum.
    QCOMPARE(op.sign(MyCryptOperation::SigModeEnum(mode)), result);
    op.finish();

    QStringList expected;
    // line is a copy, so replace() changes only this copy and not the data row.
    for (QString line : expectedLines)
        expected << line.replace("%D", dataFile)
                        .replace("%S", sigFile)
                        .replace("%C", m_chosen.subject)
                        .replace("%O", m_other.subject);
    QCOMPARE(lines(), expected);
    // Left as it was means both the same bytes and the same inode, so no file was rewritten with
    // equal content.
    if (signersAfter == 0) {
        QCOMPARE(readFile(sigFile), before);
        QCOMPARE(inodeOf(sigFile), inodeBefore);
    } else {
        // Even a co-signature puts a new file in place, which gives it a new inode, rather than
        // writing into the old one.
        QVERIFY(inodeOf(sigFile) != inodeBefore);
        QCOMPARE(opensslSigners(sigFile, dataFile, work()), signersAfter);
    }
    // Nothing is left beside the files.
    QCOMPARE(QDir(work()).entryList(QDir::Files | QDir::Hidden).filter(".sig.").size(), 0);
}

void TestMyCryptOperation::refusedByExtension_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("notWritten");

    // Sign refuses a file that is already a signature, with the suffix matched in any case
    // ("plan.SIG").
    QTest::newRow("sign plan.SIG") << "sign"
                                   << "plan.SIG"
                                   << "plan.SIG.sig";
    QTest::newRow("sign a.xml.sig") << "sign"
                                    << "a.xml.sig"
                                    << "a.xml.sig.sig";
    // Verify takes only a .sig file, so a plain data file is refused.
    QTest::newRow("verify a.xml") << "verify"
                                  << "a.xml"
                                  << "";
    // Encrypt refuses a file that is already encrypted, on both roads and in any case.
    QTest::newRow("encrypt a.xml.enc") << "encryptMes"
                                       << "a.xml.enc"
                                       << "a.xml.enc.enc";
    QTest::newRow("encrypt a.xml.ENC to file") << "encryptStream"
                                               << "a.xml.ENC"
                                               << "a.xml.ENC.enc";
    // Decrypt takes only a .enc file; "a" is the name that dropping the last suffix would give,
    // and it must not appear.
    QTest::newRow("decrypt a.xml") << "decryptMes"
                                   << "a.xml"
                                   << "a";
    QTest::newRow("decrypt a.xml from file") << "decryptStream"
                                             << "a.xml"
                                             << "a";
}

void TestMyCryptOperation::refusedByExtension()
{
    QFETCH(QString, operation);
    QFETCH(QString, file);
    QFETCH(QString, notWritten);

    // The file exists, so the refusal comes from its name and not from a failed open.
    writeFile(work() + "/" + file, "<a/>");
    MyCryptOperation op(work() + "/" + file);
    // The rows named Stream run the operation on the to-file road.
    const bool toFile = operation.endsWith("Stream");
    // Verify is also prepared with a certificate here; what is checked is that the name alone
    // stops the operation.
    QVERIFY(op.prepare(operation == "sign"    ? MyCryptOperation::Sign
            : operation == "verify"           ? MyCryptOperation::Verify
            : operation.startsWith("encrypt") ? MyCryptOperation::Encrypt
                                              : MyCryptOperation::Decrypt,
        &m_chosen, 0, toFile));
    if (operation == "sign")
        QCOMPARE(op.sign(MyCryptOperation::SignNew), 0);
    else if (operation == "verify")
        QVERIFY(!op.verify(nullptr));
    else if (operation == "encryptMes")
        QVERIFY(!op.encryptMes());
    else if (operation == "encryptStream")
        QVERIFY(!op.encrypt());
    else if (operation == "decryptMes")
        QVERIFY(!op.decryptMes());
    else
        QVERIFY(!op.decrypt());
    // A refusal by suffix is silent: no status line at all.
    QCOMPARE(lines(), QStringList());
    // The verify row writes nothing, so it has no output name to look for.
    if (!notWritten.isEmpty())
        QVERIFY(!QFile::exists(work() + "/" + notWritten));
}

void TestMyCryptOperation::signerSubjectsJoined()
{
    const QString dataFile = work() + "/a.xml";
    writeFile(dataFile, "<a/>");
    MyCryptOperation op(dataFile);
    // Two signers first: other makes the file, and third co-signs it (result 2).
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_other, 0, false));
    QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_third, 0, false));
    QCOMPARE(op.sign(MyCryptOperation::SignCosign), 2);
    // Drops the lines of the setup so only the chosen certificate's run is compared.
    lines();

    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
    // Adding a third signer still returns 2, the result for "signature added".
    QCOMPARE(op.sign(MyCryptOperation::SignCosign), 2);
    // A signature file keeps its signers in DER set order, which depends on the signature bytes.
    const QString line = QString("Для файла %1 данных уже имеется корректная подпись, подписано: %2, %3");
    const QStringList got = lines();
    // One line lists the existing signers joined by ", ", and the second reports the addition.
    QCOMPARE(got.size(), 2);
    QVERIFY2(got[0] == line.arg(dataFile, m_other.subject, m_third.subject)
            || got[0] == line.arg(dataFile, m_third.subject, m_other.subject),
        qPrintable(got[0]));
    QCOMPARE(got[1], "Подпись успешно добавлена в файл подписи: " + dataFile + ".sig");
    // openssl then finds three signer certificates in the file.
    QCOMPARE(opensslSigners(dataFile + ".sig", dataFile, work()), 3);
}

void TestMyCryptOperation::emptyDataFile()
{
    const QString dataFile = work() + "/пусто.txt";
    // A zero-byte data file is still signed, and openssl verifies the result.
    writeFile(dataFile, QByteArray());
    MyCryptOperation op(dataFile);
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
    QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    QCOMPARE(opensslSigners(dataFile + ".sig", dataFile, work()), 1);
    // The existing signature of the empty file is read as valid.
    QCOMPARE(op.sign(MyCryptOperation::SignSkipSigned), 3);
    // Drops the lines of the skipped run.
    lines();

    // verify is given the signature file; the data file is the same path without ".sig".
    op.fileName = dataFile + ".sig";
    QVERIFY(op.verify(nullptr));
    // With one signer the subject follows the success text on the same line.
    QCOMPARE(lines().last(), "Подпись проверена успешно, подписано: " + m_chosen.subject);
}

// A file over what the signing library takes is refused with a line naming it,
// and no signature file is made; one at the limit is signed.
void TestMyCryptOperation::oversizedDataFileRefused()
{
    const qint64 saved = MyCryptOperation::signLimit;
    // signLimit is static, so the guard puts it back even when a check below returns early and the
    // next test would otherwise see 10.
    const auto restore = qScopeGuard([saved] { MyCryptOperation::signLimit = saved; });
    MyCryptOperation::signLimit = 10;
    const QString large = work() + "/большой.txt";
    const QString fits = work() + "/малый.txt";
    // 11 bytes is one over the limit of 10; the 10-byte file at the limit is signed, so the limit
    // is inclusive.
    writeFile(large, QByteArray(11, 'x'));
    writeFile(fits, QByteArray(10, 'x'));

    MyCryptOperation op(large);
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
    QCOMPARE(op.sign(MyCryptOperation::SignNew), 0);
    // The refusal line names the limit and the file, with native separators.
    QCOMPARE(lines(),
        QStringList { "Файл данных слишком велик для подписи (больше 10 байт): " + QDir::toNativeSeparators(large) });
    // No signature file is made for the refused file.
    QVERIFY(!QFile::exists(large + ".sig"));

    // The same preparation signs a second file without being prepared again.
    op.fileName = fits;
    QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    QCOMPARE(opensslSigners(fits + ".sig", fits, work()), 1);
}

void TestMyCryptOperation::verifyLines_data()
{
    QTest::addColumn<QStringList>("signers");
    QTest::newRow("one") << QStringList { "other" };
    QTest::newRow("two") << QStringList { "other", "chosen" };
}

void TestMyCryptOperation::verifyLines()
{
    QFETCH(QStringList, signers);
    const QString dataFile = work() + "/Чертёж.dxf";
    const QString sigFile = dataFile + ".sig";
    // The length is given because the literal holds a NUL, which would otherwise end the array
    // after "0\nSECTION\n"; the data is not text, and the signature must cover all 12 bytes.
    writeFile(dataFile, QByteArray("0\nSECTION\n\0\x01", 12));
    opensslSign(dataFile, signers.first(), sigFile);
    // The first signer from the row; the second, if any, is always the chosen one, added by the
    // library itself.
    QList<MyCertInfo> expected { signers.first() == "other" ? m_other : m_chosen };
    if (signers.size() > 1) {
        // The co-signature is made by the code under test, so verify also has to read its own
        // output.
        MyCryptOperation cosigner(dataFile);
        QVERIFY(cosigner.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
        QCOMPARE(cosigner.sign(MyCryptOperation::SignCosign), 2);
        expected << m_chosen;
        lines();
    }

    MyCryptOperation op { QString() };
    // Verification needs no certificate of its own and prepares with none.
    QVERIFY(op.prepare(MyCryptOperation::Verify, noCert, 0, false));
    op.fileName = sigFile;
    QList<MyCertInfo> found { m_third }; // appended to, never cleared
    QVERIFY(op.verify(&found));
    // Signers come in the file's DER set order, which depends on their serial numbers.
    if (expected.size() == 2 && found.size() == 3 && found.at(1).subject == expected.at(1).subject)
        std::swap(expected[0], expected[1]);
    // Verification names the signature file first, then the data file.
    QStringList expectedLines { "Файл подписи: " + sigFile, "Файл данных: " + dataFile };
    if (expected.size() == 1) {
        expectedLines << "Подпись проверена успешно, подписано: " + expected.first().subject;
    } else {
        // With two signers the success line stands alone and the subjects follow, one per line,
        // numbered from 1.
        expectedLines << "Подпись проверена успешно, подписано:";
        for (int i = 0; i < expected.size(); ++i)
            expectedLines << QString("%1. %2").arg(i + 1).arg(expected.at(i).subject);
    }
    QCOMPARE(lines(), expectedLines);
    // One more than the signers, because of the m_third entry the list held before.
    QCOMPARE(found.size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(found.at(i + 1).subject, expected.at(i).subject);
        QCOMPARE(found.at(i + 1).hash, expected.at(i).hash);
        // Every signer is matched to its certificate in store 0, with subject, hash and store
        // number.
        QCOMPARE(found.at(i + 1).store, 0);
    }
}

void TestMyCryptOperation::verifyFailures()
{
    const QString dataFile = work() + "/a.xml";
    const QString sigFile = dataFile + ".sig";
    // Used without prepare; the signature file does not exist yet.
    MyCryptOperation op(sigFile);
    QVERIFY(!op.verify(nullptr));
    // When the signature file cannot be opened, nothing else is reported, not even the "Файл
    // подписи" line.
    QCOMPARE(lines(), QStringList { "Ошибка открытия файла подписи: " + sigFile });

    writeFile(dataFile, "<a/>");
    opensslSign(dataFile, "chosen", sigFile);
    // The signature is valid, but its data file is gone.
    QFile::remove(dataFile);
    QVERIFY(!op.verify(nullptr));
    QCOMPARE(lines(), QStringList({ "Файл подписи: " + sigFile, "Ошибка открытия файла данных: " + dataFile }));

    // Data that differ from what was signed give the verification error line.
    writeFile(dataFile, "<b/>");
    QList<MyCertInfo> found;
    QVERIFY(!op.verify(&found));
    QCOMPARE(
        lines(), QStringList({ "Файл подписи: " + sigFile, "Файл данных: " + dataFile, "Ошибка проверки подписи!" }));
    // A failed verification adds no signer to the list.
    QVERIFY(found.isEmpty());
}

void TestMyCryptOperation::encryptionReadByOpenssl_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QByteArray>("data");
    // The length is given because the text holds a NUL, which must be encrypted like any other
    // byte.
    QTest::newRow("in memory") << false << QByteArray("<Опись>секрет\0</Опись>", 28);
    QTest::newRow("to file") << true << QByteArray("<Опись>секрет\0</Опись>", 28);
    // The empty rows check that zero-length content round-trips through openssl on both roads.
    QTest::newRow("empty, in memory") << false << QByteArray();
    QTest::newRow("empty, to file") << true << QByteArray();
}

void TestMyCryptOperation::encryptionReadByOpenssl()
{
    QFETCH(bool, toFile);
    QFETCH(QByteArray, data);
    const QString plain = work() + "/Опись.xml";
    const QString enc = plain + ".enc";
    writeFile(plain, data);
    // An older encrypted file must be replaced by the new one.
    writeFile(enc, "old encrypted file");
    QList<MyCertInfo> recipients { m_chosen, m_other };
    MyCryptOperation op(plain);
    // A list of two recipients: each of them can decrypt the result.
    QVERIFY(op.prepare(MyCryptOperation::Encrypt, &recipients, 0, toFile));
    QVERIFY(op.encrypt());
    QCOMPARE(lines(),
        QStringList({ "Расшифрованный файл: " + plain, "Зашифрованный файл: " + enc,
            toFile ? "Шифрование прошло успешно!" : "Шифрование прошло успешно" }));

    // Each recipient decrypts with its own certificate and key, and gets back the same bytes.
    for (const QString name : { "chosen", "other" }) {
        const QString out = work() + "/read-by-" + name;
        const Run run = openssl({ "cms", "-decrypt", "-binary", "-inform", "DER", "-in", enc, "-recip", certOf(name),
            "-inkey", keyOf(name), "-out", out });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(readFile(out), data);
    }
    const Run stranger = openssl({ "cms", "-decrypt", "-binary", "-inform", "DER", "-in", enc, "-recip",
        certOf("third"), "-inkey", keyOf("third"), "-out", work() + "/stranger" });
    // A certificate that was not a recipient cannot decrypt.
    QVERIFY(stranger.exitCode != 0);
}

void TestMyCryptOperation::decryptsOpensslEncryption_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("in memory") << false;
    QTest::newRow("to file") << true;
}

void TestMyCryptOperation::decryptsOpensslEncryption()
{
    QFETCH(bool, toFile);
    const QString source = work() + "/source.bin";
    // The length is given because the data hold a NUL and a 0xff byte after the text.
    const QByteArray data("для выбранного\0\xff", 29);
    writeFile(source, data);
    const QString enc = work() + "/Пакет.zip.enc";
    const QString plain = work() + "/Пакет.zip";
    // openssl encrypts for two recipients with the chosen one second, so the operation has to find
    // its own entry among them.
    QCOMPARE(openssl({ "cms", "-encrypt", "-binary", "-aes256", "-outform", "DER", "-in", source, "-out", enc,
                         certOf("other"), certOf("chosen") })
                 .exitCode,
        0);
    // The decrypted output replaces this older file of the same name, which is the input's name
    // without ".enc".
    writeFile(plain, "older");

    MyCryptOperation op(enc);
    QVERIFY(op.prepare(MyCryptOperation::Decrypt, &m_chosen, 0, toFile));
    QVERIFY(op.decrypt());
    // On decryption the encrypted file is named first; both roads end with "!".
    QCOMPARE(lines(),
        QStringList(
            { "Зашифрованный файл: " + enc, "Расшифрованный файл: " + plain, "Расшифрование прошло успешно!" }));
    QCOMPARE(readFile(plain), data);
}

void TestMyCryptOperation::listPreparation()
{
    // A hash taken to match no certificate of store 0, put into a copy of the chosen certificate.
    const QByteArray unknown(20, '\x5a');
    MyCertInfo stranger = m_chosen;
    stranger.hash = unknown;

    // One certificate in the list behaves as the single preparation, singular text included.
    QList<MyCertInfo> one { stranger };
    MyCryptOperation op { QString() };
    // A one-element list is refused like a single certificate, yet op.cert is left pointing at
    // that element.
    QVERIFY(!op.prepare(MyCryptOperation::Encrypt, &one, 0, false));
    QCOMPARE(op.cert, &one[0]);
    QCOMPARE(lines(), QStringList { "Ошибка подготовки сертификата для шифрования" });
    // The singular text follows the operation: "для подписывания" for Sign, "для шифрования" for
    // Encrypt.
    QVERIFY(!op.prepare(MyCryptOperation::Sign, &one, 0, false));
    QCOMPARE(lines(), QStringList { "Ошибка подготовки сертификата для подписывания" });
    one = { m_chosen };
    // A one-element list also prepares Decrypt, and the to-file road is taken from the last
    // argument.
    QVERIFY(op.prepare(MyCryptOperation::Decrypt, &one, 0, true));
    QVERIFY(op.toFile);
    QCOMPARE(lines(), QStringList());

    // Several certificates are for encryption only.
    QList<MyCertInfo> two { m_chosen, m_other };
    MyCryptOperation other { QString() };
    // Several certificates for Sign or Decrypt are refused with no status line, and neither toFile
    // nor cert is set.
    QVERIFY(!other.prepare(MyCryptOperation::Sign, &two, 0, true));
    QVERIFY(!other.prepare(MyCryptOperation::Decrypt, &two, 0, true));
    QCOMPARE(lines(), QStringList());
    QVERIFY(!other.toFile);
    QVERIFY(!other.cert);

    QList<MyCertInfo> withStranger { m_chosen, stranger };
    // One unknown certificate fails the whole list; an empty list fails too, each time with the
    // plural line.
    QVERIFY(!other.prepare(MyCryptOperation::Encrypt, &withStranger, 0, false));
    QList<MyCertInfo> none;
    QVERIFY(!other.prepare(MyCryptOperation::Encrypt, &none, 0, false));
    QCOMPARE(lines(),
        QStringList(
            { "Ошибка подготовки сертификатов для шифрования", "Ошибка подготовки сертификатов для шифрования" }));

    // A certificate with no hash to hand over is no certificate.
    MyCertInfo broken = m_chosen;
    // A hash one byte short stands for no certificate.
    broken.hash.chop(1);
    QVERIFY(!op.prepare(MyCryptOperation::Sign, &broken, 0, false));
    // Encrypt and Decrypt need a certificate; only Verify prepares with none, and it writes no
    // line.
    QVERIFY(!op.prepare(MyCryptOperation::Encrypt, noCert, 0, false));
    QVERIFY(!op.prepare(MyCryptOperation::Decrypt, noCert, 0, false));
    QVERIFY(op.prepare(MyCryptOperation::Verify, noCert, 0, false));
    QCOMPARE(lines(),
        QStringList({ "Ошибка подготовки сертификата для подписывания", "Ошибка подготовки сертификата для шифрования",
            "Ошибка подготовки сертификата для расшифровки" }));
}

void TestMyCryptOperation::sixtyFiveRecipients()
{
    QCOMPARE(m_many.size(), 65);
    const QString plain = work() + "/a.xml";
    writeFile(plain, "<a>всем</a>");
    MyCryptOperation op(plain);
    // Store 1, whose 65 certificates are one more than the maximum the warning states.
    QVERIFY(op.prepare(MyCryptOperation::Encrypt, &m_many, 1, false));
    // More than 64 recipients gives a warning, but preparation still succeeds.
    QCOMPARE(
        lines(), QStringList { "Предупреждение: максимальное поддерживаемое число сертификатов для шифрования 64" });
    QVERIFY(op.encrypt());

    const QString cms = work() + "/print.txt";
    // The printed CMS structure shows one "d.ktri:" entry per key-transport recipient.
    QCOMPARE(openssl({ "cms", "-cmsout", "-print", "-inform", "DER", "-in", plain + ".enc", "-out", cms }).exitCode, 0);
    const QString printed = QString::fromUtf8(readFile(cms));
    // 64 entries: the 65th recipient was dropped.
    QCOMPARE(printed.count("d.ktri:"), 64);
    // Every recipient shares the key, so openssl's "-recip" picks the entry by certificate.
    const QString key = m_store.path() + "/1/shared.key";
    // The list is cut at its end, so 64.crt decrypts and 65.crt, the last in file-name order, does
    // not.
    for (const QString number : { "64", "65" }) {
        const Run run = openssl({ "cms", "-decrypt", "-binary", "-inform", "DER", "-in", plain + ".enc", "-recip",
            m_store.path() + "/1/" + number + ".crt", "-inkey", key, "-out", work() + "/out" + number });
        QCOMPARE(run.exitCode == 0, number == "64");
    }
    QCOMPARE(readFile(work() + "/out64"), QByteArray("<a>всем</a>"));
}

void TestMyCryptOperation::signatureWriteFailures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expectedLine");
    // SignNew fails when creating the signature file, Cosign when opening it for writing; both
    // give the EFBIG reason in words.
    QTest::newRow("new signature") << int(MyCryptOperation::SignNew)
                                   << "Ошибка создания файла подписи: %S - превышен допустимый размер файла";
    QTest::newRow("co-signature") << int(MyCryptOperation::SignCosign)
                                  << "Ошибка открытия файла подписи для записи: %S - превышен допустимый размер файла";
}

void TestMyCryptOperation::signatureWriteFailures()
{
    QFETCH(int, mode);
    QFETCH(QString, expectedLine);
    const QString dataFile = work() + "/a.xml";
    const QString sigFile = dataFile + ".sig";
    writeFile(dataFile, "<a/>");
    // A signature by other is already there, so Cosign has something to add to and SignNew
    // something to replace.
    opensslSign(dataFile, "other", sigFile);
    const QByteArray before = readFile(sigFile);

    MyCryptOperation op(dataFile);
    // quiet keeps the success lines out; only the last line, the failure, is checked.
    op.quiet = true;
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
    int result = -1;
    {
        // Room for less than a signature: the write comes up short.
        FileSizeLimit limit(before.size() / 2);
        // The limit ends with this block, before the checks, so writing the status and the openssl
        // files below is not cut short.
        result = op.sign(MyCryptOperation::SigModeEnum(mode));
    }
    // A write that comes up short fails the whole signing.
    QCOMPARE(result, 0);
    QCOMPARE(lines().last(), expectedLine.replace("%S", sigFile));
    // The old signature stays unchanged and no partial or temporary file is left beside it.
    QCOMPARE(readFile(sigFile), before);
    QCOMPARE(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList({ "a.xml", "a.xml.sig" }));
    // The file kept its single valid signer.
    QCOMPARE(opensslSigners(sigFile, dataFile, work()), 1);
}

// A FIFO in place of a data or signature file is refused at once: reading it
// would wait for a writer that never comes.
void TestMyCryptOperation::fifoInputsRefused_data()
{
    QTest::addColumn<QString>("fifo");
    // A negative mode makes the row a verification instead of a signing.
    QTest::addColumn<int>("mode"); // a signing mode, or -1 to verify
    QTest::addColumn<QString>("expectedLine");
    QTest::newRow("data file to sign") << "a.xml" << int(MyCryptOperation::SignNew)
                                       << "Ошибка открытия исходного файла данных: %D";
    // SignSkipSigned reads the existing signature, so a FIFO in its place must be refused.
    QTest::newRow("existing signature") << "a.xml.sig" << int(MyCryptOperation::SignSkipSigned)
                                        << "Ошибка открытия существующего файла подписи: %S";
    QTest::newRow("data file to verify") << "a.xml" << -1 << "Ошибка открытия файла данных: %D";
}

void TestMyCryptOperation::fifoInputsRefused()
{
    QFETCH(QString, fifo);
    QFETCH(int, mode);
    QFETCH(QString, expectedLine);
    const QString dataFile = work() + "/a.xml";
    const QString sigFile = dataFile + ".sig";
    // Only the file named by the row becomes a FIFO; the other one holds "x". In the verify row
    // this "x" is no signature, yet the expected last line is the data file's open error.
    for (const QString& file : { dataFile, sigFile }) {
        if (file.endsWith("/" + fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            writeFile(file, "x");
    }
    // Verification is named by the signature file, signing by the data file.
    MyCryptOperation op(mode < 0 ? sigFile : dataFile);
    op.quiet = true;
    if (mode < 0) {
        // Verification needs no prepare.
        QVERIFY(!op.verify(nullptr));
    } else {
        QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, false));
        QCOMPARE(op.sign(MyCryptOperation::SigModeEnum(mode)), 0);
    }
    QCOMPARE(lines().last(), expectedLine.replace("%D", dataFile).replace("%S", sigFile));
}

void TestMyCryptOperation::failedDecryptionKeepsOldFile_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("in memory") << false;
    QTest::newRow("to file") << true;
}

void TestMyCryptOperation::failedDecryptionKeepsOldFile()
{
    QFETCH(bool, toFile);
    const QString plain = work() + "/a.xml";
    const QString enc = plain + ".enc";
    writeFile(plain, "<a>что было</a>");
    // Encrypted for someone else: no key of the store opens it.
    QCOMPARE(openssl({ "cms", "-encrypt", "-binary", "-aes256", "-outform", "DER", "-in", plain, "-out", enc,
                         m_store.path() + "/1/01.crt" })
                 .exitCode,
        0);
    MyCryptOperation op(enc);
    QVERIFY(op.prepare(MyCryptOperation::Decrypt, &m_chosen, 0, toFile));
    QVERIFY(!op.decrypt());
    // The reason differs by road: to file names the chosen certificate, and in memory says the
    // recipient is not in the store.
    QCOMPARE(lines(),
        QStringList({ "Зашифрованный файл: " + enc, "Расшифрованный файл: " + plain, "Ошибка расшифровки!",
            toFile ? "Файл зашифрован не для выбранного сертификата: CN = Выбранный Подписант"
                   : "Файл зашифрован для сертификата, которого нет в хранилище" }));
    // The older plain file keeps its content, and no partial or temporary file is left.
    QCOMPARE(readFile(plain), QByteArray("<a>что было</a>"));
    QCOMPARE(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList({ "a.xml", "a.xml.enc" }));
}

void TestMyCryptOperation::failedEncryptionWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QString>("failureLine");
    // Both roads tell why the result could not be written.
    QTest::newRow("in memory") << false
                               << "Ошибка открытия зашифрованного файла: %E - превышен допустимый размер файла";
    QTest::newRow("to file") << true << "Ошибка открытия зашифрованного файла: %E - превышен допустимый размер файла";
}

void TestMyCryptOperation::failedEncryptionWriteKeepsOldFile()
{
    QFETCH(bool, toFile);
    QFETCH(QString, failureLine);
    const QString plain = work() + "/a.xml";
    const QString enc = plain + ".enc";
    // 4000 bytes of input against a limit of 1000, so the ciphertext cannot fit.
    writeFile(plain, QByteArray(4000, 'x'));
    writeFile(enc, "old");
    MyCryptOperation op(plain);
    QVERIFY(op.prepare(MyCryptOperation::Encrypt, &m_chosen, 0, toFile));
    bool ok = true;
    {
        FileSizeLimit limit(1000);
        ok = op.encrypt();
    }
    QVERIFY(!ok);
    QCOMPARE(lines(),
        QStringList({ "Расшифрованный файл: " + plain, "Зашифрованный файл: " + enc, failureLine.replace("%E", enc) }));
    // The old encrypted file is kept as it was.
    QCOMPARE(readFile(enc), QByteArray("old"));
    QCOMPARE(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList({ "a.xml", "a.xml.enc" }));
}

void TestMyCryptOperation::outputOnDiskForEveryone_data()
{
    QTest::addColumn<bool>("encrypting");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("foreignFiles");
    QTest::addColumn<QString>("cause"); // none when the result is written
    for (const bool encrypting : { true, false }) {
        for (const bool toFile : { true, false }) {
            const QString road
                = QString(encrypting ? "encryption" : "decryption") + (toFile ? " to file" : " in memory");
            // For each direction both roads succeed when the disk refuses mode changes with EPERM
            // for everyone's files.
            QTest::addRow("%s, a disk for everyone", qPrintable(road)) << encrypting << toFile << EPERM << true << "";
        }
        // The mode change of a stream output fails for a reason of its own: that still counts.
        const QString road = encrypting ? "encryption to file" : "decryption to file";
        // To file only: an EPERM refusal on the output's own file, or an EIO, fails with its
        // cause. That gives 2 directions times 4 rows, 8 rows in all.
        QTest::addRow("%s, own file refused", qPrintable(road))
            << encrypting << true << EPERM << false << "нет прав доступа";
        QTest::addRow("%s, input-output error", qPrintable(road))
            << encrypting << true << EIO << false << "ошибка ввода-вывода";
    }
}

// A disk mounted for everyone (FAT, exFAT) lets the user write but not change modes: the result
// is written all the same. Any other failure of the mode change fails with its cause, and the
// older file stays.
void TestMyCryptOperation::outputOnDiskForEveryone()
{
    QFETCH(bool, encrypting);
    QFETCH(bool, toFile);
    QFETCH(int, error);
    QFETCH(bool, foreignFiles);
    QFETCH(QString, cause);
    // Skipped where this system cannot produce the refused mode change.
    if (const QString cannot = ModeChangeRefused::cannot(foreignFiles); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));
    const QString plain = work() + "/a.xml";
    const QString enc = plain + ".enc";
    const QByteArray text("<a>на флешке</a>");
    writeFile(plain, text);
    // For decryption the encrypted input is made first, by openssl, for the chosen certificate.
    if (!encrypting) {
        QCOMPARE(openssl({ "cms", "-encrypt", "-binary", "-aes256", "-outform", "DER", "-in", plain, "-out", enc,
                             certOf("chosen") })
                     .exitCode,
            0);
    }
    const QString input = encrypting ? plain : enc;
    const QString output = encrypting ? enc : plain;
    // An older output that must be replaced on success and kept on failure.
    writeFile(output, "old");
    MyCryptOperation op(input);
    QVERIFY(op.prepare(encrypting ? MyCryptOperation::Encrypt : MyCryptOperation::Decrypt, &m_chosen, 0, toFile));
    bool done = false;
    {
        const ModeChangeRefused disk(error, foreignFiles);
        done = encrypting ? op.encrypt() : op.decrypt();
        // Only the to-file road changes the output's mode, once; in memory it never does.
        QCOMPARE(ModeChangeRefused::calls(), toFile ? 1 : 0);
    }
    op.finish();
    // The result is true exactly when the row gives no cause.
    QCOMPARE(done, cause.isEmpty());
    const QString plainLine = "Расшифрованный файл: " + plain;
    const QString encLine = "Зашифрованный файл: " + enc;
    QStringList expected = encrypting ? QStringList { plainLine, encLine } : QStringList { encLine, plainLine };
    if (!cause.isEmpty())
        expected << (encrypting ? "Ошибка открытия зашифрованного файла: "
                                : "Ошибка открытия файла для расшифрования: ")
                + output + " - " + cause;
    else if (encrypting)
        expected << (toFile ? "Шифрование прошло успешно!" : "Шифрование прошло успешно");
    else
        expected << "Расшифрование прошло успешно!";
    QCOMPARE(lines(), expected);
    // Whether or not it succeeds, no temporary file is left beside the two.
    QCOMPARE(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList({ "a.xml", "a.xml.enc" }));
    if (!cause.isEmpty()) {
        QCOMPARE(readFile(output), QByteArray("old"));
    } else if (encrypting) {
        // Without -out openssl writes the plaintext to standard output, which Run gives back in
        // out.
        const Run decrypted = openssl({ "cms", "-decrypt", "-binary", "-inform", "DER", "-in", enc, "-recip",
            certOf("chosen"), "-inkey", keyOf("chosen") });
        QCOMPARE(decrypted.out, text);
    } else {
        QCOMPARE(readFile(plain), text);
    }
}

void TestMyCryptOperation::refusalsReachTheStatus_data()
{
    QTest::addColumn<QString>("treatment");
    // listed tells whether the certificate list also reports the reason.
    QTest::addColumn<QString>("reason"); // %K: the key file, %F: the store folder, %C: the certificate file
    QTest::addColumn<bool>("listed");
    QTest::newRow("key readable by others")
        << "0644"
        << "Закрытый ключ %K не используется: файл доступен группе или другим пользователям (нужны права 600)" << true;
    QTest::newRow("encrypted key") << "encrypted"
                                   << "Закрытый ключ %K не используется: ключ зашифрован паролем, нужен "
                                      "незашифрованный ключ PKCS#8"
                                   << true;
    QTest::newRow("key of another user") << "owner"
                                         << "Закрытый ключ %K не используется: файл принадлежит другому пользователю"
                                         << true;
    QTest::newRow("damaged key") << "damaged"
                                 << "Закрытый ключ %K не используется: ключ повреждён, его закрытая часть не "
                                    "соответствует сертификату"
                                 << true;
    QTest::newRow("key behind a symbolic link")
        << "link"
        << "Файл %K в хранилище сертификатов не используется: это символическая ссылка" << true;
    // Another certificate's key is refused, but asking for the chosen one tells only that the
    // chosen one has no key; the list says nothing.
    QTest::newRow("no key, another certificate's key refused")
        << "none"
        << "Сертификат %C не используется: в хранилище нет его закрытого ключа" << false;
    QTest::newRow("store folder writable by the group")
        << "folder"
        << "Хранилище сертификатов %F не используется: папка доступна для записи группе или другим "
           "пользователям (запись должна быть разрешена только владельцу, например права 700 или 755)"
        << true;
    QTest::newRow("store folder of another user")
        << "folder owner"
        << "Хранилище сертификатов %F не используется: папка принадлежит другому пользователю" << true;
}

void TestMyCryptOperation::refusalsReachTheStatus()
{
    QFETCH(QString, treatment);
    QFETCH(QString, reason);
    QFETCH(bool, listed);
    // The owner rows give a file or folder to another owner, which needs root.
    if (treatment.contains("owner") && ::geteuid() != 0)
        QSKIP("giving a file away takes root");
    // Store 2 holds the chosen certificate with a key the library will not use.
    const QString folder = m_store.path() + "/2";
    // Store 2 is built fresh for each row and removed at the end.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::copy(certOf("chosen"), folder + "/chosen.crt"));
    const QString key = folder + "/chosen.key";
    // other.key is made readable by others, a refusal of its own that must not appear in this
    // row's lines.
    if (treatment == "none") {
        // Not the chosen certificate's key: nothing to say about it when the chosen one is asked for.
        QVERIFY(QFile::copy(keyOf("other"), folder + "/other.key"));
        QCOMPARE(::chmod(QFile::encodeName(folder + "/other.key").constData(), 0644), 0);
    } else if (treatment == "link") {
        // The key is a symbolic link to a usable key; the link itself is refused.
        QVERIFY(QFile::link(keyOf("chosen"), key));
    } else if (treatment == "encrypted") {
        // The same key, stored as PKCS#8 encrypted with a password, with mode 0600 so only the
        // encryption is at issue.
        QCOMPARE(openssl({ "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:secret", "-in", keyOf("chosen"),
                             "-out", key })
                     .exitCode,
            0);
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
    } else {
        QVERIFY(QFile::copy(keyOf("chosen"), key));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
        if (treatment.startsWith('0'))
            QCOMPARE(::chmod(QFile::encodeName(key).constData(), treatment.toUInt(nullptr, 8)), 0);
        else if (treatment == "owner")
            QCOMPARE(::chown(QFile::encodeName(key).constData(), 65534, 65534), 0);
        else if (treatment == "damaged")
            QVERIFY(damageKey("rsa", key));
        else if (treatment == "folder owner")
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        else if (const QString cannot = putIntoGroup(folder, 65534); !cannot.isEmpty())
            QSKIP(qPrintable(cannot));
        else
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    }
    // Placeholders become the store 2 paths, for example %K becomes <store>/2/chosen.key.
    reason.replace("%K", key).replace("%F", folder).replace("%C", folder + "/chosen.crt");

    MyCryptOperation op { QString() };
    // Preparation fails with the generic line followed by the reason.
    QVERIFY(!op.prepare(MyCryptOperation::Sign, &m_chosen, 2, false));
    QCOMPARE(lines(), QStringList({ "Ошибка подготовки сертификата для подписывания", reason }));

    // The certificate list says why it is empty, why a file is missing from it, or why a
    // listed certificate cannot sign.
    const MyCertStoreInfo listing(2);
    // A refused folder lists no certificate; in every other row the chosen certificate is listed.
    QCOMPARE(listing.certs.size(), treatment.startsWith("folder") ? 0 : 1);
    // Listing the store repeats the reason as a status line when the row says it is listed.
    QCOMPARE(lines(), listed ? QStringList { reason } : QStringList());
    // The key problem of the first listed certificate; rows with a refused folder have none, as no
    // certificate is listed.
    QCOMPARE(listing.keyProblem(0), listed && !treatment.startsWith("folder") ? reason : QString());
    QDir(folder).removeRecursively();
}

void TestMyCryptOperation::keyOfAgreeingNumbersRefused_data()
{
    // The rows, with their kind and caught columns, come from BadRsaKey.
    BadRsaKey::addKindRows();
}

// A key that would sign what no receiver accepts, though its numbers agree with the
// certificate's, is greyed in the list with its reason, and signing with it fails with that
// reason: no signature file is made, none is said to be. A sound key signs what openssl accepts.
void TestMyCryptOperation::keyOfAgreeingNumbersRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, caught);
    // An empty caught column marks the key as sound.
    const bool sound = caught.isEmpty();
    const QString folder = m_store.path() + "/3";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString key = folder + "/signer.key";
    // A key and certificate made by BadRsaKey for the row's kind, in a fresh store 3.
    QVERIFY(BadRsaKey::makeIdentity(BadRsaKey::Kind(kind), "/CN=Подписант", key, folder + "/signer.crt"));
    const QString refusedLine
        = "Закрытый ключ " + key + " не используется: ключ повреждён, его закрытая часть не соответствует сертификату";
    const QString dataFile = work() + "/Опись.xml";
    writeFile(dataFile, "<Опись/>");
    MyCertInfo cert = MyCertInfo::certFromHash(fingerprint(folder + "/signer.crt"), 3);
    QCOMPARE(cert.subject, QString("CN = Подписант"));

    // Signing first, as the forming run does in a fresh process: the list was never shown.
    // A key refused by its signature is refused by the next preparation.
    for (const int mode : { int(MyCryptOperation::SignNew), int(MyCryptOperation::SignCosign) }) {
        if (mode == MyCryptOperation::SignCosign)
            opensslSign(dataFile, "other", dataFile + ".sig");
        const QByteArray before = readFile(dataFile + ".sig");
        MyCryptOperation op(dataFile);
        // Store 3 is never listed first, as in a fresh process.
        const bool prepared = op.prepare(MyCryptOperation::Sign, &cert, 3, false);
        // For caught == "signature", SignNew prepares and its signing returns 0 with two lines;
        // the Cosign round is then refused at prepare. Every other unsound kind is refused at
        // prepare in both rounds.
        QCOMPARE(prepared, sound || (caught == "signature" && mode == MyCryptOperation::SignNew));
        if (prepared)
            QCOMPARE(
                op.sign(MyCryptOperation::SigModeEnum(mode)), sound ? mode == MyCryptOperation::SignNew ? 1 : 2 : 0);
        op.finish();
        const QString signatureLine = mode == MyCryptOperation::SignNew
            ? "Файл подписи создан успешно: " + dataFile + ".sig"
            : "Подпись успешно добавлена в файл подписи: " + dataFile + ".sig";
        QStringList expected = sound ? QStringList { signatureLine }
            : prepared ? QStringList { "Ошибка формирования подписи для файла: " + dataFile, refusedLine }
                       : QStringList { "Ошибка подготовки сертификата для подписывания", refusedLine };
        // A prepared co-signature first reports the signature by other that was found.
        if (mode == MyCryptOperation::SignCosign && prepared)
            expected.prepend("Для файла " + dataFile
                + " данных уже имеется корректная подпись, подписано: CN = "
                  "Другой Подписант");
        QCOMPARE(lines(), expected);
        // A sound key's file verifies in openssl; a refused key leaves the file byte for byte as
        // it was.
        if (sound)
            QCOMPARE(opensslSigners(dataFile + ".sig", dataFile, work()), mode == MyCryptOperation::SignNew ? 1 : 2);
        else
            QCOMPARE(readFile(dataFile + ".sig"), before);
    }

    const MyCertStoreInfo listing(3);
    // The certificate is still listed, with the refusal as its key problem.
    QCOMPARE(listing.certs.size(), 1);
    QCOMPARE(lines(), sound ? QStringList() : QStringList { refusedLine });
    QCOMPARE(listing.keyProblem(0), sound ? QString() : refusedLine);
    QDir(folder).removeRecursively();
}

void TestMyCryptOperation::refusedCipherOnBothRoads_data()
{
    QTest::addColumn<bool>("encrypting");
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("toFile");
    // The encrypting rows use kuznyechik only; decryption covers both ciphers.
    QTest::newRow("encrypt, in memory") << true << "kuznyechik-ctr-acpkm" << false;
    QTest::newRow("encrypt, to file") << true << "kuznyechik-ctr-acpkm" << true;
    QTest::newRow("decrypt kuznyechik, in memory") << false << "kuznyechik-ctr-acpkm" << false;
    QTest::newRow("decrypt kuznyechik, to file") << false << "kuznyechik-ctr-acpkm" << true;
    QTest::newRow("decrypt magma, in memory") << false << "magma-ctr-acpkm" << false;
    QTest::newRow("decrypt magma, to file") << false << "magma-ctr-acpkm" << true;
}

// A content cipher that does not give back what it took: refused by name, whoever chose it,
// and the output file stays as it was.
void TestMyCryptOperation::refusedCipherOnBothRoads()
{
    QFETCH(bool, encrypting);
    QFETCH(QString, cipher);
    QFETCH(bool, toFile);
    // The GOST rows need the openssl GOST engine.
    if (!gostAvailable())
        QSKIP("the GOST engine is not installed");
    const QString folder = m_store.path() + "/3";
    // The GOST identity in store 3 is made once and reused by later rows while the folder lasts.
    if (!QFileInfo::exists(folder + "/gost.crt")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(makeKey("gost", folder + "/gost.key"));
        QVERIFY(makeCertificate("gost", "/CN=Получатель ГОСТ", folder + "/gost.key", folder + "/gost.crt"));
    }
    MyCertInfo gost = MyCertInfo::certFromHash(fingerprint(folder + "/gost.crt"), 3);
    QVERIFY(!gost.subject.isEmpty());
    const QString plain = work() + "/Опись.xml";
    const QString enc = plain + ".enc";
    QByteArray data(5000, '\0');
    // Byte values that change at every step and shift every 512 bytes, so that data given back
    // differently are caught.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 3 + (i >> 9));
    writeFile(plain, data);
    const QString refusal = "Шифр " + cipher + " не используется: расшифрование зашифрованного им даёт другие данные";

    if (encrypting) {
        // The guard puts the content cipher back to gost89 even after the early return below.
        const auto restore = qScopeGuard([] { sealkit::setGostContentCipher("gost89"); });
        sealkit::setGostContentCipher(qPrintable(cipher));
        writeFile(enc, "old");
        MyCryptOperation op(plain);
        // On the encrypting side the cipher is refused already at prepare, and the old .enc is
        // kept.
        QVERIFY(!op.prepare(MyCryptOperation::Encrypt, &gost, 3, toFile));
        QCOMPARE(lines(), QStringList({ "Ошибка подготовки сертификата для шифрования", refusal }));
        QCOMPARE(readFile(enc), QByteArray("old"));
        return;
    }
    // openssl encrypts with the cipher, so the refusal has to come from the decrypting side.
    const Run made = openssl({ "cms", "-encrypt", "-engine", "gost", "-binary", "-" + cipher, "-outform", "DER", "-in",
        plain, "-out", enc, folder + "/gost.crt" });
    QVERIFY2(made.exitCode == 0, made.err.constData());
    writeFile(plain, "прежнее");
    MyCryptOperation op(enc);
    // Decryption prepares, and the cipher is refused only when a file is decrypted.
    QVERIFY(op.prepare(MyCryptOperation::Decrypt, &gost, 3, toFile));
    // Two rounds on one preparation show that the reason is told in the first one only.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(!op.decrypt());
        // Told once per preparation, not again for the next file.
        QStringList expected { "Зашифрованный файл: " + enc, "Расшифрованный файл: " + plain, "Ошибка расшифровки!" };
        if (round == 0)
            expected << refusal;
        QCOMPARE(lines(), expected);
        QCOMPARE(readFile(plain), QByteArray("прежнее"));
    }
}

void TestMyCryptOperation::certificateOutsideValidity_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("warning"); // %S the subject, %F the start, %E the end of validity
    QTest::addColumn<QString>("verified");
    QTest::addColumn<QByteArray>("receiverError");
    // Validity times are in the yyyyMMddHHmmssZ form given to makeCertificateValidBetween.
    QTest::newRow("expired") << "20200101000000Z"
                             << "20201231235959Z"
                             << "Предупреждение: срок действия сертификата %S истёк %E, получатель может не "
                                "принять подпись"
                             << "На момент проверки срок действия сертификата %S истёк (%E)"
                             << QByteArray("certificate has expired");
    QTest::newRow("not yet valid") << "20990101000000Z"
                                   << "20991231235959Z"
                                   << "Предупреждение: срок действия сертификата %S ещё не начался, он начнётся %F, "
                                      "получатель может не принять подпись"
                                   << "На момент проверки срок действия сертификата %S ещё не начался (начнётся %F)"
                                   << QByteArray("certificate is not yet valid");
}

// Signed as before, with one warning; verification tells that the certificate was not valid
// then, as openssl does when it checks the chain.
void TestMyCryptOperation::certificateOutsideValidity()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, warning);
    QFETCH(QString, verified);
    QFETCH(QByteArray, receiverError);
    const QString folder = m_store.path() + "/4";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Store 4 reuses third's key under a certificate that is valid only between start and end.
    QVERIFY(QFile::copy(keyOf("third"), folder + "/old.key"));
    QVERIFY(QFile::setPermissions(folder + "/old.key", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(makeCertificateValidBetween("/CN=Вне срока", folder + "/old.key", folder + "/old.crt", work(), start, end));
    MyCertInfo cert = MyCertInfo::certFromHash(fingerprint(folder + "/old.crt"), 4);
    QCOMPARE(cert.subject, QString("CN = Вне срока"));
    // The start parsed from the row is compared with the certificate's validFrom as UTC.
    const QDateTime utcStart = QDateTime::fromString(start, "yyyyMMddHHmmss'Z'");
    QCOMPARE(cert.validFrom.toUTC(), QDateTime(utcStart.date(), utcStart.time(), Qt::UTC));
    // Fills the texts with the subject and the validity dates in the dd.MM.yyyy HH:mm:ss form.
    const auto filled = [&](QString text) {
        return text.replace("%S", cert.subject)
            .replace("%F", cert.validFrom.toString("dd.MM.yyyy HH:mm:ss"))
            .replace("%E", cert.validTo.toString("dd.MM.yyyy HH:mm:ss"));
    };

    const QString dataFile = work() + "/Опись.xml";
    const QString sigFile = dataFile + ".sig";
    MyCryptOperation op { QString() };
    // A certificate outside its validity still prepares for signing.
    QVERIFY(op.prepare(MyCryptOperation::Sign, &cert, 4, false));
    op.quiet = true;
    // Two files signed with one preparation give a single warning, checked after finish.
    for (const QString name : { "Опись.xml", "a.pdf" }) {
        writeFile(work() + "/" + name, "данные");
        op.fileName = work() + "/" + name;
        QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    }
    op.finish();
    QCOMPARE(lines(), QStringList { filled(warning) });

    // With -CAfile openssl checks the chain and the times, and refuses, as a receiver would.
    const Run receiver = openssl({ "cms", "-verify", "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile,
        "-CAfile", folder + "/old.crt", "-out", "/dev/null" });
    QVERIFY(receiver.exitCode != 0);
    QVERIFY2(receiver.err.contains(receiverError), receiver.err.constData());

    MyCryptOperation checker(sigFile);
    // The library still verifies the signature, then adds a line telling that the certificate was
    // not valid at the time of checking.
    QVERIFY(checker.verify(nullptr));
    QCOMPARE(lines(),
        QStringList({ "Файл подписи: " + sigFile, "Файл данных: " + dataFile,
            "Подпись проверена успешно, подписано: CN = Вне срока", filled(verified) }));
    QDir(folder).removeRecursively();
}

void TestMyCryptOperation::decryptionTellsOwnReasonOnly_data()
{
    QTest::addColumn<QString>("treatment");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QString>("reason"); // %K the chosen key, %C the chosen certificate's file
    const QString access = "Закрытый ключ %K не используется: файл доступен группе или другим пользователям (нужны "
                           "права 600)";
    const QString noKey = "Сертификат %C не используется: в хранилище нет его закрытого ключа";
    const QString notInStore
        = "Сертификат CN = Выбранный Подписант не используется: в хранилище нет его закрытого ключа";
    const QString forNoneInStore = "Файл зашифрован для сертификата, которого нет в хранилище";
    const QString notForChosen = "Файл зашифрован не для выбранного сертификата: CN = Выбранный Подписант";
    const QString encrypted = "Закрытый ключ %K не используется: ключ зашифрован паролем, нужен незашифрованный ключ "
                              "PKCS#8";
    for (const bool toFile : { false, true }) {
        const char* road = toFile ? "to file" : "in memory";
        QTest::addRow("no key, %s", road) << "none" << toFile << noKey;
        // "absent": the chosen certificate is not in store 5 at all, and the two roads word this
        // differently.
        QTest::addRow("not in the store, %s", road) << "absent" << toFile << (toFile ? notInStore : forNoneInStore);
        QTest::addRow("key readable by others, %s", road) << "0644" << toFile << access;
        QTest::addRow("encrypted key, %s", road) << "encrypted" << toFile << encrypted;
        // "sound": the key is usable but the file is encrypted for third; in memory no reason is
        // told, to file the chosen certificate is named.
        QTest::addRow("usable key, not a recipient, %s", road)
            << "sound" << toFile << (toFile ? notForChosen : QString());
    }
}

// Beside the chosen certificate the store holds keys refused for reasons of their own (readable
// by others, encrypted, a link): a failed decryption tells the chosen certificate's reason only, once.
void TestMyCryptOperation::decryptionTellsOwnReasonOnly()
{
    QFETCH(QString, treatment);
    QFETCH(bool, toFile);
    QFETCH(QString, reason);
    const QString folder = m_store.path() + "/5";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Keys refused for reasons of their own: other's key is readable by others, third's is
    // password-encrypted, and fourth.key is a link.
    QVERIFY(QFile::copy(certOf("other"), folder + "/other.crt"));
    QVERIFY(QFile::copy(keyOf("other"), folder + "/other.key"));
    QCOMPARE(::chmod(QFile::encodeName(folder + "/other.key").constData(), 0644), 0);
    QVERIFY(QFile::copy(certOf("third"), folder + "/third.crt"));
    QCOMPARE(openssl({ "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:secret", "-in", keyOf("third"),
                         "-out", folder + "/third.key" })
                 .exitCode,
        0);
    QVERIFY(QFile::setPermissions(folder + "/third.key", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(keyOf("third"), folder + "/fourth.key"));
    const QString key = folder + "/chosen.key";
    // Every row but "absent" puts the chosen certificate in store 5.
    if (treatment != "absent")
        QVERIFY(QFile::copy(certOf("chosen"), folder + "/chosen.crt"));
    if (treatment == "encrypted") {
        QCOMPARE(openssl({ "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:secret", "-in", keyOf("chosen"),
                             "-out", key })
                     .exitCode,
            0);
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
    } else if (treatment == "0644" || treatment == "sound") {
        QVERIFY(QFile::copy(keyOf("chosen"), key));
        QCOMPARE(::chmod(QFile::encodeName(key).constData(), treatment == "sound" ? 0600 : 0644), 0);
    }
    reason.replace("%K", key).replace("%C", folder + "/chosen.crt");

    // For the chosen certificate, or for another one where its key is usable.
    const QString plain = work() + "/Опись.xml";
    const QString enc = plain + ".enc";
    writeFile(plain, "<Опись/>");
    // The sound row encrypts for third, whose only key here is encrypted and so unusable; the
    // other rows encrypt for chosen.
    const Run made = openssl({ "cms", "-encrypt", "-binary", "-aes-256-cbc", "-outform", "DER", "-in", plain, "-out",
        enc, treatment == "sound" ? certOf("third") : certOf("chosen") });
    QVERIFY2(made.exitCode == 0, made.err.constData());
    writeFile(plain, "прежнее");

    MyCryptOperation op(enc);
    // Store 5 holds the keys refused on their own, beside the chosen certificate.
    const bool prepared = op.prepare(MyCryptOperation::Decrypt, &m_chosen, 5, toFile);
    const QStringList reasons = reason.isEmpty() ? QStringList() : QStringList { reason };
    // Only the to-file road can fail at prepare; in memory the failure comes at decrypt.
    if (!prepared) {
        // The road to a file prepares with the chosen certificate's key.
        QVERIFY(toFile);
        QCOMPARE(lines(), QStringList { "Ошибка подготовки сертификата для расшифровки" } + reasons);
    } else {
        // Two rounds: the reason is told in the first and not again.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(!op.decrypt());
            QCOMPARE(lines(),
                QStringList({ "Зашифрованный файл: " + enc, "Расшифрованный файл: " + plain, "Ошибка расшифровки!" })
                    + (round == 0 ? reasons : QStringList()));
        }
    }
    // Every row keeps the older plain file.
    QCOMPARE(readFile(plain), QByteArray("прежнее"));
    QDir(folder).removeRecursively();
}

// A user private group (umask 002) makes the store folder and key group-writable; the group
// holds the user alone, so the store is used.
void TestMyCryptOperation::storeOfUmask002Signs()
{
    // Skipped where the store cannot be put into a group of the user alone.
    if (const QString cannot = putIntoGroup(m_store.path(), -1); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));
    const QString folder = m_store.path() + "/6";
    QDir(folder).removeRecursively();
    // umask 002 is restored right after the files are made, before any QVERIFY can return.
    const mode_t saved = ::umask(002);
    const bool made = QDir().mkpath(folder) && QFile::copy(certOf("chosen"), folder + "/chosen.crt")
        && QFile::copy(keyOf("chosen"), folder + "/chosen.key");
    ::umask(saved);
    QVERIFY(made);
    // The modes are set explicitly, 0775 for the folder and 0660 for the key, so they do not
    // depend on what the copies kept.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder + "/chosen.key").constData(), 0660), 0);

    const QString dataFile = work() + "/Опись.xml";
    writeFile(dataFile, "<Опись/>");
    MyCryptOperation op(dataFile);
    // Store 6 signs despite its group-writable folder and key.
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 6, false));
    QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    op.finish();
    QCOMPARE(lines(), QStringList { "Файл подписи создан успешно: " + dataFile + ".sig" });
    QCOMPARE(opensslSigners(dataFile + ".sig", dataFile, work()), 1);
    QDir(folder).removeRecursively();
}

// A link planted at an output's name while it is written, or its folder swapped
// for a link out: the output replaces the link in the folder it was opened in,
// and nothing outside is written.
void TestMyCryptOperation::outputsReplaceLinksPlantedWhileWritten_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("swap"); // "link" at the name, a "dangling" one, or the "folder"
    // 3 operations times 3 swaps give 9 rows.
    for (const QString operation : { "sign", "encrypt", "decrypt" }) {
        for (const QString swap : { "link", "dangling", "folder" })
            QTest::addRow("%s, %s", qPrintable(operation), qPrintable(swap)) << operation << swap;
    }
}

void TestMyCryptOperation::outputsReplaceLinksPlantedWhileWritten()
{
    QFETCH(QString, operation);
    QFETCH(QString, swap);
    // A folder outside the work tree whose only file must stay as it is.
    QTemporaryDir outside;
    writeFile(outside.filePath("victim"), "victim");
    // The data sits in a subfolder, so the "folder" rows can swap that folder for a link.
    const QString folder = work() + "/sub";
    const QString data = folder + "/Опись.xml";
    writeFile(data, "<Опись/>");
    QString input = data;
    QString output = data + (operation == "sign" ? ".sig" : ".enc");
    // For decryption the .enc is made by openssl and the plain file removed, so the plain file
    // becomes the output.
    if (operation == "decrypt") {
        QCOMPARE(openssl({ "cms", "-encrypt", "-binary", "-aes256", "-outform", "DER", "-in", data, "-out",
                             data + ".enc", certOf("chosen") })
                     .exitCode,
            0);
        QVERIFY(QFile::remove(data));
        std::swap(input, output);
    }
    int planted = 0;
    // Runs as an output is committed: for this output it plants a link at its name, or renames the
    // folder away and puts a link to the outside folder in its place.
    LinkSafeSaveFile::commitHook = [&](const QString& file) {
        if (file != output)
            return;
        ++planted;
        if (swap == "folder") {
            QVERIFY(QDir().rename(folder, folder + ".old"));
            QVERIFY(QFile::link(outside.path(), folder));
        } else {
            QVERIFY(QFile::link(outside.filePath(swap == "link" ? "victim" : "absent"), file));
        }
    };
    // The hook is static and is reset even when a check fails.
    const auto restore = qScopeGuard([] { LinkSafeSaveFile::commitHook = nullptr; });
    MyCryptOperation op(input);
    if (operation == "sign") {
        // Signing takes the to-file road here; encrypting and decrypting take the in-memory one.
        QVERIFY(op.prepare(MyCryptOperation::Sign, &m_chosen, 0, true));
        QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    } else if (operation == "encrypt") {
        QVERIFY(op.prepare(MyCryptOperation::Encrypt, &m_chosen, 0, false));
        QVERIFY(op.encrypt());
    } else {
        QVERIFY(op.prepare(MyCryptOperation::Decrypt, &m_chosen, 0, false));
        QVERIFY(op.decrypt());
    }
    // The hook ran once, for the output only.
    QCOMPARE(planted, 1);
    // The outside folder still holds only "victim", with its old content.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "victim" });
    QCOMPARE(readFile(outside.filePath("victim")), QByteArray("victim"));
    // After a folder swap the output is looked for in the renamed folder, where it was opened.
    const QString made = swap == "folder" ? folder + ".old/" + QFileInfo(output).fileName() : output;
    const QFileInfo info(made);
    // A regular file in place of the planted link.
    QVERIFY(info.isFile() && !info.isSymLink());
    if (operation == "decrypt")
        QCOMPARE(readFile(made), QByteArray("<Опись/>"));
    else
        QVERIFY(readFile(made).size() > 100);
}

VERDANO_TEST_MAIN(TestMyCryptOperation)
#include "tst_mycryptoperation.moc"
