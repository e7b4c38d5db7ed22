/*
 * Starts the built program as a separate process on a private Xvfb server and drives it with
 * xdotool key presses. It checks window titles, window sizes, exit codes and stored settings; one
 * test calls commandLineFileName directly instead. The XvfbServer member is started once in
 * initTestCase and shared by every test, and init clears the settings before each test. Every wait
 * on a process or window uses hangCeilingMs, so a hung program fails the test instead of blocking
 * it. The X-error test puts a counting fake xdotool first on PATH for the server's searches.
 */
#include "programstart.h"
#include "testenvironment.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString verdano()
{
    // The program binary is expected next to this test executable.
    return QCoreApplication::applicationDirPath() + "/Verdano";
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A write counts as done only when every byte went out.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The program itself, started as the desktop starts it, on a private X server.
class TestProgramStart : public QObject
{
    Q_OBJECT

    XvfbServer m_x;

    // Focuses the window and presses the keys one after the other.
    bool pressKeys(const QByteArray& window, const QStringList& keys)
    {
        // ok is handed to each call, and the loop stops at the first failure so later keys are not
        // sent after a failed step.
        bool ok = false;
        // --sync waits until the window really has focus before any key is sent.
        m_x.xdotool({"windowfocus", "--sync", window}, &ok);
        for (int i = 0; ok && i < keys.size(); ++i)
            m_x.xdotool({"key", "--clearmodifiers", keys.at(i)}, &ok);
        return ok;
    }

    // A shown window with a matching title other than the given one; empty while there is none.
    QByteArray otherWindow(const QString& titlePattern, const QByteArray& other)
    {
        // Empty ids and the given window are skipped, and the first other match is returned.
        const QList<QByteArray> ids = m_x.searchWindows(titlePattern, false);
        for (const QByteArray& id : ids) {
            if (!id.isEmpty() && id != other)
                return id;
        }
        return QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(verdano()));
        QVERIFY2(m_x.start(), "Xvfb did not start");
    }

    void init()
    {
        // The test process's default QSettings is the store that the later checks expect the
        // program to have written. Clearing it keeps keys left by earlier runs from passing those
        // checks.
        QSettings().clear();
    }

    void commandLineFileName_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("empty") << QStringList{""} << QString();
        // Relative names, including "..", resolve against the working folder. An empty argument
        // counts as none, and only the first argument is used.
        QTest::newRow("relative") << QStringList{"packs/a.vdp"} << "CWD/packs/a.vdp";
        QTest::newRow("dot-dot") << QStringList{"../a.vdp"} << "PARENT/a.vdp";
        QTest::newRow("absolute") << QStringList{"/data/b.vdp"} << "/data/b.vdp";
        QTest::newRow("only the first") << QStringList{"/data/b.vdp", "/data/c.vdp"} << "/data/b.vdp";
    }

    void commandLineFileName()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("work");
        const QString cwd = dir.path() + "/work";
        QVERIFY(QDir::setCurrent(cwd));
        // storage owns the bytes, so the char* pointers collected into argv stay valid for the
        // call. Its first element plays the program name.
        QList<QByteArray> storage{"Verdano"};
        for (const QString& a : arguments)
            storage << a.toLocal8Bit();
        QVector<char*> argv;
        for (QByteArray& s : storage)
            argv << s.data();
        expected.replace("CWD", cwd).replace("PARENT", dir.path());
        QCOMPARE(::commandLineFileName(argv.size(), argv.data()), expected);
    }

    void fatalStartWithoutPackList_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("no file") << false;
        QTest::newRow("with a file") << true;
    }

    // Alone in a folder, the program finds no pack list: one message, then it ends with an error.
    void fatalStartWithoutPackList()
    {
        QFETCH(bool, withFile);
        QTemporaryDir dir;
        // The copied binary runs from an empty temporary folder, unlike the original, which sits
        // next to the test.
        const QString program = dir.path() + "/Verdano";
        QVERIFY(QFile::copy(verdano(), program));
        QStringList arguments;
        if (withFile) {
            QVERIFY(QFile::copy(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp"),
                                dir.path() + "/sample.vdp"));
            arguments << dir.path() + "/sample.vdp";
        }
        QProcess process;
        process.setProcessEnvironment(m_x.environment());
        // Forwarded channels send the program's output to the test log instead of an unread pipe.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        QVERIFY(process.waitForStarted(hangCeilingMs));
        // A title of exactly the program name marks the message box, not a main window, whose
        // title carries more parts.
        const QByteArray box = m_x.waitForWindow("^Verdano$");
        QVERIFY2(!box.isEmpty(), "no message box");
        bool ok = false;
        m_x.xdotool({"windowfocus", "--sync", box}, &ok);
        QVERIFY(ok);
        // Return presses the box's default button, and only after that may the program exit.
        m_x.xdotool({"key", "--clearmodifiers", "Return"}, &ok);
        QVERIFY(ok);
        QVERIFY(process.waitForFinished(hangCeilingMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 1 marks the fatal start, as distinct from a crash.
        QCOMPARE(process.exitCode(), 1);
        // Nothing of a window was kept: it never showed, so nothing was written.
        QVERIFY(!QSettings().contains("windowGeometry"));
    }

    // A file naming no known structure, given on the command line: the structure dialog is the only
    // window while it asks, and closing it must not end the run.
    void commandLineFileOfUnknownStructure()
    {
        QTemporaryDir dir;
        QByteArray text = readFile(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp"));
        QVERIFY(text.contains("<Pack Name=\"MezhevoiPlan\""));
        // Renaming the pack element gives a file whose structure the pack list does not know.
        text.replace("<Pack Name=\"MezhevoiPlan\"", "<Pack Name=\"NoSuchPack\"");
        const QString path = dir.path() + "/unknown.vdp";
        QVERIFY(writeFile(path, text));

        QProcess process;
        process.setProcessEnvironment(m_x.environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(verdano(), {path});
        QVERIFY(process.waitForStarted(hangCeilingMs));
        // The question defaults to Cancel: Tab moves to OK, Space presses it.
        const QByteArray box = m_x.waitForWindow("^Verdano$");
        QVERIFY2(!box.isEmpty(), "no question");
        QVERIFY(pressKeys(box, {"Tab", "space"}));
        QByteArray dialog;
        // The structure dialog also has the bare program title, so it is found as a second window
        // with that title other than the question box.
        VERDANO_TRY_VERIFY(!(dialog = otherWindow("^Verdano$", box)).isEmpty());
        // Return accepts the structure the dialog shows, and the main window title then names
        // MezhevoiPlan.
        QVERIFY(pressKeys(dialog, {"Return"}));

        const QByteArray window = m_x.waitForWindow("^unknown — MezhevoiPlan — Verdano$");
        QVERIFY2(!window.isEmpty(), "no main window with the file");
        // Checked before Alt+F4, so the run must still be going after the dialog has closed.
        QCOMPARE(process.state(), QProcess::Running);
        QVERIFY(pressKeys(window, {"alt+F4"}));
        QVERIFY(process.waitForFinished(hangCeilingMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // A search that a window going away breaks with an X error is run again: searches
    // outlast windows coming and going on a loaded machine.
    void windowSearchesOutlastXErrors()
    {
        const QString realTool = QStandardPaths::findExecutable("xdotool");
        QVERIFY(!realTool.isEmpty());
        QTemporaryDir bin;
        const QString counter = bin.filePath("searches");
        const QString script = bin.filePath("xdotool");
        // The fake tool fails the first two searches with an X error and hands all other calls to
        // the real xdotool. A counter file records how many searches were made.
        QVERIFY(writeFile(script,
                          "#!/bin/sh\n"
                          "if [ \"$1\" = search ]; then\n"
                          "  n=$(($(cat '" + counter.toLocal8Bit() + "' 2>/dev/null || echo 0) + 1))\n"
                          "  echo $n > '" + counter.toLocal8Bit() + "'\n"
                          "  if [ $n -le 2 ]; then\n"
                          "    echo 'X Error of failed request:  BadWindow (invalid Window parameter)' >&2\n"
                          "    exit 1\n"
                          "  fi\n"
                          "fi\n"
                          "exec '" + realTool.toLocal8Bit() + "' \"$@\"\n"));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Putting the folder first means the fake is found first. The guard restores PATH even
        // when a failed check returns early.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        QProcess process;
        process.setProcessEnvironment(m_x.environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(verdano(), QStringList());
        QVERIFY(process.waitForStarted(hangCeilingMs));
        const QString title = "^Без-имени — Без-структуры — Verdano$";
        const QByteArray window = m_x.waitForWindow(title);
        QVERIFY2(!window.isEmpty(), "no main window");
        // Three searches are expected: two that failed and were retried, and one that found the
        // window.
        QCOMPARE(readFile(counter).trimmed(), QByteArray("3"));

        // A search that does not wait is run again too; one that finds nothing answers at once.
        QVERIFY(writeFile(counter, "0"));
        QCOMPARE(m_x.searchWindows(title, false), QList<QByteArray>{window});
        QCOMPARE(readFile(counter).trimmed(), QByteArray("3"));
        // A search that ends without an error and finds nothing is not retried, so it adds only
        // one.
        QVERIFY(m_x.searchWindows("^No such window$", false).isEmpty());
        QCOMPARE(readFile(counter).trimmed(), QByteArray("4"));

        QVERIFY(pressKeys(window, {"alt+F4"}));
        QVERIFY(process.waitForFinished(hangCeilingMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // With no argument the window shows at once; Alt+F4 ends the run and writes its settings.
    void startAndQuit()
    {
        QProcess process;
        process.setProcessEnvironment(m_x.environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(verdano(), QStringList());
        QVERIFY(process.waitForStarted(hangCeilingMs));
        const QByteArray window = m_x.waitForWindow("^Без-имени — Без-структуры — Verdano$");
        QVERIFY2(!window.isEmpty(), "no main window");
        // mid(3, 2) takes the width and height entries of the shell output. After the settings
        // were cleared, the first start must open at 1024 by 768.
        QCOMPARE(m_x.xdotool({"getwindowgeometry", "--shell", window}).split('\n').mid(3, 2),
                 (QList<QByteArray>{"WIDTH=1024", "HEIGHT=768"}));
        bool ok = false;
        m_x.xdotool({"windowfocus", "--sync", window}, &ok);
        QVERIFY(ok);
        m_x.xdotool({"key", "--clearmodifiers", "alt+F4"}, &ok);
        QVERIFY(ok);
        QVERIFY(process.waitForFinished(hangCeilingMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QSettings settings;
        // sync rereads the store, so values written by the finished process are seen here.
        settings.sync();
        QVERIFY(settings.contains("windowGeometry"));
        QVERIFY(settings.contains("windowState"));
        QCOMPARE(settings.value("grouped").toBool(), true);
    }
};

VERDANO_TEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
