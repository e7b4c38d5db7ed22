#include "documentdisposal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QMetaObject>

// Posted for deletion when the document is given up, it is deleted after the views
// deleted later before it, which may still read the document until they go.
class DocumentDisposal::HandOver : public QObject
{
public:
    HandOver(QObject* doomed, DocumentDisposal* disposal)
        : QObject(disposal)
        , m_doomed(doomed)
    {
    }
    ~HandOver() override
    {
        if (m_doomed)
            static_cast<DocumentDisposal*>(parent())->handOver(m_doomed);
    }

private:
    QObject* m_doomed;
};

DocumentDisposal::DocumentDisposal(QObject* parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("DocumentDisposal"));
}

DocumentDisposal::~DocumentDisposal()
{
    // Documents still waiting for their turn here go now, behind the others.
    qDeleteAll(findChildren<HandOver*>(QString(), Qt::FindDirectChildrenOnly));
    m_thread.quit();
    // The thread deletes what was left for it to delete later before it ends.
    m_thread.wait();
}

void DocumentDisposal::dispose(QObject* doomed)
{
    if (!doomed)
        return;
    doomed->setParent(nullptr);
    (new HandOver(doomed, this))->deleteLater();
}

void DocumentDisposal::handOver(QObject* doomed)
{
    // A queued report of its end would reach this thread when another object may live
    // at its address: nobody here hears of it.
    static const QMetaMethod destroyed = QMetaMethod::fromSignal(&QObject::destroyed);
    QList<QObject*> objects = doomed->findChildren<QObject*>();
    objects.append(doomed);
    for (QObject* object : qAsConst(objects))
        QObject::disconnect(object, destroyed, nullptr, QMetaMethod());
    if (!m_thread.isRunning())
        m_thread.start(QThread::LowPriority);
    doomed->moveToThread(&m_thread);
    doomed->deleteLater();
}

void DocumentDisposal::waitForDone()
{
    // Pending hand-overs first, then a turn of the other thread behind its deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qDeleteAll(findChildren<HandOver*>(QString(), Qt::FindDirectChildrenOnly));
    if (!m_thread.isRunning())
        return;
    auto* marker = new QObject;
    marker->moveToThread(&m_thread);
    QMetaObject::invokeMethod(marker, [marker] { marker->deleteLater(); }, Qt::BlockingQueuedConnection);
}
