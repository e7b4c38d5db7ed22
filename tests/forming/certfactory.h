#pragma once

#include "hangceiling.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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
