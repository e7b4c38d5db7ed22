#include "pdffixtures.h"
#include "pdfrender.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString realRenderer()
{
    return QCoreApplication::applicationDirPath() + "/verdano-pdfpage";
}

// Renders on a thread of its own, lowered as the loading threads are, and waits for it up to
// the ceiling: a render that never ends fails the test with its own message.
struct RenderRun
{
    PdfPage page;
    int threadNice = INT_MIN;
    bool ended = false;
};

RenderRun renderOnAThread(const QString& path, int dpi, const QSize& fitInto, const std::atomic<bool>* stop,
    const PdfRenderHooks& hooks, const std::function<void()>& unblock = {})
{
    RenderRun run;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const id_t self = id_t(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, self, qMin(ownNice() + 5, 19));
        run.threadNice = ownNice();
        run.page = renderPdfPage(path, dpi, fitInto, stop, hooks);
    }));
    thread->start();
    run.ended = thread->wait(hangCeilingMs);
    if (!run.ended) {
        if (unblock)
            unblock();
        thread->wait();
    }
    return run;
}

} // namespace

class TestPdfRender : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    QString file(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init() { m_dir = new QTemporaryDir; }

    void cleanup()
    {
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
    }

    // A dense drawing's renderer runs as low as the thread that waits for it, and once the
    // render is stopped it is killed and reaped at once, not left to finish: here it is held
    // in the middle of its work, so that only a kill ends it.
    void stoppedRenderEndsItsProcess()
    {
        const QString plan = file("plan.pdf");
        writePlan(plan, 20000);
        std::atomic<bool> stop { false };
        std::atomic<qint64> pid { 0 };
        std::atomic<int> rendererNice { INT_MIN };
        PdfRenderHooks hooks;
        hooks.rendering = [&](qint64 renderer, const QSize&) {
            rendererNice = niceOf(renderer);
            ::kill(pid_t(renderer), SIGSTOP);
            pid = renderer;
            stop = true;
        };
        const RenderRun run
            = renderOnAThread(plan, 200, QSize(), &stop, hooks, [&] { ::kill(pid_t(pid.load()), SIGKILL); });
        QVERIFY2(run.ended, "the render went on after it was stopped");
        QVERIFY(pid > 0);
        QVERIFY(run.page.image.isNull());
        // Stopped is not failed.
        QVERIFY(run.page.failure == LoadFailure::None);
        QVERIFY2(!QFileInfo::exists(QString("/proc/%1").arg(pid.load())), "the renderer was left behind");
        QVERIFY(run.threadNice > 0);
        QCOMPARE(rendererNice.load(), run.threadNice);
    }

    // A renderer that fails, hangs or answers anything but the page asked for gives a null
    // page, and the program goes on. The renderers here are the real one behind a script.
    void brokenRendererGivesNoPage_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("ceilingMs");
        QTest::addColumn<bool>("loads");
        const QString real = "\"$real\" $$ \"$2\" \"$3\" \"$4\"";
        const int never = hangCeilingMs * 2;
        QTest::newRow("passed through") << "exec \"$real\" \"$@\"" << never << true;
        QTest::newRow("run by the script") << real << never << true;
        QTest::newRow("crashes at once") << "kill -SEGV $$" << never << false;
        QTest::newRow("crashes after a whole answer") << real + "; kill -SEGV $$" << never << false;
        QTest::newRow("fails after a whole answer") << real + "; exit 1" << never << false;
        QTest::newRow("short answer") << real + " | head -c 5000" << never << false;
        QTest::newRow("a byte too many") << real + "; printf x" << never << false;
        QTest::newRow("another size than asked") << "\"$real\" $$ \"$2\" 40 40" << never << false;
        QTest::newRow("garbage") << "cat >/dev/null; head -c 100000 /dev/zero" << never << false;
        QTest::newRow("no answer") << "cat >/dev/null" << never << false;
        QTest::newRow("hangs") << "cat >/dev/null; exec sleep 1000" << 200 << false;
    }

    void brokenRendererGivesNoPage()
    {
        QFETCH(QString, script);
        QFETCH(int, ceilingMs);
        QFETCH(bool, loads);
        const QString page = file("page.pdf");
        writePdf(page, QSizeF(200, 100));
        const QString program = file("renderer.sh");
        writeFile(program, ("#!/bin/sh\nreal='" + realRenderer() + "'\n" + script + "\n").toUtf8());
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        PdfRenderHooks hooks;
        hooks.program = program;
        hooks.ceilingMs = ceilingMs;
        const RenderRun run = renderOnAThread(page, 144, QSize(), nullptr, hooks);
        QVERIFY2(run.ended, "the render did not end");
        QCOMPARE(!run.page.image.isNull(), loads);
        if (loads) {
            QCOMPARE(run.page.image.size(), QSize(400, 200));
            QCOMPARE(run.page.size, QSize(400, 200));
            QCOMPARE(QColor(run.page.image.pixel(10, 10)), QColor(Qt::blue));
            QCOMPARE(QColor(run.page.image.pixel(390, 190)), QColor(Qt::white));
        } else {
            QCOMPARE(run.page.size, QSize());
            // Whatever the file, the page was not drawn: the user is told that much.
            QCOMPARE(loadFailureText(run.page.failure), QStringLiteral("Страница PDF не отрисована"));
        }
    }

    // A file the program holds open is out of a hostile renderer's reach, even one opened
    // without being closed on the start of another program.
    void rendererGetsNoDescriptorOfTheProgram()
    {
        const QString page = file("page.pdf");
        writePdf(page, QSizeF(200, 100));
        const int held = ::open(QFile::encodeName(page).constData(), O_RDONLY);
        QVERIFY(held > STDERR_FILENO);
        const auto close = qScopeGuard([held] { ::close(held); });
        const QString program = file("renderer.sh");
        writeFile(program,
            QString("#!/bin/sh\n[ -e /proc/$$/fd/%1 ] && exit 1\nexec '%2' \"$@\"\n")
                .arg(held)
                .arg(realRenderer())
                .toUtf8());
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        PdfRenderHooks hooks;
        hooks.program = program;
        const RenderRun run = renderOnAThread(page, 72, QSize(), nullptr, hooks);
        QVERIFY2(run.ended, "the render did not end");
        QVERIFY2(!run.page.image.isNull(), "the renderer saw a descriptor of the program");
    }

    // The renderer reads no more than the program would hand it.
    void rendererRefusesInputOverTheBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("answers");
        QTest::newRow("a page") << qint64(0) << int(PdfPageExit::Rendered) << true;
        QTest::newRow("at the bound, not a PDF") << maxPdfBytes << int(PdfPageExit::NotAPdf) << false;
        QTest::newRow("a byte over the bound") << maxPdfBytes + 1 << int(PdfPageExit::TooLarge) << false;
    }

    void rendererRefusesInputOverTheBound()
    {
        QFETCH(qint64, size);
        QFETCH(int, exitCode);
        QFETCH(bool, answers);
        // A sparse file: as many bytes as asked for, at no cost.
        const QString input = file("input");
        if (size == 0) {
            writePdf(input, QSizeF(200, 100));
        } else {
            QFile sparse(input);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(size));
        }
        QProcess renderer;
        renderer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        renderer.setStandardInputFile(input);
        renderer.start(realRenderer(), { QString::number(QCoreApplication::applicationPid()), "72", "-1", "-1" });
        QVERIFY(renderer.waitForStarted(hangCeilingMs));
        QVERIFY2(renderer.waitForFinished(hangCeilingMs), "the renderer did not end");
        QCOMPARE(renderer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(renderer.exitCode(), exitCode);
        const QByteArray answer = renderer.readAllStandardOutput();
        QCOMPARE(answer.startsWith(QByteArray(pdfPageMagic, sizeof pdfPageMagic)), answers);
        if (!answers)
            QCOMPARE(answer.size(), 0);
        else
            QCOMPARE(answer.size(), int(sizeof(PdfPageHeader)) + 200 * 100 * 4);
    }
};

VERDANO_TEST_MAIN(TestPdfRender)
#include "tst_pdfrender.moc"
