#pragma once

#include "keepalive.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"

// The sample land survey structure shipped with the program (copied beside the tests).
inline PackControl* samplePack()
{
    static PackListControl* list = nullptr;
    if (!list) {
        initGlobalResourcePaths();
        list = keepAlive(new PackListControl(nullptr));
        list->readFromXmlFile(QStringLiteral("Verdano"));
    }
    return list->setCurrentPack(QStringLiteral("MezhevoiPlan"));
}
