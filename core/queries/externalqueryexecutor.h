#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Runs an XQuery file through an external processor program, configured by a
// command template with %1 query, %2 source, %3 output and %4 encoding.
class ExternalQueryExecutor
{
public:
    using Variables = QList<QPair<QString, QVariant>>;

    ExternalQueryExecutor() { }

    static void setXmlCommand(QString command);
    static void setTextCommand(QString command);
    // ';'-separated folders; only absolute ones are searched for the program.
    static void setSearchPath(QString path);
    static void setVarOption(QString option);
    // A run still going after this many milliseconds is stopped and fails.
    static void setTimeLimit(int msecs);

    // The output is put at its name in its folder, opened once by its path; an earlier
    // output there stays whole until the new one is complete.
    static bool executeQuery(
        const QString& source, const QString& query, const QString& output, const QString& extra, Variables variables);
    // The same beneath a folder already held: output names the file in the lines shown,
    // and its file name is the name taken in outputFolderFd.
    static bool executeQuery(const QString& source, const QString& query, int outputFolderFd, const QString& output,
        const QString& extra, Variables variables);
};
