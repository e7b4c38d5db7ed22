#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

// Nanoseconds per call, the best of several rounds.
inline double perCall(int calls, const std::function<void(int)>& call)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            call(i);
        best = std::min(best, double(timer.nsecsElapsed()) / calls);
    }
    return best;
}

// Edits go to 64 rows spread over the whole table, so that both sizes touch the
// same amount of memory per round and only the upkeep's own work differs.
inline int spreadRow(int i, int rows)
{
    return (i % 64) * (rows / 64) + 1;
}
