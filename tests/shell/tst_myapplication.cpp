/*
 * Checks how the application object handles the desktop's file-open request. It passes the request
 * to the main window it holds, which asks the save question when the current package is modified.
 * Without a window, the request goes unhandled. ScriptedUser queues the answers to that question
 * and records what was asked. Each test registers a stack-local window in
 * MyApplication::mainWindow, so cleanup must reset that pointer before the next test runs.
 */
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "globalsettingsreset.h"
#include "mainwindow.h"
#include "myapplication.h"
#include "nesttable.h"
#include "packholder.h"
#include "testenvironment.h"

#include <QFileOpenEvent>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The exact prompt text that the modified rows expect the user to be asked, and the only one they
// expect.
const QString saveQuestion = "Данные в пакете модифицированы.\nХотите сохранить?";

} // namespace

// The desktop's request to open a document, as the application object receives it.
class TestMyApplication : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(qobject_cast<MyApplication*>(qApp));
        initShellResourcePaths();
    }

    void init()
    {
        startAfresh(m_dir);
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The window registered in fileOpenEvent is destroyed with that test;
        // fileOpenEventWithoutWindow relies on this pointer being null again.
        static_cast<MyApplication*>(qApp)->mainWindow = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void fileOpenEvent_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        // Trace of "modified, Cancel": a Cancel answer is queued, the question is asked once, and
        // the window keeps the first file, still modified.
        QTest::newRow("not modified") << false << int(QMessageBox::NoButton) << true;
        QTest::newRow("modified, Cancel") << true << int(QMessageBox::Cancel) << false;
        QTest::newRow("modified, Discard") << true << int(QMessageBox::Discard) << true;
    }

    void fileOpenEvent()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, opened);
        const QString first = copySample(m_dir->path());
        const QString second = copySample(m_dir->path(), "second.vdp");
        ScriptedUser user;
        // NoButton marks the row where no dialog may appear, so no answer is queued.
        if (answer != QMessageBox::NoButton)
            user.buttonAnswers.enqueue(QMessageBox::StandardButton(answer));
        MainWindow window;
        static_cast<MyApplication*>(qApp)->mainWindow = &window;
        window.openFileName(first);
        QCOMPARE(window.curHolder->fileName, first);
        if (modified)
            modify(window);

        QFileOpenEvent event(second);
        // True means the application accepted the request rather than leaving it to the default
        // handling.
        QVERIFY(QCoreApplication::sendEvent(qApp, &event));
        QCOMPARE(user.texts(), modified ? QStringList(saveQuestion) : QStringList());
        QCOMPARE(window.curHolder->fileName, opened ? second : first);
        // Modified stays set only when the opening was refused.
        QCOMPARE(window.curHolder->modified, modified && !opened);
        if (window.curHolder->modified)
            window.curHolder->clear(); // nothing to ask when the window goes
    }

    // Before the window exists the request is the toolkit's own.
    void fileOpenEventWithoutWindow()
    {
        ScriptedUser user;
        QFileOpenEvent event(copySample(m_dir->path()));
        QVERIFY(!QCoreApplication::sendEvent(qApp, &event));
        QVERIFY(user.messages.isEmpty());
    }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    MyApplication app(argc, argv);
    environment.initApplication();
    TestMyApplication tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_myapplication.moc"
