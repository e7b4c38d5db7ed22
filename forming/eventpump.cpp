#include "eventpump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace {

bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // Only the window system's request; the program's own closes pass.
        return event->spontaneous();
    default:
        return false;
    }
}

// Swallows user input for as long as it lives. The events are let through
// the event loop rather than excluded from it: excluded input stays queued
// and would all be replayed the moment the run ends.
class InputDropper : public QObject
{
public:
    InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event))
            return QObject::eventFilter(watched, event);
        // A refused close keeps the window open; a refused drop is no drop.
        event->ignore();
        return true;
    }
};

} // namespace

void pumpEventsWithoutInput()
{
    if (!QCoreApplication::instance())
        return;
    const InputDropper dropper;
    QCoreApplication::processEvents();
}

bool runWithoutInput(const std::function<bool()>& work)
{
    bool result = false;
    std::unique_ptr<QThread> thread(QThread::create([&result, &work] { result = work(); }));
    const InputDropper dropper;
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // finished reaches the loop queued, so it is not lost when the work ends before exec().
    loop.exec();
    thread->wait();
    return result;
}
