/*
 * Tests AppIpcManager, which lets one process own an open document through a local socket named
 * after the file, and documentServerName, which gives that name. Peers are second runs of this
 * binary with --peer, driven through PeerProcess, and report "listening", "not listening",
 * "raised" and "already opened" as lines. The tests cover one name for every spelling of a file,
 * finding and raising an owner, a socket only its user can reach, exact messages, connections that
 * are closed and do not pile up, replacing a killed owner's socket, and never taking a live name.
 * init gives each test a new folder with real/пакет.vdp and records its canonical path and
 * expected socket path; cleanup keeps the folder when the test failed.
 */
#include "appipcmanager.h"
#include "peerprocess.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Creates the file empty, or empties it; whether it could be opened for writing.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TestAppIpcManager : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath("real"));
        m_doc = m_dir->filePath("real/пакет.vdp");
        QVERIFY(touch(m_doc));
        // canonicalFilePath needs the file to exist, which is why it is touched first; the
        // canonical form is what links and relative spellings resolve to.
        m_doc = QFileInfo(m_doc).canonicalFilePath();
        m_socket = AppIpcManager::socketPath(documentServerName(m_doc));
        QVERIFY(!m_socket.isEmpty());
    }
    void cleanup()
    {
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
    }

    void nameOfFixedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // Fixed names: two spellings of the root folder give one name, and a path that does not
        // exist gets the single name of its row.
        QTest::newRow("root") << "/" << "42099b4af021e53fd8fd4e056c2568";
        QTest::newRow("root, other spelling") << "/tmp/.." << "42099b4af021e53fd8fd4e056c2568";
        QTest::newRow("missing file: empty text") << "/no/such/file.vdp" << "da39a3ee5e6b4b0d3255bfef956018";
    }
    void nameOfFixedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(documentServerName(path), name);
    }

    void spellingsOfOneFileShareTheName()
    {
        // A link to the folder, a link to the file and a current folder inside real give four more
        // spellings of the same file.
        QVERIFY(QFile::link(m_dir->filePath("real"), m_dir->filePath("folderlink")));
        QVERIFY(QFile::link(m_doc, m_dir->filePath("filelink.vdp")));
        QVERIFY(QDir::setCurrent(m_dir->filePath("real")));
        const QString name = documentServerName(m_doc);
        QCOMPARE(name.size(), 30);
        QCOMPARE(documentServerName(m_dir->filePath("folderlink/пакет.vdp")), name);
        QCOMPARE(documentServerName(m_dir->filePath("filelink.vdp")), name);
        QCOMPARE(documentServerName("пакет.vdp"), name);
        QCOMPARE(documentServerName("../real/./пакет.vdp"), name);
        QVERIFY(touch(m_dir->filePath("real/другой.vdp")));
        // Another file in the same folder must get a different name.
        QVERIFY(documentServerName("другой.vdp") != name);
    }

    void ownerInAnotherProcessIsFoundAndRaised()
    {
        QVERIFY(QFile::link(m_dir->filePath("real"), m_dir->filePath("folderlink")));
        PeerProcess owner;
        // The owner opens the file through the folder link, while this process asks by a path
        // relative to m_dir; both resolve to one file, so to one socket.
        QVERIFY(owner.start({"own", m_dir->filePath("folderlink/пакет.vdp")}));
        QVERIFY(owner.waitForLine("listening"));

        QVERIFY(QDir::setCurrent(m_dir->path()));
        // The static check also asks the owner to raise, which the owner reports as "raised".
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen("real/пакет.vdp"));
        QVERIFY(owner.waitForLine("raised"));
        QVERIFY(touch(m_dir->filePath("real/другой.vdp")));
        QVERIFY(!AppIpcManager::isDocumentAlreadyOpen("real/другой.vdp"));
        // An empty path never counts as open.
        QVERIFY(!AppIpcManager::isDocumentAlreadyOpen(QString()));

        AppIpcManager second;
        QSignalSpy found(&second, &AppIpcManager::documentAlreadyOpened);
        // Through an instance the find comes as the documentAlreadyOpened signal, possibly later,
        // so the count is awaited; it raises the owner a second time.
        second.checkDocumentAlreadyOpen(m_doc);
        VERDANO_TRY_COMPARE(found.count(), 1);
        QVERIFY(owner.waitForLine("raised", 2));

        QVERIFY(owner.finish());
        QVERIFY(!QFile::exists(m_socket)); // a clean end gives the name up
        QVERIFY(!AppIpcManager::isDocumentAlreadyOpen(m_doc));
    }

    void socketIsPrivateToTheUser()
    {
        AppIpcManager manager;
        manager.checkDocumentAlreadyOpen(m_doc);
        manager.startListening();
        QVERIFY(manager.isListening());

        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QCOMPARE(QFileInfo(m_socket).absolutePath(), runtime);
        QCOMPARE(QFileInfo(m_socket).fileName(), documentServerName(m_doc));
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The runtime folder has owner read, write and search bits and none for group or others.
        QCOMPARE(QFileInfo(runtime).permissions() & (ownerOnly | others), ownerOnly);
        QVERIFY(QFileInfo::exists(m_socket));
        // The socket file itself grants nothing to group or others.
        QCOMPARE(QFileInfo(m_socket).permissions() & others, QFile::Permissions());

        manager.stopListening();
        QVERIFY(!manager.isListening());
        QVERIFY(!QFile::exists(m_socket));
    }

    void onlyTheExactMessageRaises_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("raises");
        QTest::newRow("raise") << QByteArray("raise") << 1;
        // Only the five bytes "raise" count: a trailing newline, a short, a doubled or an upper
        // case message raises nothing.
        QTest::newRow("raise and newline") << QByteArray("raise\n") << 0;
        QTest::newRow("short") << QByteArray("rais") << 0;
        QTest::newRow("twice") << QByteArray("raiseraise") << 0;
        QTest::newRow("upper case") << QByteArray("RAISE") << 0;
    }
    void onlyTheExactMessageRaises()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, raises);
        AppIpcManager manager;
        QSignalSpy raised(&manager, &AppIpcManager::raiseRequested);
        manager.checkDocumentAlreadyOpen(m_doc);
        manager.startListening();
        QVERIFY(manager.isListening());

        QLocalSocket client;
        client.connectToServer(m_socket);
        QVERIFY(client.waitForConnected(hangCeilingMs));
        client.write(message);
        QVERIFY(client.waitForBytesWritten(hangCeilingMs));
        // The owner reads one message and closes the connection itself.
        VERDANO_TRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(raised.count(), raises);
    }

    void connectionsDoNotPileUp()
    {
        AppIpcManager manager;
        QSignalSpy raised(&manager, &AppIpcManager::raiseRequested);
        manager.checkDocumentAlreadyOpen(m_doc);
        manager.startListening();
        // Open descriptors are counted through /proc/self/fd; after 200 connections and the
        // deferred deletes, fewer than 10 more may remain, so the owner gives each connection up.
        // The message "x" must never raise.
        const int openBefore = int(QDir("/proc/self/fd").count());
        for (int i = 0; i < 200; ++i) {
            QLocalSocket client;
            client.connectToServer(m_socket);
            QVERIFY(client.waitForConnected(hangCeilingMs));
            client.write("x");
            QVERIFY(client.waitForBytesWritten(hangCeilingMs));
            VERDANO_TRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(int(QDir("/proc/self/fd").count()) < openBefore + 10);
        QCOMPARE(raised.count(), 0);
    }

    // A peer of the same user that connects and says nothing must not hold a connection,
    // and a descriptor of the owner, for ever.
    void silentConnectionsAreClosed()
    {
        AppIpcManager manager;
        QSignalSpy raised(&manager, &AppIpcManager::raiseRequested);
        manager.checkDocumentAlreadyOpen(m_doc);
        manager.startListening();
        QVERIFY(manager.isListening());
        const int openBefore = int(QDir("/proc/self/fd").count());

        std::vector<std::unique_ptr<QLocalSocket>> clients;
        std::vector<std::unique_ptr<QSignalSpy>> closed;
        // Twenty clients connect and send nothing; the owner must drop each of them within
        // hangCeilingMs, checked through its disconnected spy.
        for (int i = 0; i < 20; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            closed.push_back(std::make_unique<QSignalSpy>(clients.back().get(), &QLocalSocket::disconnected));
            clients.back()->connectToServer(m_socket);
            QVERIFY(clients.back()->waitForConnected(hangCeilingMs));
        }
        for (const auto& spy : closed) {
            if (spy->isEmpty())
                QVERIFY(spy->wait(hangCeilingMs));
        }
        // With the client sockets gone and deferred deletes run, at most four descriptors more
        // than before may stay open.
        clients.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VERDANO_TRY_VERIFY(int(QDir("/proc/self/fd").count()) < openBefore + 5);

        // The owner still hears the next peer.
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(m_doc));
        VERDANO_TRY_COMPARE(raised.count(), 1);
    }

    void staleSocketOfAKilledOwnerIsReplaced()
    {
        PeerProcess owner;
        QVERIFY(owner.start({"own", m_doc}));
        QVERIFY(owner.waitForLine("listening"));
        // A kill gives the owner no chance to clean up, so its socket file stays while no one
        // answers on it.
        owner.process.kill();
        QVERIFY(owner.process.waitForFinished(hangCeilingMs));
        QVERIFY(QFileInfo::exists(m_socket)); // left behind
        QVERIFY(!AppIpcManager::isDocumentAlreadyOpen(m_doc));

        AppIpcManager manager;
        QSignalSpy found(&manager, &AppIpcManager::documentAlreadyOpened);
        QSignalSpy raised(&manager, &AppIpcManager::raiseRequested);
        // A new manager finds no live owner and listens on the name, replacing the stale file.
        manager.checkDocumentAlreadyOpen(m_doc);
        manager.startListening();
        QVERIFY(manager.isListening());
        QCOMPARE(found.count(), 0);

        PeerProcess second;
        // The "try" peer finds this manager, says "already opened" and quits through its queued
        // connection.
        QVERIFY(second.start({"try", m_doc}));
        QVERIFY(second.waitForLine("already opened"));
        VERDANO_TRY_COMPARE(raised.count(), 1);
        // The peer quits by itself once it found the owner; finishing it then is no failure.
        VERDANO_TRY_COMPARE(second.process.state(), QProcess::NotRunning);
        QVERIFY(second.finish());
    }

    void ownerStaysReachableAfterASecondProcessTried()
    {
        PeerProcess owner;
        QVERIFY(owner.start({"own", m_doc}));
        QVERIFY(owner.waitForLine("listening"));

        // The second process runs the whole open road: check, then listen,
        // then quit; none of it may take the name from the owner.
        PeerProcess second;
        // The peer checks, finds the owner, still tries to listen, fails and says "not listening".
        QVERIFY(second.start({"try", m_doc}));
        QVERIFY(second.waitForLine("already opened"));
        QVERIFY(second.waitForLine("not listening"));
        QVERIFY(second.finish());
        QVERIFY(owner.waitForLine("raised"));

        {
            AppIpcManager third;
            QSignalSpy found(&third, &AppIpcManager::documentAlreadyOpened);
            third.checkDocumentAlreadyOpen(m_doc);
            VERDANO_TRY_COMPARE(found.count(), 1);
            // A third manager that found the owner must not listen either; leaving this scope
            // destroys it without removing the owner's socket file.
            third.startListening();
            QVERIFY(!third.isListening());
        }
        QVERIFY(owner.waitForLine("raised", 2));
        QVERIFY(QFileInfo::exists(m_socket));
        // The static check raises the owner a third time, so it still answers after three others
        // came and went.
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(m_doc));
        QVERIFY(owner.waitForLine("raised", 3));
    }

    void listeningNeverTakesALiveName()
    {
        // The owner appears between our check and our listening.
        AppIpcManager late;
        QSignalSpy found(&late, &AppIpcManager::documentAlreadyOpened);
        // The check runs before any owner exists, so nothing is found; the later startListening
        // meets the live owner and logs the expected warning.
        late.checkDocumentAlreadyOpen(m_doc);
        PeerProcess owner;
        QVERIFY(owner.start({"own", m_doc}));
        QVERIFY(owner.waitForLine("listening"));

        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Failed to listen: another process owns " + documentServerName(m_doc)));
        late.startListening();
        QVERIFY(!late.isListening());
        late.stopListening();
        QCOMPARE(found.count(), 0);
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(m_doc));
        QVERIFY(owner.waitForLine("raised"));
    }

    void ownNameIsNotAnotherOwner()
    {
        AppIpcManager manager;
        QSignalSpy found(&manager, &AppIpcManager::documentAlreadyOpened);
        QSignalSpy raised(&manager, &AppIpcManager::raiseRequested);
        manager.checkDocumentAlreadyOpen(m_doc);
        manager.startListening();
        QVERIFY(manager.isListening());

        // The same file opened again in this process.
        manager.checkDocumentAlreadyOpen(m_doc);
        // Lets this manager serve whatever connection the second check made before listening is
        // asked again.
        QCoreApplication::processEvents();
        manager.startListening();
        QVERIFY(manager.isListening());
        QCOMPARE(found.count(), 0);
        QCOMPARE(raised.count(), 0);
        // A static check from this process reaches its own listening manager and raises it once.
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(m_doc));
        VERDANO_TRY_COMPARE(raised.count(), 1);
    }

    void busyOwnerStillCounts()
    {
        // An owner deep in long work does not serve its event loop; the
        // system still accepts connections on its behalf.
        PeerProcess owner;
        QVERIFY(owner.start({"own-busy", m_doc}));
        QVERIFY(owner.waitForLine("listening"));
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(m_doc));

        AppIpcManager late;
        late.checkDocumentAlreadyOpen(m_doc);
        late.startListening();
        // The late manager must not listen on the name of a busy owner.
        QVERIFY(!late.isListening());
        late.stopListening();

        // Closing stdin lets the busy peer leave its read loop and enter its event loop, where it
        // serves the waiting connections, says "raised" and quits; finish reads that output.
        QVERIFY(owner.finish());
        QVERIFY(owner.waitForLine("raised"));
    }

    void emptyPathNeverListens()
    {
        AppIpcManager manager;
        manager.checkDocumentAlreadyOpen(QString());
        manager.startListening();
        QVERIFY(!manager.isListening());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_doc;
    QString m_socket;
};

