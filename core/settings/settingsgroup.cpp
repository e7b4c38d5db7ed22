/*
 * Keeps one named group of settings keys with their values and moves them to and from QSettings
 * under the group's name. readSettings replaces each value with the stored one, coerced to the
 * type of the value already held, so defaults fix the types. Writing can cover every key or only a
 * given set.
 */
#include "settingsgroup.h"

#include "storedswitch.h"

#include <QSettings>

SettingsGroup::SettingsGroup(const QString& name)
    : name(name)
{
}

void SettingsGroup::addKey(const QString& key, const QVariant& value)
{
    keys.insert(key);
    values.insert(key, value);
}

SettingsGroup& SettingsGroup::operator<<(const QString& key)
{
    // The key takes defaultValue as it is at this moment, so defaultValue must be set before the
    // keys it should apply to are added.
    addKey(key, defaultValue);
    return *this;
}

const QVariant& SettingsGroup::invalidValue()
{
    static const QVariant invalid;
    return invalid;
}

const QVariant& SettingsGroup::operator[](const QString& key) const
{
    const auto it = values.constFind(key);
    return it == values.constEnd() ? invalidValue() : it.value();
}

bool SettingsGroup::switchValue(const QVariant& stored, bool fallback)
{
    return storedSwitch(stored, fallback);
}

void SettingsGroup::readSettings()
{
    QSettings settings;
    settings.beginGroup(name);
    // The keys are copied first because the loop inserts into values while it runs.
    const QList<QString> snapshot = values.keys();
    for (const QString& key : snapshot) {
        const QVariant current = values.value(key);
        // A key with nothing stored reads back as its current value and so stays unchanged.
        QVariant read = settings.value(key, current);
        if (current.userType() == QMetaType::Bool) {
            read = switchValue(read, current.toBool());
        } else if (current.isValid() && read.userType() != current.userType()) {
            // If the conversion fails, for example "abc" stored for an int key, the value becomes
            // a null variant of the current type. When the current value is invalid, the stored
            // value is kept as it is.
            if (!read.convert(current.userType()))
                read = QVariant(current.userType(), nullptr);
        }
        if (read != current)
            values.insert(key, read);
    }
    settings.endGroup();
}

void SettingsGroup::writeSettings() const
{
    write(nullptr);
}

void SettingsGroup::writeSettings(const QSet<QString>& only) const
{
    write(&only);
}

void SettingsGroup::write(const QSet<QString>* only) const
{
    QSettings settings;
    settings.beginGroup(name);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // A null set means every key is written.
        if (!only || only->contains(it.key()))
            settings.setValue(it.key(), it.value());
    }
    settings.endGroup();
}
