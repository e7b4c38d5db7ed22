#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QIODevice;

// Where an import operation may run: the supports file beside a plug-in lists, per package
// structure, the form tables that suit its operations.
class PluginSupports
{
public:
    // Package key (a structure name, or a pattern when it holds '*') to its form-table names.
    using PackTables = QHash<QString, QStringList>;
    // Operation name to its packages; an operation without an entry runs everywhere.
    using Table = QHash<QString, PackTables>;

    // The supports file of a library: its file name up to the first '.', then "-supports.txt".
    static QString supportsFileName(const QString& libraryPath);

    // False when the file does not open; the packages read so far otherwise.
    static bool readFile(const QString& fileName, PackTables* packs);
    static PackTables read(QIODevice& device);

    static bool isSupported(
        const Table& supports, const QString& operation, const QString& packName, const QString& tableName);

    // A name with '*' is a pattern: '*' any run, '?' one character, "[...]" a set; letter case ignored.
    static bool isPattern(const QString& name);
    static bool matchesPattern(const QString& pattern, const QString& name);
};
