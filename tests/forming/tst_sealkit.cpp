#include "badrsakey.h"
#include "certfactory.h"
#include "osslutil.h"
#include "pendingfile.h"
#include "sealkit.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCodec>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace CertFactory;

namespace {

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

QByteArray taken(const unsigned char* out, int length)
{
    return QByteArray(reinterpret_cast<const char*>(out), length);
}

QString decoded(const char* text)
{
    return QTextCodec::codecForName("Windows-1251")->toUnicode(text);
}

// What the library writes to stderr while `work` runs.
template <typename Work> QByteArray capturedStderr(const QString& path, Work work)
{
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    return readFile(path);
}

using Refusal = QPair<int, QString>;

// The DER inside a PEM text, and a PEM private key text of DER.
QByteArray derOfPem(const QByteArray& pem)
{
    QByteArray body;
    for (const QByteArray& line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            body += line.trimmed();
    }
    return QByteArray::fromBase64(body);
}

QByteArray pemKeyOf(const QByteArray& der)
{
    const QByteArray body = der.toBase64();
    QByteArray pem = "-----BEGIN PRIVATE KEY-----\n";
    for (int at = 0; at < body.size(); at += 64)
        pem += body.mid(at, 64) + '\n';
    return pem + "-----END PRIVATE KEY-----\n";
}

QList<Refusal> only(int reason, const QString& subject)
{
    return { Refusal(reason, subject) };
}

} // namespace

class TestSealkit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordTable_data();
    void recordTable();
    void listOrderAndFormats();
    void namesNeverEmpty_data();
    void namesNeverEmpty();
    void combinedKeyAndCertificateFile();
    void signVerifiedByOpenssl_data();
    void signVerifiedByOpenssl();
    void cosignAddsSigner_data();
    void cosignAddsSigner();
    void cosignBySameSignerAgain();
    void cosignRefusesBrokenSignature();
    void verifyReadsOpensslSignature();
    void unknownHashes();
    void refusedKeyFiles_data();
    void refusedKeyFiles();
    void storeFolderIsPrivate();
    void foreignWritableStoreRefused();
    void fifoInStoreIsSkipped();
    void encryptionReadByOpenssl_data();
    void encryptionReadByOpenssl();
    void contentCipherRoundTrip_data();
    void contentCipherRoundTrip();
    void decryptsOpensslEncryption();
    void encryptionToFile();
    void streamOutputReplacesOnlyWhenComplete();
    void streamOutputHeldWhileWritten_data();
    void streamOutputHeldWhileWritten();
    void streamOutputModeWithoutProc_data();
    void streamOutputModeWithoutProc();
    void repeatedCycles();
    void envelopeCipherChecked_data();
    void envelopeCipherChecked();
    void encryptionRefusesBadCipher();
    void damagedKeyRefused_data();
    void damagedKeyRefused();
    void keyOfAgreeingNumbersChecked_data();
    void keyOfAgreeingNumbersChecked();
    void keyDamagedAfterUseRefused_data();
    void keyDamagedAfterUseRefused();
    void everySignatureVerified_data();
    void everySignatureVerified();
    void unknownDigestRefused_data();
    void unknownDigestRefused();
    void unreadableKeyTold_data();
    void unreadableKeyTold();
    void keyStateOfItsOwnCertificate_data();
    void keyStateOfItsOwnCertificate();
    void keysOfOtherAlgorithmsPassedOver_data();
    void keysOfOtherAlgorithmsPassedOver();
    void certificateRewrittenInPlaceReread();
    void storeFolderRule_data();
    void storeFolderRule();

private:
    QString storeFolder() const { return m_dir->path() + QStringLiteral("/stores/0"); }
    // A certificate in the store with its key beside it; returns its hash.
    QByteArray addIdentity(const QString& kind, const QString& name, const QString& subject);
    void skipWithoutGost(const QString& kind);
    // Signs with the certificate of `hash` and checks with openssl that it signed, and nothing else.
    void signsAsItself(const QString& kind, const QByteArray& hash);
    // Every refusal not handed out before, as reason and subject.
    QList<Refusal> takeRefusals() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_keys;
};

void TestSealkit::initTestCase()
{
    // Local time differs from UTC, so the conversion of validity times is seen.
    qputenv("TZ", "Asia/Yekaterinburg");
    tzset();
}

void TestSealkit::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_dir->path() + QStringLiteral("/stores")));
}

void TestSealkit::cleanup()
{
    MyCryptFinish();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
}

void TestSealkit::skipWithoutGost(const QString& kind)
{
    if (kind == QLatin1String("gost") && !gostAvailable())
        QSKIP("the GOST engine is not installed");
}

QByteArray TestSealkit::addIdentity(const QString& kind, const QString& name, const QString& subject)
{
    QDir().mkpath(storeFolder());
    QFile::setPermissions(storeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString key = storeFolder() + QLatin1Char('/') + name + QStringLiteral(".key");
    const QString cert = storeFolder() + QLatin1Char('/') + name + QStringLiteral(".crt");
    // Key generation is the slow part: each kind and name gets its key once per run.
    const QString cached = m_keys.path() + QLatin1Char('/') + kind + QLatin1Char('-') + name + QStringLiteral(".key");
    if (!QFileInfo::exists(cached) && !makeKey(kind, cached))
        return {};
    if (!QFile::copy(cached, key) || !QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner)
        || !makeCertificate(kind, subject, key, cert))
        return {};
    return fingerprint(cert);
}

void TestSealkit::signsAsItself(const QString& kind, const QByteArray& hash)
{
    const QByteArray data("подписываемое");
    QVERIFY(MySignPrepare(bytes(hash)));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
    const QString dataFile = m_dir->path() + "/signed.bin";
    writeFile(dataFile, data);
    writeFile(dataFile + ".sig", taken(out, outLength));
    const QString signers = m_dir->path() + "/signers.pem";
    const Run verified = openssl(QStringList { "cms", "-verify" } + engine(kind)
        + QStringList { "-binary", "-inform", "DER", "-in", dataFile + ".sig", "-content", dataFile, "-noverify",
            "-signer", signers, "-out", "/dev/null" });
    QVERIFY2(verified.exitCode == 0, verified.err.constData());
    QCOMPARE(fingerprint(signers), hash);
}

QList<Refusal> TestSealkit::takeRefusals() const
{
    const MYREFUSAL* list = nullptr;
    int count = 0;
    QList<Refusal> taken;
    if (MyTakeRefusals(&list, &count)) {
        for (int i = 0; i < count; ++i)
            taken.append({ list[i].reason, QString::fromUtf8(list[i].subject) });
    }
    return taken;
}

void TestSealkit::recordTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("rsa") << "rsa";
    QTest::newRow("gost") << "gost";
}

void TestSealkit::recordTable()
{
    QFETCH(QString, kind);
    skipWithoutGost(kind);
    const QByteArray hash = addIdentity(kind, "ivanov", "/CN=Иванов Иван Иванович/O=ООО «Ромашка»/C=RU");
    QCOMPARE(hash.size(), 20);
    const QString cert = storeFolder() + "/ivanov.crt";

    QVERIFY(MyCertSetStore(0));
    MYCERTINFO** list = nullptr;
    int count = -1;
    QVERIFY(MyCertGetList(&list, &count));
    QCOMPARE(count, 1);
    const MYCERTINFO* record = list[0];
    QCOMPARE(decoded(record->subject), certField(cert, "-subject"));
    QCOMPARE(decoded(record->subject), QString("CN = Иванов Иван Иванович, O = ООО «Ромашка», C = RU"));
    QCOMPARE(decoded(record->issuer), certField(cert, "-issuer"));
    QCOMPARE(taken(record->hash, 20), hash);

    const auto check = [&](const MYCERTTIME& t, const char* option) {
        const QString text = certField(cert, option).simplified().remove(" GMT");
        QDateTime utc = QLocale::c().toDateTime(text, "MMM d HH:mm:ss yyyy");
        QVERIFY2(utc.isValid(), qPrintable(text));
        utc.setTimeSpec(Qt::UTC);
        const QDateTime local = utc.toLocalTime();
        QCOMPARE(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)), local);
        QCOMPARE(int(t.dayOfWeek), local.date().dayOfWeek() % 7);
        QCOMPARE(int(t.milliseconds), 0);
    };
    check(record->notBefore, "-startdate");
    check(record->notAfter, "-enddate");
    const QByteArray listedSubject(record->subject);
    QVERIFY(MyCertFreeList());

    MYCERTINFO info;
    QVERIFY(MyCertGetInfo(bytes(hash), &info));
    QCOMPARE(QByteArray(info.subject), listedSubject);
    QCOMPARE(taken(info.hash, 20), hash);
}

