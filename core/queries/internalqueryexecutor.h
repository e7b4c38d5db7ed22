#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QIODevice;

// Runs XQuery files with Qt's engine, on any thread. Queries run on the
// application's thread are kept compiled by absolute path for the life of the
// process; clearQueryHash() belongs to that thread too.
class InternalQueryExecutor
{
public:
    using Variables = QList<QPair<QString, QVariant>>;

    InternalQueryExecutor() { }

    // XML result, serialised with the given codec.
    static bool executeQuery(const QString& source, const QString& query, QIODevice& output, const QString& codec,
        bool declaration, bool indent, bool sourceAsUrl, Variables variables);
    static bool executeQuery(const QString& source, const QString& query, const QString& outputFile,
        const QString& codec, bool declaration, bool indent, bool sourceAsUrl, Variables variables);
    // The same, written beneath a folder the caller holds open: outputFile names the file in
    // the lines shown, and its file name is the name taken in that folder.
    static bool executeQuery(const QString& source, const QString& query, int outputFolderFd, const QString& outputFile,
        const QString& codec, bool declaration, bool indent, bool sourceAsUrl, Variables variables);
    // Plain-text result (string values as they are, no markup escaping);
    // empty on failure.
    static QString executeQuery(const QString& source, const QString& query, Variables variables);
    // Plain-text result in UTF-8 into a file that is replaced only when the
    // run succeeds, so a failed run never leaves a partial file behind.
    static bool executeTextQuery(
        const QString& source, const QString& query, const QString& outputFile, Variables variables);

    static void clearQueryHash();
};
