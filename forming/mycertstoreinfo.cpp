#include "mycertstoreinfo.h"

#include "sealkit.h"
#include "sealrefusals.h"

MyCertStoreInfo::MyCertStoreInfo(CertStoreEnum store)
    : store(store)
{
    MyCertSetStore(store);
    MyCertGetList(&list, &count);
    for (int i = 0; list && i < count; ++i)
        certs.append(MyCertInfo(list[i], store));
    MyCertFreeList();
    list = nullptr;
    // A certificate listed without a word would look as usable as any other.
    for (const MyCertInfo& cert : qAsConst(certs)) {
        int reason = 0;
        const char* subject = nullptr;
        const bool usable
            = MyCertKeyState(reinterpret_cast<const unsigned char*>(cert.hash.constData()), &reason, &subject) != 0;
        // A certificate without any key (a recipient's) is an ordinary member of a store.
        keyProblems.append(usable || reason == MyRefusedNoKey ? QString() : sealRefusalLine(reason, subject));
    }
    // An empty list alone would not tell the user that the store was refused; key files of
    // the listed certificates are told the same way.
    showSealRefusals();
}

const MyCertInfo* MyCertStoreInfo::certInfo(int row) const
{
    return &certs.at(row);
}

QString MyCertStoreInfo::keyProblem(int row) const
{
    return keyProblems.value(row);
}
