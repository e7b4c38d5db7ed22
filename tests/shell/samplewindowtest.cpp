#include "samplewindowtest.h"

#include "documentfixture.h"
#include "screenshot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

void SampleWindowTest::initTestCase()
{
    initShellResourcePaths();
    installQtRussian();
}

void SampleWindowTest::init()
{
    startAfresh(m_dir);
    QVERIFY(m_dir->isValid());
    m_sample = copySample(m_dir->path());
}

void SampleWindowTest::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    // Views released by a close go with the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
