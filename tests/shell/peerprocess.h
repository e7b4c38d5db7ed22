#pragma once

#include "hangceiling.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

// A second process of the test binary, started in one of its peer modes, that
// reports what happens to it as lines on its standard output.
class PeerProcess
{
public:
    ~PeerProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(hangCeilingMs))
                process.kill();
            process.waitForFinished(hangCeilingMs);
        }
    }

    bool start(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--peer")} + arguments);
        return process.waitForStarted(hangCeilingMs);
    }

    // Waits for the line to arrive (counting the lines seen so far).
    bool waitForLine(const QByteArray& line, int times = 1, int timeoutMs = hangCeilingMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (count(line) < times) {
            if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
                return count(line) >= times;
            m_output += process.readAllStandardOutput();
        }
        return true;
    }

    int count(const QByteArray& line) const
    {
        int n = 0;
        for (const QByteArray& l : m_output.split('\n'))
            n += l == line ? 1 : 0;
        return n;
    }

    bool finish()
    {
        process.closeWriteChannel();
        // A peer that has already ended on its own is finished too: waitForFinished() says false then.
        const bool finished = process.state() == QProcess::NotRunning || process.waitForFinished(hangCeilingMs);
        m_output += process.readAllStandardOutput();
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;

private:
    QByteArray m_output;
};

// Peer side: one report line, sent at once.
inline void peerSay(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Peer side: the test ends a peer by closing its standard input.
inline void quitWhenStdinCloses(QCoreApplication& app)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, notifier] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            notifier->setEnabled(false);
            app.quit();
        }
    });
}
