#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

struct _MYCERTINFO;
class QTextCodec;
class QWidget;

// The certificate store selector handed to the signing library; the program uses 0.
typedef int CertStoreEnum;

// One certificate of the signing library, as a value. An empty subject means no certificate.
class MyCertInfo
{
public:
    static constexpr int HashSize = 20;

    MyCertInfo();
    MyCertInfo(_MYCERTINFO* record, CertStoreEnum store);

    static MyCertInfo certFromHash(const QByteArray& hash, CertStoreEnum store);
    static MyCertInfo certFromDialog(const MyCertInfo& current, QWidget* parent, bool, CertStoreEnum store);
    static QList<MyCertInfo> certListFromDialog(const MyCertInfo& current, QWidget* parent, CertStoreEnum store);

    void certDisplay(QWidget* parent) const;

    CertStoreEnum store;
    QString subject;
    QString issuer;
    QDateTime validFrom;
    QDateTime validTo;
    QByteArray hash;
};

// The one Windows-1251 codec of certificate and signer names, made on first use.
QTextCodec* windows1251Codec();

QString fromWindowsEncoded(const char* text, int);