void TestSealkit::listOrderAndFormats()
{
    QDir().mkpath(storeFolder());
    const QString key = m_dir->path() + "/shared.key";
    QVERIFY(makeKey("rsa", key));
    // File names decide the order, whatever the format.
    QVERIFY(makeCertificate("rsa", "/CN=Третий", key, storeFolder() + "/c.pem"));
    QVERIFY(makeCertificate("rsa", "/CN=Первый", key, storeFolder() + "/a.der", true));
    QVERIFY(makeCertificate("rsa", "/CN=Второй", key, storeFolder() + "/b.cer"));
    writeFile(storeFolder() + "/notes.txt", "не сертификат");

    QVERIFY(MyCertSetStore(0));
    MYCERTINFO** list = nullptr;
    int count = 0;
    QVERIFY(MyCertGetList(&list, &count));
    QCOMPARE(count, 3);
    QCOMPARE(decoded(list[0]->subject), QString("CN = Первый"));
    QCOMPARE(decoded(list[1]->subject), QString("CN = Второй"));
    QCOMPARE(decoded(list[2]->subject), QString("CN = Третий"));
    QCOMPARE(taken(list[0]->hash, 20), fingerprint(storeFolder() + "/a.der", true));
    MyCertFreeList();

    // Another store number is another folder, empty here.
    QVERIFY(MyCertSetStore(1));
    QVERIFY(MyCertGetList(&list, &count));
    QCOMPARE(count, 0);
    MyCertFreeList();
}

void TestSealkit::namesNeverEmpty_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("shown");
    // An empty subject would read as "no certificate": the serial number stands in.
    QTest::newRow("empty") << "/"
                           << "serialNumber = ";
    QTest::newRow("outside the code page") << "/CN=Пётр 李/O=ООО"
                                           << "CN = Пётр ?, O = ООО";
    // Cut at the field's 255 characters plus terminator.
    const QString part(60, QChar(0x0416));
    QTest::newRow("longer than the field") << QString("/CN=%1/O=%1/OU=%1/L=%1/ST=%1").arg(part)
                                           << QString("CN = %1, O = %1, OU = %1, L = %1, ST = %1").arg(part).left(255);
}

void TestSealkit::namesNeverEmpty()
{
    QFETCH(QString, subject);
    QFETCH(QString, shown);
    const QString key = m_dir->path() + "/shared.key";
    QVERIFY(makeKey("rsa", key));
    QDir().mkpath(storeFolder());
    const QString cert = storeFolder() + "/cert.pem";
    QVERIFY(makeCertificate("rsa", subject, key, cert));
    QVERIFY(MyCertSetStore(0));
    MYCERTINFO info;
    QVERIFY(MyCertGetInfo(bytes(fingerprint(cert)), &info));
    if (shown.startsWith("serialNumber")) {
        const QString serial = certField(cert, "-serial");
        QCOMPARE(decoded(info.subject), shown + serial);
    } else {
        QCOMPARE(decoded(info.subject), shown);
    }
    QVERIFY(qstrnlen(info.subject, sizeof info.subject) < int(sizeof info.subject));
}

void TestSealkit::combinedKeyAndCertificateFile()
{
    const QByteArray hash = addIdentity("rsa", "pair", "/CN=Вместе");
    const QString combined = storeFolder() + "/pair.pem";
    writeFile(combined, readFile(storeFolder() + "/pair.key") + readFile(storeFolder() + "/pair.crt"));
    QFile::setPermissions(combined, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(QFile::remove(storeFolder() + "/pair.key"));
    QVERIFY(QFile::remove(storeFolder() + "/pair.crt"));
    QVERIFY(MyCertSetStore(0));
    MYCERTINFO info;
    QVERIFY(MyCertGetInfo(bytes(hash), &info));
    QVERIFY(MySignPrepare(bytes(hash)));
}

void TestSealkit::signVerifiedByOpenssl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("rsa text") << "rsa" << QByteArray("<Пакет>данные</Пакет>\n");
    QTest::newRow("rsa binary") << "rsa" << QByteArray("\0\1\2\r\n\xff\0", 7);
    QTest::newRow("rsa empty") << "rsa" << QByteArray();
    QTest::newRow("gost text") << "gost" << QByteArray("<Пакет>данные</Пакет>\n");
    QTest::newRow("gost empty") << "gost" << QByteArray();
}

void TestSealkit::signVerifiedByOpenssl()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    skipWithoutGost(kind);
    const QByteArray hash = addIdentity(kind, "signer", "/CN=Подписант");
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MySignPrepare(bytes(hash)));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignMessage(data.isEmpty() ? nullptr : bytes(data), data.size(), &out, &outLength));
    const QByteArray signature = taken(out, outLength);

    const QString dataFile = m_dir->path() + "/data.xml";
    const QString sigFile = dataFile + ".sig";
    writeFile(dataFile, data);
    writeFile(sigFile, signature);
    const QStringList verify = QStringList { "cms", "-verify" } + engine(kind)
        + QStringList { "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile, "-noverify", "-out",
              "/dev/null" };
    const Run good = openssl(verify);
    QVERIFY2(good.exitCode == 0, good.err.constData());

    // The signer's certificate travels in the signature.
    const QString signers = m_dir->path() + "/signers.pem";
    QCOMPARE(openssl(verify + QStringList { "-signer", signers }).exitCode, 0);
    QCOMPARE(fingerprint(signers), hash);

    if (kind == QLatin1String("gost")) {
        const Run printed = openssl(QStringList { "cms", "-cmsout", "-print" } + engine(kind)
            + QStringList { "-inform", "DER", "-in", sigFile });
        // The GOST R 34.11-2012 256-bit digest.
        QVERIFY2(printed.out.contains("(1.2.643.7.1.1.2.2)"), printed.out.constData());
    }

    // One flipped byte in the data: openssl and the library both refuse.
    QByteArray flipped = data.isEmpty() ? QByteArray("x") : data;
    flipped[0] = char(flipped[0] ^ 0x01);
    writeFile(dataFile, flipped);
    QVERIFY(openssl(verify).exitCode != 0);
    MYCERTINFO** records = nullptr;
    int count = -1;
    QVERIFY(!MyVerifyDetachedMessageSignature(
        bytes(signature), signature.size(), bytes(flipped), flipped.size(), &records, &count));
    QCOMPARE(count, 0);

    // A flipped byte inside the signature value.
    QByteArray badSignature = signature;
    badSignature[badSignature.size() - 3] = char(badSignature[badSignature.size() - 3] ^ 0x01);
    QVERIFY(!MyVerifyDetachedMessageSignature(
        bytes(badSignature), badSignature.size(), bytes(data), data.size(), &records, &count));

    QVERIFY(MyVerifyDetachedMessageSignature(
        bytes(signature), signature.size(), bytes(data), data.size(), &records, &count));
    QCOMPARE(count, 1);
    QCOMPARE(decoded(records[0]->subject), QString("CN = Подписант"));
    QCOMPARE(taken(records[0]->hash, 20), hash);
}

void TestSealkit::cosignAddsSigner_data()
{
    QTest::addColumn<QString>("secondKind");
    QTest::newRow("rsa then rsa") << "rsa";
    QTest::newRow("rsa then gost") << "gost";
}

void TestSealkit::cosignAddsSigner()
{
    QFETCH(QString, secondKind);
    skipWithoutGost(secondKind);
    const QByteArray first = addIdentity("rsa", "first", "/CN=Первый подписант");
    const QByteArray second = addIdentity(secondKind, "second", "/CN=Второй подписант");
    const QByteArray data("<Документ/>");
    QVERIFY(MyCertSetStore(0));

    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignPrepare(bytes(first)));
    QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
    const QByteArray signature = taken(out, outLength);
    QVERIFY(MySignPrepare(bytes(second)));
    QVERIFY(MyCosignMessage(bytes(data), data.size(), bytes(signature), signature.size(), &out, &outLength));
    const QByteArray cosigned = taken(out, outLength);

    MYCERTINFO** records = nullptr;
    int count = 0;
    QVERIFY(
        MyVerifyDetachedMessageSignature(bytes(cosigned), cosigned.size(), bytes(data), data.size(), &records, &count));
    QCOMPARE(count, 2);
    // Signer infos are a DER set: their order is the encoding's, not the signing order.
    QMap<QByteArray, QString> signers;
    for (int i = 0; i < count; ++i)
        signers.insert(taken(records[i]->hash, 20), decoded(records[i]->subject));
    QCOMPARE(signers.value(first), QString("CN = Первый подписант"));
    QCOMPARE(signers.value(second), QString("CN = Второй подписант"));

    const QString dataFile = m_dir->path() + "/data.xml";
    writeFile(dataFile, data);
    writeFile(dataFile + ".sig", cosigned);
    const QString signerFile = m_dir->path() + "/signers.pem";
    const Run run = openssl(QStringList { "cms", "-verify" } + engine(secondKind)
        + QStringList { "-binary", "-inform", "DER", "-in", dataFile + ".sig", "-content", dataFile, "-noverify",
            "-out", "/dev/null", "-signer", signerFile });
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(readFile(signerFile).count("BEGIN CERTIFICATE"), 2);
}

