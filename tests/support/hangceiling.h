#pragma once

#include <QTest>

// How long a test waits for something that must happen (a signal, a file, a window, a process
// end): long enough that only a hang reaches it, however loaded the machine. A test states what
// must happen, never how fast; speed is shown by the benchmarks.
constexpr int hangCeilingMs = 120000;

// Qt's QTRY_* short forms wait 5 s, which a busy machine can pass while nothing is wrong; these
// wait up to the ceiling. Qt's own macros keep their meaning. (On a failure Qt waits twice as
// long again to report whether the condition came true later, so a real hang ends the test after
// three ceilings.)
#define VERDANO_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), hangCeilingMs)
#define VERDANO_TRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), hangCeilingMs)
#define VERDANO_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), expected, hangCeilingMs)
