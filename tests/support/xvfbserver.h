#pragma once

#include "testenvironment.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

// The server ends with the test process however that ends: a test killed or crashed leaves
// no X server running.
class XvfbProcess : public QProcess
{
public:
    XvfbProcess()
        : m_parent(::getpid())
    { }

protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have ended before the signal was asked for.
        if (::getppid() != m_parent)
            ::_exit(1);
    }

private:
    pid_t m_parent;
};

// A private X server for tests that need real key events and real windows;
// xdotool drives it.
class XvfbServer
{
public:
    ~XvfbServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(hangCeilingMs))
                m_server.kill();
            m_server.waitForFinished(hangCeilingMs);
        }
    }

    // The server picks a free display itself and writes its number on standard output.
    bool start()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!m_server.waitForStarted(hangCeilingMs))
            return false;
        QByteArray out;
        QDeadlineTimer deadline(hangCeilingMs);
        while (!out.contains('\n')) {
            if (deadline.hasExpired() || !m_server.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            out += m_server.readAllStandardOutput();
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return true;
    }

    QString display() const { return m_display; }
    qint64 processId() const { return m_server.processId(); }

    // The environment of a program shown on this server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Runs xdotool on this server; its standard output, trimmed. *ok tells whether it ended with 0,
    // *errors what it wrote on its error output.
    QByteArray xdotool(const QStringList& arguments, bool* ok = nullptr, int timeoutMs = hangCeilingMs,
        QByteArray* errors = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        const bool finished = tool.waitForFinished(timeoutMs);
        if (!finished)
            tool.kill();
        if (ok)
            *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        if (errors)
            *errors = tool.readAllStandardError();
        return tool.readAllStandardOutput().trimmed();
    }

    // The ids of the shown windows whose titles match the pattern; with wait, waits for one.
    // A window that goes while xdotool looks at it ends the search with an X error: that
    // search is run again, until one ends well or the time is up.
    QList<QByteArray> searchWindows(const QString& titlePattern, bool wait, int timeoutMs = hangCeilingMs) const
    {
        QStringList arguments { QStringLiteral("search") };
        if (wait)
            arguments << QStringLiteral("--sync");
        arguments << QStringLiteral("--onlyvisible") << QStringLiteral("--name") << titlePattern;
        QDeadlineTimer deadline(timeoutMs);
        do {
            bool ok = false;
            QByteArray errors;
            const QByteArray ids = xdotool(arguments, &ok, int(qMax<qint64>(1, deadline.remainingTime())), &errors);
            if (ok)
                return ids.split('\n');
            // Without a wait, finding nothing is an answer too, though it ends with 1 as well;
            // only Xlib's report of a failed request asks for the search again.
            if (!wait && !errors.contains("X Error"))
                return QList<QByteArray>();
        } while (!deadline.hasExpired() && m_server.state() == QProcess::Running);
        return QList<QByteArray>();
    }

    // The first window whose title matches the pattern, waiting for it to be shown.
    QByteArray waitForWindow(const QString& titlePattern, int timeoutMs = hangCeilingMs) const
    {
        return searchWindows(titlePattern, true, timeoutMs).value(0);
    }

private:
    XvfbProcess m_server;
    QString m_display;
};

// The server of a test process that shows its own windows on it.
inline XvfbServer*& testXServer()
{
    static XvfbServer* server = nullptr;
    return server;
}

// VERDANO_TEST_MAIN for tests that need real key events reaching their own windows.
#define VERDANO_XVFB_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment environment;                                                                                   \
        XvfbServer x;                                                                                                  \
        if (!x.start()) {                                                                                              \
            fprintf(stderr, "Xvfb did not start\n");                                                                   \
            return 1;                                                                                                  \
        }                                                                                                              \
        testXServer() = &x;                                                                                            \
        qputenv("DISPLAY", x.display().toLatin1());                                                                    \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                             \
        QApplication app(argc, argv);                                                                                  \
        environment.initApplication();                                                                                 \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
