#include "appipcmanager.h"
#include "documentfixture.h"
#include "mainwindow.h"
#include "nativetablereader.h"
#include "nesttable.h"
#include "packholder.h"
#include "samplewindowtest.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

// Enough rows for a load of many steps, each of which lets the window's events go on.
constexpr int LargeRows = 12 * NativeTableReader::PulseRows;

bool claimed(const QString& file)
{
    return QFile::exists(AppIpcManager::socketPath(documentServerName(file)));
}

int documentRows(MainWindow& window)
{
    NestTable* documents = window.curHolder ? window.curHolder->realChild("Documents") : nullptr;
    return documents ? documents->rowCount : -1;
}

// Runs `action` at the `turn`th time the window's events are processed inside an open of
// `file` (1: the first, before the read; 0: never), and counts the turns.
class TurnWatch
{
public:
    TurnWatch(MainWindow& window, int turn, std::function<void()> action)
        : m_window(window)
        , m_turn(turn)
        , m_action(std::move(action))
    {
        QObject::connect(&m_due, &QTimer::timeout, [this] {
            if (!m_window.isLoading())
                return;
            if (++m_turns == m_turn)
                m_action();
        });
        m_due.start(0);
    }

    int turns() const { return m_turns; }

private:
    MainWindow& m_window;
    const int m_turn;
    std::function<void()> m_action;
    QTimer m_due;
    int m_turns = 0;
};

// Tells on which thread the object tree it was put in was freed.
class FreedOn : public QObject
{
public:
    FreedOn(QObject* parent, std::atomic<QThread*>& thread)
        : QObject(parent)
        , m_thread(thread)
    {
    }
    ~FreedOn() override { m_thread = QThread::currentThread(); }

private:
    std::atomic<QThread*>& m_thread;
};

} // namespace

// A package being opened owns the window until it is open: a command asked for meanwhile
// runs after it, on what it left, and the file is the window's from the start of the open.
class TestOpenInProgress : public SampleWindowTest
{
    Q_OBJECT

    QString path(const QString& name) const { return m_dir->path() + "/" + name; }

    // How many turns the window's events have during an open of the large package that
    // replaces the sample.
    int turnsOfAnOpen(const QString& large)
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        TurnWatch watch(window, 0, {});
        window.openFileName(large);
        return watch.turns();
    }

