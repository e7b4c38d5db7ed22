#pragma once

#include "statusrelay.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

// The status lines the readers sent since the last take.
inline QStringList& readerStatusLines()
{
    static QStringList lines;
    return lines;
}

inline void collectReaderStatus(const QString& line)
{
    readerStatusLines().append(line);
}

inline QStringList takeReaderStatus()
{
    const QStringList lines = readerStatusLines();
    readerStatusLines().clear();
    return lines;
}

inline void startCollectingReaderStatus()
{
    contourfeed::setStatusFunc(&collectReaderStatus);
    readerStatusLines().clear();
}

// Runs a drawing-writing peer; an empty result means it ran and succeeded.
inline QString runPeer(const QString& program, const QStringList& arguments, const QString& workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return QStringLiteral("%1 does not start: %2").arg(program, process.errorString());
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
    return QString();
}

// The Python that has ezdxf: Debian's, which a Python of the user's may shadow on the path.
inline QString ezdxfPython()
{
    QStringList candidates { QStringLiteral("/usr/bin/python3") };
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates.append(onPath);
    for (const QString& python : candidates) {
        if (QFile::exists(python)
            && runPeer(python, { QStringLiteral("-c"), QStringLiteral("import ezdxf") }, QStringLiteral("/")).isEmpty())
            return python;
    }
    return QString();
}
