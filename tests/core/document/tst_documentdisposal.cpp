#include "documentdisposal.h"
#include "hangceiling.h"
#include "testenvironment.h"

#include <QPointer>
#include <QtTest>

#include <atomic>

namespace {

// Tells on which thread it was freed, and what had gone before it.
class Witness : public QObject
{
public:
    Witness(QObject* parent, std::atomic<QThread*>& freedOn, const QPointer<QObject>& before, std::atomic<bool>& beforeGone)
        : QObject(parent)
        , m_freedOn(freedOn)
        , m_before(before)
        , m_beforeGone(beforeGone)
    {
    }
    ~Witness() override
    {
        m_beforeGone = m_before.isNull();
        m_freedOn = QThread::currentThread();
    }

private:
    std::atomic<QThread*>& m_freedOn;
    QPointer<QObject> m_before;
    std::atomic<bool>& m_beforeGone;
};

} // namespace

class TestDocumentDisposal : public QObject
{
    Q_OBJECT
private slots:
    // A tree handed over goes on the other thread, after what this thread was asked to
    // delete later before it, and nobody here hears of its end.
    void freedElsewhereAfterWhatWentBefore()
    {
        auto* view = new QObject;
        view->deleteLater();
        auto* document = new QObject;
        auto* table = new QObject(document);
        std::atomic<QThread*> freedOn { nullptr };
        std::atomic<bool> viewGone { false };
        new Witness(table, freedOn, QPointer<QObject>(view), viewGone);
        QObject listener;
        int told = 0;
        connect(table, &QObject::destroyed, &listener, [&told] { ++told; });

        DocumentDisposal disposal;
        const QPointer<QObject> gone = document;
        disposal.dispose(document);
        QVERIFY(!document->parent());
        VERDANO_TRY_VERIFY2(freedOn.load() != nullptr, "the document was never freed");
        QVERIFY(freedOn.load() != QThread::currentThread());
        QVERIFY(viewGone);
        VERDANO_TRY_VERIFY(gone.isNull());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(told, 0);
    }

    // The disposal goes only when what it was given is freed, also what is still waiting
    // for its turn on this thread.
    void goesAfterItsDocuments()
    {
        std::atomic<QThread*> freedFirst { nullptr };
        std::atomic<QThread*> freedWaiting { nullptr };
        std::atomic<bool> unused { false };
        {
            DocumentDisposal disposal;
            auto* first = new QObject;
            new Witness(first, freedFirst, QPointer<QObject>(), unused);
            disposal.dispose(first);
            disposal.waitForDone();
            QVERIFY(freedFirst.load() != nullptr);
            auto* waiting = new QObject;
            new Witness(waiting, freedWaiting, QPointer<QObject>(), unused);
            disposal.dispose(waiting);
        }
        QVERIFY(freedWaiting.load() != nullptr);
        QVERIFY(freedWaiting.load() != QThread::currentThread());
    }

    void nothingGivenIsNothingDone()
    {
        DocumentDisposal disposal;
        disposal.dispose(nullptr);
        disposal.waitForDone();
    }
};

VERDANO_TEST_MAIN(TestDocumentDisposal)
#include "tst_documentdisposal.moc"
