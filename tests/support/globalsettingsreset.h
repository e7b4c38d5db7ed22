#pragma once

#include "globalsettings.h"

// The settings object is one global; a test that registers groups starts from none.
inline void clearGlobalSettings()
{
    qDeleteAll(mutableGst.groups);
    mutableGst.groups.clear();
    mutableGst.keyGroups.clear();
    mutableGst.groupIndexes.clear();
}
