#pragma once

#include "settingsgroup.h"

#include <QHash>
#include <QList>
#include <QString>

// All settings groups of the program, looked up by key alone.
class GlobalSettings
{
public:
    GlobalSettings() = default;
    ~GlobalSettings();
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

    void addGroup(const SettingsGroup& group);
    GlobalSettings& operator<<(const SettingsGroup& group);

    void readSettings();
    void writeSettings() const;
    void writeSettings(const QSet<QString>& only) const;

    SettingsGroup& group(const QString& name);
    const SettingsGroup& group(const QString& name) const;

    // Groups in the order they were added; the settings dialog shows page i for group i.
    int groupCount() const;
    SettingsGroup& groupAt(int index);
    const SettingsGroup& groupAt(int index) const;

    QVariant& operator[](const QString& key);
    const QVariant& operator[](const QString& key) const;

    QList<SettingsGroup*> groups;
    QHash<QString, QString> keyGroups;
    QHash<QString, int> groupIndexes;
};

extern GlobalSettings mutableGst;
extern const GlobalSettings& gst;
