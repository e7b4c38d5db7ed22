/*
 * Saves and loads a list of column widths in QSettings. The list sits under the TableColumns
 * group, optionally nested in a sub-group, with the key naming the entry. Both functions do
 * nothing for an empty key. Widths are written as a variant list and read back entry by entry.
 */
#include "tablecolumns.h"

#include <QSettings>
#include <QVariantList>

namespace {

const QString columnsGroup = QStringLiteral("TableColumns");

// An empty sub-group leaves the entry directly under TableColumns. The groups are never closed,
// because each QSettings object is local and discarded after one call.
void enterGroups(QSettings& settings, const QString& subGroup)
{
    settings.beginGroup(columnsGroup);
    if (!subGroup.isEmpty())
        settings.beginGroup(subGroup);
}

} // namespace

QList<int> readStoredColumnWidths(const QString& key, const QString& subGroup)
{
    QList<int> widths;
    if (key.isEmpty())
        return widths;
    QSettings settings;
    enterGroups(settings, subGroup);
    // A missing key gives an empty list rather than zeros.
    if (settings.contains(key)) {
        // The store may give the list back as texts; an entry that is no number reads as 0.
        const QVariantList stored = settings.value(key).toList();
        for (const QVariant& entry : stored)
            widths.append(entry.toInt());
    }
    return widths;
}

void writeStoredColumnWidths(const QString& key, const QString& subGroup, const QList<int>& widths)
{
    if (key.isEmpty())
        return;
    QVariantList list;
    list.reserve(widths.size());
    for (int width : widths)
        list.append(width);
    QSettings settings;
    enterGroups(settings, subGroup);
    settings.setValue(key, list);
}
