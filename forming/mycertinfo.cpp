/*
 * Turns the signing library's certificate records into MyCertInfo values and opens the selection
 * dialog for one or many. Names are decoded from Windows-1251 with a single shared codec, and
 * times become local QDateTime values. An empty MyCertInfo, whose subject is empty and whose hash
 * is twenty zero bytes, stands for every failed lookup.
 */
#include "mycertinfo.h"

#include "sealkit.h"
#include "selectcertdialog.h"

#include <QTextCodec>

namespace {

QDateTime localTime(const MYCERTTIME& t)
{
    // The record's fields are read as local wall-clock time, with no time zone conversion.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::LocalTime);
}

// Decodes at most the field's size: a record without a terminator is not read past its end.
QString decodeField(const char (&field)[256])
{
    return windows1251Codec()->toUnicode(field, static_cast<int>(qstrnlen(field, sizeof field)));
}

} // namespace

QTextCodec* windows1251Codec()
{
    // A function-local static is made once, on first call, even with several threads calling.
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

QString fromWindowsEncoded(const char* text, int)
{
    return windows1251Codec()->toUnicode(text);
}

MyCertInfo::MyCertInfo()
    : store(0)
    , hash(HashSize, '\0')
{ }

MyCertInfo::MyCertInfo(_MYCERTINFO* record, CertStoreEnum store)
    : store(store)
    , subject(decodeField(record->subject))
    , issuer(decodeField(record->issuer))
    , validFrom(localTime(record->notBefore))
    , validTo(localTime(record->notAfter))
    , hash(reinterpret_cast<const char*>(record->hash), HashSize)
{ }

MyCertInfo MyCertInfo::certFromHash(const QByteArray& hash, CertStoreEnum store)
{
    // The store is selected before any check, so it is changed even when the lookup returns
    // nothing.
    MyCertSetStore(store);
    // The library reads twenty bytes: a shorter stored value would be read past its end.
    if (hash.size() != HashSize)
        return MyCertInfo();
    MYCERTINFO record;
    // A hash the library does not know gives the empty value, not an error.
    if (!MyCertGetInfo(reinterpret_cast<const unsigned char*>(hash.constData()), &record))
        return MyCertInfo();
    return MyCertInfo(&record, store);
}

MyCertInfo MyCertInfo::certFromDialog(const MyCertInfo& current, QWidget* parent, bool, CertStoreEnum store)
{
    SelectCertDialog dialog(current, store, parent, QAbstractItemView::SingleSelection);
    if (SelectCertDialog::run(dialog) == QDialog::Accepted)
        return dialog.selectedCertInfo();
    // A cancelled dialog keeps the current certificate.
    return current;
}

QList<MyCertInfo> MyCertInfo::certListFromDialog(const MyCertInfo& current, QWidget* parent, CertStoreEnum store)
{
    SelectCertDialog dialog(current, store, parent, QAbstractItemView::ExtendedSelection);
    if (SelectCertDialog::run(dialog) == QDialog::Accepted)
        return dialog.selectedCertInfos();
    // A cancelled dialog gives an empty list, not the current certificate.
    return {};
}

void MyCertInfo::certDisplay(QWidget*) const
{ }
