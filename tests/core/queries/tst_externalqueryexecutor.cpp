/*
 * Tests ExternalQueryExecutor, which runs a command-line query processor found along a configured
 * search path, fills a command template, and brings the processor's result from a private work
 * folder to the requested output. Each test writes a small shell or Python script into the
 * temporary bin folder, sets the static executor settings, calls executeQuery, and then checks
 * four things: the return value, the StatusCollector lines, the output's bytes, and that no work
 * folders remain under PrivateWorkFolder::parentPath(). Many scripts act against the run while it
 * works, swapping folders for symlinks, planting links or leaving workers running, to show that
 * the output lands only in the folder first checked and that nothing outside changes. init resets
 * all static settings before each test and cleanup restores the working directory. Some tests
 * start this same binary as a child process running killedRunChild, and some need java with
 * Saxon-HE, a second file system, or setpriv.
 */
#include "externalqueryexecutor.h"
#include "fileguards.h"
#include "hangceiling.h"
#include "heldmove.h"
#include "internalqueryexecutor.h"
#include "otherfilesystem.h"
#include "privateworkfolder.h"
#include "statuscollector.h"
#include "syncedfiles.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Variables = ExternalQueryExecutor::Variables;

namespace {

// Compared whole in programLookup whenever no usable program is found, including for an empty
// command.
const QString startFailure
    = "Ошибка! Не удалось запустить внешний обработчик запросов. Возможно внешний обработчик не установлен.";
// First status line of every failed run in these tests; the lines after it are matched by prefix
// or compared whole, depending on the test.
const QString runFailure = "Ошибка выполнения внешнего обработчика запросов:";
// Fixed location that useSaxon checks; when it is absent the Saxon tests fail through QVERIFY2
// rather than being skipped.
const QString saxonJar = "/usr/share/java/Saxon-HE.jar";

} // namespace

class TestExternalQueryExecutor : public QObject
{
    Q_OBJECT
private:
    // Created fresh in init for each test; holds bin, the ran note, the package folders and most
    // outputs, and stays on disk only when the test failed.
    QTemporaryDir* m_dir = nullptr;
    // Several tests change directory so that relative names in commands and outputs resolve
    // against a chosen folder; cleanup puts the saved one back.
    QString m_savedCwd;

    // Inputs read from the source tree; no test writes there.
    static QString fixture(const QString& name) { return TestEnvironment::sourcePath("tests/fixtures/query/" + name); }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // init makes this the whole search path, and writeProcessor usually places proc here.
    QString bin() const { return path("bin"); }

