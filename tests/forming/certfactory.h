#pragma once

#include "hangceiling.h"
#include "privategroup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <unistd.h>

// Certificates and keys made by the openssl command, the peer the signing library must agree with.
namespace CertFactory {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Run openssl(const QStringList& args)
{
    QProcess process;
    process.setProgram(QStringLiteral("openssl"));
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    Run run;
    if (!process.waitForFinished(hangCeilingMs))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// GOST needs Debian's engine; without it the GOST cases are skipped.
inline bool gostAvailable()
{
    static const int available = openssl({ "engine", "-t", "gost" }).exitCode == 0 ? 1 : 0;
    return available == 1;
}

inline QStringList engine(const QString& kind)
{
    return kind == QLatin1String("gost") ? QStringList { "-engine", "gost" } : QStringList();
}

// A private key in unencrypted PKCS#8 PEM, readable by its owner only.
inline bool makeKey(const QString& kind, const QString& keyPath)
{
    QStringList args = QStringList { "genpkey" } + engine(kind);
    if (kind == QLatin1String("gost"))
        args << "-algorithm"
             << "gost2012_256"
             << "-pkeyopt"
             << "paramset:A";
    else if (kind == QLatin1String("ec"))
        args << "-algorithm"
             << "EC"
             << "-pkeyopt"
             << "ec_paramgen_curve:P-256";
    else
        args << "-algorithm"
             << "RSA"
             << "-pkeyopt"
             << "rsa_keygen_bits:2048";
    args << "-out" << keyPath;
    if (openssl(args).exitCode != 0)
        return false;
    return QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner);
}

// A self-signed certificate over an existing key; the subject is an openssl "/CN=.../O=..." text.
inline bool makeCertificate(const QString& kind, const QString& subject, const QString& keyPath,
    const QString& certPath, bool der = false, int days = 365)
{
    QStringList args = QStringList { "req" } + engine(kind);
    args << "-new"
         << "-x509"
         << "-utf8"
         << "-key" << keyPath << "-subj" << subject << "-days" << QString::number(days) << "-outform"
         << (der ? "DER" : "PEM") << "-out" << certPath;
    return openssl(args).exitCode == 0;
}

// Puts a store file or folder into a group: -1 keeps the user's own group, which must then be
// the user's private group; another number is a group others share, which takes root to give.
// Returns why the test cannot run here, or an empty text when the file is in that group.
inline QString putIntoGroup(const QString& path, int group)
{
    if (group >= 0) {
        if (::geteuid() != 0)
            return QStringLiteral("only root can give a file to another group");
        return ::chown(QFile::encodeName(path).constData(), uid_t(-1), gid_t(group)) == 0
            ? QString()
            : QStringLiteral("chown failed");
    }
    GroupMembership own;
    if (!lookUpGroup(::getegid(), &own) || !isPrivateGroupOf(own, ::geteuid(), userNameOf(::geteuid())))
        return QStringLiteral("the user's primary group is no private group here");
    return QString();
}

// A self-signed certificate valid only from `start` to `end` (as openssl ca takes them,
// "20200101000000Z"), made by `openssl ca`; `work` is an empty folder for its bookkeeping.
inline bool makeCertificateValidBetween(const QString& subject, const QString& keyPath, const QString& certPath,
    const QString& work, const QString& start, const QString& end)
{
    QFile index(work + QStringLiteral("/index.txt"));
    QFile serial(work + QStringLiteral("/serial"));
    QFile config(work + QStringLiteral("/ca.cnf"));
    if (!index.open(QIODevice::WriteOnly) || !serial.open(QIODevice::WriteOnly) || serial.write("01\n") != 3
        || !config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("[ca]\ndefault_ca = own\n[own]\ndatabase = %1\nnew_certs_dir = %2\nserial = %3\n"
                                "default_md = sha256\npolicy = any\nstring_mask = utf8only\n[any]\n"
                                "commonName = supplied\n")
                     .arg(index.fileName(), work, serial.fileName())
                     .toUtf8());
    index.close();
    serial.close();
    config.close();
    const QString request = work + QStringLiteral("/request.csr");
    return openssl({ "req", "-new", "-utf8", "-key", keyPath, "-subj", subject, "-out", request }).exitCode == 0
        && openssl({ "ca", "-batch", "-utf8", "-selfsign", "-config", config.fileName(), "-keyfile", keyPath, "-in",
                       request, "-out", certPath, "-startdate", start, "-enddate", end, "-notext" })
               .exitCode
        == 0;
}

// Valid through 2020 only.
inline bool makeExpiredCertificate(
    const QString& subject, const QString& keyPath, const QString& certPath, const QString& work)
{
    return makeCertificateValidBetween(subject, keyPath, certPath, work, "20200101000000Z", "20201231235959Z");
}

// The content offset of the DER element at `pos`, its length in `length`; -1 when there is none.
inline int derContent(const QByteArray& der, int pos, int* length)
{
    if (pos < 0 || pos + 2 > der.size())
        return -1;
    int head = 2;
    int n = uchar(der.at(pos + 1));
    if (n & 0x80) {
        const int bytes = n & 0x7f;
        if (bytes < 1 || bytes > 3 || pos + 2 + bytes > der.size())
            return -1;
        n = 0;
        for (int i = 0; i < bytes; ++i)
            n = (n << 8) | uchar(der.at(pos + 2 + i));
        head += bytes;
    }
    *length = n;
    return pos + head + n <= der.size() ? pos + head : -1;
}

// The fields of RSAPrivateKey, in their order.
enum RsaField { RsaModulus = 1, RsaPublicExponent, RsaPrivateExponent, RsaPrime1, RsaPrime2, RsaExponent1,
    RsaExponent2, RsaCoefficient };

// Spoils the private half of an unencrypted RSA or EC key in place, keeping its public half:
// the given fields of RSA (by default the private exponent and first CRT exponent), the
// private scalar of EC.
inline bool damageKey(const QString& kind, const QString& keyPath, QList<int> fields = {})
{
    // openssl writes the key type's own structure (RSAPrivateKey, ECPrivateKey) as DER.
    QByteArray der = openssl({ "pkey", "-in", keyPath, "-outform", "DER" }).out;
    int length = 0;
    const int inner = derContent(der, 0, &length);
    if (kind == QLatin1String("ec"))
        fields = { 1 };
    else if (fields.isEmpty())
        fields = { RsaPrivateExponent, RsaExponent1 };
    for (int field : fields) {
        int at = inner;
        for (int i = 0; at >= 0 && i < field; ++i) {
            const int content = derContent(der, at, &length);
            at = content < 0 ? -1 : content + length;
        }
        const int content = derContent(der, at, &length);
        if (content < 0 || length == 0)
            return false;
        der[content + length - 1] = char(der.at(content + length - 1) ^ 0x01);
    }
    const QString damaged = keyPath + QStringLiteral(".der");
    QFile file(damaged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(der) != der.size())
        return false;
    file.close();
    const bool written = openssl({ "pkey", "-inform", "DER", "-in", damaged, "-out", keyPath }).exitCode == 0;
    QFile::remove(damaged);
    return written && QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner);
}

// The 20 bytes of `openssl x509 -fingerprint -sha1`.
inline QByteArray fingerprint(const QString& certPath, bool der = false)
{
    const Run run
        = openssl({ "x509", "-in", certPath, "-inform", der ? "DER" : "PEM", "-noout", "-fingerprint", "-sha1" });
    const QByteArray line = run.out.trimmed();
    return QByteArray::fromHex(line.mid(line.indexOf('=') + 1).replace(':', ""));
}

// One field of `openssl x509 -noout`, e.g. "-subject" or "-startdate", without its "name=" prefix.
inline QString certField(const QString& certPath, const QString& option, bool der = false)
{
    const Run run = openssl({ "x509", "-in", certPath, "-inform", der ? "DER" : "PEM", "-noout", option, "-nameopt",
        "oneline,-esc_msb,utf8" });
    const QString line = QString::fromUtf8(run.out).trimmed();
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

} // namespace CertFactory