void TestSealkit::cosignBySameSignerAgain()
{
    // The library itself does not refuse it; only the caller skips a file its signer already signed.
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    const QByteArray data("данные");
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MySignPrepare(bytes(hash)));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
    const QByteArray signature = taken(out, outLength);
    QVERIFY(MyCosignMessage(bytes(data), data.size(), bytes(signature), signature.size(), &out, &outLength));
    const QByteArray cosigned = taken(out, outLength);
    MYCERTINFO** records = nullptr;
    int count = 0;
    QVERIFY(
        MyVerifyDetachedMessageSignature(bytes(cosigned), cosigned.size(), bytes(data), data.size(), &records, &count));
    QCOMPARE(count, 2);
    QCOMPARE(taken(records[1]->hash, 20), hash);
}

void TestSealkit::cosignRefusesBrokenSignature()
{
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    const QByteArray data("данные");
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MySignPrepare(bytes(hash)));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
    const QByteArray signature = taken(out, outLength);
    const QByteArray other("другие данные");
    QVERIFY(!MyCosignMessage(bytes(other), other.size(), bytes(signature), signature.size(), &out, &outLength));
    const QByteArray garbage("not a signature");
    QVERIFY(!MyCosignMessage(bytes(data), data.size(), bytes(garbage), garbage.size(), &out, &outLength));
}

void TestSealkit::verifyReadsOpensslSignature()
{
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Внешний");
    const QString dataFile = m_dir->path() + "/data.bin";
    writeFile(dataFile, "bytes from elsewhere");
    const Run run = openssl({ "cms", "-sign", "-binary", "-in", dataFile, "-signer", storeFolder() + "/signer.crt",
        "-inkey", storeFolder() + "/signer.key", "-outform", "DER", "-out", dataFile + ".sig" });
    QCOMPARE(run.exitCode, 0);
    const QByteArray signature = readFile(dataFile + ".sig");
    const QByteArray data = readFile(dataFile);
    MYCERTINFO** records = nullptr;
    int count = 0;
    QVERIFY(MyVerifyDetachedMessageSignature(
        bytes(signature), signature.size(), bytes(data), data.size(), &records, &count));
    QCOMPARE(count, 1);
    QCOMPARE(taken(records[0]->hash, 20), hash);
}

void TestSealkit::unknownHashes()
{
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Известный");
    QVERIFY(MyCertSetStore(0));
    QByteArray unknown = hash;
    unknown[19] = char(unknown[19] ^ 0xff);
    MYCERTINFO info;
    QVERIFY(!MyCertGetInfo(bytes(unknown), &info));
    QVERIFY(!MyCertGetInfo(nullptr, &info));
    QVERIFY(!MySignPrepare(bytes(unknown)));
    QVERIFY(!MyDecryptToFilePrepare(bytes(unknown)));
    const unsigned char* recipients[] = { bytes(hash), bytes(unknown) };
    QVERIFY(!MyEncryptMessagePrepare(recipients, 2));
    QVERIFY(!MyEncryptMessagePrepare(recipients, 0));
    // Nothing prepared: nothing signed.
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(!MySignMessage(bytes(hash), hash.size(), &out, &outLength));
    QVERIFY(!MyEncryptMessage(bytes(hash), hash.size(), &out, &outLength));
}

void TestSealkit::refusedKeyFiles_data()
{
    QTest::addColumn<QString>("treatment");
    QTest::addColumn<int>("group"); // -1: the user's private group
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("readable by a shared group") << "0640" << 65534 << QByteArray("accessible by group or others");
    QTest::newRow("writable by a shared group") << "0620" << 65534 << QByteArray("accessible by group or others");
    QTest::newRow("other readable") << "0604" << -1 << QByteArray("accessible by group or others");
    QTest::newRow("private group, others read too (umask 002)")
        << "0664" << -1 << QByteArray("accessible by group or others");
    QTest::newRow("encrypted") << "encrypted" << -1 << QByteArray("encrypted");
    QTest::newRow("traditional format") << "traditional" << -1 << QByteArray("not a PKCS#8");
}

void TestSealkit::refusedKeyFiles()
{
    QFETCH(QString, treatment);
    QFETCH(int, group);
    QFETCH(QByteArray, reason);
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    const QString key = storeFolder() + "/signer.key";
    const QByteArray plainKey = readFile(key);
    if (group >= 0) {
        const QString cannot = putIntoGroup(key, group);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(cannot));
    }
    if (treatment.startsWith('0')) {
        QCOMPARE(::chmod(QFile::encodeName(key).constData(), treatment.toUInt(nullptr, 8)), 0);
    } else {
        const QString converted = m_dir->path() + "/converted.key";
        const QStringList args = treatment == "encrypted"
            ? QStringList { "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:secret", "-in", key, "-out",
                  converted }
            : QStringList { "pkey", "-traditional", "-in", key, "-out", converted };
        QCOMPARE(openssl(args).exitCode, 0);
        QVERIFY(QFile::remove(key));
        QVERIFY(QFile::rename(converted, key));
        QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
    }
    QVERIFY(MyCertSetStore(0));
    int prepared = -1;
    const QByteArray log
        = capturedStderr(m_dir->path() + "/stderr.txt", [&] { prepared = MySignPrepare(bytes(hash)); });
    QCOMPARE(prepared, 0);
    QVERIFY2(log.contains(reason), log.constData());
    QVERIFY(log.contains(QFile::encodeName(key)));
    // The file's name only, never a line of its content.
    const QList<QByteArray> keyLines = readFile(key).split('\n') + plainKey.split('\n');
    for (const QByteArray& line : keyLines) {
        if (line.size() > 20 && !line.startsWith("-----"))
            QVERIFY2(!log.contains(line), log.constData());
    }
}

void TestSealkit::storeFolderIsPrivate()
{
    QVERIFY(!QFileInfo::exists(storeFolder()));
    QVERIFY(MyCertSetStore(0));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(storeFolder()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void TestSealkit::foreignWritableStoreRefused()
{
    addIdentity("rsa", "signer", "/CN=Подписант");
    QCOMPARE(::chmod(QFile::encodeName(storeFolder()).constData(), 0777), 0);
    int opened = -1;
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { opened = MyCertSetStore(0); });
    QCOMPARE(opened, 0);
    MYCERTINFO** list = nullptr;
    int count = -1;
    QVERIFY(!MyCertGetList(&list, &count));
    QCOMPARE(count, 0);
    MyCertFreeList();
}

// A FIFO planted among the certificates: the listing must not wait for a writer.
void TestSealkit::fifoInStoreIsSkipped()
{
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    QVERIFY(!hash.isEmpty());
    const QByteArray fifo = QFile::encodeName(storeFolder() + "/pipe.pem");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);

    std::atomic<bool> done { false };
    int count = -1;
    QByteArray listed;
    std::thread listing([&] {
        MYCERTINFO** list = nullptr;
        if (MyCertSetStore(0) && MyCertGetList(&list, &count) && count > 0)
            listed = taken(list[0]->hash, 20);
        MyCertFreeList();
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, hangCeilingMs);
    // Lets a listing stuck in the open go, so that a failure here does not hang the test.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    listing.join();
    QVERIFY(finished);
    QCOMPARE(count, 1);
    QCOMPARE(listed, hash);
}

void TestSealkit::encryptionReadByOpenssl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("rsa") << "rsa";
    QTest::newRow("gost") << "gost";
}

