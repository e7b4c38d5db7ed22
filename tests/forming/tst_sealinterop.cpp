#include "certfactory.h"
#include "mycertinfo.h"
#include "mycryptoperation.h"
#include "sealkit.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace CertFactory;

namespace {

// Sizes around the boundaries where content ciphers and their key sections turn over.
const QList<int> sizes = { 0, 1, 4095, 4096, 4097, 1024 * 1024 + 3 };

QByteArray content(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((uint(i) * 7919u + (uint(i) >> 10)) & 0xffu);
    return data;
}

// The content cipher openssl is asked for when it encrypts to a recipient of the kind.
QString opensslCipher(const QString& kind)
{
    return kind == QLatin1String("gost") ? QStringLiteral("-gost89") : QStringLiteral("-aes256");
}

} // namespace

// Every road of the signing client against the openssl command, in both directions.
class TestSealInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roads_data();
    void roads();

private:
    QString keyOf(const QString& name) const { return m_store.path() + "/0/" + name + ".key"; }
    QString certOf(const QString& name) const { return m_store.path() + "/0/" + name + ".crt"; }
    QString work() const { return m_dir->path(); }
    // openssl with the GOST engine for a GOST identity.
    Run opensslFor(const QString& kind, const QString& command, const QStringList& args) const
    {
        return openssl(QStringList { "cms", command } + engine(kind) + args);
    }
    // The signers a process that only verifies finds in a signature; empty when it refuses it.
    QStringList freshProcessSigners(const QString& sigFile, const QString& dataFile) const;
    void checkSign(const QString& kind, const QString& dataFile);
    void checkCosign(const QString& kind, const QString& dataFile);
    void checkEncrypt(const QString& kind, const QString& dataFile, bool toFile);

    QTemporaryDir m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    QMap<QString, MyCertInfo> m_certs;
};

void TestSealInterop::initTestCase()
{
    QVERIFY(m_store.isValid());
    qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_store.path()));
    QVERIFY(QDir().mkpath(m_store.path() + "/0"));
    QFile::setPermissions(m_store.path() + "/0", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString kind : { "rsa", "ec", "gost" }) {
        if (kind == QLatin1String("gost") && !gostAvailable())
            continue;
        for (const QString role : { "ours", "theirs" }) {
            const QString name = role + "-" + kind;
            QVERIFY(makeKey(kind, keyOf(name)));
            QVERIFY(makeCertificate(kind, "/CN=" + name, keyOf(name), certOf(name)));
        }
    }
    for (const QString& file : QDir(m_store.path() + "/0").entryList({ "*.crt" })) {
        const QString name = QFileInfo(file).completeBaseName();
        m_certs.insert(name, MyCertInfo::certFromHash(fingerprint(certOf(name)), 0));
        QCOMPARE(m_certs.value(name).subject, "CN = " + name);
    }
}

void TestSealInterop::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    StatusCollector::instance().clear();
}

void TestSealInterop::cleanup()
{
    MyCryptFinish();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
}

QStringList TestSealInterop::freshProcessSigners(const QString& sigFile, const QString& dataFile) const
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/sealverify", { sigFile, dataFile });
    if (!process.waitForFinished(hangCeilingMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    QStringList hashes = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    hashes.sort();
    return hashes;
}

void TestSealInterop::roads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("size");
    for (const QString kind : { "rsa", "ec", "gost" }) {
        for (const QString road : { "sign", "cosign", "encrypt in memory", "encrypt to file" }) {
            for (int size : sizes)
                QTest::addRow("%s, %s, %d bytes", qPrintable(kind), qPrintable(road), size) << kind << road << size;
        }
    }
}

void TestSealInterop::roads()
{
    QFETCH(QString, kind);
    QFETCH(QString, road);
    QFETCH(int, size);
    if (kind == QLatin1String("gost") && !gostAvailable())
        QSKIP("the GOST engine is not installed");
    const QString dataFile = work() + "/Опись.xml";
    writeFile(dataFile, content(size));
    if (road == QLatin1String("sign"))
        checkSign(kind, dataFile);
    else if (road == QLatin1String("cosign"))
        checkCosign(kind, dataFile);
    else
        checkEncrypt(kind, dataFile, road.endsWith(QLatin1String("file")));
}

