#pragma once

#include <QFile>
#include <QString>

// A line of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); -1 when missing.
inline qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    const QString text = QString::fromLatin1(file.readAll());
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(key)))
            return line.mid(int(qstrlen(key))).remove(QStringLiteral("kB")).trimmed().toLongLong();
    }
    return -1;
}

// The peak ("VmHWM:") starts again from what the process holds now; false when it cannot.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
