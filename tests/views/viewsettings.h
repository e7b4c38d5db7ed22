#pragma once

// The program's settings groups at their defaults, for view tests that run
// without the main window that normally registers them.

#include "globalsettings.h"
#include "names.h"
#include "settingsdefaults.h"
#include "settingsgroup.h"

namespace ViewSettings {

// Registers the groups on first use and puts every value back to its default
// afterwards, so each test function starts from the defaults.
inline void reset()
{
    if (mutableGst.groups.isEmpty()) {
        addDefaultSettingsGroups(mutableGst);
        return;
    }
    GlobalSettings defaults;
    addDefaultSettingsGroups(defaults);
    for (const SettingsGroup* g : qAsConst(defaults.groups))
        mutableGst.group(g->name).values = g->values;
}

} // namespace ViewSettings
