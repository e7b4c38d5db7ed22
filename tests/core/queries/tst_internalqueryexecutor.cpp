/*
 * Tests the query runner's forms of output: a returned string, an XML or text file, and a device
 * written with the source passed as a URL. init gives each test a fresh temporary folder, an empty
 * query cache and an empty status collector; cleanup keeps the folder when the test failed. Many
 * tests run a query file, rewrite it and run it again, so an old result proves a cached compile
 * and a new one proves a fresh compile. Diagnostics are read from the status collector, or from
 * LockedStatus when two threads report at once.
 */
#include "helpers.h"
#include "internalqueryexecutor.h"
#include "messagesenderobject.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTextCodec>
#include <QThread>
#include <QXmlStreamReader>

#include <atomic>
#include <functional>
#include <memory>

using Variables = InternalQueryExecutor::Variables;

namespace {

// Runs work on a new thread and blocks until it ends; wait() returns only after the lambda has
// finished, so result holds the work's value when it is returned.
QString onOtherThread(const std::function<QString()>& work)
{
    QString result;
    // The unique_ptr deletes the QThread, which has already finished by then.
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    thread->start();
    thread->wait();
    return result;
}

// Status lines of every thread, for as long as it lives.
class LockedStatus
{
public:
    // Saves the current global sender and installs its own; the connection has no context object,
    // so the lambda runs on whichever thread emits, and the mutex keeps concurrent appends apart.
    LockedStatus()
        : m_saved(g_messageSender)
    {
        QObject::connect(&m_sender, &MessageSenderObject::sendMessageSignal, [this](const QString& line) {
            const QMutexLocker lock(&m_mutex);
            m_lines << line;
        });
        setGlobalMessageSender(&m_sender);
    }
    // Restores the saved sender, so every thread that reports must have ended before this object
    // goes out of scope.
    ~LockedStatus() { setGlobalMessageSender(m_saved); }
    // Returns a copy taken under the lock, so the caller can iterate while other threads still
    // append.
    QStringList lines()
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    MessageSenderObject* m_saved;
    MessageSenderObject m_sender;
    QMutex m_mutex;
    QStringList m_lines;
};

} // namespace

