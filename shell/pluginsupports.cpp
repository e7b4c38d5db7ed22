/*
 * Reads a plug-in's supports file into a hash from package key to table names, and answers whether
 * an operation may run on a given package and table. read parses lines of the form
 * "package:table,table" with all blanks dropped. isSupported looks up the operation, then the
 * package by exact name or else by the first matching pattern key in sorted order, then the table
 * by name ignoring case or by pattern. matchesPattern turns a shell-style pattern into an
 * anchored, case-insensitive regular expression.
 */
#include "pluginsupports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString PluginSupports::supportsFileName(const QString& libraryPath)
{
    const QFileInfo info(libraryPath);
    const QString name = info.fileName();
    // Everything from the first dot of the file name on is dropped, so "lib/imp.so.1" gives
    // "lib/imp-supports.txt". A name without a dot is kept whole, since left(-1) returns the
    // entire string.
    return info.dir().filePath(name.left(name.indexOf(QLatin1Char('.'))) + QStringLiteral("-supports.txt"));
}

bool PluginSupports::readFile(const QString& fileName, PackTables* packs)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *packs = read(file);
    return true;
}

PluginSupports::PackTables PluginSupports::read(QIODevice& device)
{
    PackTables packs;
    while (!device.atEnd()) {
        QByteArray raw = device.readLine();
        // A NUL byte ends the line there, and the bytes after it on that line are ignored.
        const int nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        QString line = QString::fromUtf8(raw);
        // Blanks never count, even inside names; a carriage return is left by files saved with
        // Windows line ends and would otherwise stick to the last table name.
        line.remove(QLatin1Char('\n'));
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char(' '));
        line.remove(QLatin1Char('\t'));
        if (line.isEmpty())
            continue;
        // Only the first two colon parts count: "p:a,b:c" maps p to a and b. A later line with the
        // same package replaces the earlier one.
        const QStringList parts = line.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        if (parts.size() < 2)
            continue;
        // Nothing after the colon gives a list with one empty name, not an empty list.
        packs.insert(parts.at(0), parts.at(1).split(QLatin1Char(','), Qt::KeepEmptyParts));
    }
    return packs;
}

bool PluginSupports::isSupported(
    const Table& supports, const QString& operation, const QString& packName, const QString& tableName)
{
    const auto entry = supports.constFind(operation);
    // An operation with no entry is allowed everywhere; once listed, an unknown package is
    // refused.
    if (entry == supports.cend())
        return true;
    const PackTables& packs = entry.value();

    auto pack = packs.constFind(packName);
    // The exact lookup is case-sensitive, while pattern keys match ignoring case.
    if (pack == packs.cend()) {
        // Several patterns may match: the first in name order, so the answer never depends on
        // the hash's order.
        QStringList keys = packs.keys();
        keys.sort();
        for (const QString& key : qAsConst(keys)) {
            // A key counts as a pattern only if it holds '*', so "pack?" is compared by exact name
            // alone.
            if (isPattern(key) && matchesPattern(key, packName)) {
                pack = packs.constFind(key);
                break;
            }
        }
        if (pack == packs.cend())
            return false;
    }

    const QStringList& tables = pack.value();
    // An empty table list allows every table of the package.
    if (tables.isEmpty() || tables.contains(tableName, Qt::CaseInsensitive))
        return true;
    for (const QString& table : tables) {
        if (isPattern(table) && matchesPattern(table, tableName))
            return true;
    }
    return false;
}

bool PluginSupports::isPattern(const QString& name)
{
    return name.contains(QLatin1Char('*'));
}

bool PluginSupports::matchesPattern(const QString& pattern, const QString& name)
{
    QString rx;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*')) {
            rx += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            rx += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            // A ']' right after the opening (or after '!') belongs to the set.
            int end = i + 1;
            if (end < pattern.size() && pattern.at(end) == QLatin1Char('!'))
                ++end;
            if (end < pattern.size() && pattern.at(end) == QLatin1Char(']'))
                ++end;
            // For "[]a]", i is at '['; the search starts past the ']' at i + 1, so the later ']'
            // closes the set and the set is "]a".
            end = pattern.indexOf(QLatin1Char(']'), end);
            // An unclosed '[' is matched literally, and the rest of the pattern goes on being
            // translated.
            if (end < 0) {
                rx += QStringLiteral("\\[");
                continue;
            }
            QString set = pattern.mid(i + 1, end - i - 1);
            QString out = QStringLiteral("[");
            int k = 0;
            if (set.startsWith(QLatin1Char('!'))) {
                out += QLatin1Char('^');
                k = 1;
            }
            for (; k < set.size(); ++k) {
                const QChar s = set.at(k);
                // Escaping these keeps each one literal inside the class, so "[a^]" becomes
                // "[a\^]". A '-' is not escaped, so "[a-z]" stays a range.
                if (s == QLatin1Char('\\') || s == QLatin1Char('[') || s == QLatin1Char(']') || s == QLatin1Char('^'))
                    out += QLatin1Char('\\');
                out += s;
            }
            rx += out + QLatin1Char(']');
            // i jumps to the closing ']', and the loop's ++i moves past it.
            i = end;
        } else {
            // Every other character is escaped, so '.' or '+' in a name matches only itself.
            rx += QRegularExpression::escape(QString(c));
        }
    }
    // Anchoring makes the whole name match: "imp*" matches "Import" but not "reimport".
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx), QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}
