#pragma once

#include <QElapsedTimer>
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
