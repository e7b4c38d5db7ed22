#include "mycertstoreinfo.h"

#include "sealkit.h"

MyCertStoreInfo::MyCertStoreInfo(CertStoreEnum store)
    : store(store)
{
    MyCertSetStore(store);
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
