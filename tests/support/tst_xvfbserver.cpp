#include "testenvironment.h"
#include "xvfbserver.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

namespace {

const char* childVariable = "VERDANO_XVFB_CHILD";

// Whether a process lives and is no zombie.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.size() > end + 2 && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
}

} // namespace

class TestXvfbServer : public QObject
{
    Q_OBJECT

private slots:
    // A test process killed while its X server runs takes the server with it.
    void serverEndsWithAKilledTest()
    {
        QTemporaryDir dir;
        const QString told = dir.filePath("server");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), told);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        const auto stopChild = qScopeGuard([&] {
            child.kill();
            child.waitForFinished(hangCeilingMs);
        });
        VERDANO_TRY_VERIFY(QFile::exists(told));
        QFile file(told);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 server = file.readAll().trimmed().toLongLong();
        QVERIFY(server > 0);
        QVERIFY(processAlive(server));
        QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
        QVERIFY(child.waitForFinished(hangCeilingMs));
        VERDANO_TRY_VERIFY(!processAlive(server));
    }

    // A server that goes with its object, as every test that ends well lets it.
    void serverEndsWithItsObject()
    {
        qint64 server = 0;
        {
            XvfbServer x;
            QVERIFY(x.start());
            QVERIFY(x.display().startsWith(':'));
            server = x.processId();
            QVERIFY(processAlive(server));
        }
        QVERIFY(!processAlive(server));
    }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    const QString told = qEnvironmentVariable(childVariable);
    if (!told.isEmpty()) {
        // The killed test: it starts its server, tells its process, and waits to be killed.
        QCoreApplication app(argc, argv);
        XvfbServer x;
        if (!x.start())
            return 1;
        QFile file(told + QStringLiteral(".tmp"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(x.processId())) <= 0)
            return 1;
        file.close();
        QFile::rename(told + QStringLiteral(".tmp"), told);
        for (;;)
            ::pause();
    }
    QApplication app(argc, argv);
    environment.initApplication();
    TestXvfbServer tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_xvfbserver.moc"
