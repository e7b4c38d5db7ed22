#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>

// The GUI thread's worst delay, seen by a 10 ms timer, and how the thread spent
// each interval between two ticks by the kernel's own account: running (work of
// ours on the GUI thread), waiting for a core (the machine's load) or neither
// (blocked: a lock, the disk). The event loop sleeps until the tick is due, so
// at most one period of an interval is its own wait: blocked counts the rest.
class StallProbe
{
public:
    struct Split
    {
        double running = 0;
        double waiting = 0;
        double blocked = 0;
    };

    StallProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(periodMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_worst = 0;
        m_worstSplit = {};
        m_mostBlocked = 0;
        m_mostWaiting = 0;
        m_last = sched();
        m_sinceTick.start();
        m_tick.start();
    }
    // The longest gap beyond the period, in ms.
    qint64 stop()
    {
        m_tick.stop();
        return m_worst;
    }
    // How the longest gap's interval was spent.
    Split worstSplit() const { return m_worstSplit; }
    // The most of any one interval spent blocked, and waiting for a core, in ms.
    double mostBlocked() const { return m_mostBlocked; }
    double mostWaiting() const { return m_mostWaiting; }
    QString account() const { return describe(m_worstSplit); }
    static QString describe(const Split& split)
    {
        return QStringLiteral("running %1 ms, waiting for a core %2 ms, blocked %3 ms")
            .arg(split.running, 0, 'f', 1)
            .arg(split.waiting, 0, 'f', 1)
            .arg(split.blocked, 0, 'f', 1);
    }

private:
    static constexpr int periodMs = 10;

    struct Sched
    {
        qint64 running = 0;
        qint64 waiting = 0;
    };
    // Nanoseconds run and waited on a run queue by the calling thread.
    static Sched sched()
    {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        return { fields.value(0).toLongLong(), fields.value(1).toLongLong() };
    }

    void tick()
    {
        const double interval = m_sinceTick.nsecsElapsed() / 1e6;
        const Sched now = sched();
        Split split;
        split.running = (now.running - m_last.running) / 1e6;
        split.waiting = (now.waiting - m_last.waiting) / 1e6;
        split.blocked = std::max(0.0, interval - split.running - split.waiting - periodMs);
        const qint64 gap = qint64(interval) - periodMs;
        if (gap > m_worst) {
            m_worst = gap;
            m_worstSplit = split;
        }
        m_mostBlocked = std::max(m_mostBlocked, split.blocked);
        m_mostWaiting = std::max(m_mostWaiting, split.waiting);
        m_last = now;
        m_sinceTick.restart();
    }

    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_worst = 0;
    Split m_worstSplit;
    double m_mostBlocked = 0;
    double m_mostWaiting = 0;
    Sched m_last;
};