void TestSealInterop::checkSign(const QString& kind, const QString& dataFile)
{
    const QString sigFile = dataFile + ".sig";
    MyCryptOperation op(dataFile);
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_certs["ours-" + kind], 0, false));
    QCOMPARE(op.sign(MyCryptOperation::SignNew), 1);
    op.finish();

    const Run run = opensslFor(kind, "-verify",
        { "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile, "-noverify", "-out", work() + "/out" });
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(readFile(work() + "/out"), readFile(dataFile));
    QCOMPARE(freshProcessSigners(sigFile, dataFile), QStringList { m_certs["ours-" + kind].hash.toHex() });
}

void TestSealInterop::checkCosign(const QString& kind, const QString& dataFile)
{
    const QString sigFile = dataFile + ".sig";
    const Run signedByThem = opensslFor(kind, "-sign",
        { "-binary", "-outform", "DER", "-in", dataFile, "-signer", certOf("theirs-" + kind), "-inkey",
            keyOf("theirs-" + kind), "-out", sigFile });
    QVERIFY2(signedByThem.exitCode == 0, signedByThem.err.constData());
    const QString theirs = m_certs["theirs-" + kind].hash.toHex();
    QCOMPARE(freshProcessSigners(sigFile, dataFile), QStringList { theirs });

    MyCryptOperation verifier(sigFile);
    QVERIFY(verifier.prepare(MyCryptOperation::Verify, static_cast<MyCertInfo*>(nullptr), 0, false));
    QList<MyCertInfo> signers;
    QVERIFY(verifier.verify(&signers));
    QCOMPARE(signers.size(), 1);
    QCOMPARE(signers.first().hash, m_certs["theirs-" + kind].hash);

    MyCryptOperation op(dataFile);
    QVERIFY(op.prepare(MyCryptOperation::Sign, &m_certs["ours-" + kind], 0, false));
    QCOMPARE(op.sign(MyCryptOperation::SignCosign), 2);
    op.finish();

    const QString signerFile = work() + "/signers.pem";
    const Run run = opensslFor(kind, "-verify",
        { "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile, "-noverify", "-out", "/dev/null",
            "-signer", signerFile });
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(readFile(signerFile).count("BEGIN CERTIFICATE"), 2);
    QStringList both { theirs, QString(m_certs["ours-" + kind].hash.toHex()) };
    both.sort();
    QCOMPARE(freshProcessSigners(sigFile, dataFile), both);
}

void TestSealInterop::checkEncrypt(const QString& kind, const QString& dataFile, bool toFile)
{
    const QByteArray data = readFile(dataFile);
    const QString encFile = dataFile + ".enc";
    MyCertInfo& ours = m_certs["ours-" + kind];

    // Ours, opened by openssl.
    MyCryptOperation op(dataFile);
    QVERIFY(op.prepare(MyCryptOperation::Encrypt, &ours, 0, toFile));
    QVERIFY(op.encrypt());
    op.finish();
    const QString opened = work() + "/opened-by-openssl";
    const Run run = opensslFor(kind, "-decrypt",
        { "-binary", "-inform", "DER", "-in", encFile, "-recip", certOf("ours-" + kind), "-inkey",
            keyOf("ours-" + kind), "-out", opened });
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(readFile(opened) == data, "openssl read other bytes than were encrypted");

    // Openssl's, opened by us.
    QVERIFY(QFile::remove(dataFile));
    const QString source = work() + "/source.bin";
    writeFile(source, data);
    const Run sealed = opensslFor(kind, "-encrypt",
        { "-binary", opensslCipher(kind), "-outform", "DER", "-in", source, "-out", encFile, certOf("ours-" + kind) });
    QVERIFY2(sealed.exitCode == 0, sealed.err.constData());
    MyCryptOperation reader(encFile);
    QVERIFY(reader.prepare(MyCryptOperation::Decrypt, &ours, 0, toFile));
    QVERIFY(reader.decrypt());
    reader.finish();
    QVERIFY2(readFile(dataFile) == data, "the library read other bytes than openssl encrypted");
    QCOMPARE(StatusCollector::instance().takeLines().filter(QStringLiteral("Ошибка")), QStringList());
}

VERDANO_TEST_MAIN(TestSealInterop)
#include "tst_sealinterop.moc"
