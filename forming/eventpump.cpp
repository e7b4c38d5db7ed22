#include "eventpump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

void pumpEventsWithoutInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool runWithoutInput(const std::function<bool()>& work)
{
    bool result = false;
    std::unique_ptr<QThread> thread(QThread::create([&result, &work] { result = work(); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // finished reaches the loop queued, so it is not lost when the work ends before exec().
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    return result;
}