void TestSealkit::encryptionReadByOpenssl()
{
    QFETCH(QString, kind);
    skipWithoutGost(kind);
    const QByteArray first = addIdentity(kind, "first", "/CN=Получатель один");
    const QByteArray second = addIdentity(kind, "second", "/CN=Получатель два");
    const QByteArray data("секретное содержимое\0с нулём", 40);
    QVERIFY(MyCertSetStore(0));
    const unsigned char* recipients[] = { bytes(first), bytes(second) };
    QVERIFY(MyEncryptMessagePrepare(recipients, 2));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MyEncryptMessage(bytes(data), data.size(), &out, &outLength));
    const QString encFile = m_dir->path() + "/data.bin.enc";
    writeFile(encFile, taken(out, outLength));

    for (const QString name : { "first", "second" }) {
        const QString plain = m_dir->path() + "/plain-" + name;
        const Run run = openssl(QStringList { "cms", "-decrypt" } + engine(kind)
            + QStringList { "-binary", "-inform", "DER", "-in", encFile, "-recip", storeFolder() + "/" + name + ".crt",
                "-inkey", storeFolder() + "/" + name + ".key", "-out", plain });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(readFile(plain), data);
    }
    QVERIFY(MyDecryptMessagePrepare());
    QVERIFY(MyDecryptMessage(bytes(readFile(encFile)), readFile(encFile).size(), &out, &outLength));
    QCOMPARE(taken(out, outLength), data);
}

void TestSealkit::contentCipherRoundTrip_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("roundTrips");
    QTest::newRow("aes-256-cbc") << "aes-256-cbc" << true;
    QTest::newRow("gost89") << "gost89" << true;
    // Debian's engine decrypts these wrongly past 4 KB and 1 KB, and says nothing.
    QTest::newRow("kuznyechik-ctr-acpkm") << "kuznyechik-ctr-acpkm" << false;
    QTest::newRow("magma-ctr-acpkm") << "magma-ctr-acpkm" << false;
}

void TestSealkit::contentCipherRoundTrip()
{
    QFETCH(QString, cipher);
    QFETCH(bool, roundTrips);
    if (cipher != QLatin1String("aes-256-cbc"))
        skipWithoutGost("gost");
    MyCryptFinish(); // any call of the library loads the engines
    const EVP_CIPHER* found = EVP_get_cipherbyname(qPrintable(cipher));
    QVERIFY(found);
    QCOMPARE(sealkit::cipherRoundTrips(found), roundTrips);
}

void TestSealkit::decryptsOpensslEncryption()
{
    addIdentity("rsa", "other", "/CN=Посторонний");
    addIdentity("rsa", "mine", "/CN=Мой");
    const QString plain = m_dir->path() + "/plain.txt";
    writeFile(plain, "для меня");
    QCOMPARE(openssl({ "cms", "-encrypt", "-binary", "-aes256", "-outform", "DER", "-in", plain, "-out", plain + ".enc",
                         storeFolder() + "/mine.crt" })
                 .exitCode,
        0);
    const QByteArray encrypted = readFile(plain + ".enc");
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MyDecryptMessagePrepare());
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MyDecryptMessage(bytes(encrypted), encrypted.size(), &out, &outLength));
    QCOMPARE(taken(out, outLength), QByteArray("для меня"));
    QByteArray broken = encrypted;
    broken.chop(1);
    QVERIFY(!MyDecryptMessage(bytes(broken), broken.size(), &out, &outLength));
}

void TestSealkit::encryptionToFile()
{
    const QByteArray hash = addIdentity("rsa", "mine", "/CN=Мой");
    const QByteArray data("поток");
    QVERIFY(MyCertSetStore(0));
    const unsigned char* recipients[] = { bytes(hash) };
    QVERIFY(MyEncryptToFilePrepare(recipients, 1));
    const QString encFile = m_dir->path() + "/Опись.xml.enc";
    const std::u16string path = encFile.toStdU16String();
    QVERIFY(MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(path.c_str())));
    QVERIFY(MyEncryptToFile(bytes(data), data.size()));
    const QByteArray encrypted = readFile(encFile);
    QVERIFY(encrypted.size() > data.size());

    QVERIFY(MyDecryptToFilePrepare(bytes(hash)));
    const QString plainFile = m_dir->path() + "/Опись.xml";
    const std::u16string plainPath = plainFile.toStdU16String();
    QVERIFY(MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(plainPath.c_str())));
    QVERIFY(MyDecryptToFile(bytes(encrypted), encrypted.size()));
    QCOMPARE(readFile(plainFile), data);
    // Without an open output file there is nowhere to write.
    QVERIFY(!MyDecryptToFile(bytes(encrypted), encrypted.size()));
}

void TestSealkit::streamOutputReplacesOnlyWhenComplete()
{
    const QByteArray hash = addIdentity("rsa", "mine", "/CN=Мой");
    QVERIFY(MyCertSetStore(0));
    const QString target = m_dir->path() + "/out/Опись.xml";
    writeFile(target, "прежнее");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const std::u16string path = target.toStdU16String();
    const auto openOut = [&] { return MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(path.c_str())); };
    const auto folderFiles = [&] { return QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden); };

    // Opened and never written.
    QVERIFY(openOut());
    QCOMPARE(readFile(target), QByteArray("прежнее"));
    MyCryptFinish();
    QCOMPARE(folderFiles(), QStringList { "Опись.xml" });

    // A failed decryption.
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MyDecryptToFilePrepare(bytes(hash)));
    QVERIFY(openOut());
    QVERIFY(!MyDecryptToFile(bytes(QByteArray("not encrypted")), 13));
    QCOMPARE(readFile(target), QByteArray("прежнее"));
    QCOMPARE(folderFiles(), QStringList { "Опись.xml" });

    // A complete result takes the place and the permissions of the old file.
    const unsigned char* recipients[] = { bytes(hash) };
    QVERIFY(MyEncryptToFilePrepare(recipients, 1));
    QVERIFY(openOut());
    QVERIFY(MyEncryptToFile(bytes(QByteArray("новое")), 10));
    QCOMPARE(folderFiles(), QStringList { "Опись.xml" });
    QVERIFY(readFile(target).size() > 100);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0640));
    // One write per opening.
    QVERIFY(!MyEncryptToFile(bytes(QByteArray("новое")), 10));

    // A folder is no output file.
    const std::u16string folder = (m_dir->path() + "/out").toStdU16String();
    QVERIFY(!MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(folder.c_str())));
}

void TestSealkit::streamOutputHeldWhileWritten_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("failed decryption") << false;
    QTest::newRow("complete decryption") << true;
}

// While the decrypted text is written it is the user's alone; the output folder renamed away
// and a link put at its path meanwhile receive nothing, and a failure leaves nothing behind.
void TestSealkit::streamOutputHeldWhileWritten()
{
    QFETCH(bool, succeeds);
    const QByteArray hash = addIdentity("rsa", "mine", "/CN=Мой");
    QVERIFY(MyCertSetStore(0));
    const unsigned char* recipients[] = { bytes(hash) };
    QVERIFY(MyEncryptToFilePrepare(recipients, 1));
    const QString encFile = m_dir->path() + "/Опись.xml.enc";
    const std::u16string encPath = encFile.toStdU16String();
    QVERIFY(MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(encPath.c_str())));
    QVERIFY(MyEncryptToFile(bytes(QByteArray("тайна")), 10));
    const QByteArray encrypted = succeeds ? readFile(encFile) : QByteArray("not encrypted");

    const QString folder = m_dir->path() + "/out";
    const QString elsewhere = m_dir->path() + "/elsewhere";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    const std::u16string path = (folder + "/Опись.xml").toStdU16String();
    QVERIFY(MyDecryptToFilePrepare(bytes(hash)));
    QVERIFY(MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(path.c_str())));
    const QStringList pending = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(pending.size(), 1);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(folder + "/" + pending.first()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    QVERIFY(QDir().rename(folder, folder + ".held"));
    QVERIFY(QFile::link(elsewhere, folder));
    QCOMPARE(MyDecryptToFile(bytes(encrypted), encrypted.size()), succeeds ? 1 : 0);
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(folder + ".held").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        succeeds ? QStringList { "Опись.xml" } : QStringList());
    if (succeeds) {
        QCOMPARE(readFile(folder + ".held/Опись.xml"), QByteArray("тайна"));
        QCOMPARE(::stat(QFile::encodeName(folder + ".held/Опись.xml").constData(), &info), 0);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(info.st_mode & 0777, mode_t(0666 & ~mask));
    }
}

void TestSealkit::streamOutputModeWithoutProc_data()
{
    QTest::addColumn<bool>("procReadable");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("umask 022") << true << 022 << 0644;
    QTest::newRow("umask 077") << true << 077 << 0600;
    QTest::newRow("umask 002") << true << 002 << 0664;
    // In a chroot without /proc the umask cannot be read without changing it: the closed one is taken.
    QTest::newRow("no /proc, umask 077") << false << 077 << 0600;
    QTest::newRow("no /proc, umask 022") << false << 022 << 0600;
}

