/*
 * Builds tool-tip text from keyed entries. When there are several entries, each line is titled
 * with a short abbreviation looked up by its settings key.
 */
#include "tipabbr.h"

#include "names.h"

#include <QHash>
#include <QStringList>

QString globalTipAbbr(const QString& key)
{
    // Built once, on the first call. An unknown key gives an empty title, so its line starts with
    // the separator alone.
    static const QHash<QString, QString> titles {
        { Key::tipInputControl, QString::fromUtf8(TipAbbr::taInputControl) },
        { Key::tipCellUserValue, QString::fromUtf8(TipAbbr::taUserValue) },
        { Key::tipCellSystemValue, QString::fromUtf8(TipAbbr::taSystemValue) },
        { Key::tipUserPath, QString::fromUtf8(TipAbbr::taUserPath) },
        { Key::tipNativePath, QString::fromUtf8(TipAbbr::taNativePath) },
        { Key::tipTargetPaths, QString::fromUtf8(TipAbbr::taTargetPath) },
        { Key::tipStatus, QString::fromUtf8(TipAbbr::taStatus) },
    };
    return titles.value(key);
}

QString joinTipEntries(const QVector<TipEntry>& entries)
{
    // A single entry returns its text alone, even when empty. With no entries, or only empty
    // texts, the loop yields an empty string.
    if (entries.size() == 1)
        return entries.first().second;
    QStringList lines;
    for (const TipEntry& entry : entries) {
        if (!entry.second.isEmpty())
            lines.append(globalTipAbbr(entry.first) + QStringLiteral(": ") + entry.second);
    }
    return lines.join(QLatin1Char('\n'));
}
