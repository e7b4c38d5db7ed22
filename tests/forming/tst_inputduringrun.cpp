// Real key presses, clicks and a close request given to a window while a
// forming run goes on, on a private X server.
#include "externalqueryexecutor.h"
#include "formingfixture.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "internalqueryexecutor.h"
#include "names.h"
#include "packholder.h"
#include "packtransformer.h"
#include "settingsdefaults.h"
#include "statuscollector.h"
#include "testfiles.h"
#include "treeitem.h"
#include "x11closerequest.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList allSwitches = { Key::preChecks, Key::transformXml, Key::renameXml, Key::validateXml,
    Key::detectValidateError, Key::signFiles, Key::skipExistSigFiles, Key::zipFiles, Key::deleteSigFiles,
    Key::stopOnError, Key::deleteOldXml, Key::moveZip };

// Counts its paints; a timer asks for one every 20 ms.
class PaintCounter : public QWidget
{
public:
    explicit PaintCounter(QWidget* parent)
        : QWidget(parent)
    {
        setMinimumSize(60, 30);
        connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start(20);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }

private:
    QTimer m_timer;
};

// Counts the close events that reach it.
class Window : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    testXServer()->xdotool(arguments, &ok);
    return ok;
}

// Stands in for the native file as a named pipe: whoever reads it waits until
// the content is let through, so the run lasts exactly as long as the test
// wants. A run that never let the test act is let through after a minute, so
// the test fails instead of hanging.
class PipeGate
{
public:
    PipeGate(const QString& path, const QByteArray& content)
        : m_path(QFile::encodeName(path))
        , m_content(content)
    {
        m_ok = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_ok)
            m_writer = std::thread([this] { write(); });
    }
    ~PipeGate()
    {
        if (!m_ok)
            return;
        letThrough();
        // Gives the writer a reader when the run never opened the pipe.
        const int reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (reader >= 0)
            ::close(reader);
    }
    bool ok() const { return m_ok; }
    void letThrough()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_wake.notify_all();
    }

private:
    void write()
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(hangCeilingMs), [this] { return m_open; });
        }
        const int fd = ::open(m_path.constData(), O_WRONLY);
        if (fd < 0)
            return;
        qint64 done = 0;
        while (done < m_content.size()) {
            const ssize_t n = ::write(fd, m_content.constData() + done, size_t(m_content.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
    }

    const QByteArray m_path;
    const QByteArray m_content;
    bool m_ok = false;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};

} // namespace