// A new output file gets what the umask gives any new file, never more.
void TestSealkit::streamOutputModeWithoutProc()
{
    QFETCH(bool, procReadable);
    QFETCH(int, umask);
    QFETCH(int, mode);
    const QByteArray hash = addIdentity("rsa", "mine", "/CN=Мой");
    QVERIFY(MyCertSetStore(0));
    const unsigned char* recipients[] = { bytes(hash) };
    QVERIFY(MyEncryptToFilePrepare(recipients, 1));
    const QByteArray missing = QFile::encodeName(m_dir->path() + "/no-proc/self/status");
    const char* const saved = sealkit::processStatusPath;
    const mode_t savedMask = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([&] {
        sealkit::processStatusPath = saved;
        ::umask(savedMask);
    });
    if (!procReadable)
        sealkit::processStatusPath = missing.constData();
    const QString target = m_dir->path() + "/Опись.xml.enc";
    const std::u16string path = target.toStdU16String();
    QVERIFY(MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(path.c_str())));
    QVERIFY(MyEncryptToFile(bytes(QByteArray("тайна")), 10));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), mode);
}

void TestSealkit::repeatedCycles()
{
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    const QByteArray data("повтор");
    for (int i = 0; i < 30; ++i) {
        QVERIFY(MyCertSetStore(0));
        MYCERTINFO** list = nullptr;
        int count = 0;
        QVERIFY(MyCertGetList(&list, &count));
        QCOMPARE(count, 1);
        MyCertFreeList();
        QVERIFY(MySignPrepare(bytes(hash)));
        unsigned char* out = nullptr;
        int outLength = 0;
        QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
        MYCERTINFO** signers = nullptr;
        QVERIFY(MyVerifyDetachedMessageSignature(out, outLength, bytes(data), data.size(), &signers, &count));
        QCOMPARE(count, 1);
        MyCryptFinish();
    }
}

void TestSealkit::envelopeCipherChecked_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("refused");
    QTest::newRow("kuznyechik-ctr-acpkm") << "kuznyechik-ctr-acpkm" << true;
    QTest::newRow("magma-ctr-acpkm") << "magma-ctr-acpkm" << true;
    QTest::newRow("gost89") << "gost89" << false;
}

// An envelope from openssl whose content cipher the engine decrypts wrongly past the first
// key section: refused by name on both roads, and nothing written over the output.
void TestSealkit::envelopeCipherChecked()
{
    QFETCH(QString, cipher);
    QFETCH(bool, refused);
    skipWithoutGost("gost");
    const QByteArray hash = addIdentity("gost", "mine", "/CN=Мой");
    const QString plain = m_dir->path() + "/plain.bin";
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + (i >> 8));
    writeFile(plain, data);
    const Run made = openssl(QStringList { "cms", "-encrypt", "-engine", "gost", "-binary", "-" + cipher, "-outform",
        "DER", "-in", plain, "-out", plain + ".enc", storeFolder() + "/mine.crt" });
    QVERIFY2(made.exitCode == 0, made.err.constData());
    const QByteArray encrypted = readFile(plain + ".enc");

    QVERIFY(MyCertSetStore(0));
    QVERIFY(MyDecryptMessagePrepare());
    unsigned char* out = nullptr;
    int outLength = 0;
    QCOMPARE(MyDecryptMessage(bytes(encrypted), encrypted.size(), &out, &outLength) != 0, !refused);
    if (!refused)
        QCOMPARE(taken(out, outLength), data);
    QCOMPARE(takeRefusals(), refused ? only(MyRefusedCipher, cipher) : QList<Refusal>());

    const QString target = m_dir->path() + "/out.bin";
    writeFile(target, "прежнее");
    QVERIFY(MyDecryptToFilePrepare(bytes(hash)));
    const std::u16string path = target.toStdU16String();
    QVERIFY(MyCryptOpenOutFile(reinterpret_cast<const uint16_t*>(path.c_str())));
    QCOMPARE(MyDecryptToFile(bytes(encrypted), encrypted.size()) != 0, !refused);
    QCOMPARE(readFile(target), refused ? QByteArray("прежнее") : data);
    // Told once, not again for the second file.
    QVERIFY(takeRefusals().isEmpty());
}

void TestSealkit::encryptionRefusesBadCipher()
{
    skipWithoutGost("gost");
    const QByteArray hash = addIdentity("gost", "mine", "/CN=Мой");
    const auto restore = qScopeGuard([] { sealkit::setGostContentCipher("gost89"); });
    sealkit::setGostContentCipher("kuznyechik-ctr-acpkm");
    QVERIFY(MyCertSetStore(0));
    const unsigned char* recipients[] = { bytes(hash) };
    QVERIFY(!MyEncryptMessagePrepare(recipients, 1));
    QVERIFY(!MyEncryptToFilePrepare(recipients, 1));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(!MyEncryptMessage(bytes(hash), hash.size(), &out, &outLength));
    QCOMPARE(takeRefusals(), only(MyRefusedCipher, "kuznyechik-ctr-acpkm"));

    sealkit::setGostContentCipher("gost89");
    QVERIFY(MyEncryptMessagePrepare(recipients, 1));
}

void TestSealkit::damagedKeyRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("fields"); // of RSA; none for the default damage
    QTest::newRow("ec") << "ec" << QList<int>();
    QTest::newRow("rsa") << "rsa" << QList<int>();
    // Each value of the private half alone, so that every one of them is checked.
    QTest::newRow("rsa, private exponent") << "rsa" << QList<int> { RsaPrivateExponent };
    QTest::newRow("rsa, first prime") << "rsa" << QList<int> { RsaPrime1 };
    QTest::newRow("rsa, second prime") << "rsa" << QList<int> { RsaPrime2 };
    // OpenSSL signs correctly even so, falling back on the private exponent, but at the
    // cost of a second exponentiation each time.
    QTest::newRow("rsa, first CRT exponent") << "rsa" << QList<int> { RsaExponent1 };
    QTest::newRow("rsa, second CRT exponent") << "rsa" << QList<int> { RsaExponent2 };
    QTest::newRow("rsa, CRT coefficient") << "rsa" << QList<int> { RsaCoefficient };
}

// Its public half still matches the certificate; only the pairwise check tells.
void TestSealkit::damagedKeyRefused()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, fields);
    const QByteArray hash = addIdentity(kind, "signer", "/CN=Подписант");
    const QString key = storeFolder() + "/signer.key";
    QVERIFY(damageKey(kind, key, fields));
    QVERIFY(openssl({ "pkey", "-check", "-noout", "-in", key }).exitCode != 0);
    QCOMPARE(openssl({ "pkey", "-pubout", "-in", key }).out,
        openssl({ "x509", "-pubkey", "-noout", "-in", storeFolder() + "/signer.crt" }).out);

    QVERIFY(MyCertSetStore(0));
    int prepared = -1;
    const QByteArray log
        = capturedStderr(m_dir->path() + "/stderr.txt", [&] { prepared = MySignPrepare(bytes(hash)); });
    QCOMPARE(prepared, 0);
    QVERIFY2(log.contains("does not belong to the certificate"), log.constData());
    QCOMPARE(takeRefusals(), only(MyRefusedKeyDamaged, key));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(!MySignMessage(bytes(hash), hash.size(), &out, &outLength));
}

void TestSealkit::keyOfAgreeingNumbersChecked_data()
{
    BadRsaKey::addKindRows();
}

