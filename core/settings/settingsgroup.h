#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

// One group of user settings: keys with typed values that start as defaults.
class SettingsGroup
{
public:
    explicit SettingsGroup(const QString& name = QString());

    void addKey(const QString& key, const QVariant& value);
    SettingsGroup& operator<<(const QString& key);
    const QVariant& operator[](const QString& key) const;

    void readSettings();
    void writeSettings() const;
    void writeSettings(const QSet<QString>& only) const;

    // Shared by every lookup of a key that is not declared.
    static const QVariant& invalidValue();
    // A stored switch in one of the forms the program writes (true/false, 1/0);
    // anything else gives the fallback.
    static bool switchValue(const QVariant& stored, bool fallback);

    QString name;
    QHash<QString, QVariant> values;
    QVariant defaultValue;
    QSet<QString> keys;

private:
    void write(const QSet<QString>* only) const;
};