class TestInputDuringRun : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X display");
        clearGlobalSettings();
        addDefaultSettingsGroups(mutableGst);
    }
    void init() { m_dir.reset(new QTemporaryDir); }
    void cleanup()
    {
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        QSettings().remove("ExtProcs");
        InternalQueryExecutor::clearQueryHash();
    }

    void inputIsDroppedWhileRunning_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("processor");
        QTest::newRow("transform in process") << Key::transformXml << 0;
        QTest::newRow("rename query") << Key::renameXml << 0;
        QTest::newRow("transform by an outside processor") << Key::transformXml << 1;
        QTest::newRow("schema validation") << Key::validateXml << 0;
    }
    void inputIsDroppedWhileRunning()
    {
        QFETCH(QString, step);
        QFETCH(int, processor);

        const QByteArray native
            = nativeText("Tiny", rowsText("Main", { cellText("id", "42") + cellText("title", "Заголовок") }));
        writeFile(path("tiny.vdp"), native);
        PackHolder holder(formingPack("Tiny"), nullptr);
        QVERIFY(holder.load(path("tiny.vdp")));
        const std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
        for (const QString& key : allSwitches)
            mutableGst[key] = key == step;
        mutableGst[Key::procNum] = processor;
        if (processor > 0) {
            // Reads the source, as a real processor does, before writing its result.
            writeFile(path("bin/proc"), "#!/bin/sh\ncat \"$2\" > /dev/null && echo '<done/>' > \"$1\"\n");
            QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            ExternalQueryExecutor::setSearchPath(path("bin"));
            QSettings().setValue("ExtProcs/ExtProc0/label", "Читающий");
            QSettings().setValue("ExtProcs/ExtProc0/command", "proc %3 %2");
        }

        Window window;
        auto* edit = new QLineEdit(&window);
        auto* button = new QPushButton("Кнопка", &window);
        auto* painter = new PaintCounter(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addWidget(painter);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        window.resize(300, 150);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        edit->setFocus();
        VERDANO_TRY_VERIFY(edit->hasFocus());
        // The keys reach the field while nothing runs.
        QVERIFY(xdotool({ "type", "ab" }));
        VERDANO_TRY_COMPARE(edit->text(), QString("ab"));

        const QString id = QString::number(window.winId());
        // A resize asked of the X server comes back to the window as an event
        // of its own, in order with the input events.
        auto resizeMarker = [&](int dx) {
            const QSize to = window.size() + QSize(dx, 10);
            return std::make_pair(
                to, QStringList { "windowsize", id, QString::number(to.width()), QString::number(to.height()) });
        };

        // The run now waits on the file it reads until the test lets it through: the native
        // file, or, where the validation runs, a pipe its worker reads first (the target itself
        // must be a regular file).
        QString gated = path("tiny.vdp");
        QByteArray gatedText = native;
        PackControl* pack = formingPack("Tiny");
        const QString savedSchema = pack->schema;
        QStringList& paths = globalResourcePaths();
        const QStringList savedPaths = paths;
        const auto restore = qScopeGuard([&] {
            pack->schema = savedSchema;
            paths = savedPaths;
            PackTransformer::setValidationHook(nullptr);
        });
        if (step == Key::validateXml) {
            writeFile(path("res/Schemas/Tiny/tiny.xsd"),
                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"done\"/></xs:schema>");
            paths.prepend(path("res"));
            pack->schema = "tiny";
            writeFile(path("ON_tiny_v1.xml"), "<done/>\n");
            gated = path("gate");
            gatedText = "go";
            PackTransformer::setValidationHook([gated] {
                QFile gate(gated);
                if (gate.open(QIODevice::ReadOnly))
                    gate.readAll();
            });
        } else {
            QVERIFY(QFile::remove(gated));
        }
        PipeGate gate(gated, gatedText);
        QVERIFY(gate.ok());

        // During the run only the run's own event loop may handle events: the
        // test acts from a timer and watches from a polling timer, never
        // spinning a loop of its own.
        bool running = true;
        bool actedWhileRunning = false;
        bool inputSent = false;
        bool markerArrived = false;
        QString textDuring;
        int clicksDuring = -1;
        int closesDuring = -1;
        bool visibleDuring = false;
        int paintsAtInput = 0;
        const auto marker = resizeMarker(30);
        QElapsedTimer clock;
        QTimer poll;
        poll.setInterval(20);
        const auto letThrough = [&] {
            poll.stop();
            gate.letThrough();
        };
        connect(&poll, &QTimer::timeout, [&] {
            // The resize is asked last, so once it arrived the keys, the click
            // and the close request had arrived before it.
            if (window.size() != marker.first || painter->paints < paintsAtInput + 3) {
                if (clock.elapsed() > hangCeilingMs)
                    letThrough();
                return;
            }
            markerArrived = true;
            textDuring = edit->text();
            clicksDuring = clicks;
            closesDuring = window.closes;
            visibleDuring = window.isVisible();
            letThrough();
        });
        QTimer::singleShot(0, [&] {
            actedWhileRunning = running;
            paintsAtInput = painter->paints;
            const QPoint click = button->mapToGlobal(button->rect().center());
            inputSent = sendCloseRequest(window.winId()) && xdotool({ "type", "xyz" })
                && xdotool(
                    QStringList { "mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1" }
                    + marker.second);
            if (!inputSent) {
                letThrough();
                return;
            }
            clock.start();
            poll.start();
        });
        PackTransformer transformer(&holder, root.get());
        transformer.transform();
        running = false;
        QVERIFY(actedWhileRunning);
        QVERIFY(inputSent);
        QVERIFY2(markerArrived, "the window neither took the resize nor painted while the run went on");
        QCOMPARE(textDuring, QString("ab"));
        QCOMPARE(clicksDuring, 0);
        QCOMPARE(closesDuring, 0);
        QVERIFY(visibleDuring);
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(!lines.first().startsWith("Ошибка"), qPrintable(lines.first()));

        // What was given during the run is not replayed after it.
        const auto after = resizeMarker(-20);
        QVERIFY(xdotool(after.second));
        VERDANO_TRY_COMPARE(window.size(), after.first);
        QCOMPARE(edit->text(), QString("ab"));
        QCOMPARE(clicks, 0);
        QCOMPARE(window.closes, 0);
        QVERIFY(window.isVisible());

        // And input is taken again.
        QVERIFY(xdotool({ "type", "c" }));
        VERDANO_TRY_COMPARE(edit->text(), QString("abc"));
        const QPoint click = button->mapToGlobal(button->rect().center());
        QVERIFY(xdotool({ "mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1" }));
        VERDANO_TRY_COMPARE(clicks, 1);
        QVERIFY(sendCloseRequest(window.winId()));
        VERDANO_TRY_VERIFY(!window.isVisible());
        QCOMPARE(window.closes, 1);
    }
};

VERDANO_XVFB_TEST_MAIN(TestInputDuringRun)
#include "tst_inputduringrun.moc"