// A key whose numbers agree with each other and with the certificate's modulus, but whose
// signatures no receiver accepts, never hands out a signature, new or co-signed, and is told
// as damaged, also when listed; the signing road sees it by a signature that does not verify.
// A sound key signs and co-signs what openssl accepts.
void TestSealkit::keyOfAgreeingNumbersChecked()
{
    QFETCH(int, kind);
    QFETCH(QString, caught);
    const bool usable = caught.isEmpty();
    const QByteArray other = addIdentity("rsa", "other", "/CN=Другой");
    const QString key = storeFolder() + "/signer.key";
    const QString cert = storeFolder() + "/signer.crt";
    QVERIFY(BadRsaKey::makeIdentity(BadRsaKey::Kind(kind), "/CN=Подписант", key, cert));
    const QByteArray hash = fingerprint(cert);
    QCOMPARE(openssl({ "pkey", "-pubout", "-in", key }).out, openssl({ "x509", "-pubkey", "-noout", "-in", cert }).out);
    QCOMPARE(openssl({ "pkey", "-check", "-noout", "-in", key }).exitCode == 0, usable);
    const QString dataFile = m_dir->path() + "/data.xml";
    const QByteArray data("<Пакет/>");
    writeFile(dataFile, data);
    const QStringList verify = { "cms", "-verify", "-binary", "-inform", "DER", "-in", dataFile + ".sig", "-content",
        dataFile, "-noverify", "-out", "/dev/null" };

    // Signed anew, then co-signed over the other's signature, twice over: a refusal is not
    // forgotten, a key refused by its signature is refused by every later preparation, and a
    // sound key's first signature is not taken for proof of the next one's.
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MySignPrepare(bytes(other)));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
    const QByteArray otherSignature = taken(out, outLength);
    bool refused = false;
    for (int round = 0; round < 2; ++round) {
        for (const bool cosign : { false, true }) {
            QVERIFY(MyCertSetStore(0));
            int prepared = -1;
            int made = -1;
            capturedStderr(m_dir->path() + "/stderr.txt", [&] {
                prepared = MySignPrepare(bytes(hash));
                made = cosign ? MyCosignMessage(
                           bytes(data), data.size(), bytes(otherSignature), otherSignature.size(), &out, &outLength)
                              : MySignMessage(bytes(data), data.size(), &out, &outLength);
            });
            QCOMPARE(prepared, usable || (caught == "signature" && !refused) ? 1 : 0);
            QCOMPARE(made, usable ? 1 : 0);
            QCOMPARE(takeRefusals(), usable ? QList<Refusal>() : only(MyRefusedKeyDamaged, key));
            refused = !usable;
            if (!usable)
                continue;
            writeFile(dataFile + ".sig", taken(out, outLength));
            const QString signers = m_dir->path() + "/signers.pem";
            const Run verified = openssl(verify + QStringList { "-signer", signers });
            QVERIFY2(verified.exitCode == 0, verified.err.constData());
            QCOMPARE(readFile(signers).count("BEGIN CERTIFICATE"), cosign ? 2 : 1);
        }
    }

    // The listing tells the same, with no signature to go by.
    QVERIFY(MyCertSetStore(0));
    int reason = -1;
    const char* subject = nullptr;
    int state = -1;
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { state = MyCertKeyState(bytes(hash), &reason, &subject); });
    QCOMPARE(state, usable ? 1 : 0);
    QCOMPARE(reason, usable ? 0 : int(MyRefusedKeyDamaged));
    QCOMPARE(takeRefusals(), usable ? QList<Refusal>() : only(MyRefusedKeyDamaged, key));
}

void TestSealkit::keyDamagedAfterUseRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inPlace"); // rewritten in the same file, its times put back
    QTest::newRow("rsa, replaced by another file") << "rsa" << false;
    QTest::newRow("rsa, rewritten in place, times kept") << "rsa" << true;
    QTest::newRow("ec, rewritten in place, times kept") << "ec" << true;
}

// A key that signed once is not trusted for good: whatever takes its place is checked again.
void TestSealkit::keyDamagedAfterUseRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, inPlace);
    const QByteArray hash = addIdentity(kind, "signer", "/CN=Подписант");
    const QString key = storeFolder() + "/signer.key";
    const QByteArray sound = readFile(key);
    const QString spoiled = m_dir->path() + "/spoiled.key";
    writeFile(spoiled, sound);
    QVERIFY(damageKey(kind, spoiled));
    const QByteArray damaged = readFile(spoiled);
    QVERIFY(damaged != sound);
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(key).constData(), &before), 0);
    const auto prepared = [&] {
        MyCertSetStore(0);
        return MySignPrepare(bytes(hash));
    };
    QCOMPARE(prepared(), 1);
    QCOMPARE(takeRefusals(), QList<Refusal>());

    if (inPlace) {
        // Nothing but the text tells: the same file, size and modification time.
        QCOMPARE(damaged.size(), sound.size());
        writeFile(key, damaged);
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(key).constData(), times, 0), 0);
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(key).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    } else {
        QVERIFY(QFile::setPermissions(spoiled, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(::rename(QFile::encodeName(spoiled).constData(), QFile::encodeName(key).constData()), 0);
    }
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { QCOMPARE(prepared(), 0); });
    QCOMPARE(takeRefusals(), only(MyRefusedKeyDamaged, key));
    // Refused again at the next asking, not only the first time.
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { QCOMPARE(prepared(), 0); });
    QCOMPARE(takeRefusals(), only(MyRefusedKeyDamaged, key));

    writeFile(key, sound);
    QCOMPARE(prepared(), 1);
    QCOMPARE(takeRefusals(), QList<Refusal>());
}

void TestSealkit::keyStateOfItsOwnCertificate_data()
{
    QTest::addColumn<QString>("treatment");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("subject"); // in the store folder
    QTest::newRow("sound") << "sound" << 0 << "";
    QTest::newRow("readable by a shared group") << "0640" << int(MyRefusedKeyAccess) << "signer.key";
    QTest::newRow("the user's private group may read and write (umask 002)") << "0660 own" << 0 << "";
    QTest::newRow("owned by another user") << "owner" << int(MyRefusedKeyOwner) << "signer.key";
    QTest::newRow("encrypted, known by its name") << "encrypted" << int(MyRefusedKeyEncrypted) << "signer.key";
    QTest::newRow("traditional format") << "traditional" << int(MyRefusedKeyFormat) << "signer.key";
    QTest::newRow("damaged") << "damaged" << int(MyRefusedKeyDamaged) << "signer.key";
    QTest::newRow("symbolic link") << "link" << int(MyRefusedLink) << "signer.key";
    QTest::newRow("no key") << "none" << int(MyRefusedNoKey) << "signer.crt";
}

// Each certificate is told about its own key only: a neighbour's refused key is not its reason.
void TestSealkit::keyStateOfItsOwnCertificate()
{
    QFETCH(QString, treatment);
    QFETCH(int, reason);
    QFETCH(QString, subject);
    if (treatment == "owner" && ::geteuid() != 0)
        QSKIP("giving a file away takes root");
    const QByteArray neighbour = addIdentity("rsa", "neighbour", "/CN=Сосед");
    QCOMPARE(::chmod(QFile::encodeName(storeFolder() + "/neighbour.key").constData(), 0644), 0);
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    const QString key = storeFolder() + "/signer.key";
    const QString moved = m_dir->path() + "/moved.key";
    if (treatment.startsWith('0')) {
        const QString cannot = putIntoGroup(key, treatment.endsWith("own") ? -1 : 65534);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(cannot));
        QCOMPARE(::chmod(QFile::encodeName(key).constData(), treatment.left(4).toUInt(nullptr, 8)), 0);
    } else if (treatment == "owner") {
        QCOMPARE(::chown(QFile::encodeName(key).constData(), 65534, 65534), 0);
    } else if (treatment == "damaged") {
        QVERIFY(damageKey("rsa", key));
    } else if (treatment == "link" || treatment == "none") {
        QVERIFY(QFile::rename(key, moved));
        if (treatment == "link")
            QVERIFY(QFile::link(moved, key));
    } else if (treatment != "sound") {
        const QStringList args = treatment == "encrypted"
            ? QStringList { "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:secret", "-in", key, "-out",
                  moved }
            : QStringList { "pkey", "-traditional", "-in", key, "-out", moved };
        QCOMPARE(openssl(args).exitCode, 0);
        QVERIFY(QFile::remove(key));
        QVERIFY(QFile::rename(moved, key));
        QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
    }
    QVERIFY(MyCertSetStore(0));
    const QList<Refusal> atOpening = takeRefusals();
    QCOMPARE(atOpening, treatment == "link" ? only(MyRefusedLink, key) : QList<Refusal>());

    int found = -1;
    const char* about = nullptr;
    QCOMPARE(MyCertKeyState(bytes(hash), &found, &about), reason == 0 ? 1 : 0);
    QCOMPARE(found, reason);
    QCOMPARE(QString::fromUtf8(about), subject.isEmpty() ? QString() : storeFolder() + "/" + subject);
    // A refused key file is a refusal; a missing key, or a link told at the opening, is not told again.
    const bool told = reason != 0 && reason != MyRefusedNoKey && reason != MyRefusedLink;
    QCOMPARE(takeRefusals(), told ? only(reason, key) : QList<Refusal>());

    QCOMPARE(MySignPrepare(bytes(hash)), reason == 0 ? 1 : 0);
    QCOMPARE(takeRefusals(), reason == MyRefusedNoKey ? only(reason, storeFolder() + "/signer.crt") : QList<Refusal>());

    QCOMPARE(MyCertKeyState(bytes(neighbour), &found, &about), 0);
    QCOMPARE(found, int(MyRefusedKeyAccess));
}