    // A stand-in processor: notes that it ran, finds its output in "--out=",
    // then does what body says.
    void writeProcessor(const QString& file, const QByteArray& body, bool executable = true)
    {
        // Makes whatever folder the script goes in (bin, noexec, package), so one call sets up any
        // location.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The script first appends a line to ran, so processorRan can tell whether the executor
        // launched anything at all. It then picks the path after --out= out of its arguments,
        // which the command templates fill from %3, so the body can write to "$out".
        writeFile(file,
            "#!/bin/sh\necho x >> '" + path("ran").toUtf8()
                + "'\nout=\n"
                  "for a in \"$@\"; do case \"$a\" in --out=*) out=\"${a#--out=}\";; esac; done\n"
                + body + "\n");
        // Without ExeOwner the file exists but cannot be run; programLookup relies on this to
        // check that such a file is passed over.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QFile::setPermissions(file, permissions);
    }
    // m_dir is new for each test, so ran only ever records launches made by the current test.
    bool processorRan() const { return QFile::exists(path("ran")); }
    // A fresh folder on another file system than the work folders; null when there is none.
    static QTemporaryDir* otherDiskFolder()
    {
        const QString other = otherFileSystemFolder();
        if (other.isEmpty())
            return nullptr;
        auto* folder = new QTemporaryDir(other + "/tst_externalqueryexecutor-XXXXXX");
        // The comma expression frees an invalid folder before returning null, so a caller only
        // ever owns a valid one; callers keep it in a unique_ptr.
        return folder->isValid() ? folder : (delete folder, nullptr);
    }
    // The output's folder, on the other disk or beside the package, holding an older output; the
    // processor writes "new".
    QString staleOutputFolder(const QTemporaryDir* disk)
    {
        // With no disk the folder is pkg inside m_dir, on the same file system as the work
        // folders.
        const QString folder = disk ? disk->path() : path("pkg");
        writeFile(folder + "/out.xml", "stale");
        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        // The executor chooses the path that replaces %3; the script writes "new" there.
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        return folder;
    }
    // Any entry left in the parent of work folders after a run counts as a leak; folderContent
    // lists entries together with their contents.
    static QStringList workFoldersLeft() { return folderContent(PrivateWorkFolder::parentPath()); }
    static QStringList runFolders()
    {
        // Hidden entries are included, so every run folder counts when looking for the single live
        // one of a killed child.
        return QDir(PrivateWorkFolder::parentPath()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Whether a process lives and is no zombie.
    static bool processAlive(qint64 pid)
    {
        // The command name in /proc/<pid>/stat sits in parentheses and may itself contain ')' or
        // spaces, so the state letter is found two bytes after the last ')'. For "123 (sh) S" the
        // last ')' is at 7 and the state 'S' at 9. A vanished process gives empty data and end -1,
        // so the result is false.
        const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
        const int end = stat.lastIndexOf(')');
        return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
    }
    // The live processes whose command line names a file of the folder.
    static QList<qint64> runningFrom(const QString& folder)
    {
        QList<qint64> pids;
        // The trailing '/' keeps a sibling folder such as bin2 from matching the folder bin.
        const QByteArray named = QFile::encodeName(folder) + '/';
        // Entries that do not parse as numbers, such as self, are dropped by the toLongLong check.
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            // cmdline holds the arguments separated by NUL bytes. A plain byte search finds the
            // script path in any argument, so a wrapper run by its interpreter and worker.sh run
            // by sh both match.
            if (number && processAlive(pid) && readFile("/proc/" + entry + "/cmdline").contains(named))
                pids << pid;
        }
        return pids;
    }
    // What a swap left among the work folders; a link there is removed, never followed.
    static void clearWorkFolders()
    {
        // Called from init, so leftovers from an earlier failing test, including links planted by
        // the swap tests, never reach the next test.
        const QDir parent(PrivateWorkFolder::parentPath());
        for (const QFileInfo& entry :
            parent.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // isSymLink is checked because isDir follows links; removeRecursively on a linked
            // folder would empty its target, which may lie outside.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    // This test program run as a program that runs the processor in bin, to be killed meanwhile.
    void startKilledRunChild(QProcess& child) const
    {
        // The variable hands m_dir to the child, and it also makes killedRunChild act instead of
        // skipping.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VERDANO_KILLED_RUN_CHILD", m_dir->path());
        child.setProcessEnvironment(environment);
        // Naming a test function on the command line makes QtTest run only that slot in the child.
        child.start(QCoreApplication::applicationFilePath(), { "killedRunChild" });
    }

    // A wrapper (a shell or a Python script) whose worker notes its process id and then writes
    // into the run folder until it is killed; the wrapper notes its own, then waits for the
    // worker (how "wait") or writes the output and ends (how "end"). A bare worker starts with
    // an environment of its own, as `env -i` or Python's env= give it.
    void writeWorkerWrapper(const QString& wrapper, const QByteArray& how, bool bareWorker = false)
    {
        // worker.sh writes its pid to a .tmp file and renames it, so readers never see a partial
        // number. It then appends to "$1.worker" every 0.05 s, where $1 is the output path inside
        // the run folder.
        const QByteArray noted = "'" + path("worker").toUtf8() + "'";
        // It tells nothing: a closed error channel would end it, which a real worker may not notice.
        writeFile(path("bin/worker.sh"),
            "exec 2>/dev/null\necho $$ > " + noted + ".tmp && mv " + noted + ".tmp " + noted
                + "\nwhile :; do echo x >> \"$1.worker\"; sleep 0.05; done\n");
        const QByteArray workerScript = "'" + path("bin/worker.sh").toUtf8() + "'";
        const QByteArray wrapperNote = "'" + path("wrapper").toUtf8() + "'";
        // The shell wrapper starts the worker in the background. In wait mode the wrapper waits on
        // a worker that never ends, so only the time limit or a kill stops the run. In end mode it
        // polls until the worker has noted its pid, writes <Target/> and exits, leaving the worker
        // running.
        if (wrapper == "shell") {
            writeProcessor(path("bin/proc"),
                "echo $$ > " + wrapperNote + "\n" + (bareWorker ? "env -i " : "") + "sh " + workerScript
                    + " \"$out\" &\n"
                    + (how == "wait" ? QByteArray("wait\n")
                                     : "while [ ! -e " + noted + " ]; do sleep 0.01; done\nprintf '<Target/>' > \"$out\"\n"));
            return;
        }
        // The Python wrapper has the same two modes. Passing env= replaces the whole environment
        // with only PATH, which gives the bare worker.
        writeFile(path("bin/proc"),
            "#!/usr/bin/python3\nimport os, subprocess, sys, time\n"
            "open(" + wrapperNote + ", 'w').write(str(os.getpid()))\n"
            "out = [a[6:] for a in sys.argv[1:] if a.startswith('--out=')][0]\n"
            "worker = subprocess.Popen(['/bin/sh', " + workerScript + ", out]"
            + (bareWorker ? ", env={'PATH': '/usr/bin:/bin'}" : "") + ")\n"
            + (how == "wait" ? QByteArray("worker.wait()\n")
                             : "while not os.path.exists(" + noted + "):\n    time.sleep(0.01)\n"
                               "open(out, 'w').write('<Target/>')\n"));
        // The Python wrapper is written with writeFile rather than writeProcessor, so it does not
        // append to ran.
        QVERIFY(QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // What the user keeps outside the package folder: a run must leave it as it is.
    void fillOutside(const QString& folder)
    {
        // A file and a nested file outside the package; outsideExpected lists the same content as
        // folderContent reports it.
        writeFile(folder + "/out.xml", "victim");
        writeFile(folder + "/sub/deep.txt", "deep");
    }
    static QStringList outsideExpected() { return { "out.xml: victim", "sub/", "sub/deep.txt: deep" }; }

    // Element structure, attributes and non-blank text; indentation left out.
    static QStringList canonical(const QByteArray& xml, QString* encoding)
    {
        // Attributes are sorted, so their order does not affect comparisons between Saxon and the
        // in-process executor. Text from several Characters events is gathered and emitted only if
        // it is not blank, which drops indentation but keeps real text whole.
        QXmlStreamReader reader(xml);
        QStringList items;
        QString text;
        auto flushText = [&] {
            if (!text.trimmed().isEmpty())
                items << "text:" + text;
            text.clear();
        };
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartDocument:
                *encoding = reader.documentEncoding().toString();
                break;
            case QXmlStreamReader::StartElement: {
                flushText();
                QStringList attributes;
                for (const QXmlStreamAttribute& a : reader.attributes())
                    attributes << a.qualifiedName() + "=" + a.value();
                attributes.sort();
                items << "<" + reader.name() + " " + attributes.join(' ');
                break;
            }
            case QXmlStreamReader::EndElement:
                flushText();
                items << "</" + reader.name();
                break;
            case QXmlStreamReader::Characters:
                text += reader.text();
                break;
            default:
                break;
            }
        }
        // A parse error is added as an item, so a comparison fails visibly instead of matching a
        // truncated list.
        if (reader.hasError())
            items << "error: " + reader.errorString();
        return items;
    }

    void useSaxon()
    {
        // The search path becomes java's own folder so that the command word java resolves through
        // the executor's lookup. Clearing the variable option passes variables without a preceding
        // option argument, in the name=value form the Saxon commands here use.
        const QString java = QStandardPaths::findExecutable("java");
        QVERIFY2(!java.isEmpty(), "java must be installed (default-jre-headless)");
        QVERIFY2(QFile::exists(saxonJar), "Saxon-HE must be installed (libsaxonhe-java)");
        ExternalQueryExecutor::setSearchPath(QFileInfo(java).absolutePath());
        ExternalQueryExecutor::setVarOption(QString());
    }

private slots:
    // The executor settings are static and would otherwise carry over between tests, so each is
    // reset here. The StatusCollector singleton is cleared the same way.
    void init()
    {
        m_dir = new QTemporaryDir;
        m_savedCwd = QDir::currentPath();
        ExternalQueryExecutor::setXmlCommand(QString());
        ExternalQueryExecutor::setSearchPath(bin());
        ExternalQueryExecutor::setVarOption(QString());
        ExternalQueryExecutor::setTimeLimit(hangCeilingMs);
        StatusCollector::instance().clear();
        clearWorkFolders();
    }
    void cleanup()
    {
        QDir::setCurrent(m_savedCwd);
        // A failing test's folder is kept for inspection; a passing one is removed by the delete
        // below.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
        // Empties InternalQueryExecutor's query hash, which saxonGivesInProcessResult fills.
        InternalQueryExecutor::clearQueryHash();
    }

    // Paths and values full of quotes, shell syntax and placeholders arrive
    // each as the one argument it was put into.
    void argumentsReachProcessorIntact()
    {
        // Each argument is printed on a line of its own into args. None of the values contains a
        // newline, so splitting on '\n' gives the arguments back.
        writeProcessor(
            path("bin/proc"), "printf '%s\\n' \"$@\" > '" + path("args").toUtf8() + "'\nprintf ok > \"$out\"");
        // If any part of this path passed through a shell, $(touch pwned) would create a file
        // named pwned, which the iterator below looks for.
        const QString folder = path("in \"q\" $(touch pwned); x %3 'y'");
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "/source.xml";
        QVERIFY(QFile::copy(fixture("source.xml"), source));
        // The query is given as a relative name; the expected list shows it reaching the processor
        // as an absolute path resolved against this directory.
        QDir::setCurrent(m_dir->path());
        writeFile("query.xq", "'q'");

        // The leading ';' adds an empty entry and "relative" a relative one; both must be skipped
        // while bin is still found.
        ExternalQueryExecutor::setSearchPath(";relative;" + bin());
        // %1 is the query, %2 the source, %3 the output and %4 the encoding. The quotes around %1
        // group it as a single argument, and the trailing "100%" reaches the processor unchanged
        // because no digit follows the percent sign.
        ExternalQueryExecutor::setXmlCommand("proc -q \"%1\" -s:%2 --out=%3 -e %4 --lit=100%");
        ExternalQueryExecutor::setVarOption("--param");
        // The entries with an empty name and with a space in the name are dropped, so the expected
        // list holds only two --param pairs. The number 5 arrives as n=5.
        const Variables variables = { { "inputSoftwareVersion", "2.0 \"x\" & y; rm -rf ." }, { "", "skipped" },
            { "bad name", "skipped" }, { "n", 5 } };
        QVERIFY(ExternalQueryExecutor::executeQuery(source, "query.xq", "out.xml", "windows-1251", variables));

        const QStringList expected = { "-q", path("query.xq"), "-s:" + source, "--out=<out>", "-e", "windows-1251",
            "--lit=100%", "--param", "inputSoftwareVersion=2.0 \"x\" & y; rm -rf .", "--param", "n=5" };
        QStringList actual = QString::fromUtf8(readFile(path("args"))).split('\n');
        // The final newline written by printf leaves one empty element at the end.
        QCOMPARE(actual.takeLast(), QString());
        // The processor writes in a folder of the user's own under the output's file
        // name; the result takes the output's place only when the run succeeds.
        QCOMPARE(actual.size(), expected.size());
        // The work folder's own path: nobody else can change a folder on the way to the
        // user's cache.
        const QString out = actual.at(3).mid(QString("--out=").size());
        // The output's grandparent must be the canonical parent of work folders, so the processor
        // wrote straight into a run- folder of the user's own.
        QCOMPARE(QFileInfo(QFileInfo(out).absolutePath()).absolutePath(),
            QFileInfo(PrivateWorkFolder::parentPath()).canonicalFilePath());
        QVERIFY2(QFileInfo(out).absolutePath().contains("/run-"), qPrintable(out));
        QCOMPARE(QFileInfo(out).fileName(), QString("out.xml"));
        actual[3] = "--out=<out>";
        QCOMPARE(actual, expected);
        // The relative output name resolves against m_dir, the current directory set above.
        QCOMPARE(readFile(path("out.xml")), QByteArray("ok"));
        QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().endsWith("pwned"), "a path ran as a command");
        // Only the warning about the '%' in the source path.
        const QStringList lines = StatusCollector::instance().lines();
        // Quoting and variables add no lines of their own.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains("символ процент"));
    }

    void programLookup_data()
    {
        QTest::addColumn<QString>("searchPath");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("runs");

        // {bin} and {noexec} are replaced with real paths in programLookup; search path entries
        // are separated by ';'.
        QTest::newRow("in a configured folder") << "{bin}"
                                                << "proc --out=%3" << true;
        // The current directory is the package folder, which holds a proc of its own; an empty
        // search path must still not find it.
        QTest::newRow("no folders: never the package folder") << ""
                                                              << "proc --out=%3" << false;
        // '.', the empty entry, the relative bin and './' are all skipped, so nothing runs even
        // though the current directory holds proc.
        QTest::newRow("relative and empty folders skipped") << ".;;bin;./"
                                                            << "proc --out=%3" << false;
        QTest::newRow("non-executable file skipped") << "{noexec};{bin}"
                                                     << "proc --out=%3" << true;
        QTest::newRow("only a non-executable file") << "{noexec}"
                                                    << "proc --out=%3" << false;
        // A program given with an absolute path runs without any search.
        QTest::newRow("absolute program") << ""
                                          << "\"{bin}/proc\" --out=%3" << true;
        // A relative program path is refused, even though ./proc exists in the current directory.
        QTest::newRow("relative path program") << ""
                                               << "./proc --out=%3" << false;
        QTest::newRow("missing program") << "{bin}"
                                         << "nosuch --out=%3" << false;
        QTest::newRow("empty command") << "{bin}"
                                       << "" << false;
    }
    void programLookup()
    {
        QFETCH(QString, searchPath);
        QFETCH(QString, command);
        QFETCH(bool, runs);

        // The three scripts write different texts. The check for "configured" shows that the
        // noexec and package copies were passed over.
        writeProcessor(path("bin/proc"), "printf configured > \"$out\"");
        writeProcessor(path("noexec/proc"), "printf noexec > \"$out\"", false);
        writeProcessor(path("package/proc"), "printf package > \"$out\"");
        QDir::setCurrent(path("package"));
        searchPath.replace("{bin}", bin()).replace("{noexec}", path("noexec"));
        ExternalQueryExecutor::setSearchPath(searchPath);
        ExternalQueryExecutor::setXmlCommand(command.replace("{bin}", bin()));

        QCOMPARE(
            ExternalQueryExecutor::executeQuery(fixture("source.xml"), fixture("cells.xq"), "out.xml", "UTF-8", {}),
            runs);
        // processorRan separates a refusal before launch from a launched run that failed.
        QCOMPARE(processorRan(), runs);
        if (runs) {
            QCOMPARE(readFile("out.xml"), QByteArray("configured"));
            QVERIFY(StatusCollector::instance().lines().isEmpty());
        } else {
            QCOMPARE(StatusCollector::instance().lines(), QStringList { startFailure });
        }
    }

    void exitHandling_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("status");
        QTest::addColumn<QByteArray>("output");

        // The output is replaced only when ok is true; in every other row the stale text written
        // by exitHandling must remain.
        QTest::newRow("writes its output")
            << QByteArray("printf new > \"$out\"") << true << QStringList() << QByteArray("new");
        // An open input would keep cat waiting until the time limit.
        QTest::newRow("input closed at start") << QByteArray("cat > \"$out\"") << true << QStringList() << QByteArray();
        // A failed run leaves the earlier output whole, whatever the processor wrote.
        QTest::newRow("exit 0 without output: earlier output kept")
            << QByteArray("exit 0") << false << QStringList { runFailure, "Конечный файл не создан: " }
            << QByteArray("stale");
        // The processor writes its output, prints raw code-page bytes with a CRLF to stderr, and
        // exits with 2. The run fails, the earlier output stays, and the second status line is
        // matched against the given text by prefix.
        QTest::newRow("exit 2, error text in the DOS code page")
            << QByteArray("printf new > \"$out\"\n"
                          "printf '\\216\\350\\250\\241\\252\\240 \\242 \\341\\342\\340\\256\\252\\245 3\\r\\n' >&2\n"
                          "exit 2")
            << false << QStringList { runFailure, "Ошибка в строке 3" } << QByteArray("stale");
        // kill -KILL $$ ends the shell itself, so the run ends by a signal instead of with an exit
        // code, and the output it wrote is discarded.
        QTest::newRow("killed by a signal")
            << QByteArray("printf new > \"$out\"\nkill -KILL $$") << false
            << QStringList { runFailure, "Внешний обработчик запросов завершился аварийно." } << QByteArray("stale");
    }
    void exitHandling()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, status);
        QFETCH(QByteArray, output);