private slots:
    void commandAskedDuringTheOpenRunsAfterIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("moment");
        const QStringList commands = { "close action", "close key", "new", "open", "save as", "drop",
            "recent file", "window close", "raise" };
        for (const QString& command : commands) {
            for (const char* moment : { "before the read", "in the read", "at the last steps" }) {
                // Before the read the file is not claimed yet: a start then is a start of its own.
                if (command == "raise" && QByteArray(moment) == "before the read")
                    continue;
                QTest::addRow("%s %s", qPrintable(command), moment) << command << QString(moment);
            }
        }
    }

    void commandAskedDuringTheOpenRunsAfterIt()
    {
        QFETCH(QString, command);
        QFETCH(QString, moment);
        const QString large = writeLargeSample(m_sample, path("large.vdp"), LargeRows);
        const QString other = copySample(m_dir->path(), "other.vdp");
        const QString saved = path("saved.vdp");
        int turn = 1;
        if (moment == "in the read") {
            turn = 5;
        } else if (moment == "at the last steps") {
            turn = turnsOfAnOpen(writeLargeSample(m_sample, path("measure.vdp"), LargeRows)) - 1;
            QVERIFY2(turn > 5, qPrintable(QString("the open had %1 turns").arg(turn + 1)));
        }

        ScriptedUser user;
        user.openName = other;
        user.saveName = saved;
        user.packChoice = 0;
        MainWindow window;
        QVERIFY(showActive(window));
        // A package is open, and the recent menu's first entry is the other file.
        window.openFileName(other);
        window.openFileName(m_sample);
        QCOMPARE(window.recentFileActions[1]->data().toString(), other);
        QSignalSpy raised(window.ipcManager, &AppIpcManager::raiseRequested);

        QString shownWhenAsked = "not asked";
        bool claimedWhenAsked = false;
        TurnWatch watch(window, turn, [&] {
            shownWhenAsked = window.curHolder ? window.curHolder->fileName : QString();
            claimedWhenAsked = window.ipcManager->isListening();
            if (command == "close action")
                window.closeAction->trigger();
            else if (command == "close key")
                QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
            else if (command == "new")
                window.newAction->trigger();
            else if (command == "open")
                QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            else if (command == "save as")
                window.saveAsAction->trigger();
            else if (command == "drop")
                drop(window, { QUrl::fromLocalFile(other) });
            else if (command == "recent file")
                window.recentFileActions[1]->trigger();
            else if (command == "window close")
                window.close();
            else if (command == "raise")
                QVERIFY(AppIpcManager::isDocumentAlreadyOpen(large));
        });
        window.openFileName(large);
        QVERIFY2(shownWhenAsked != "not asked", qPrintable(QString("the open had only %1 turns").arg(watch.turns())));
        // Nothing ran inside the open: it ended with the large package shown and claimed.
        QCOMPARE(shownWhenAsked, QString());
        // From the read on, the file is the window's.
        QCOMPARE(claimedWhenAsked, turn > 2);
        QCOMPARE(window.curHolder->fileName, large);
        QCOMPARE(documentRows(window), LargeRows + 2);
        QVERIFY(window.ipcManager->isListening());
        QVERIFY(claimed(large));
        QVERIFY(user.fileDialogs.isEmpty());
        QVERIFY(user.packDialogs.isEmpty());

        if (command.startsWith("close")) {
            VERDANO_TRY_COMPARE(window.curPackIndex, -1);
            QVERIFY(!claimed(large));
            QVERIFY(!window.ipcManager->isListening());
            // A later start for the file finds nobody and opens it.
            QVERIFY(!AppIpcManager::isDocumentAlreadyOpen(large));
        } else if (command == "new") {
            VERDANO_TRY_COMPARE(user.packDialogs.size(), 1);
            QCOMPARE(window.curPackIndex, 0);
            QCOMPARE(window.curHolder->fileName, QString());
            QCOMPARE(documentRows(window), 0);
            QVERIFY(!claimed(large));
        } else if (command == "open" || command == "drop" || command == "recent file") {
            VERDANO_TRY_COMPARE(window.curHolder->fileName, other);
            QCOMPARE(documentRows(window), 2);
            QVERIFY(claimed(other));
            QVERIFY(!claimed(large));
            QCOMPARE(user.fileDialogs.size(), command == "open" ? 1 : 0);
        } else if (command == "save as") {
            VERDANO_TRY_COMPARE(window.curHolder->fileName, saved);
            QCOMPARE(documentRows(window), LargeRows + 2);
            QVERIFY(claimed(saved));
            QVERIFY(!claimed(large));
        } else if (command == "window close") {
            VERDANO_TRY_VERIFY(!window.isVisible());
            QVERIFY(!claimed(large));
        } else if (command == "raise") {
            VERDANO_TRY_COMPARE(raised.count(), 1);
            QCOMPARE(window.curHolder->fileName, large);
            QVERIFY(claimed(large));
        }
        QVERIFY(user.messages.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Ctrl+O pressed at once after the Open dialog took the first file, before its load has
    // begun: the files open in the order chosen, and the second stays.
    void secondOpenAskedBeforeTheFirstLoadComesAfterIt()
    {
        const QString large = writeLargeSample(m_sample, path("large.vdp"), LargeRows);
        const QString other = copySample(m_dir->path(), "other.vdp");
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        int dialogs = 0;
        UserQuestions::setOpenFileName([&](QWidget*, const QString&, const QString&, const QString&) {
            if (++dialogs == 1) {
                QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier); });
                return large;
            }
            return other;
        });
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        VERDANO_TRY_COMPARE(dialogs, 2);
        VERDANO_TRY_COMPARE(window.curHolder->fileName, other);
        QCOMPARE(documentRows(window), 2);
        QVERIFY(claimed(other));
        QVERIFY(!claimed(large));
        // Status lines reach the log through the event loop.
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains("Загружен файл: " + other));
        const QString status = window.statusEdit->toPlainText();
        QVERIFY(status.indexOf("Загружен файл: " + large) >= 0);
        QVERIFY(status.indexOf("Загружен файл: " + large) < status.indexOf("Загружен файл: " + other));
    }

    void failedOpenLetsTheFileGo_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("broken in the read") << "broken";
        QTest::newRow("no structure named") << "nobody";
        QTest::newRow("not a package") << "not a package";
    }

    // The file is claimed while it is opened; an open that fails lets it go again.
    void failedOpenLetsTheFileGo()
    {
        QFETCH(QString, fault);
        const QString broken = path("broken.vdp");
        QByteArray content = readFile(writeLargeSample(m_sample, broken, LargeRows));
        if (fault == "nobody") {
            content.replace("Name=\"MezhevoiPlan\"", "Name=\"Nobody\"");
        } else if (fault == "not a package") {
            content.replace("<Pack ", "<Package ");
        } else {
            // Cut inside its rows: read up to the break and kept without a name.
            content.truncate(content.indexOf("</FormTable>", content.indexOf("<FormTable Name=\"Documents\">")));
            content += "<Row><Cell Name=";
        }
        writeFile(broken, content);

        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        // A start for the file while the open asks, or reads.
        QStringList asked;
        bool claimedWhenAsked = false;
        UserQuestions::setMessage([&](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            asked << text;
            claimedWhenAsked = AppIpcManager::isDocumentAlreadyOpen(broken);
            return QMessageBox::Cancel;
        });
        TurnWatch watch(window, 5, [&] { claimedWhenAsked = AppIpcManager::isDocumentAlreadyOpen(broken); });
        window.openFileName(broken);
        QCOMPARE(asked.size(), fault == "broken" ? 0 : 1);
        QVERIFY2(fault != "broken" || watch.turns() >= 5, "the open had no fifth turn");
        QVERIFY(claimedWhenAsked);
        QVERIFY(!window.ipcManager->isListening());
        QVERIFY(!claimed(broken));
        QVERIFY(!claimed(m_sample));
        QVERIFY(!AppIpcManager::isDocumentAlreadyOpen(broken));
        if (fault == "broken") {
            QCOMPARE(window.curHolder->fileName, QString());
            QVERIFY(documentRows(window) > 0);
        }
    }

    // A start for another file during the open does not find this window.
    void startForAnotherFileDuringTheOpen()
    {
        const QString large = writeLargeSample(m_sample, path("large.vdp"), LargeRows);
        const QString other = copySample(m_dir->path(), "other.vdp");
        ScriptedUser user;
        MainWindow window;
        bool otherOwned = true;
        TurnWatch watch(window, 3, [&] { otherOwned = AppIpcManager::isDocumentAlreadyOpen(other); });
        window.openFileName(large);
        QVERIFY2(watch.turns() >= 3, "the open had no third turn");
        QVERIFY(!otherOwned);
        QCOMPARE(window.curHolder->fileName, large);
        QVERIFY(claimed(large));
        QVERIFY(!claimed(other));
    }

    // The current folder stays the shown package's while the next one is read, and becomes
    // the new package's folder when it is shown; its attachment names were checked there.
    void currentFolderChangesWhenThePackageIsShown()
    {
        const QString first = path("Объект 1");
        const QString second = path("Объект 2");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        QVERIFY(QFile::copy(m_sample, first + "/first.vdp"));
        const QString large = writeLargeSample(copySample(second), second + "/large.vdp", LargeRows);
        ScriptedUser user;
        MainWindow window;
        window.openFileName(first + "/first.vdp");
        QCOMPARE(QDir::currentPath(), first);
        QString currentInTheRead;
        TurnWatch watch(window, 5, [&] { currentInTheRead = QDir::currentPath(); });
        window.openFileName(large);
        QVERIFY2(watch.turns() >= 5, "the open had no fifth turn");
        QCOMPARE(currentInTheRead, first);
        QCOMPARE(QDir::currentPath(), second);
        NestTable* documents = window.curHolder->realChild("Documents");
        const int file = documents->control->indexByNameReal("DocFile");
        QCOMPARE(documents->data(LargeRows, file).toString(), QString("vypiska_egrn.pdf"));
        QVERIFY(!documents->invalidCells.contains(LargeRows * documents->colCount + file));
        QVERIFY(!documents->invalidCells.contains((LargeRows + 1) * documents->colCount + file));
    }

    // A package opened over a large one: the large one is freed off the window's thread,
    // and the window shows the new one, unmodified.
    void replacedPackageFreedOffTheWindowsThread_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("saved") << false;
        QTest::newRow("changes dropped") << true;
    }

    void replacedPackageFreedOffTheWindowsThread()
    {
        QFETCH(bool, modified);
        const QString large = writeLargeSample(m_sample, path("large.vdp"), LargeRows);
        ScriptedUser user;
        MainWindow window;
        window.show();
        window.openFileName(large);
        QCOMPARE(documentRows(window), LargeRows + 2);
        if (modified)
            modify(window);
        QCOMPARE(window.isWindowModified(), modified);
        std::atomic<QThread*> freedOn { nullptr };
        new FreedOn(window.curHolder->realChild("Documents"), freedOn);
        const QPointer<PackHolder> old = window.curHolder;

        window.openFileName(m_sample);
        QCOMPARE(window.curHolder->fileName, m_sample);
        QCOMPARE(documentRows(window), 2);
        QVERIFY(!window.isWindowModified());
        VERDANO_TRY_VERIFY2(freedOn.load() != nullptr, "the replaced package was never freed");
        QVERIFY(freedOn.load() != QThread::currentThread());
        VERDANO_TRY_VERIFY(old.isNull());
        QVERIFY(user.messages.isEmpty());
        // The window goes on: another open, and a close that keeps the emptied document.
        window.openFileName(large);
        QCOMPARE(documentRows(window), LargeRows + 2);
        PackHolder* shown = window.curHolder;
        window.closeAction->trigger();
        QCOMPARE(window.curHolder, shown);
        QCOMPARE(documentRows(window), 0);
        QCOMPARE(window.curPackIndex, -1);
    }
};

VERDANO_TEST_MAIN(TestOpenInProgress)
#include "tst_openinprogress.moc"
