#pragma once

#include <QObject>
#include <QThread>

// Frees documents that nothing refers to any more on a thread of its own: a large one
// takes a good part of a second to free, in which the window's thread would not answer.
class DocumentDisposal : public QObject
{
    Q_OBJECT
public:
    explicit DocumentDisposal(QObject* parent = nullptr);
    // Waits until every document handed over is freed.
    ~DocumentDisposal() override;

    // Takes doomed, an object tree of the calling thread that nothing outside it uses
    // any more. It leaves this thread once the objects this thread has already been asked
    // to delete later (views let go of it) are gone, and is freed on the other thread.
    void dispose(QObject* doomed);
    // Blocks until everything handed over so far is freed.
    void waitForDone();

private:
    class HandOver;
    void handOver(QObject* doomed);

    QThread m_thread;
};