void TestSealkit::keysOfOtherAlgorithmsPassedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("other"); // the neighbour's
    QTest::newRow("rsa beside ec") << "rsa"
                                   << "ec";
    QTest::newRow("ec beside rsa") << "ec"
                                   << "rsa";
    QTest::newRow("rsa beside gost") << "rsa"
                                     << "gost";
    QTest::newRow("gost beside rsa") << "gost"
                                     << "rsa";
    QTest::newRow("rsa beside rsa") << "rsa"
                                    << "rsa";
}

// Each certificate finds its own key among keys of other algorithms, met first; a key of
// another algorithm under its name is none of its own, however its name reads.
void TestSealkit::keysOfOtherAlgorithmsPassedOver()
{
    QFETCH(QString, kind);
    QFETCH(QString, other);
    skipWithoutGost(kind);
    skipWithoutGost(other);
    const QByteArray neighbour = addIdentity(other, "a-neighbour", "/CN=Сосед");
    const QByteArray hash = addIdentity(kind, "signer", "/CN=Подписант");
    QVERIFY(MyCertSetStore(0));
    signsAsItself(kind, hash);
    signsAsItself(other, neighbour);
    QCOMPARE(takeRefusals(), QList<Refusal>());

    const QString key = storeFolder() + "/signer.key";
    QVERIFY(QFile::remove(key));
    QVERIFY(QFile::copy(storeFolder() + "/a-neighbour.key", key));
    QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(MyCertSetStore(0));
    QCOMPARE(MySignPrepare(bytes(hash)), 0);
    QCOMPARE(takeRefusals(), only(MyRefusedNoKey, storeFolder() + "/signer.crt"));
    signsAsItself(other, neighbour);
}

void TestSealkit::everySignatureVerified_data()
{
    BadRsaKey::addSomeMessagesRows();
}

// Many signatures, new and co-signed, over several preparations of one process: every one
// handed out verifies with openssl. A key whose signatures are right for some messages only is
// caught by the first that is not: it signs nothing more, and every later preparation refuses
// it while its file stays the same. A preparation ended before its first signature proves nothing.
void TestSealkit::everySignatureVerified()
{
    QFETCH(QString, kind);
    QFETCH(bool, someMessages);
    skipWithoutGost(kind);
    const QByteArray other = addIdentity("rsa", "other", "/CN=Другой");
    const QString key = storeFolder() + "/signer.key";
    QByteArray hash;
    if (someMessages) {
        QVERIFY(BadRsaKey::makeIdentity(BadRsaKey::SomeMessages, "/CN=Подписант", key, storeFolder() + "/signer.crt"));
        QCOMPARE(openssl({ "pkey", "-pubout", "-in", key }).out,
            openssl({ "x509", "-pubkey", "-noout", "-in", storeFolder() + "/signer.crt" }).out);
        hash = fingerprint(storeFolder() + "/signer.crt");
    } else {
        hash = addIdentity(kind, "signer", "/CN=Подписант");
    }
    constexpr int rounds = 3;
    constexpr int perRound = 16;
    QList<QByteArray> messages;
    QList<QByteArray> otherSignatures; // of each message, to co-sign
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MySignPrepare(bytes(other)));
    for (int i = 0; i < rounds * perRound; ++i) {
        messages << QString("<Пакет номер=\"%1\"/>").arg(i).toUtf8();
        QVERIFY(MySignMessage(bytes(messages.last()), messages.last().size(), &out, &outLength));
        otherSignatures << taken(out, outLength);
    }
    MyCryptFinish();
    QVERIFY(MyCertSetStore(0));
    QCOMPARE(MySignPrepare(bytes(hash)), 1);
    MyCryptFinish();
    QCOMPARE(takeRefusals(), QList<Refusal>());

    const QString dataFile = m_dir->path() + "/data.xml";
    const QString signers = m_dir->path() + "/signers.pem";
    int refusedAt = -1; // the first message whose signature was refused
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(MyCertSetStore(0));
        int prepared = -1;
        capturedStderr(m_dir->path() + "/stderr.txt", [&] { prepared = MySignPrepare(bytes(hash)); });
        if (refusedAt >= 0) {
            QCOMPARE(prepared, 0);
            QCOMPARE(takeRefusals(), only(MyRefusedKeyDamaged, key));
            continue;
        }
        QCOMPARE(prepared, 1);
        for (int n = 0; n < perRound; ++n) {
            const int i = round * perRound + n;
            const bool cosign = i % 2 == 1;
            const QByteArray& data = messages.at(i);
            int made = -1;
            capturedStderr(m_dir->path() + "/stderr.txt", [&] {
                made = cosign ? MyCosignMessage(bytes(data), data.size(), bytes(otherSignatures.at(i)),
                           otherSignatures.at(i).size(), &out, &outLength)
                              : MySignMessage(bytes(data), data.size(), &out, &outLength);
            });
            if (!made) {
                QVERIFY2(someMessages, qPrintable(QString("message %1 refused").arg(i)));
                // Told once, at the signature that did not verify.
                QCOMPARE(takeRefusals(), refusedAt < 0 ? only(MyRefusedKeyDamaged, key) : QList<Refusal>());
                if (refusedAt < 0)
                    refusedAt = i;
                continue;
            }
            QVERIFY2(refusedAt < 0, qPrintable(QString("message %1 signed after a refusal").arg(i)));
            writeFile(dataFile, data);
            writeFile(dataFile + ".sig", taken(out, outLength));
            const Run verified = openssl(QStringList { "cms", "-verify" } + engine(kind)
                + QStringList { "-binary", "-inform", "DER", "-in", dataFile + ".sig", "-content", dataFile,
                    "-noverify", "-signer", signers, "-out", "/dev/null" });
            QVERIFY2(
                verified.exitCode == 0, qPrintable(QString("message %1: %2").arg(i).arg(verified.err.constData())));
            QCOMPARE(readFile(signers).count("BEGIN CERTIFICATE"), cosign ? 2 : 1);
        }
        MyCryptFinish();
    }
    QCOMPARE(refusedAt >= 0, someMessages);

    // The listing says the same.
    QVERIFY(MyCertSetStore(0));
    int reason = -1;
    const char* subject = nullptr;
    int state = -1;
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { state = MyCertKeyState(bytes(hash), &reason, &subject); });
    QCOMPARE(state, someMessages ? 0 : 1);
    QCOMPARE(reason, someMessages ? int(MyRefusedKeyDamaged) : 0);
}

void TestSealkit::unknownDigestRefused_data()
{
    QTest::addColumn<QList<int>>("where"); // which of the signature's digest algorithm names are spoilt
    QTest::newRow("in the signed data's list") << QList<int> { 0 };
    QTest::newRow("in the signer's") << QList<int> { 1 };
    QTest::newRow("in both") << QList<int> { 0, 1 };
}

// A signature naming a digest algorithm nobody knows is invalid, for verifying and co-signing
// alike, and leaves no memory behind.
void TestSealkit::unknownDigestRefused()
{
    QFETCH(QList<int>, where);
    const QByteArray hash = addIdentity("rsa", "signer", "/CN=Подписант");
    const QByteArray data("<Пакет/>");
    QVERIFY(MyCertSetStore(0));
    QVERIFY(MySignPrepare(bytes(hash)));
    unsigned char* out = nullptr;
    int outLength = 0;
    QVERIFY(MySignMessage(bytes(data), data.size(), &out, &outLength));
    QByteArray signature = taken(out, outLength);
    // SHA-256's object identifier, its last arc turned into one no algorithm has.
    const QByteArray sha256 = QByteArray::fromHex("0609608648016503040201");
    QList<int> found;
    for (int at = signature.indexOf(sha256); at >= 0; at = signature.indexOf(sha256, at + 1))
        found << at;
    QCOMPARE(found.size(), 2);
    for (int i : where)
        signature[found.at(i) + sha256.size() - 1] = char(0x7f);

    MYCERTINFO** records = nullptr;
    int count = -1;
    QCOMPARE(MyVerifyDetachedMessageSignature(
                 bytes(signature), signature.size(), bytes(data), data.size(), &records, &count),
        0);
    QCOMPARE(count, 0);
    QCOMPARE(MyCosignMessage(bytes(data), data.size(), bytes(signature), signature.size(), &out, &outLength), 0);
    const QString dataFile = m_dir->path() + "/data.xml";
    writeFile(dataFile, data);
    writeFile(dataFile + ".sig", signature);
    QVERIFY(openssl({ "cms", "-verify", "-binary", "-inform", "DER", "-in", dataFile + ".sig", "-content", dataFile,
                        "-noverify", "-out", "/dev/null" })
                .exitCode
        != 0);
}