        writeProcessor(path("bin/proc"), body);
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        // This stale text is what the failing rows expect to find afterwards.
        writeFile(path("out.xml"), "stale");
        QCOMPARE(ExternalQueryExecutor::executeQuery(
                     fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {}),
            ok);
        const QStringList lines = StatusCollector::instance().lines();
        QCOMPARE(lines.size(), status.size());
        // Lines are matched by prefix because they may go on with run-specific detail, such as the
        // output path.
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(status.at(i)), qPrintable(lines.at(i)));
        QCOMPARE(readFile(path("out.xml")), output);
        // Only bin, the output and ran remain, so no temporary file is left beside the output.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "bin", "out.xml", "ran" }));
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // A link planted at the output's name is replaced by the output; what it
    // points to, existing or not, stays as it was. On another disk the output is
    // copied beneath the output's folder and takes the name the same way.
    void linkAtOutputReplaced_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("to a file") << false << false;
        QTest::newRow("dangling") << true << false;
        QTest::newRow("to a file, on another disk") << false << true;
        QTest::newRow("dangling, on another disk") << true << true;
    }
    void linkAtOutputReplaced()
    {
        QFETCH(bool, dangling);
        QFETCH(bool, otherDisk);
        // The unique_ptr removes the other-disk folder when the test ends; it is null when that
        // folder is not needed.
        const std::unique_ptr<QTemporaryDir> disk(otherDisk ? otherDiskFolder() : nullptr);
        if (otherDisk && !disk)
            QSKIP("no second file system here");
        const QString folder = otherDisk ? disk->path() : m_dir->path();
        QTemporaryDir outside;
        if (!dangling)
            writeFile(outside.filePath("victim.xml"), "victim");
        // In the dangling rows victim.xml is never written, so the link points at nothing.
        QVERIFY(QFile::link(outside.filePath("victim.xml"), folder + "/out.xml"));
        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        QVERIFY(ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), folder + "/out.xml", "UTF-8", {}));
        QVERIFY(!QFileInfo(folder + "/out.xml").isSymLink());
        QCOMPARE(readFile(folder + "/out.xml"), QByteArray("new"));
        // The expected <missing> stands for readFile's result on an absent file, so no file was
        // created through the dangling link.
        QCOMPARE(readFile(outside.filePath("victim.xml")), dangling ? QByteArray("<missing>") : QByteArray("victim"));
        // On the other disk only out.xml may remain, so the copy made there was renamed into place
        // and not left beside it.
        const QStringList left = otherDisk ? QStringList { "out.xml" } : QStringList { "bin", "out.xml", "ran" };
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), left);
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // The output's folder is swapped for a link out while the processor runs (or,
    // held by the caller, before it starts): the output lands in the folder it was
    // checked in, nothing goes outside.
    void outputFolderSwappedWhileProcessorRuns_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("opened by its path") << false;
        QTest::newRow("held by the caller") << true;
    }
    void outputFolderSwappedWhileProcessorRuns()
    {
        QFETCH(bool, held);
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(path("pkg")));
        // Renames pkg to pkg.old and puts a link to outside in its place, so a later write by path
        // would land outside.
        const QByteArray swap = "mv '" + path("pkg").toUtf8() + "' '" + path("pkg.old").toUtf8() + "' && ln -s '"
            + outside.path().toUtf8() + "' '" + path("pkg").toUtf8() + "'";
        // When the folder is not held, the processor swaps it right after writing, while the run
        // is still going. When it is held, the swap is done below with system before executeQuery.
        writeProcessor(path("bin/proc"), "printf new > \"$out\"" + (held ? QByteArray() : " && " + swap));
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        bool ok = false;
        if (held) {
            // The descriptor still refers to the folder after it is renamed to pkg.old, so the
            // overload taking folderFd must write there; the path given alongside only names the
            // file.
            const int folderFd = ::open(QFile::encodeName(path("pkg")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(folderFd >= 0);
            QCOMPARE(::system(swap.constData()), 0);
            ok = ExternalQueryExecutor::executeQuery(
                fixture("source.xml"), fixture("cells.xq"), folderFd, path("pkg/out.xml"), "UTF-8", {});
            ::close(folderFd);
        } else {
            ok = ExternalQueryExecutor::executeQuery(
                fixture("source.xml"), fixture("cells.xq"), path("pkg/out.xml"), "UTF-8", {});
        }
        QVERIFY(ok);
        // The output is found in pkg.old, the folder that was checked or held, and that folder
        // holds nothing else.
        QCOMPARE(readFile(path("pkg.old/out.xml")), QByteArray("new"));
        QCOMPARE(QDir(path("pkg.old")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "out.xml" });
        QVERIFY(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    // The ordinary cases beside the hostile ones: the output folder as it is, reached
    // through a link the user made, or on another disk than the work folder; through a
    // stand-in processor and through Saxon-HE.
    void ordinaryOutputFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("saxon");
        // Each of the four layouts runs once with a scripted processor and once with Saxon-HE.
        for (const bool saxon : { false, true }) {
            const char* by = saxon ? ", Saxon-HE" : ", stand-in";
            QTest::newRow(QByteArray("plain folder") + by) << "plain" << saxon;
            QTest::newRow(QByteArray("through the user's link") + by) << "link" << saxon;
            QTest::newRow(QByteArray("on another disk") + by) << "other" << saxon;
            QTest::newRow(QByteArray("on another disk through the user's link") + by) << "other link" << saxon;
        }
        // The held-folder case runs only with the scripted processor and on another disk.
        QTest::newRow("held folder on another disk, stand-in") << "other held" << false;
    }
    void ordinaryOutputFolders()
    {
        QFETCH(QString, kind);
        QFETCH(bool, saxon);
        const std::unique_ptr<QTemporaryDir> disk(kind.startsWith("other") ? otherDiskFolder() : nullptr);
        if (kind.startsWith("other") && !disk)
            QSKIP("no second file system here");
        // real is where the output must end up; folder is the path given to the executor, which
        // may go through a link.
        const QString real = disk ? disk->path() : path("real");
        QVERIFY(QDir().mkpath(real));
        QString folder = real;
        // In the link kinds the user's own link mine points at real. The output addressed through
        // it must land in real and the link must stay.
        if (kind.endsWith("link")) {
            folder = path("mine");
            QVERIFY(QFile::link(real, folder));
        }
        writeFile(real + "/out.xml", "stale");
        if (saxon) {
            useSaxon();
            // -q: takes the query, -o: the output, !encoding sets the serialization encoding, and
            // inputDocument passes the source path as an external variable.
            ExternalQueryExecutor::setXmlCommand(
                "java -cp " + saxonJar + " net.sf.saxon.Query -q:%1 -o:%3 !encoding=%4 inputDocument=%2");
        } else {
            writeProcessor(path("bin/proc"), "printf '<Target/>' > \"$out\"");
            ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        }
        const Variables variables = { { "inputSoftwareVersion", "2.0.7" } };

        bool ok = false;
        if (kind.endsWith("held")) {
            const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(folderFd >= 0);
            ok = ExternalQueryExecutor::executeQuery(
                fixture("source.xml"), fixture("transform.xq"), folderFd, folder + "/out.xml", "UTF-8", variables);
            ::close(folderFd);
        } else {
            ok = ExternalQueryExecutor::executeQuery(
                fixture("source.xml"), fixture("transform.xq"), folder + "/out.xml", "UTF-8", variables);
        }
        QVERIFY2(ok, qPrintable(StatusCollector::instance().lines().join('\n')));
        QVERIFY(StatusCollector::instance().lines().isEmpty());
        QString encoding;
        const QStringList items = canonical(readFile(real + "/out.xml"), &encoding);
        // Only the first item is checked: the root element must be Target, whatever its
        // attributes.
        QVERIFY2(!items.isEmpty() && items.first().startsWith("<Target"), qPrintable(items.join('\n')));
        QVERIFY(!QFileInfo(real + "/out.xml").isSymLink());
        QCOMPARE(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { "out.xml" });
        if (kind.endsWith("link"))
            QVERIFY(QFileInfo(folder).isSymLink());
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // The processor's work folder is swapped for a link to an outside folder while the
    // processor runs: nothing there is removed or written, and the output made arrives.
    void workFolderSwappedWhileProcessorRuns_data()
    {
        QTest::addColumn<QByteArray>("body");
        // $d is the run folder. It is renamed to $d.away and replaced with a link to outside.
        const QByteArray swap = "mv \"$d\" \"$d.away\" && ln -s \"$outside\" \"$d\"";
        QTest::newRow("after the output is written") << "printf new > \"$out\" && " + swap;
        // Leaves a nested folder and a link to outside inside the run folder; removing the folder
        // must not follow that link.
        QTest::newRow("with scraps in subfolders")
            << "mkdir -p \"$d/tmp/a\" && printf t > \"$d/tmp/a/t\" && ln -s \"$outside\" \"$d/tmp/o\" && "
               "printf new > \"$out\" && "
                + swap;
        // A slow processor goes on writing in its own folder after the swap.
        QTest::newRow("slow, still writing after the swap") << "printf ne > \"$out\" && " + swap
                + " && i=0 && while [ $i -lt 300 ]; do i=$((i+1)); done && printf w >> \"$d.away/out.xml\"";
    }
    void workFolderSwappedWhileProcessorRuns()
    {
        // The script finds $d by listing the parent of work folders and dropping names ending in
        // .group. This finds a single name only because init cleared the others.
        QFETCH(QByteArray, body);
        QTemporaryDir outside;
        fillOutside(outside.path());
        // The work folder by its own path: the processor's path goes through the folder held.
        writeProcessor(path("bin/proc"),
            "outside='" + outside.path().toUtf8() + "'\nparent='" + PrivateWorkFolder::parentPath().toUtf8()
                + "'\nd=\"$parent/$(ls \"$parent\" | grep -v '[.]group$')\"\n" + body);
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        writeFile(path("pkg/out.xml"), "stale");

        QVERIFY(ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("pkg/out.xml"), "UTF-8", {}));
        // "new" arrives despite the swap, so the result is taken from the folder the run created
        // and not by path. In the slow row, "ne" written first plus the "w" appended later to
        // $d.away/out.xml give "new".
        QCOMPARE(readFile(path("pkg/out.xml")), QByteArray("new"));
        // outside keeps out.xml and sub/deep.txt, so removing the run folder did not follow the
        // link.
        QCOMPARE(folderContent(outside.path()), outsideExpected());
        QCOMPARE(folderContent(path("pkg")), QStringList { "out.xml: new" });
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    // Someone else may write the package folder (a shared folder): swapping the work
    // folder while the processor runs never leads the output anywhere else.
    void othersWritingPackageFolder_data()
    {
        QTest::addColumn<QByteArray>("hostile");
        // The run folder is replaced with a new folder that holds a link at the output's name,
        // pointing to the user's file outside.
        QTest::newRow("work folder swapped for one with a link at the output's name")
            << QByteArray("mv \"$d\" \"$d.x\" && mkdir \"$d\" && ln -s \"$outside/out.xml\" \"$d/out.xml\"");
        QTest::newRow("work folder swapped for a link to an outside folder")
            << QByteArray("mv \"$d\" \"$d.x\" && ln -s \"$outside\" \"$d\"");
    }
    void othersWritingPackageFolder()
    {
        QFETCH(QByteArray, hostile);
        QTemporaryDir outside;
        fillOutside(outside.path());
        QVERIFY(QDir().mkpath(path("pkg")));
        // In Qt's flags 0x7755 gives the owner full rights and lets group and others read and
        // enter m_dir. pkg gets 0x7777, so any user may write it.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(path("pkg"), QFileDevice::Permissions(0x7777)));
        // The other user acts before the processor writes; whatever they can't do fails.
        writeProcessor(path("bin/proc"),
            "outside='" + outside.path().toUtf8()
                + "'\nd=$(dirname \"$out\")\nexport d outside\n"
                  "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '"
                + hostile + "' 2>/dev/null\nprintf new > \"$out\"");
        // $d is the folder of $out, the run folder. The other user's command runs as a different
        // uid through setpriv, after which the processor writes its output.
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");

        QVERIFY(ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("pkg/out.xml"), "UTF-8", {}));
        // The output comes from the run folder the user created, whichever folder now stands under
        // that name.
        QCOMPARE(readFile(path("pkg/out.xml")), QByteArray("new"));
        QCOMPARE(folderContent(outside.path()), outsideExpected());
        QCOMPARE(folderContent(path("pkg")), QStringList { "out.xml: new" });
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // A link at the output's name in the work folder is not taken for the output, and
    // what it leads to stays.
    void linkAtOutputInWorkFolder_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Three ways the processor can leave a link at $out: in place of the output, over an
        // output it wrote, and pointing at nothing.
        QTest::newRow("instead of the output") << QByteArray("ln -s \"$outside/out.xml\" \"$out\"");
        QTest::newRow("over the output written")
            << QByteArray("printf new > \"$out\" && ln -sf \"$outside/out.xml\" \"$out\"");
        QTest::newRow("dangling") << QByteArray("ln -s \"$outside/none.xml\" \"$out\"");
    }
    void linkAtOutputInWorkFolder()
    {
        QFETCH(QByteArray, body);
        QTemporaryDir outside;
        fillOutside(outside.path());
        writeProcessor(path("bin/proc"), "outside='" + outside.path().toUtf8() + "'\n" + body);
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        writeFile(path("out.xml"), "stale");

        // Every row fails with the same message as a run that made no output, and the path is
        // named in it.
        QVERIFY(!ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {}));
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList({ runFailure, "Конечный файл не создан: " + path("out.xml") }));
        QCOMPARE(readFile(path("out.xml")), QByteArray("stale"));
        QCOMPARE(folderContent(outside.path()), outsideExpected());
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // The result is swapped in the work folder just before it is brought over: the
    // swapped-in file never takes the output's name, and the earlier output stays.
    void resultSwappedBeforeMove_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("same disk") << false;
        QTest::newRow("another disk") << true;
    }
    void resultSwappedBeforeMove()
    {
        QFETCH(bool, otherDisk);
        const std::unique_ptr<QTemporaryDir> disk(otherDisk ? otherDiskFolder() : nullptr);
        if (otherDisk && !disk)
            QSKIP("no second file system here");
        const QString folder = staleOutputFolder(disk.get());
        // At the Checked stage the hook renames the checked result to "made" and creates a new
        // file under the same name holding "swapped"; the executor must notice the switch. A
        // QVERIFY failing here returns from the lambda only, but the failure is still recorded.
        heldMoveHook = [](HeldMoveStage stage, int folderFd, const char* name) {
            if (stage != HeldMoveStage::Checked)
                return;
            QVERIFY(::renameat(folderFd, name, folderFd, "made") == 0);
            // O_EXCL proves the rename really freed the name before the new file takes it.
            const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "swapped", 7), ssize_t(7));
            ::close(fd);
        };
        // Removes the hook even when a check returns early, so later tests run without it.
        const auto unhook = qScopeGuard([] { heldMoveHook = nullptr; });

        QVERIFY(!ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), folder + "/out.xml", "UTF-8", {}));
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList { "Ошибка записи конечного файла: " + folder + "/out.xml - файл подменён во время записи" });
        // Only the stale output remains: neither "made" nor "swapped" took its place, and the work
        // folders were cleared.
        QCOMPARE(folderContent(folder), QStringList { "out.xml: stale" });
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // A folder of work folders that is not the user's alone is never used: the processor
    // does not run and the line says why.
    void foreignWorkFolderRefused()
    {
        // Made here, closed to others as this program makes it: only its owner is wrong.
        const QString parent = PrivateWorkFolder::parentPath();
        // The parent is rebuilt with mode 0700; chmod repeats the mode because mkdir's mode is
        // reduced by the umask. Changing the owner to another uid needs the right to chown, so
        // this test depends on the process having it.
        QDir(parent).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(parent).absolutePath()));
        QVERIFY(::mkdir(QFile::encodeName(parent).constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(parent).constData(), 0700) == 0);
        QVERIFY(::chown(QFile::encodeName(parent).constData(), 65534, 65534) == 0);
        // Gives the folder back to the current user, so later tests can clear and use it.
        const auto restore
            = qScopeGuard([&] { ::chown(QFile::encodeName(parent).constData(), ::geteuid(), ::getegid()); });
        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");

        QVERIFY(!ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {}));
        // The refusal comes before launch, so ran is never written.
        QVERIFY(!processorRan());
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList { "Ошибка! Рабочая папка внешнего обработчика запросов " + QDir::toNativeSeparators(parent)
                + " принадлежит другому пользователю или доступна другим: запрос не выполняется" });
        QVERIFY(!QFileInfo::exists(path("out.xml")));
    }

    // A run killed while its processor works: the processor goes with it, a run meanwhile
    // leaves the live run's folder alone, and the next run after the kill removes it.
    void killedRunLeavesNoWorkFolder()
    {
        // The processor writes its output and publishes its pid through a temporary file and a
        // rename. exec then replaces the shell with sleep, which keeps the same pid running.
        writeProcessor(path("bin/proc"),
            "printf 'package data' > \"$out\"\necho $$ > '" + path("pid.tmp").toUtf8() + "'\nmv '"
                + path("pid.tmp").toUtf8() + "' '" + path("pid").toUtf8() + "'\nexec sleep 600");
        QProcess child;
        startKilledRunChild(child);
        // Kills the child even when a check fails early, so no run outlives the test.
        const auto stopChild = qScopeGuard([&] {
            child.kill();
            child.waitForFinished(hangCeilingMs);
        });
        VERDANO_TRY_VERIFY(QFile::exists(path("pid")));
        const qint64 processor = readFile(path("pid")).trimmed().toLongLong();
        QVERIFY(processAlive(processor));
        // The child's run is the only one, because init cleared the others.
        const QStringList live = runFolders();
        QCOMPARE(live.size(), 1);
        const QString liveFolder = PrivateWorkFolder::parentPath() + "/" + live.first();
        {
            // A second work folder is made while the child's run is live. It must leave the live
            // folder and its output alone, and when it is destroyed its own folder goes, so the
            // list equals live again below.
            const PrivateWorkFolder other;
            QVERIFY(other.isValid());
            QCOMPARE(folderContent(liveFolder), QStringList { "out.xml: package data" });
        }
        QCOMPARE(runFolders(), live);

        // SIGKILL gives the child no chance to clean up. The processor must still die with it, and
        // the run folder stays until someone removes it.
        QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
        QVERIFY(child.waitForFinished(hangCeilingMs));
        VERDANO_TRY_VERIFY(!processAlive(processor));
        QCOMPARE(runFolders(), live);

        // The next run succeeds and leaves no work folders, so it removed the dead run's folder as
        // well as its own.
        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        QVERIFY2(ExternalQueryExecutor::executeQuery(
                     fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {}),
            qPrintable(StatusCollector::instance().lines().join('\n')));
        QCOMPARE(readFile(path("out.xml")), QByteArray("new"));
        QCOMPARE(workFoldersLeft(), QStringList());
    }
    void killedRunChild()
    {
        // In an ordinary run the variable is unset and the slot skips. In the child, executeQuery
        // does not return, because the parent kills the child while the processor sleeps or waits.
        const QString dir = qEnvironmentVariable("VERDANO_KILLED_RUN_CHILD");
        if (dir.isEmpty())
            QSKIP("run by killedRunLeavesNoWorkFolder");
        ExternalQueryExecutor::setSearchPath(dir + "/bin");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        ExternalQueryExecutor::executeQuery(fixture("source.xml"), fixture("cells.xq"), dir + "/out.xml", "UTF-8", {});
    }

    // A processor started through a wrapper script, a shell one and a Python one (whose
    // subprocess.run closes every descriptor it was given): the real processor beneath it
    // writes the output, into package folders on this disk and another, with Cyrillic names
    // and spaces, and with the cache on this disk or another.
    void wrappedSaxon_data()
    {
        QTest::addColumn<QString>("wrapper");
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("cacheElsewhere");
        // The four layouts are run with each of the two wrappers.
        for (const QString wrapper : { "shell", "python" }) {
            const QByteArray by = ", " + wrapper.toLatin1() + " wrapper";
            QTest::newRow("package beside the cache" + by) << wrapper << "pkg" << false;
            QTest::newRow("Cyrillic and spaced package folder" + by) << wrapper << "папка пакета/план  1" << false;
            QTest::newRow("package on another disk" + by) << wrapper << "{other}" << false;
            QTest::newRow("cache on another disk" + by) << wrapper << "pkg" << true;
        }
    }
    void wrappedSaxon()
    {
        QFETCH(QString, wrapper);
        QFETCH(QString, package);
        QFETCH(bool, cacheElsewhere);
        // A second file system is needed when the package sits on it or when the cache is moved
        // there.
        const bool needsOther = package == "{other}" || cacheElsewhere;
        const std::unique_ptr<QTemporaryDir> disk(needsOther ? otherDiskFolder() : nullptr);
        if (needsOther && !disk)
            QSKIP("no second file system here");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        const auto restoreCache = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", savedCache); });
        // XDG_CACHE_HOME moves PrivateWorkFolder::parentPath, as
        // workFolderPathSwappedByAnotherUser checks, so the work folders land on the other disk.
        if (cacheElsewhere)
            qputenv("XDG_CACHE_HOME", QFile::encodeName(disk->filePath("cache")));
        const QString folder = package == "{other}" ? disk->path() : path(package);
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + "/out.xml", "stale");
        useSaxon();
        // A Python list fragment naming the jar and Saxon's query class, used by the Python
        // wrapper below.
        const QByteArray saxon = "'-cp', '" + saxonJar.toUtf8() + "', 'net.sf.saxon.Query'";
        if (wrapper == "shell") {
            // "$@" passes every argument on unchanged, so paths with spaces or Cyrillic letters
            // arrive whole.
            writeFile(path("bin/wrap"), "#!/bin/sh\njava -cp '" + saxonJar.toUtf8() + "' net.sf.saxon.Query \"$@\"\n");
        } else {
            writeFile(path("bin/wrap"),
                "#!/usr/bin/python3\nimport subprocess, sys\n"
                "sys.exit(subprocess.run(['java', " + saxon + "] + sys.argv[1:]).returncode)\n");
        }
        QVERIFY(QFile::setPermissions(path("bin/wrap"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // bin lets the executor find wrap, and java's folder is searched as well.
        ExternalQueryExecutor::setSearchPath(bin() + ";" + QFileInfo(QStandardPaths::findExecutable("java")).absolutePath());
        ExternalQueryExecutor::setXmlCommand("wrap -q:%1 -o:%3 !encoding=%4 inputDocument=%2");

        QVERIFY2(ExternalQueryExecutor::executeQuery(fixture("source.xml"), fixture("transform.xq"), folder + "/out.xml",
                     "UTF-8", { { "inputSoftwareVersion", "2.0.7" } }),
            qPrintable(StatusCollector::instance().lines().join('\n')));
        QVERIFY(StatusCollector::instance().lines().isEmpty());
        QString encoding;
        const QStringList items = canonical(readFile(folder + "/out.xml"), &encoding);
        // The variable arrived, since Target's version attribute carries 2.0.7.
        QVERIFY2(items.contains("<Target version=2.0.7"), qPrintable(items.join('\n')));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { "out.xml" });
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // Workers a wrapper leaves behind go with the run, before its result is taken: when the
    // wrapper ends, and when the run is stopped at its time limit. Through a shell wrapper and
    // a Python one.
    void wrappersWorkersEndWithTheRun_data()
    {
        QTest::addColumn<QString>("wrapper");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("bareWorker");
        for (const QString wrapper : { "shell", "python" }) {
            for (const bool bare : { false, true }) {
                // Every wrapper is tried with a worker that inherits the environment and with a
                // bare one.
                const QString worker = bare ? ", its worker with an environment of its own" : "";
                QTest::newRow(qPrintable(wrapper + " wrapper ends" + worker)) << wrapper << false << bare;
                QTest::newRow(qPrintable(wrapper + " wrapper stopped" + worker)) << wrapper << true << bare;
            }
        }
    }
    void wrappersWorkersEndWithTheRun()
    {
        QFETCH(QString, wrapper);
        QFETCH(bool, stopped);
        QFETCH(bool, bareWorker);
        // In the stopped rows the wrapper waits on a worker that never ends, so the 1500 ms limit
        // ends the run. In the other rows the wrapper ends while its worker runs on.
        writeWorkerWrapper(wrapper, stopped ? "wait" : "end", bareWorker);
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        if (stopped)
            ExternalQueryExecutor::setTimeLimit(1500);
        const bool ok = ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {});
        QCOMPARE(ok, !stopped);
        // A loaded machine may stop the run before the wrapper started its worker: then
        // neither may run afterwards either.
        const QList<qint64> left = runningFrom(bin());
        // Leftovers are killed before the assertion, so a failure does not leave looping processes
        // behind.
        for (const qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY2(left.isEmpty(), "the wrapper or its worker runs on");
        // When the wrapper ended by itself, the worker must have started, because the wrapper
        // waited for its note.
        QVERIFY(stopped || QFile::exists(path("worker")));
        QCOMPARE(workFoldersLeft(), QStringList());
        if (!stopped)
            QCOMPARE(readFile(path("out.xml")), QByteArray("<Target/>"));
        else
            QVERIFY(!QFile::exists(path("out.xml")));
    }

    // The run's group is ended before its result is taken: a worker left running could write
    // on into the result while it is brought over. The worker here outlives its wrapper with
    // an environment of its own.
    void groupEndedBeforeTheResultIsTaken_data()
    {
        QTest::addColumn<QString>("wrapper");
        QTest::newRow("shell wrapper") << "shell";
        QTest::newRow("python wrapper") << "python";
    }
    void groupEndedBeforeTheResultIsTaken()
    {
        QFETCH(QString, wrapper);
        writeWorkerWrapper(wrapper, "end", true);
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        // Statics let the hook lambda stay captureless. A value of -1 means the hook has not been
        // called yet, and only the first Checked call records anything.
        static QString workerNote;
        static int aliveAtTheTake;
        workerNote = path("worker");
        aliveAtTheTake = -1;
        heldMoveHook = [](HeldMoveStage stage, int, const char*) {
            if (stage != HeldMoveStage::Checked || aliveAtTheTake != -1)
                return;
            // 1 means the worker was still running when the result was checked, 0 means it had
            // already been ended.
            aliveAtTheTake = processAlive(readFile(workerNote).trimmed().toLongLong()) ? 1 : 0;
        };
        const auto unhook = qScopeGuard([] { heldMoveHook = nullptr; });
        const bool ok = ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {});
        const QList<qint64> left = runningFrom(bin());
        for (const qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY2(ok, qPrintable(StatusCollector::instance().lines().join('\n')));
        // 0 shows the worker was gone before the result was brought over, not merely afterwards.
        QCOMPARE(aliveAtTheTake, 0);
        QVERIFY2(left.isEmpty(), "the worker runs on");
        QCOMPARE(readFile(path("out.xml")), QByteArray("<Target/>"));
    }

    // The program is killed while a wrapper's worker writes into the run folder: the wrapper
    // dies with the program, and the next run ends the worker before it removes the folder.
    void killedProgramsWorkerEndedByTheNextRun_data()
    {
        QTest::addColumn<QString>("wrapper");
        QTest::newRow("shell wrapper") << "shell";
        QTest::newRow("python wrapper") << "python";
    }
    void killedProgramsWorkerEndedByTheNextRun()
    {
        QFETCH(QString, wrapper);
        // In wait mode the wrapper waits forever on a worker that shares its environment.
        writeWorkerWrapper(wrapper, "wait");
        QProcess child;
        startKilledRunChild(child);
        const auto stopChild = qScopeGuard([&] {
            child.kill();
            child.waitForFinished(hangCeilingMs);
        });
        VERDANO_TRY_VERIFY(QFile::exists(path("worker")));
        const qint64 worker = readFile(path("worker")).trimmed().toLongLong();
        QVERIFY(worker > 1);
        // The worker is killed when the test ends whatever happens, because it is expected to
        // outlive the child.
        const auto stopWorker = qScopeGuard([worker] { ::kill(pid_t(worker), SIGKILL); });
        const qint64 wrapperPid = readFile(path("wrapper")).trimmed().toLongLong();
        const QStringList live = runFolders();
        QCOMPARE(live.size(), 1);
        const QString liveFolder = PrivateWorkFolder::parentPath() + "/" + live.first();
        // The worker has begun writing into the live run folder.
        VERDANO_TRY_VERIFY(QFile::exists(liveFolder + "/out.xml.worker"));

        QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
        QVERIFY(child.waitForFinished(hangCeilingMs));
        // The wrapper must die with the program; the next line checks that the worker, unlike the
        // wrapper, survives, which is what the next run has to deal with.
        VERDANO_TRY_VERIFY2(!processAlive(wrapperPid), "the wrapper outlives the program");
        QVERIFY(processAlive(worker));

        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        QVERIFY2(ExternalQueryExecutor::executeQuery(
                     fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {}),
            qPrintable(StatusCollector::instance().lines().join('\n')));
        // The new run ended the worker left by the killed run before removing its folder.
        QVERIFY2(!processAlive(worker), "the killed run's worker runs on");
        QCOMPARE(readFile(path("out.xml")), QByteArray("new"));
        QCOMPARE(workFoldersLeft(), QStringList());
    }

    // The cache lies in a folder others may write: another user swaps the folder of work
    // folders for a link while the processor runs, to lead its output onto a file of the
    // user's. The processor's path goes through the folder held, so the output arrives and
    // the user's file stays.
    void workFolderPathSwappedByAnotherUser()
    {
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        const auto restoreCache = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", savedCache); });
        // Lets another uid enter m_dir on the way to the shared cache.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path("shared")));
        const QString parent = PrivateWorkFolder::parentPath();
        QVERIFY(parent.startsWith(path("shared") + "/"));
        const QString above = QFileInfo(parent).absolutePath();
        QVERIFY(QDir().mkpath(above));
        // Every folder from the parent's parent up to, but not including, m_dir gets mode 0777, so
        // the other uid may rename and create entries in them.
        for (QString folder = above; folder != m_dir->path(); folder = QFileInfo(folder).absolutePath())
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(QDir().mkpath(path("pkg")));
        QTemporaryDir outside;
        fillOutside(outside.path());
        // As another uid, the script renames the parent of work folders to .x, makes .y holding a
        // link named like the run folder that points outside, and links the parent's name to .y. A
        // path through the parent then reaches outside. If any step fails the script exits with 3,
        // and the run fails.
        writeProcessor(path("bin/proc"),
            "parent='" + parent.toUtf8() + "'\noutside='" + outside.path().toUtf8()
                + "'\nrun=$(ls \"$parent\" | grep -v '[.]group$')\nexport parent outside run\n"
                  "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'mv \"$parent\" \"$parent.x\" && "
                  "mkdir \"$parent.y\" && ln -s \"$outside\" \"$parent.y/$run\" && ln -s \"$parent.y\" \"$parent\"' "
                  "|| exit 3\nprintf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");

        QVERIFY2(ExternalQueryExecutor::executeQuery(
                     fixture("source.xml"), fixture("cells.xq"), path("pkg/out.xml"), "UTF-8", {}),
            qPrintable(StatusCollector::instance().lines().join('\n')));
        // Confirms the swap did happen, so the checks below do not pass merely because nothing was
        // swapped.
        QVERIFY(QFileInfo(parent).isSymLink());
        QCOMPARE(readFile(path("pkg/out.xml")), QByteArray("new"));
        QCOMPARE(folderContent(outside.path()), outsideExpected());
        // The real parent, now .x, is left empty, so the run folder was removed where it really
        // was.
        QCOMPARE(folderContent(parent + ".x"), QStringList());
    }

    // The result is synced before it replaces the output, and the output's folder after.
    void resultSyncedBeforeItReplacesTheOutput_data() { resultSwappedBeforeMove_data(); }
    void resultSyncedBeforeItReplacesTheOutput()
    {
        QFETCH(bool, otherDisk);
        const std::unique_ptr<QTemporaryDir> disk(otherDisk ? otherDiskFolder() : nullptr);
        if (otherDisk && !disk)
            QSKIP("no second file system here");
        const QString folder = staleOutputFolder(disk.get());
        // Syncs are recorded only around the run; the guard turns recording off even if a check
        // returns early.
        clearSyncedFiles();
        recordSyncs = true;
        const auto stopRecording = qScopeGuard([] { recordSyncs = false; });
        QVERIFY(ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), folder + "/out.xml", "UTF-8", {}));
        recordSyncs = false;
        QCOMPARE(readFile(folder + "/out.xml"), QByteArray("new"));
        const std::vector<SyncedFile> synced = syncedFiles();
        // Both the output file and its folder must appear among the recorded syncs.
        QVERIFY(wasSynced(synced, folder + "/out.xml"));
        QVERIFY(wasSynced(synced, folder));
    }

    // The output cannot be made where it should go: the line names the file and why.
    void outputFolderMissing()
    {
        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        // The folder is missing, so the run fails before launch, with a line naming the file and
        // the reason.
        QVERIFY(!ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("нет/out.xml"), "UTF-8", {}));
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList { "Ошибка открытия конечного файла: " + path("нет/out.xml") + " - папка не существует" });
        QVERIFY(!processorRan());
    }

    void hangingProcessorIsStopped()
    {
        // exec makes the sleep keep the pid that was started; the 300 ms limit below ends the run
        // long before the sleep would.
        writeProcessor(path("bin/proc"), "exec sleep 120");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3");
        ExternalQueryExecutor::setTimeLimit(300);
        QVERIFY(!ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("out.xml"), "UTF-8", {}));
        const QStringList lines = StatusCollector::instance().lines();
        // Exactly one line, and no run failure line, for a processor stopped at its limit.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("Ошибка! Внешний обработчик запросов не завершил работу"),
            qPrintable(lines.first()));
    }

    void encodingMustLookLikeOne_data()
    {
        QTest::addColumn<QString>("encoding");
        // Each value must be refused before launch: text that could turn into an extra option, an
        // empty name, or shell or quote characters.
        QTest::newRow("an option after a space") << "UTF-8 --x";
        QTest::newRow("an option") << "-o";
        QTest::newRow("empty") << "";
        QTest::newRow("shell syntax") << "utf-8;touch x";
        QTest::newRow("quote") << "utf-8\"";
    }
    void encodingMustLookLikeOne()
    {
        QFETCH(QString, encoding);
        writeProcessor(path("bin/proc"), "printf new > \"$out\"");
        ExternalQueryExecutor::setXmlCommand("proc --out=%3 !encoding=%4");
        QVERIFY(!ExternalQueryExecutor::executeQuery(
            fixture("source.xml"), fixture("cells.xq"), path("out.xml"), encoding, {}));
        QVERIFY(!processorRan());
        QVERIFY(StatusCollector::instance().contains("Ошибка! Недопустимое имя кодировки"));
    }

    // The same query over the same input gives the same result in process and
    // through Saxon-HE.
    void saxonGivesInProcessResult()
    {
        useSaxon();
        const QString source = fixture("source.xml");
        // The value mixes &, <, >, quotes and Cyrillic letters, so escaping and encoding are
        // compared between the two executors.
        const Variables variables = { { "inputSoftwareVersion", "2.0.7 & <x> \"q\" - тест" } };

        // !indent=yes adds indentation, which canonical drops before the comparison.
        ExternalQueryExecutor::setXmlCommand("java -cp " + saxonJar
            + " net.sf.saxon.Query -q:%1 -o:%3 !encoding=%4 !indent=yes"
              " inputDocument=%2");
        QVERIFY(ExternalQueryExecutor::executeQuery(
            source, fixture("transform.xq"), path("saxon.xml"), "windows-1251", variables));
        QVERIFY(InternalQueryExecutor::executeQuery(
            source, fixture("transform.xq"), path("qt.xml"), "windows-1251", true, true, false, variables));
        QString saxonEncoding;
        QString qtEncoding;
        const QStringList saxon = canonical(readFile(path("saxon.xml")), &saxonEncoding);
        QCOMPARE(canonical(readFile(path("qt.xml")), &qtEncoding), saxon);
        // Both outputs declare windows-1251, as asked.
        QCOMPARE(qtEncoding, QString("windows-1251"));
        QCOMPARE(saxonEncoding, qtEncoding);
        QVERIFY(saxon.contains("<Target version=2.0.7 & <x> \"q\" - тест"));
        QVERIFY(saxon.contains("text:текст & <разметка>"));

        // With !method=text the output is plain text, compared byte for byte with the in-process
        // text query.
        ExternalQueryExecutor::setXmlCommand(
            "java -cp " + saxonJar + " net.sf.saxon.Query -q:%1 -o:%3 !method=text inputDocument=%2");
        QVERIFY(ExternalQueryExecutor::executeQuery(source, fixture("cells.xq"), path("saxon.txt"), "UTF-8", {}));
        QVERIFY(InternalQueryExecutor::executeTextQuery(source, fixture("cells.xq"), path("qt.txt"), {}));
        const QByteArray text = readFile(path("saxon.txt"));
        QCOMPARE(readFile(path("qt.txt")), text);
        // The overload without an output file returns the text itself, which must equal Saxon's
        // bytes decoded as UTF-8.
        QCOMPARE(InternalQueryExecutor::executeQuery(source, fixture("cells.xq"), {}), QString::fromUtf8(text));
        // The fixture's text values are joined by tabs and a newline.
        QCOMPARE(text, QByteArray("Смит & сыновья\t1 < 2 > 0\nБ\t"));
        QVERIFY(StatusCollector::instance().lines().isEmpty());

        // The broken query gives exactly two lines: the run failure line and Saxon's message,
        // which carries the static error code XPST0003.
        QVERIFY(!ExternalQueryExecutor::executeQuery(source, fixture("broken.xq"), path("broken.txt"), "UTF-8", {}));
        const QStringList lines = StatusCollector::instance().lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), runFailure);
        QVERIFY2(lines.last().contains("XPST0003"), qPrintable(lines.last()));
    }
};

VERDANO_TEST_MAIN(TestExternalQueryExecutor)
#include "tst_externalqueryexecutor.moc"
