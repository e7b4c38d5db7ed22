#pragma once

#include <QMap>
#include <QString>

class QSettings;

// The extra field values in the settings sub-group "FieldNumValueMap": one key per column
// index (0-based, decimal), its value the text for that column. Empty texts are not kept.
void saveFieldMap(QSettings& settings, const QMap<int, QString>& map);
void loadFieldMap(QSettings& settings, QMap<int, QString>& map);
