#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

// How long a test waits for something that must happen (a signal, a file, a window, a process
// end): long enough that only a hang reaches it, however loaded the machine. A test states what
// must happen, never how fast; speed is shown by the benchmarks. Well below Qt's 300 s function
// timeout, so that a wait never met fails with its own message rather than a stack dump.
constexpr int hangCeilingMs = 120000;

namespace HangCeiling {

// Handles events until the condition holds or ceilingMs have passed by the clock; whether it
// holds. Qt's QTRY_* count their steps instead, so a busy machine stretches them, and on a
// failure they wait twice as long again: three ceilings in all, past the function timeout.
template<typename Condition>
bool waitFor(Condition condition, int ceilingMs)
{
    if (condition())
        return true;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = ceilingMs - clock.elapsed();
        if (left <= 0)
            return condition();
        QTest::qWait(int(qMin<qint64>(left, 50)));
        if (condition())
            return true;
    }
}

// The processor time a process and the children it waited for have used, in clock ticks; -1
// once it is gone.
inline qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // utime, stime, cutime and cstime: the 14th to 17th fields, the name in parentheses being the 2nd.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong() + fields.at(13).toLongLong()
           + fields.at(14).toLongLong();
}

// Handles events until the condition holds; whether it holds. Only ceilingMs in which the work
// (counted by ticks(), such as processorTicks of the processes doing it) did not advance end the
// wait: on a loaded machine the work itself may outlast the ceiling by the clock.
template<typename Condition, typename Ticks>
bool waitWhileWorking(Condition condition, Ticks ticks, int ceilingMs)
{
    qint64 last = ticks();
    for (;;) {
        if (waitFor(condition, ceilingMs))
            return true;
        const qint64 now = ticks();
        if (now == last)
            return false;
        last = now;
    }
}

// Waits for a process doing long work to end; whether it ended. Only a process that used no
// processor time for ceilingMs is taken for hung: on a loaded machine the work itself may take
// longer than the ceiling by the clock.
inline bool waitForWorkingProcess(QProcess& process, int ceilingMs)
{
    QElapsedTimer idle;
    idle.start();
    qint64 ticks = processorTicks(process.processId());
    while (!process.waitForFinished(int(qMin<qint64>(qMax<qint64>(ceilingMs - idle.elapsed(), 1), 1000)))) {
        if (process.state() == QProcess::NotRunning)
            return true;
        const qint64 now = processorTicks(process.processId());
        if (now != ticks) {
            ticks = now;
            idle.restart();
        } else if (idle.elapsed() >= ceilingMs) {
            return false;
        }
    }
    return true;
}

} // namespace HangCeiling

// Qt's QTRY_* short forms wait 5 s, which a busy machine can pass while nothing is wrong; these
// wait up to the ceiling and then fail with what they waited for. They use hangCeilingMs as found
// where they are written: a test of them declares a short one of its own.
#define VERDANO_TRY_VERIFY(expr)                                                                            \
    do {                                                                                                    \
        if (!HangCeiling::waitFor([&]() -> bool { return static_cast<bool>(expr); }, hangCeilingMs))        \
            QVERIFY2(expr, qPrintable(QStringLiteral("waited %1 ms for it").arg(hangCeilingMs)));           \
    } while (false)

#define VERDANO_TRY_VERIFY2(expr, messageExpression)                                                        \
    do {                                                                                                    \
        if (!HangCeiling::waitFor([&]() -> bool { return static_cast<bool>(expr); }, hangCeilingMs))        \
            QVERIFY2(expr, qPrintable(QStringLiteral("%1 (waited %2 ms for it)")                            \
                                          .arg(QString::fromUtf8(messageExpression))                        \
                                          .arg(hangCeilingMs)));                                            \
    } while (false)

#define VERDANO_TRY_COMPARE(expr, expected)                                                                 \
    do {                                                                                                    \
        if (!HangCeiling::waitFor([&]() -> bool { return (expr) == (expected); }, hangCeilingMs))           \
            QCOMPARE(expr, expected);                                                                       \
    } while (false)
