/*
 * Writes and reads the column-to-text map of extra field values as keys of one settings group,
 * each key a column index in decimal. Saving clears the group first, so a column dropped from the
 * map leaves no stale key behind.
 */
#include "fieldmapsettings.h"

#include <QSettings>
#include <QStringList>

namespace {
const QString groupName = QStringLiteral("FieldNumValueMap");
}

void saveFieldMap(QSettings& settings, const QMap<int, QString>& map)
{
    settings.beginGroup(groupName);
    settings.remove(QString());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value().isEmpty())
            settings.setValue(QString::number(it.key()), it.value());
    }
    settings.endGroup();
}

void loadFieldMap(QSettings& settings, QMap<int, QString>& map)
{
    map.clear();
    settings.beginGroup(groupName);
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        bool isNumber = false;
        const int column = key.toInt(&isNumber, 10);
        // Keys that are not decimal numbers, or that name a negative column, are skipped.
        if (!isNumber || column < 0)
            continue;
        const QString text = settings.value(key).toString();
        if (!text.isEmpty())
            map.insert(column, text);
    }
    settings.endGroup();
}