void TestSealkit::unreadableKeyTold_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("treatment");
    QTest::addColumn<QString>("keyName"); // the key file's name in the store
    QTest::addColumn<int>("reason");
    QTest::newRow("rsa, DER PKCS#8") << "rsa" << "der" << "signer.key" << int(MyRefusedKeyDer);
    QTest::newRow("ec, DER PKCS#8") << "ec" << "der" << "signer.key" << int(MyRefusedKeyDer);
    QTest::newRow("gost, DER PKCS#8") << "gost" << "der" << "signer.key" << int(MyRefusedKeyDer);
    QTest::newRow("rsa, DER of the key type's own structure")
        << "rsa" << "der traditional" << "signer.key" << int(MyRefusedKeyDer);
    QTest::newRow("rsa, DER named unlike its certificate") << "rsa" << "der" << "мой ключ.der" << int(MyRefusedKeyDer);
    QTest::newRow("gost, DER named unlike its certificate") << "gost" << "der" << "key.der" << int(MyRefusedKeyDer);
    QTest::newRow("gost, private scalar changed") << "gost" << "scalar" << "signer.key" << int(MyRefusedKeyDamaged);
    QTest::newRow("gost, cut short") << "gost" << "cut" << "signer.key" << int(MyRefusedKeyUnreadable);
    QTest::newRow("rsa, cut short") << "rsa" << "cut" << "signer.key" << int(MyRefusedKeyUnreadable);
    // Nothing ties a key of no certificate to this one but its name.
    QTest::newRow("gost, private scalar changed, named unlike its certificate")
        << "gost" << "scalar" << "key.pem" << int(MyRefusedNoKey);
}

// A key file that is there but cannot be used is told as that file and why, not as a missing
// key; a sound neighbour's key is not taken for it, nor it for the neighbour's.
void TestSealkit::unreadableKeyTold()
{
    QFETCH(QString, kind);
    QFETCH(QString, treatment);
    QFETCH(QString, keyName);
    QFETCH(int, reason);
    skipWithoutGost(kind);
    const QByteArray neighbour = addIdentity("rsa", "a-neighbour", "/CN=Сосед");
    const QByteArray hash = addIdentity(kind, "signer", "/CN=Подписант");
    const QString sound = storeFolder() + "/signer.key";
    const QString key = storeFolder() + "/" + keyName;
    const QString made = m_dir->path() + "/made.key";
    if (treatment.startsWith("der")) {
        const QStringList args = treatment == "der"
            ? QStringList { "pkcs8", "-topk8", "-nocrypt", "-in", sound, "-outform", "DER", "-out", made }
            : QStringList { "pkey", "-traditional", "-in", sound, "-outform", "DER", "-out", made };
        QCOMPARE(openssl(args.mid(0, 1) + engine(kind) + args.mid(1)).exitCode, 0);
    } else {
        QByteArray der = derOfPem(readFile(sound));
        QVERIFY(der.size() > 64);
        // A GOST key's last bytes are its private scalar.
        if (treatment == "scalar")
            der[der.size() - 16] = char(der.at(der.size() - 16) ^ 0x01);
        else
            der.chop(8);
        writeFile(made, pemKeyOf(der));
    }
    QVERIFY(QFile::remove(sound));
    QVERIFY(QFile::rename(made, key));
    QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));

    QVERIFY(MyCertSetStore(0));
    QCOMPARE(takeRefusals(), QList<Refusal>());
    int found = -1;
    const char* about = nullptr;
    int state = -1;
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { state = MyCertKeyState(bytes(hash), &found, &about); });
    QCOMPARE(state, 0);
    QCOMPARE(found, reason);
    QCOMPARE(QString::fromUtf8(about), reason == MyRefusedNoKey ? storeFolder() + "/signer.crt" : key);
    QCOMPARE(takeRefusals(), reason == MyRefusedNoKey ? QList<Refusal>() : only(reason, key));
    capturedStderr(m_dir->path() + "/stderr.txt", [&] { state = MySignPrepare(bytes(hash)); });
    QCOMPARE(state, 0);
    QCOMPARE(takeRefusals(), reason == MyRefusedNoKey ? only(reason, storeFolder() + "/signer.crt") : QList<Refusal>());

    QCOMPARE(MyCertKeyState(bytes(neighbour), &found, &about), 1);
    signsAsItself("rsa", neighbour);
    QCOMPARE(takeRefusals(), QList<Refusal>());
}

// A certificate file written over with another certificate of the same size, its modification
// time put back, shows the new one at the next opening, and signs with it.
void TestSealkit::certificateRewrittenInPlaceReread()
{
    QDir().mkpath(storeFolder());
    QFile::setPermissions(storeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString key = storeFolder() + "/signer.key";
    const QString cert = storeFolder() + "/signer.crt";
    QVERIFY(makeKey("rsa", key));
    const auto made = [&](const QString& serial, const QString& path) {
        return openssl({ "req", "-new", "-x509", "-utf8", "-key", key, "-subj", "/CN=Подписант", "-days", "365",
                           "-set_serial", serial, "-out", path })
                   .exitCode
            == 0;
    };
    const QString second = m_dir->path() + "/second.crt";
    QVERIFY(made("1", cert));
    QVERIFY(made("2", second));
    const QByteArray firstHash = fingerprint(cert);
    const QByteArray secondHash = fingerprint(second);
    QVERIFY(firstHash != secondHash);
    QCOMPARE(QFileInfo(second).size(), QFileInfo(cert).size());

    QVERIFY(MyCertSetStore(0));
    MYCERTINFO info;
    QVERIFY(MyCertGetInfo(bytes(firstHash), &info));
    signsAsItself("rsa", firstHash);
    MyCryptFinish();

    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(cert).constData(), &before), 0);
    writeFile(cert, readFile(second));
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(cert).constData(), times, 0), 0);
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(cert).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);

    QVERIFY(MyCertSetStore(0));
    QVERIFY(!MyCertGetInfo(bytes(firstHash), &info));
    QVERIFY(MyCertGetInfo(bytes(secondHash), &info));
    QCOMPARE(taken(info.hash, 20), secondHash);
    signsAsItself("rsa", secondHash);
}

void TestSealkit::storeFolderRule_data()
{
    QTest::addColumn<QString>("treatment");
    QTest::addColumn<int>("group"); // -1: the user's private group
    QTest::addColumn<int>("reason");
    QTest::newRow("700") << "0700" << -1 << 0;
    QTest::newRow("755: others read, only the owner writes") << "0755" << -1 << 0;
    QTest::newRow("775, the user's private group (umask 002)") << "0775" << -1 << 0;
    QTest::newRow("775, a shared group") << "0775" << 65534 << int(MyRefusedStoreFolder);
    QTest::newRow("757, the user's private group") << "0757" << -1 << int(MyRefusedStoreFolder);
    QTest::newRow("703") << "0703" << -1 << int(MyRefusedStoreFolder);
    QTest::newRow("700, owned by another user") << "owner" << -1 << int(MyRefusedStoreOwner);
}

void TestSealkit::storeFolderRule()
{
    QFETCH(QString, treatment);
    QFETCH(int, group);
    QFETCH(int, reason);
    if (treatment == "owner" && ::geteuid() != 0)
        QSKIP("giving a folder away takes root");
    addIdentity("rsa", "signer", "/CN=Подписант");
    const QByteArray folder = QFile::encodeName(storeFolder());
    if (treatment == "0775") {
        const QString cannot = putIntoGroup(storeFolder(), group);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(cannot));
    }
    if (treatment == "owner")
        QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
    else
        QCOMPARE(::chmod(folder.constData(), treatment.toUInt(nullptr, 8)), 0);
    int opened = -1;
    const QByteArray log = capturedStderr(m_dir->path() + "/stderr.txt", [&] { opened = MyCertSetStore(0); });
    QCOMPARE(opened, reason == 0 ? 1 : 0);
    QCOMPARE(takeRefusals(), reason == 0 ? QList<Refusal>() : only(reason, storeFolder()));
    QCOMPARE(log.contains("owned by another user"), reason == MyRefusedStoreOwner);
    QCOMPARE(log.contains("writable by group or others"), reason == MyRefusedStoreFolder);
}

VERDANO_TEST_MAIN(TestSealkit)
#include "tst_sealkit.moc"
