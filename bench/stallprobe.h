#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// The GUI thread's worst delay, seen by a 10 ms timer, and how the thread spent
// each interval between two ticks by the kernel's own account: running (work of
// ours on the GUI thread), waiting for a core (the machine's load) or neither
// (blocked: a lock, the disk). The event loop sleeps until the tick is due, so
// at most one period of an interval is its own wait: blocked counts the rest.
// A virtual machine's host can stop every thread of the guest at once; such a pause
// reads as blocked too. A thread of the probe's own that does nothing but sleep in
// ticks sees it: the part of an interval that thread overslept neither running nor
// waiting for a core is the machine's pause, and the stall without it the window's own.
class StallProbe
{
public:
    struct Split
    {
        double running = 0;
        double waiting = 0;
        double blocked = 0;
        double paused = 0; // of blocked, the machine's pause
    };

    StallProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(periodMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
    }
    ~StallProbe() { stopWatching(); }
    void start()
    {
        startWatching();
        m_worst = 0;
        m_worstOwn = 0;
        m_worstSplit = {};
        m_mostBlocked = 0;
        m_mostWaiting = 0;
        m_last = sched();
        m_tickStart = Clock::now();
        m_sinceTick.start();
        m_tick.start();
    }
    // The longest gap beyond the period, in ms.
    qint64 stop()
    {
        m_tick.stop();
        stopWatching();
        return m_worst;
    }
    // The longest gap beyond the period with the machine's pauses taken out, in ms.
    qint64 worstOwn() const { return m_worstOwn; }
    // How the longest gap's interval was spent.
    Split worstSplit() const { return m_worstSplit; }
    // The most of any one interval spent blocked, and waiting for a core, in ms.
    double mostBlocked() const { return m_mostBlocked; }
    double mostWaiting() const { return m_mostWaiting; }
    QString account() const { return describe(m_worstSplit); }
    static QString describe(const Split& split)
    {
        return QStringLiteral("running %1 ms, waiting for a core %2 ms, blocked %3 ms, of which the machine "
                              "paused every thread %4 ms")
            .arg(split.running, 0, 'f', 1)
            .arg(split.waiting, 0, 'f', 1)
            .arg(split.blocked, 0, 'f', 1)
            .arg(split.paused, 0, 'f', 1);
    }

private:
    static constexpr int periodMs = 10;
    using Clock = std::chrono::steady_clock;

    // A time the sleeping thread overslept neither running nor waiting for a core.
    struct Pause
    {
        Clock::time_point from;
        Clock::time_point to;
        double blocked; // ms
    };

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

    void startWatching()
    {
        stopWatching();
        m_pauses.clear();
        m_watching = true;
        m_watcher = std::thread([this] {
            while (m_watching) {
                const Sched before = sched();
                const Clock::time_point from = Clock::now() + std::chrono::milliseconds(periodMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
                const Clock::time_point to = Clock::now();
                const Sched after = sched();
                const double over = std::chrono::duration<double, std::milli>(to - from).count();
                const double blocked = over - (after.running - before.running) / 1e6 - (after.waiting - before.waiting) / 1e6;
                if (blocked > 1) {
                    std::lock_guard<std::mutex> lock(m_pausesMutex);
                    m_pauses.push_back({ from, to, blocked });
                }
            }
        });
    }
    void stopWatching()
    {
        m_watching = false;
        if (m_watcher.joinable())
            m_watcher.join();
    }
    // How much of the interval the sleeping thread spent paused.
    double pausedWithin(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard<std::mutex> lock(m_pausesMutex);
        double paused = 0;
        for (const Pause& pause : m_pauses) {
            const Clock::time_point a = std::max(from, pause.from);
            const Clock::time_point b = std::min(to, pause.to);
            if (a < b)
                paused += std::min(pause.blocked, std::chrono::duration<double, std::milli>(b - a).count());
        }
        // Pauses before this interval are not needed again.
        m_pauses.erase(std::remove_if(m_pauses.begin(), m_pauses.end(), [&](const Pause& pause) { return pause.to < from; }),
            m_pauses.end());
        return paused;
    }

    void tick()
    {
        const double interval = m_sinceTick.nsecsElapsed() / 1e6;
        const Clock::time_point tickEnd = Clock::now();
        const Sched now = sched();
        Split split;
        split.running = (now.running - m_last.running) / 1e6;
        split.waiting = (now.waiting - m_last.waiting) / 1e6;
        split.blocked = std::max(0.0, interval - split.running - split.waiting - periodMs);
        split.paused = std::min(split.blocked, pausedWithin(m_tickStart, tickEnd));
        const qint64 gap = qint64(interval) - periodMs;
        if (gap > m_worst) {
            m_worst = gap;
            m_worstSplit = split;
        }
        m_worstOwn = std::max(m_worstOwn, qint64(interval - split.paused) - periodMs);
        m_mostBlocked = std::max(m_mostBlocked, split.blocked);
        m_mostWaiting = std::max(m_mostWaiting, split.waiting);
        m_last = now;
        m_tickStart = tickEnd;
        m_sinceTick.restart();
    }

    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_worst = 0;
    qint64 m_worstOwn = 0;
    Split m_worstSplit;
    double m_mostBlocked = 0;
    double m_mostWaiting = 0;
    Sched m_last;
    Clock::time_point m_tickStart;
    std::thread m_watcher;
    std::atomic<bool> m_watching{ false };
    std::mutex m_pausesMutex;
    std::vector<Pause> m_pauses;
};
