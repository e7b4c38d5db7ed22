#include "hangceiling.h"
#include "processorgroup.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray markName = "VERDANO_QUERY_RUN";

// Whether a process lives and is no zombie.
bool processAlive(qint64 pid)
{
    const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

// A shell that leads a group of its own, as the query processor does.
class GroupLeader : public QProcess
{
public:
    GroupLeader(const QString& script, const QByteArray& mark, int record)
        : m_record(record)
        , m_starter(::getpid())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(markName), QString::fromLatin1(mark));
        setProcessEnvironment(environment);
        setProgram("/bin/sh");
        setArguments({ "-c", script });
    }

protected:
    void setupChildProcess() override { enterOwnProcessGroup(m_starter, m_record); }

private:
    int m_record;
    pid_t m_starter;
};

} // namespace

class TestProcessorGroup : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QByteArray pathBytes(const QString& name) const { return QFile::encodeName(path(name)); }
    qint64 pidIn(const QString& name) const { return readFile(path(name)).trimmed().toLongLong(); }

    // A worker that notes its process id and then works on, in the background of the script.
    QByteArray worker(const QString& name, const QByteArray& prefix = QByteArray()) const
    {
        return prefix + "sh -c 'echo $$ > \"" + pathBytes(name + ".tmp") + "\"; mv \"" + pathBytes(name + ".tmp")
            + "\" \"" + pathBytes(name) + "\"; while :; do sleep 1; done' &\n";
    }

private slots:
    void init() { m_dir = new QTemporaryDir; }
    void cleanup()
    {
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
    }

    // The child leads its own group and writes the group's id before it runs the program; one
    // whose starter is no longer its parent ends before it runs anything.
    void childEntersItsOwnGroup_data()
    {
        QTest::addColumn<bool>("starterIsParent");
        QTest::newRow("started by its parent") << true;
        QTest::newRow("its starter gone") << false;
    }
    void childEntersItsOwnGroup()
    {
        QFETCH(bool, starterIsParent);
        const int record = ::open(pathBytes("record").constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        QVERIFY(record >= 0);
        const auto closeRecord = qScopeGuard([record] { ::close(record); });
        // A starter that is not the parent stands for one that died before the death signal
        // was set: the child then has another parent.
        const pid_t starter = starterIsParent ? ::getpid() : ::getpid() + 1;
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            enterOwnProcessGroup(starter, record);
            ::_exit(::getpgid(0) == ::getpid() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), starterIsParent ? 0 : 127);
        QCOMPARE(readFile(path("record")), starterIsParent ? QByteArray::number(child) + "\n" : QByteArray());
    }

    // What is left of a killed run's group is ended once one of its live members carries the
    // run's mark: a member that dropped its environment goes with the group; a group that
    // carries no such mark is another's and stays. The group of the run going on is the run's
    // whole, a worker that started with an environment of its own after its leader ended too.
    void groupEnded_data()
    {
        QTest::addColumn<bool>("goingOn");
        QTest::addColumn<bool>("leaderStays");
        QTest::addColumn<QByteArray>("workerPrefix");
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<bool>("ended");
        const QByteArray own = "run-1:aa";
        const QByteArray bare = "env -i ";
        QTest::newRow("leader and worker") << false << true << QByteArray() << own << true;
        QTest::newRow("the worker alone, its leader gone") << false << false << QByteArray() << own << true;
        QTest::newRow("a worker without the environment") << false << true << bare << own << true;
        QTest::newRow("another run's group") << false << true << QByteArray() << QByteArray("run-2:bb") << false;
        QTest::newRow("a killed run's unmarked worker, its leader gone")
            << false << false << bare << own << false;
        QTest::newRow("the run's worker without the environment, its leader gone")
            << true << false << bare << own << true;
        QTest::newRow("the run's leader and worker") << true << true << QByteArray() << own << true;
    }
    void groupEnded()
    {
        QFETCH(bool, goingOn);
        QFETCH(bool, leaderStays);
        QFETCH(QByteArray, workerPrefix);
        QFETCH(QByteArray, mark);
        QFETCH(bool, ended);
        const int record = ::open(pathBytes("record").constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        QVERIFY(record >= 0);
        const auto closeRecord = qScopeGuard([record] { ::close(record); });
        GroupLeader leader(
            worker("worker", workerPrefix) + (leaderStays ? "while :; do sleep 1; done\n" : "exit 0\n"), mark, record);
        leader.start();
        const auto stop = qScopeGuard([&] {
            if (const qint64 group = readFile(path("record")).trimmed().toLongLong(); group > 1)
                ::kill(pid_t(-group), SIGKILL);
            leader.waitForFinished(hangCeilingMs);
        });
        QVERIFY(leader.waitForStarted(hangCeilingMs));
        const qint64 leaderPid = leader.processId();
        VERDANO_TRY_VERIFY(QFile::exists(path("worker")));
        const qint64 group = readFile(path("record")).trimmed().toLongLong();
        QCOMPARE(group, leaderPid);
        const qint64 workerPid = pidIn("worker");
        QCOMPARE(qint64(::getpgid(pid_t(workerPid))), group);
        if (!leaderStays)
            VERDANO_TRY_VERIFY(leader.state() == QProcess::NotRunning);

        QVERIFY(goingOn ? endRunGroup(pid_t(group)) : endProcessGroup(pid_t(group), markName + "=run-1:aa"));
        QCOMPARE(processAlive(workerPid), !ended);
        if (leaderStays)
            QCOMPARE(processAlive(leaderPid), !ended);
    }
};

VERDANO_TEST_MAIN(TestProcessorGroup)
#include "tst_processorgroup.moc"
