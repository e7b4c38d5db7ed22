#include "mycertstoreinfo.h"

#include "sealkit.h"
#include "sealrefusals.h"

MyCertStoreInfo::MyCertStoreInfo(CertStoreEnum store)
    : store(store)
{
    MyCertSetStore(store);
    // An empty list alone would not tell the user that the store was refused.
    showSealRefusals();
    MyCertGetList(&list, &count);
    for (int i = 0; list && i < count; ++i)
        certs.append(MyCertInfo(list[i], store));
    MyCertFreeList();
    list = nullptr;
}

const MyCertInfo* MyCertStoreInfo::certInfo(int row) const
{
    return &certs.at(row);
}
