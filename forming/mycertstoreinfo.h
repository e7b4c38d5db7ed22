#pragma once

#include "mycertinfo.h"

#include <QList>
#include <QStringList>

// Copies of every certificate of one store, listed once; the library's list is released at once.
class MyCertStoreInfo
{
public:
    explicit MyCertStoreInfo(CertStoreEnum store);
    MyCertStoreInfo(const MyCertStoreInfo&) = delete;
    MyCertStoreInfo& operator=(const MyCertStoreInfo&) = delete;

    const MyCertInfo* certInfo(int row) const;
    // Why the key of the certificate at that row was refused; empty when it is usable or absent.
    QString keyProblem(int row) const;

    _MYCERTINFO** list = nullptr;
    int count = 0;
    CertStoreEnum store;
    QList<MyCertInfo> certs;
    QStringList keyProblems; // beside `certs`, row for row
};
