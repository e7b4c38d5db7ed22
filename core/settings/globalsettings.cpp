/*
 * Holds the single program-wide set of settings groups: mutableGst is for changes and gst is a
 * read-only view of the same object. Groups are copied into an owned list, groupIndexes maps each
 * group name to its position, and keyGroups maps each key to a group name, so a value can be
 * looked up by its key alone. Reading and writing go through each group in the order the groups
 * were added.
 */
#include "globalsettings.h"

GlobalSettings mutableGst;
const GlobalSettings& gst = mutableGst;

GlobalSettings::~GlobalSettings()
{
    qDeleteAll(groups);
}

void GlobalSettings::addGroup(const SettingsGroup& group)
{
    // The group is copied and the copy is owned here, so later changes to the argument do not
    // reach it; the destructor deletes the copies.
    groups.append(new SettingsGroup(group));
    // A repeated group name or key is overwritten, so both point to the group added last.
    groupIndexes.insert(group.name, groups.size() - 1);
    for (auto it = group.values.constBegin(); it != group.values.constEnd(); ++it)
        keyGroups.insert(it.key(), group.name);
}

GlobalSettings& GlobalSettings::operator<<(const SettingsGroup& group)
{
    addGroup(group);
    return *this;
}

void GlobalSettings::readSettings()
{
    for (SettingsGroup* g : qAsConst(groups))
        g->readSettings();
}

void GlobalSettings::writeSettings() const
{
    for (const SettingsGroup* g : groups)
        g->writeSettings();
}

void GlobalSettings::writeSettings(const QSet<QString>& only) const
{
    for (const SettingsGroup* g : groups)
        g->writeSettings(only);
}

SettingsGroup& GlobalSettings::group(const QString& name)
{
    // An unknown name is recorded as naming the first group, as later lookups expect.
    const int index = groupIndexes.value(name, 0);
    if (!groupIndexes.contains(name))
        groupIndexes.insert(name, 0);
    // At least one group must have been added, because an unknown name resolves to index 0.
    return *groups.at(index);
}

const SettingsGroup& GlobalSettings::group(const QString& name) const
{
    return *groups.at(groupIndexes.value(name, 0));
}

int GlobalSettings::groupCount() const
{
    return groups.size();
}

SettingsGroup& GlobalSettings::groupAt(int index)
{
    return *groups.at(index);
}

const SettingsGroup& GlobalSettings::groupAt(int index) const
{
    return *groups.at(index);
}

QVariant& GlobalSettings::operator[](const QString& key)
{
    static QVariant scratch; // absorbs writes made before any group exists
    if (groups.isEmpty()) {
        // The value is reset on each call, so a write made earlier is never read back.
        scratch = QVariant();
        return scratch;
    }
    // A key that no group declares gets an empty group name and so resolves to index 0 unless a
    // group has that name. values[key] then adds the key to that group; for example, with groups A
    // and B, an unknown "x" is added to A with an invalid value.
    const QString groupName = keyGroups.value(key);
    const int index = groupIndexes.value(groupName, 0);
    if (!groupIndexes.contains(groupName))
        groupIndexes.insert(groupName, 0);
    return groups.at(index)->values[key];
}

const QVariant& GlobalSettings::operator[](const QString& key) const
{
    if (groups.isEmpty())
        return SettingsGroup::invalidValue();
    // Unlike the non-const version, this one adds nothing, and the group returns invalidValue()
    // for an undeclared key.
    const int index = groupIndexes.value(keyGroups.value(key), 0);
    return (*groups.at(index))[key];
}
