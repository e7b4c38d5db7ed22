#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// Titles of the tool-tip lines, one per tooltip settings key.
namespace TipAbbr {
inline const char taInputControl[] = "ПЭ";
inline const char taUserValue[] = "ПЗ";
inline const char taSystemValue[] = "СЗ";
inline const char taUserPath[] = "ПП";
inline const char taNativePath[] = "РП";
inline const char taTargetPath[] = "ЦП";
inline const char taStatus[] = "СТ";
} // namespace TipAbbr

// The title of a tooltip settings key; empty for any other key.
QString globalTipAbbr(const QString& key);

// One tool-tip line: its settings key and its text.
using TipEntry = QPair<QString, QString>;

// A tool tip made of at least one entry: a single entry stands alone, untitled
// even when empty; several give one titled line per non-empty text. Callers
// decide themselves what a tool tip without entries shows.
QString joinTipEntries(const QVector<TipEntry>& entries);
