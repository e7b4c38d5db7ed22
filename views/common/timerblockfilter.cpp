/*
 * Event filter that eats every Timer event and passes all others through.
 */
#include "timerblockfilter.h"

#include <QEvent>

TimerBlockFilter::TimerBlockFilter(QObject* parent)
    : QObject(parent)
{ }

bool TimerBlockFilter::eventFilter(QObject*, QEvent* event)
{
    return event->type() == QEvent::Timer;
}
