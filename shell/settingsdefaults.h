#pragma once

class GlobalSettings;

// Registers the program's seven settings groups with their defaults, in the
// order the settings dialog shows them as pages. Stored values are read after.
void addDefaultSettingsGroups(GlobalSettings& settings);
