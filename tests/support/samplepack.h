#pragma once

#include "keepalive.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"

// The list of structures shipped with the program (copied beside the tests).
inline PackListControl* samplePackList()
{
    static PackListControl* list = nullptr;
    if (!list) {
        initGlobalResourcePaths();
        list = keepAlive(new PackListControl(nullptr));
        list->readFromXmlFile(QStringLiteral("Verdano"));
    }
    return list;
}

// A shipped structure; the sample land survey one unless named.
inline PackControl* samplePack(const QString& name = QStringLiteral("MezhevoiPlan"))
{
    return samplePackList()->setCurrentPack(name);
}