namespace {

// "own": opens the file the way the program does and stays its owner until
// its standard input closes. "try": the same road, for a file someone owns.
// "own-busy": an owner that serves no events until its standard input closes.
int runPeer(const QStringList& args)
{
    // A mode and a path are expected; anything else ends with code 2, which finish reports as
    // failure.
    if (args.size() != 2)
        return 2;
    const bool busy = args.at(0) == QLatin1String("own-busy");
    QCoreApplication* app = QCoreApplication::instance();
    AppIpcManager manager;
    QObject::connect(&manager, &AppIpcManager::raiseRequested, [] { peerSay("raised"); });
    QObject::connect(&manager, &AppIpcManager::documentAlreadyOpened, [] { peerSay("already opened"); });
    // Queued, so the quit is handled once exec runs instead of being lost before the event loop
    // exists.
    QObject::connect(&manager, &AppIpcManager::documentAlreadyOpened, app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The same order as the program: check first, then listen.
    manager.checkDocumentAlreadyOpen(args.at(1));
    manager.startListening();
    peerSay(manager.isListening() ? "listening" : "not listening");
    if (busy) {
        char c;
        // Busy mode reads stdin until it closes and serves no events meanwhile.
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
        // Once stdin closes, the first raise ends the busy peer.
        QObject::connect(&manager, &AppIpcManager::raiseRequested, app, &QCoreApplication::quit);
        return QCoreApplication::exec();
    }
    // Other modes serve events until stdin closes.
    quitWhenStdinCloses(*app);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    // The test environment is set up before the application exists and applied to it right after.
    TestEnvironment environment;
    QApplication app(argc, argv);
    environment.initApplication();
    const QStringList args = app.arguments();
    // The --peer argument turns this run into a peer; every other run executes the test class.
    if (args.size() > 1 && args.at(1) == QLatin1String("--peer"))
        return runPeer(args.mid(2));
    TestAppIpcManager tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_appipcmanager.moc"