class TestInternalQueryExecutor : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup; path() and copyFixture need init to have run.
    QTemporaryDir* m_dir = nullptr;

    static QString fixture(const QString& name) { return TestEnvironment::sourcePath("tests/fixtures/query/" + name); }
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // A copy of a fixture in the test's folder, so the test may change it.
    QString copyFixture(const QString& name, const QString& as = QString())
    {
        // QFile::copy does not overwrite an existing file, so the target is removed first.
        const QString target = path(as.isEmpty() ? name : as);
        QFile::remove(target);
        QFile::copy(fixture(name), target);
        // A copy keeps the fixture's permissions; owner read and write lets a test rewrite the
        // copy.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        // No compiled query may carry over from the previous test.
        InternalQueryExecutor::clearQueryHash();
        StatusCollector::instance().clear();
    }
    void cleanup()
    {
        // A failed test leaves its folder on disk for inspection.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
        InternalQueryExecutor::clearQueryHash();
    }

    void stringFormIsPlainText()
    {
        // No variables are bound; cells come back tab- and newline-separated, with &, < and > as
        // plain characters rather than escaped.
        const QString result = InternalQueryExecutor::executeQuery(fixture("source.xml"), fixture("cells.xq"), {});
        QCOMPARE(result, QString("Смит & сыновья\t1 < 2 > 0\nБ\t"));
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    void cachedQueryTakesNewVariableValues()
    {
        const QString query = fixture("row.xq");
        // Variables is an ordered list of name/value pairs, so vars[1] is inputRow and vars[0] is
        // inputFormTable.
        Variables vars = { { "inputFormTable", "Owners" }, { "inputRow", 1 } };
        QCOMPARE(InternalQueryExecutor::executeQuery(fixture("source.xml"), query, vars), QString("Смит & сыновья"));
        vars[1].second = 2;
        QCOMPARE(InternalQueryExecutor::executeQuery(fixture("source.xml"), query, vars), QString("Б"));
        // An unknown table gives an empty string without any status line: an empty result is not
        // an error.
        vars[0].second = "NoSuchTable";
        QCOMPARE(InternalQueryExecutor::executeQuery(fixture("source.xml"), query, vars), QString());
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    // The engine drops a compiled query when a bound value changes its type;
    // the cached query must still run.
    void cachedQuerySurvivesTypeChangeOfVariable()
    {
        // The same cached query is bound to an int, then a string, then a double.
        const QString query = path("echo.xq");
        writeFile(query, "declare variable $inputRow external; concat('[', $inputRow, ']')");
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, { { "inputRow", 2 } }), QString("[2]"));
        QCOMPARE(
            InternalQueryExecutor::executeQuery(QString(), query, { { "inputRow", "x & y" } }), QString("[x & y]"));
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, { { "inputRow", 3.5 } }), QString("[3.5]"));
    }

    // Each run of a cached query reads its own source and never an earlier one.
    void cachedQueryReadsOnlyThisRunsSource()
    {
        const QString first = copyFixture("source.xml", "first.xml");
        const QString second = path("second.xml");
        writeFile(second,
            "<Pack><FormTable><Row><Cell Name='a'>другой</Cell><Cell Name='b'>2</Cell></Row>"
            "</FormTable></Pack>");
        const QString query = fixture("cells.xq");
        QCOMPARE(InternalQueryExecutor::executeQuery(first, query, {}), QString("Смит & сыновья\t1 < 2 > 0\nБ\t"));
        QCOMPARE(InternalQueryExecutor::executeQuery(second, query, {}), QString("другой\t2"));

        // A run without a source finds no document rather than the last one.
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString());
        // The missing document is reported as an evaluation error of the query.
        QVERIFY(StatusCollector::instance().contains("Ошибка выполнения запроса: "));

        // The same path with new content is read anew.
        writeFile(second, "<Pack><FormTable><Row><Cell Name='a'>третий</Cell></Row></FormTable></Pack>");
        // The new file has no cell b, so the row ends with an empty field after the tab.
        QCOMPARE(InternalQueryExecutor::executeQuery(second, query, {}), QString("третий\t"));
    }

    void relativeAndAbsoluteQueryPathShareCacheEntry()
    {
        // The first run caches the query compiled from 'first'; after the rewrite, a run through
        // the relative path still gives 'first', so both paths reach one cache entry.
        const QString query = path("q.xq");
        writeFile(query, "'first'");
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString("first"));
        writeFile(query, "'second'");
        const QString saved = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        const QString cached = InternalQueryExecutor::executeQuery(QString(), "q.xq", {});
        // The current directory is restored before QCOMPARE, which returns on failure and would
        // otherwise leave it changed.
        QDir::setCurrent(saved);
        QCOMPARE(cached, QString("first"));

        // Once the cache is empty the file's current text, 'second', is compiled.
        InternalQueryExecutor::clearQueryHash();
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString("second"));
    }

    // Another thread compiles a query of its own: it neither sees nor changes
    // what the application's thread keeps compiled.
    void otherThreadLeavesCacheAlone()
    {
        const QString query = path("q.xq");
        writeFile(query, "'first'");
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString("first"));

        // The file is rewritten after the main thread cached 'first'; the other thread returning 2
        // shows it compiled the current text.
        writeFile(query, "declare variable $inputDocument external; count(doc($inputDocument)//Row)");
        QCOMPARE(onOtherThread([&] { return InternalQueryExecutor::executeQuery(fixture("source.xml"), query, {}); }),
            QString("2"));
        QBuffer output;
        QVERIFY(onOtherThread([&] {
            // The seventh argument is the flag that sourceAsUrlTakesCachedQueryOutOfCache treats
            // as passing the source as a URL.
            return InternalQueryExecutor::executeQuery(fixture("source.xml"), query, output, "UTF-8", false, false,
                       true, {})
                ? QStringLiteral("ok")
                : QString();
        }) == "ok");
        QCOMPARE(output.data(), QByteArray("2"));
        // The main thread still gets 'first', so nothing the other thread did reached its cache.
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString("first"));
    }

    // Queries run at once on two threads each report their own failure.
    void threadsRunAtOnceWithTheirOwnDiagnostics()
    {
        const QString slow = path("slow.xq");
        // The sum is never negative, so every run reaches error() on the query's third line with
        // the message медленный; a limit of 200000 keeps each run long enough to overlap the fast
        // runs.
        writeFile(slow, "declare variable $limit external;\n"
                        "if (sum(for $i in 1 to $limit return $i mod 7) ge 0)\n"
                        "then error(QName('urn:test', 'slow'), 'медленный') else 0\n");
        const QString fast = fixture("failing.xq");
        // Created before the thread starts so both threads' lines are collected, and destroyed
        // after wait().
        LockedStatus status;
        std::atomic<bool> done { false };
        std::unique_ptr<QThread> thread(QThread::create([&] {
            for (int i = 0; i < 3; ++i)
                InternalQueryExecutor::executeQuery(QString(), slow, { { "limit", 200000 } });
            done = true;
        }));
        thread->start();
        int fastRuns = 0;
        // The main thread repeats the fast failing query for as long as the slow thread runs, so
        // the two threads' runs overlap.
        while (!done) {
            QCOMPARE(InternalQueryExecutor::executeQuery(fixture("source.xml"), fast, {}), QString());
            ++fastRuns;
        }
        thread->wait();

        QStringList slowLines;
        QStringList fastLines;
        // Lines naming the slow query's path belong to the slow thread; every other line must come
        // from a fast run, one per run.
        for (const QString& line : status.lines())
            (line.contains(slow) ? slowLines : fastLines) << line;
        QCOMPARE(slowLines.size(), 3);
        QCOMPARE(fastLines.size(), fastRuns);
        for (const QString& line : qAsConst(slowLines))
            QVERIFY2(line.contains(", строка: 3, ") && line.endsWith("медленный"), qPrintable(line));
        for (const QString& line : qAsConst(fastLines))
            QVERIFY2(line.startsWith("Ошибка выполнения запроса: " + fast + ", строка: 1, ")
                    && line.endsWith("to xs:integer"),
                qPrintable(line));
    }

    void sourceAsUrlTakesCachedQueryOutOfCache()
    {
        const QString query = path("cells.xq");
        QFile::copy(fixture("cells.xq"), query);
        // This run compiles the copied cells.xq and puts it in the cache.
        QVERIFY(InternalQueryExecutor::executeQuery(fixture("source.xml"), query, {}).startsWith("Смит"));

        // The copy keeps the fixture's permissions, so the file is made writable before rewriting.
        QFile::setPermissions(query, QFile::ReadOwner | QFile::WriteOwner);
        writeFile(query, "declare variable $inputDocument external; count(doc($inputDocument)//Row)");
        QBuffer output;
        // The URL run returns 2, so it compiled the rewritten file instead of using the cached
        // compile.
        QVERIFY(
            InternalQueryExecutor::executeQuery(fixture("source.xml"), query, output, "UTF-8", false, false, true, {}));
        QCOMPARE(output.data(), QByteArray("2"));
        // The cache no longer holds the query: the next run compiles the file as it is now.
        writeFile(query, "'after'");
        QCOMPARE(InternalQueryExecutor::executeQuery(fixture("source.xml"), query, {}), QString("after"));

        // A run with the source as URL never caches what it compiles.
        output.close();
        // The cache starts empty, so the URL run below is the only thing that could fill it.
        InternalQueryExecutor::clearQueryHash();
        writeFile(query, "'third'");
        // The buffer was closed above, so the call can open it again for this run.
        QVERIFY(InternalQueryExecutor::executeQuery(QString(), query, output, "UTF-8", false, false, true, {}));
        QCOMPARE(output.data(), QByteArray("third"));
        writeFile(query, "'fourth'");
        // 'fourth' rather than 'third' shows the URL run left no compile in the cache.
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString("fourth"));
    }

    void xmlFileForm_data()
    {
        // Each row gives the codec asked for, whether to write the declaration and to indent, the
        // bytes the file must start with, and the encoding used to decode it.
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("declaration");
        QTest::addColumn<bool>("indent");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("encoding");

        QTest::newRow("utf-8 declared, indented")
            << "UTF-8" << true << true << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Target")
            << QByteArray("UTF-8");
        QTest::newRow("windows-1251 declared")
            << "windows-1251" << true << false << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Target")
            << QByteArray("windows-1251");
        // An unknown codec name still yields a UTF-8 declaration and UTF-8 bytes.
        QTest::newRow("unknown codec falls back to utf-8")
            << "no-such-codec" << true << false << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Target")
            << QByteArray("UTF-8");
        QTest::newRow("no declaration") << "" << false << false << QByteArray("<Target") << QByteArray("UTF-8");
    }
    void xmlFileForm()
    {
        QFETCH(QString, codec);
        QFETCH(bool, declaration);
        QFETCH(bool, indent);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, encoding);

        const QString output = path("out.xml");
        // The file first holds 5000 bytes of 'x'; finding no "xxx" afterwards shows the output
        // replaced the old content instead of writing over its start.
        writeFile(output, QByteArray(5000, 'x'));
        QVERIFY(InternalQueryExecutor::executeQuery(fixture("source.xml"), fixture("transform.xq"), output, codec,
            declaration, indent, false, { { "inputSoftwareVersion", "2.0 & <x>" } }));
        const QByteArray bytes = readFile(output);
        QVERIFY2(bytes.startsWith(prefix), bytes.constData());
        QVERIFY(!bytes.contains("xxx"));
        const QString text = QTextCodec::codecForName(encoding)->toUnicode(bytes);
        QVERIFY(text.contains("<Note>текст &amp; &lt;разметка&gt;</Note>"));
        QVERIFY(text.contains("name=\"Смит &amp; сыновья\""));
        QVERIFY(text.contains("version=\"2.0 &amp; &lt;x&gt;\""));
        // A newline and four spaces before Item appear exactly when indenting was asked for.
        QCOMPARE(text.contains("\n    <Item"), indent);

        // Reading the whole file with a stream reader checks that it is well-formed XML.
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }

    void textFileIsPlainAndReplacedOnlyOnSuccess()
    {
        const QString output = path("Cities.txt");
        writeFile(output, "1\told");
        // A query that fails to compile and one that fails while running both return false.
        QVERIFY(!InternalQueryExecutor::executeTextQuery(QString(), fixture("broken.xq"), output, {}));
        QVERIFY(!InternalQueryExecutor::executeTextQuery(fixture("source.xml"), fixture("failing.xq"), output, {}));
        QCOMPARE(readFile(output), QByteArray("1\told"));
        // The old content stays and no other file is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { "Cities.txt" });

        // A dictionary query needs no source document.
        QVERIFY(InternalQueryExecutor::executeTextQuery(QString(), fixture("dictionary.xq"), output, {}));
        // A text file keeps &, < and the tab as plain characters, with no XML escaping.
        QCOMPARE(readFile(output), QByteArray("1\tМосква & область\n2\ta < b"));
        QVERIFY(InternalQueryExecutor::executeTextQuery(fixture("source.xml"), fixture("cells.xq"), output, {}));
        QCOMPARE(readFile(output), QByteArray("Смит & сыновья\t1 < 2 > 0\nБ\t"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { "Cities.txt" });
    }

    void failures_data()
    {
        // status is the start of the single expected status line; <output> in it stands for the
        // output file's absolute path.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("status");

        const QString source = fixture("source.xml");
        QTest::newRow("missing source") << "/nonexistent/in.xml" << fixture("cells.xq") << "out.xml"
                                        << "Ошибка открытия исходного файла: /nonexistent/in.xml";
        QTest::newRow("missing query") << source << "/nonexistent/q.xq"
                                       << "out.xml"
                                       << "Ошибка открытия файла запроса: /nonexistent/q.xq";
        QTest::newRow("syntax error") << source << fixture("broken.xq") << "out.xml"
                                      << "Ошибка разбора запроса: " + fixture("broken.xq") + ", строка: 2, позиция: ";
        QTest::newRow("evaluation error") << source << fixture("failing.xq") << "out.xml"
                                          << "Ошибка выполнения запроса: " + fixture("failing.xq") + ", строка: ";
        // "." resolves to the test folder itself, so a folder stands where the file should be.
        QTest::newRow("output not writable")
            << source << fixture("cells.xq") << "."
            << "Ошибка открытия конечного файла: <output> - на месте файла находится папка";
        QTest::newRow("output folder missing") << source << fixture("cells.xq") << "нет/out.xml"
                                               << "Ошибка открытия конечного файла: <output> - папка не существует";
    }
    void failures()
    {
        QFETCH(QString, source);
        QFETCH(QString, query);
        QFETCH(QString, output);
        QFETCH(QString, status);
        // The placeholder becomes the same absolute path that is passed to executeQuery below.
        status.replace("<output>", path(output));

        QVERIFY(!InternalQueryExecutor::executeQuery(source, query, path(output), "UTF-8", true, true, false, {}));
        // takeLines also empties the collector, so exactly one line must come from this run.
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(status), qPrintable(lines.first()));
        // The engine's HTML description arrives as plain text.
        QVERIFY2(!lines.first().contains("<p>") && !lines.first().contains("<span"), qPrintable(lines.first()));
        // The string form has no output file, so it is repeated only for source and query
        // failures, where it must also give an empty result.
        if (!status.contains("конечного файла"))
            QCOMPARE(InternalQueryExecutor::executeQuery(source, query, {}), QString());
    }

    // A query that failed to compile is compiled again next time.
    void failedCompileIsNotCached()
    {
        const QString query = path("fix.xq");
        // The for clause has no expression after in, so the compile fails and nothing is cached.
        writeFile(query, "for $x in return $x");
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString());
        writeFile(query, "'fixed'");
        // 'fixed' shows the corrected file was compiled anew.
        QCOMPARE(InternalQueryExecutor::executeQuery(QString(), query, {}), QString("fixed"));
    }

    void awkwardSourcePathWarnsAndRuns()
    {
        // The folder name holds #, % and two spaces in a row, characters with a special meaning in
        // URLs.
        QVERIFY(QDir(m_dir->path()).mkpath("a#b%c  d"));
        const QString source = copyFixture("source.xml", "a#b%c  d/source.xml");
        const QString result = InternalQueryExecutor::executeQuery(source, fixture("cells.xq"), {});
        QVERIFY(result.startsWith("Смит & сыновья"));
        const QStringList lines = StatusCollector::instance().takeLines();
        // The run still gives its result, together with three status lines, each a path warning.
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines)
            QVERIFY(line.startsWith("Предупреждение. Путь к файлу"));
    }
};

VERDANO_TEST_MAIN(TestInternalQueryExecutor)
#include "tst_internalqueryexecutor.moc"
