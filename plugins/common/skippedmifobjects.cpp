/*
 * Tallies the skipped MIF objects of six kinds and words them into one warning naming the file and
 * each kind met with its count.
 */
#include "skippedmifobjects.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace {

// The kinds as MapInfo writes their keywords; the order of the status line.
const char* const kinds[] = { "Rect", "RoundRect", "Arc", "Ellipse", "Multipoint", "Text" };

} // namespace

// The loop's bound is the size of counts, which matches the six entries of kinds, so index i names
// the same kind in both.
void SkippedMifObjects::count(const QString& keyword)
{
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The first kind whose name matches case-insensitively takes the count, so "rect" and
        // "RECT" both count as Rect, and "Region" counts nowhere.
        if (keyword.compare(QLatin1String(kinds[i]), Qt::CaseInsensitive) == 0) {
            ++counts[i];
            return;
        }
    }
}

bool SkippedMifObjects::isEmpty() const
{
    return std::all_of(counts.cbegin(), counts.cend(), [](qint64 count) { return count == 0; });
}

QString SkippedMifObjects::statusLine(const QString& fileName) const
{
    QStringList met;
    // Kinds with no count are left out: two Rects and one Text give "Rect: 2, Text: 1".
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] > 0)
            met.append(QStringLiteral("%1: %2").arg(QLatin1String(kinds[i])).arg(counts[i]));
    }
    return QString::fromUtf8("Внимание: в файле %1 пропущены объекты (%2). Они не импортированы.")
        .arg(QDir::toNativeSeparators(fileName), met.join(QStringLiteral(", ")));
}
