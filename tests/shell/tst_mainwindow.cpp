/*
 * Builds a MainWindow against freshly cleared settings and checks its first layout, menus, tool
 * bars, icons and status tips, and the settings it reads while being built and writes back when it
 * closes. Before every test, init clears the global settings, the QSettings store and the
 * recent-files store, and resets the application font and the critical-message hook, so values
 * stored by one test cannot reach the next. Many tests build a window inside a block, close or
 * destroy it, then build a second window to see what the first one kept. The helpers in the
 * anonymous namespace format menu actions and platform key bindings the same way, so expected menu
 * lines can be compared as plain strings, and they fill the recent-files store. Global state that
 * a test changes, such as the default locale, the spell checker, the status date-time flag,
 * translators and the processor search path, is set back before the test ends.
 */
#include "externalqueryexecutor.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "helpers.h"
#include "imagecache.h"
#include "inputnormalizer.h"
#include "packholder.h"
#include "packtransformdialog.h"
#include "spellchecker.h"
#include "mainwindow.h"
#include "modelviewbunch.h"
#include "mytableeditor.h"
#include "appipcmanager.h"
#include "myformview.h"
#include "names.h"
#include "packcontrol.h"
#include "programstart.h"
#include "samplepack.h"
#include "screenshot.h"
#include "testenvironment.h"

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>

namespace {

// The file the recent-files store is kept in, inside the application data folder; init deletes it,
// so each test starts with no recent entries.
QString recentStorePath()
{
    // The file sits under the writable AppDataLocation, which the test environment points at its
    // own folder, so deleting the file touches nothing outside the tests.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recentfiles.dat";
}

// One line per menu entry: "-" for a separator, else the text and the shortcuts.
QStringList describe(const QList<QAction*>& actions, bool visibleOnly)
{
    // Each action becomes one line, in menu order; the menus test compares this list directly
    // against its expected rows.
    QStringList lines;
    for (QAction* a : actions) {
        // With visibleOnly, hidden actions are skipped: with an empty recent store the File menu's
        // recent separator and its ten entries are hidden, leaving one separator before Exit.
        if (visibleOnly && !a->isVisible())
            continue;
        // A separator becomes "-", whatever text it may carry.
        if (a->isSeparator()) {
            lines << "-";
            continue;
        }
        QStringList keys;
        // PortableText gives the same key names whatever the locale, so the expected strings can
        // be written in plain English key names such as "Ctrl+Shift+O".
        for (const QKeySequence& k : a->shortcuts())
            keys << k.toString(QKeySequence::PortableText);
        // An action with no shortcut gives its bare text, e.g. the spell-check switch; one with
        // two gives "Text [Ctrl++, Ctrl+=]", in the order the action holds them.
        lines << (keys.isEmpty() ? a->text() : a->text() + " [" + keys.join(", ") + "]");
    }
    return lines;
}

// The shortcuts the toolkit binds to a standard key on this platform, as a menu line shows them.
QString standard(QKeySequence::StandardKey key)
{
    // All of the platform's bindings for the key are joined with ", ", the separator describe
    // uses, so a standard action that carries every binding matches its menu line.
    QStringList keys;
    for (const QKeySequence& k : QKeySequence::keyBindings(key))
        keys << k.toString(QKeySequence::PortableText);
    // When the platform binds nothing to the key the result is empty, and the expected line ends
    // in " []".
    return keys.join(", ");
}

// Only the first platform binding for the key, formatted as a menu line shows it.
QString firstStandard(QKeySequence::StandardKey key)
{
    // value(0) on an empty list gives an empty QKeySequence, so an unbound key yields an empty
    // string rather than failing; the Previous and Next rows expect the action to carry just this
    // one binding.
    return QKeySequence::keyBindings(key).value(0).toString(QKeySequence::PortableText);
}

// Fills the recent-files store with count entries, "/data/packs/file1.vdp" up to
// "/data/packs/file<count>.vdp", opened in that order, so the last one opened is the newest.
void writeRecentStore(int count)
{
    // A store object of its own, apart from any window, writing to the same file a window later
    // reads.
    RecentFilesManager store;
    // Loaded first, so the new entries go after whatever the file already holds; after init's
    // deletion that is nothing.
    store.loadRecentFiles(recentStorePath());
    // Opened in rising order: with count 3, file3 is opened last, which is the entry
    // recentFilesMenu expects first in the menu.
    for (int i = 1; i <= count; ++i)
        store.fileOpened(QString("/data/packs/file%1.vdp").arg(i), "MezhevoiPlan");
    // The store must reach the file, since the window under test reads only the file.
    QVERIFY(store.saveRecentFiles());
}

} // namespace

// Tests of the main window's construction, commands and persistence, each building its own window.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QFont m_defaultFont;

private slots:
    void initTestCase()
    {
        // Taken once before any test runs, so that init can restore the font a test enlarged and
        // the font tests have a fixed size to compare against.
        m_defaultFont = QApplication::font();
        // A window without plug-ins, whatever the build put into its imports folder.
        MainWindow::setImportsFolder(TestEnvironment::root() + "/no-imports");
    }

    void init()
    {
        // The application-wide settings object is cleared, so the next window reads the store
        // again instead of keeping values from an earlier window.
        clearGlobalSettings();
        // The stored keys themselves go too; a test stores just the ones it needs after this.
        QSettings().clear();
        // Removing the store file leaves the recent-files menu empty unless a test writes the
        // store.
        QFile::remove(recentStorePath());
        // Font commands change the application font, not the window's, so it outlives the window
        // and must be set back here.
        QApplication::setFont(m_defaultFont);
        // An empty hook is set back here because missingPackListIsFatal installs one that records
        // messages into a local list.
        MainWindow::setCriticalMessage({});
    }

    void firstWindow()
    {
        // A window built with nothing stored shows its defaults.
        MainWindow window;
        QVERIFY(window.hasPackList());
        // 1024×768 applies only when no geometry is stored; settingsWrittenAtClose shows a stored
        // size taking its place.
        QCOMPARE(window.size(), QSize(1024, 768));
        // The title has a file part, a structure part and the program name; with no file and no
        // structure both parts are placeholders.
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — Без-структуры — Verdano"));
        QCOMPARE(window.statusBar()->currentMessage(), QString("Готов"));
        QCOMPARE(window.treeDock->windowTitle(), QString("Дерево пакета"));
        QCOMPARE(window.treeDock->objectName(), QString("treeWidget"));
        QCOMPARE(window.treeDock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(window.treeDock), Qt::LeftDockWidgetArea);
        QCOMPARE(window.statusDock->windowTitle(), QString("Статус операций"));
        QCOMPARE(window.statusDock->objectName(), QString("statusWidget"));
        QCOMPARE(window.statusDock->allowedAreas(),
                 Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(window.statusDock), Qt::BottomDockWidgetArea);
        QVERIFY(window.statusEdit->isReadOnly());
        QVERIFY(window.treeView->isHeaderHidden());
        QVERIFY(!window.treeView->model());
        QCOMPARE(window.centralWidget(), static_cast<QWidget*>(window.stackWidget));
        // Five pages, each at the index of its MainWindow enum value, as the comparisons below
        // check one by one.
        QCOMPARE(window.stackWidget->count(), 5);
        // With no pack open the first page shown is the one that offers new and open.
        QCOMPARE(window.stackWidget->currentIndex(), int(MainWindow::NoPackPage));
        QCOMPARE(window.stackWidget->widget(MainWindow::NoPackPage), window.noPackPage);
        QCOMPARE(window.stackWidget->widget(MainWindow::EmptyTablePage), window.emptyTablePage);
        QCOMPARE(window.stackWidget->widget(MainWindow::EmptyOneRowTablePage), window.emptyOneRowTablePage);
        QCOMPARE(window.stackWidget->widget(MainWindow::GroupPage), window.groupPage);
        QCOMPARE(window.stackWidget->widget(MainWindow::EditorViewsPage), static_cast<QWidget*>(window.splitter));
        QVERIFY(!window.splitter->childrenCollapsible());
        QCOMPARE(window.noPackPage->minimumHeight(), 300);
        QVERIFY(window.acceptDrops());
        QVERIFY(window.modelViewBunch);
        // Parented to the window, so it is destroyed with it.
        QCOMPARE(window.modelViewBunch->parent(), static_cast<QObject*>(&window));
        // Made first, so freed first: the views it owns go before the pages that show them.
        const QObjectList children = window.children();
        QVERIFY(children.indexOf(window.modelViewBunch) >= 0);
        // The chain bunch, table editor, IPC manager, status dock follows the order children were
        // made, which is the order QObject destroys them.
        QVERIFY(children.indexOf(window.modelViewBunch) < children.indexOf(window.tableEditor));
        QVERIFY(children.indexOf(window.tableEditor) < children.indexOf(window.ipcManager));
        QVERIFY(children.indexOf(window.ipcManager) < children.indexOf(window.statusDock));
        // -1 and a null holder mean no pack is open.
        QCOMPARE(window.curPackIndex, -1);
        QVERIFY(!window.curHolder);
        // An empty store: the tree grouped, the view not split.
        QVERIFY(window.groupTreeAction->isChecked());
        QVERIFY(!window.splitViewAction->isChecked());
        // With no stored lastPack the first structure of the list is chosen; lastPack checks the
        // stored cases.
        QCOMPARE(window.lastPackIndex, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        // The screenshot is taken only once the window is exposed, so it shows drawn content.
        saveScreenshot(&window, "mainwindow-first");
    }

    // A word stored for a switch is no choice of the user's: every switch,
    // of a group or of the window, keeps its default.
    // A line written in place of the one before takes its place while that is
    // still the last line shown; after another line it is one more line.
    void statusLineWrittenInPlace()
    {
        // The dock is cleared first so only this test's lines are compared.
        MainWindow window;
        window.statusEdit->clear();
        // One ordinary line before the replacing ones, to show that replacing touches only the
        // last line.
        showStatus("Первая строка");
        // With an empty previous line the text is appended, and the returned value names the line
        // just written, for a later call to replace.
        const QString first = showStatusReplacing(QString(), "Символ «q» не принят");
        // first is still the last line shown, so this text takes its place instead of adding a
        // line.
        const QString second = showStatusReplacing(first, "Символы «qw» не приняты");
        // A retrying compare, because status lines reach the dock queued; after the replacement
        // two lines remain, not three.
        VERDANO_TRY_COMPARE(window.statusEdit->toPlainText(), QString("Первая строка\nСимволы «qw» не приняты"));
        // Another line now follows the one second names.
        showStatus("Другая строка");
        // second is no longer the last line, so this text is added as a fourth line and the
        // earlier one stays.
        showStatusReplacing(second, "Символы «qwe» не приняты");
        VERDANO_TRY_COMPARE(window.statusEdit->toPlainText(),
            QString("Первая строка\nСимволы «qw» не приняты\nДругая строка\nСимволы «qwe» не приняты"));
    }

    void storedWordsLeaveSwitchesAtTheirDefaults()
    {
        // Strings that are not booleans are stored under two group switches and the two window
        // switches.
        QSettings settings;
        for (const char* key : { "BehaviourSettings/behavStatusDateTime", "BehaviourSettings/behavOmitGroupSeparator",
                 "splitted", "grouped" })
            settings.setValue(key, "garbage");
        // The default locale is saved, because the window changes the process-wide default when it
        // applies the group-separator switch.
        const QLocale savedLocale;
        // The Russian locale groups digits with a separator, so the toString check below can tell
        // whether grouping was turned off.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        {
            MainWindow window;
            QVERIFY(!g_statusDateTime);
            QVERIFY(!gst[Key::behavStatusDateTime].toBool());
            QVERIFY(!(QLocale().numberOptions() & QLocale::OmitGroupSeparator));
            // 1234567 comes out as three groups joined by the locale's own separator, showing
            // OmitGroupSeparator stayed off.
            QCOMPARE(QLocale().toString(1234567), QStringList({ "1", "234", "567" }).join(QLocale().groupSeparator()));
            QVERIFY(window.groupTreeAction->isChecked());
            QVERIFY(!window.splitViewAction->isChecked());
        }
        // The status date-time flag is global and outlives the window, so it is set back for later
        // tests.
        setStatusDateTime(false);
        QLocale::setDefault(savedLocale);
    }

    void storedSettingsApplied()
    {
        QSettings settings;
        // Each group's keys are stored under its group prefix, as the window reads them at start.
        settings.setValue("BehaviourSettings/behavStatusDateTime", true);
        settings.setValue("BehaviourSettings/behavOmitGroupSeparator", true);
        settings.setValue("BehaviourSettings/behavAutoSpellCheck", true);
        settings.setValue("ImageSettings/thumbWidth", 210);
        settings.setValue("ImageSettings/thumbHeight", 160);
        settings.setValue("ImageSettings/pdfRendering", false);
        settings.setValue("ImageSettings/pdfDpi", 150);
        const QLocale savedLocale;
        {
            MainWindow window;
            QVERIFY(g_statusDateTime);
            QVERIFY(QLocale().numberOptions() & QLocale::OmitGroupSeparator);
            // With OmitGroupSeparator on, 1234567 has no separator at all.
            QCOMPARE(QLocale().toString(1234567), QString("1234567"));
            // The thumbnail and PDF values reach the shared image cache, not the window.
            ImageCache* cache = ImageCache::instance();
            QCOMPARE(cache->scaledWidth, 210);
            QCOMPARE(cache->scaledHeight, 160);
            QCOMPARE(cache->pdfRendering, false);
            QCOMPARE(cache->pdfDpi, 150);
            // The dictionary beside the program and the user's word list in the data folder.
            QCOMPARE(g_defaultDictionaryPath, QCoreApplication::applicationDirPath() + "/ru_RU");
            const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QCOMPARE(g_defaultUserDictionary, data + "/userdict.dic");
            // Building the window also makes the data folder that holds the user dictionary.
            QVERIFY(QFileInfo(data).isDir());
            // The dictionary loads in the background: slow under the sanitizers on a busy machine.
            VERDANO_TRY_VERIFY(g_spellChecker.isWorking());
            QVERIFY(g_spellChecker.isLoaded());
            // A made-up word must be rejected, which shows a real dictionary was loaded and not an
            // empty one.
            QVERIFY(!g_spellChecker.spell("превед"));
            window.autoSpellCheckAction->setChecked(false);
        }
        // The date-time flag, the checker's background work and the default locale are all global
        // and are set back after the window is gone.
        setStatusDateTime(false);
        // The checker keeps its dictionary after the window goes, so it is stopped here for later
        // tests.
        g_spellChecker.stopWorking();
        QLocale::setDefault(savedLocale);
    }

    // The stored folder of the external XQuery processors is where they are looked for.
    void storedProcessorFolderIsSearched()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("procs");
        // The fake processor is placed in a subfolder, so it can be found only through the stored
        // folder.
        const QString program = dir.path() + "/procs/fakexq";
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes a fixed result to its third argument, which the command template fills
        // with the output path.
        script.write("#!/bin/sh\necho '<done/>' > \"$3\"\n");
        script.close();
        // Owner-executable, so the shell can run it.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Both inputs exist with minimal XML content, so a failed run can only come from the
        // program not being found.
        for (const QString& f : {QString("source.xml"), QString("query.xq")}) {
            QFile file(dir.path() + "/" + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<x/>");
        }
        const QString output = dir.path() + "/out.xml";
        // The command names the program without a folder; %1, %2 and %3 take the source, the query
        // and the output in that order.
        ExternalQueryExecutor::setXmlCommand("fakexq %1 %2 %3");
        // The run is wrapped so the same call can be made under both windows.
        auto run = [&] {
            return ExternalQueryExecutor::executeQuery(dir.path() + "/source.xml", dir.path() + "/query.xq", output,
                                                       "UTF-8", {});
        };
        {
            MainWindow window;
            QVERIFY(!run()); // no folder stored: the program is not found
        }
        // Cleared so the next window reads the store again; without this it would keep the
        // folder-less setting read by the first window.
        clearGlobalSettings();
        // Stored with native separators, the form the window has to accept from the store.
        QSettings().setValue("extProcPath", QDir::toNativeSeparators(dir.path() + "/procs"));
        MainWindow window;
        // The run now succeeds, and the file the script wrote shows the program really ran.
        QVERIFY(run());
        QVERIFY(QFile::exists(output));
        // The search path is process-wide; clearing it keeps later tests from finding the fake
        // processor.
        ExternalQueryExecutor::setSearchPath(QString());
    }

    void formingOptionsOpenTheSettings()
    {
        // The opener is cleared before the window is built, and the button is then expected
        // enabled with the window as the dialog's parent.
        PackTransformDialog::setMoreSettingsOpener({});
        MainWindow window;
        PackTransformDialog dialog(&window);
        auto* more = dialog.findChild<QPushButton*>("moreButton");
        QVERIFY(more);
        QVERIFY(more->isEnabled());
    }

    void titleNamesFileAndStructure()
    {
        MainWindow window;
        // A holder of the sample pack, parented to the window so it is freed with it.
        auto* holder = new PackHolder(samplePack(), &window);
        holder->setObjectName("MezhevoiPlan");
        // A name with two dots: the title keeps everything before the last suffix, "report.final".
        holder->fileName = "/data/report.final.vdp";
        window.curHolder = holder;
        // The title is not recomputed on its own when fields change; it is asked for explicitly.
        window.updateWindowTitle();
        QCOMPARE(window.windowTitle(), QString("report.final[*] — MezhevoiPlan — Verdano"));
        holder->fileName.clear();
        window.updateWindowTitle();
        // With no file name the file part falls back to the placeholder while the structure name
        // stays.
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — MezhevoiPlan — Verdano"));
        // The window's pointer is cleared before the window is destroyed; the holder itself goes
        // as its child.
        window.curHolder = nullptr;
    }

    void emptyPagesLinks_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("links");
        // Every href in the page's label text, in order and with repeats, so a command linked
        // twice in the text is listed twice.
        QTest::newRow("no package") << int(MainWindow::NoPackPage)
                                    << QStringList{"newFile", "newFile", "open", "open"};
        QTest::newRow("empty table") << int(MainWindow::EmptyTablePage)
                                     << QStringList{"insertRow", "insertRow", "insertRows", "insertRows",
                                                    "pasteInsert", "pasteInsert"};
        QTest::newRow("empty one-row table")
            << int(MainWindow::EmptyOneRowTablePage)
            << QStringList{"insertRow", "insertRow", "pasteInsert", "pasteInsert"};
        // The group page links to one command only.
        QTest::newRow("group") << int(MainWindow::GroupPage) << QStringList{"selectFirstTable"};
    }

    void emptyPagesLinks()
    {
        QFETCH(int, page);
        QFETCH(QStringList, links);
        MainWindow window;
        // The first label of the page holds all of its text and links.
        auto* label = window.stackWidget->widget(page)->findChild<QLabel*>();
        QVERIFY(label);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QStringList found;
        const QString text = label->text();
        // The scan starts one past each match, so overlapping searches never loop on the same
        // href.
        for (int at = text.indexOf("href=\""); at >= 0; at = text.indexOf("href=\"", at + 1))
            found << text.mid(at + 6, text.indexOf('"', at + 6) - at - 6);
        QCOMPARE(found, links);
        // The page is made current only after the text checks, so its screenshot shows it as the
        // user would.
        window.stackWidget->setCurrentIndex(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        saveScreenshot(&window, QString("mainwindow-page%1").arg(page));
    }

    void windowTitle()
    {
        MainWindow window;
        // The program name suffix is there from construction, before anything is shown.
        QVERIFY(window.windowTitle().endsWith(" — Verdano"));
        // The modified flag is set before showing; the stored title keeps its [*] placeholder,
        // which the window system displays in place.
        window.setWindowModified(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        // The modified mark stands where the placeholder is.
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — Без-структуры — Verdano"));
    }

    void menus_data()
    {
        // The index into the menu bar's actions; 4 is a separator, so Help is at 5.
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        // With the recent store empty the recent entries and their separator are hidden, so one
        // separator precedes Exit.
        QTest::newRow("file") << 0 << "Файл"
                              << QStringList{"Новый [" + standard(QKeySequence::New) + "]",
                                             "Закрыть [" + standard(QKeySequence::Close) + "]",
                                             "Открыть... [" + standard(QKeySequence::Open) + "]",
                                             "Открыть-преобразовать... [Ctrl+Shift+O]",
                                             "Сохранить [" + standard(QKeySequence::Save) + "]",
                                             "Сохранить как... [Ctrl+D]",
                                             "Сохранить-преобразовать... [Ctrl+Shift+S]",
                                             "-",
                                             "Выход [Alt+F4]"};
        QTest::newRow("edit") << 1 << "Правка"
                              << QStringList{"Вырезать [" + standard(QKeySequence::Cut) + "]",
                                             "Копировать [" + standard(QKeySequence::Copy) + "]",
                                             "Вставить [" + standard(QKeySequence::Paste) + "]",
                                             "Добавить скопированное [Ctrl+Shift+V]",
                                             "Очистить выделенное [Ctrl+Del]",
                                             "-",
                                             "Добавить запись (ряд) [Ctrl++, Ctrl+=]",
                                             "Добавить записи (ряды) [Ctrl+Shift++, Ctrl+Shift+=]",
                                             "Удалить запись (ряд) [Ctrl+-]",
                                             "Удалить записи (ряды) [Ctrl+Shift+-]"};
        QTest::newRow("view") << 2 << "Вид"
                              << QStringList{"Переключить вид [F3, Ctrl+K]",
                                             "Разделить вид [F4, Ctrl+L]",
                                             "-",
                                             "Первый [Alt+Home]",
                                             "Предыдущий [" + firstStandard(QKeySequence::Back) + "]",
                                             "Следующий [" + firstStandard(QKeySequence::Forward) + "]",
                                             "Последний [Alt+End]",
                                             "-",
                                             "Дерево пакета [Ctrl+T]",
                                             "Дерево с группами [Ctrl+G]",
                                             "Окно статуса [Ctrl+J]",
                                             "-",
                                             "Проверять орфографию",
                                             "-",
                                             "Не следить за приложениями",
                                             "-",
                                             "Отображать системные",
                                             "Отображать пользовательские",
                                             "-",
                                             "Копировать системные",
                                             "Копировать пользовательские",
                                             "-",
                                             "Увеличить шрифт [Ctrl+2]",
                                             "Уменьшить шрифт [Ctrl+1]",
                                             "Шрифт по умолчанию [Ctrl+0]",
                                             "-",
                                             "Настройки [Ctrl+,]"};
        // Empty because initTestCase points the window at a folder with no plug-ins.
        QTest::newRow("import") << 3 << "Импорт" << QStringList{};
        // Row 5, after the separator at 4.
        QTest::newRow("help") << 5 << "Справка" << QStringList{"Справка [F1]", "-", "О программе..."};
    }

    void menus()
    {
        QFETCH(int, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        MainWindow window;
        const QList<QAction*> bar = window.menuBar()->actions();
        // Five menus and one separator.
        QCOMPARE(bar.size(), 6);
        QVERIFY(bar.at(4)->isSeparator());
        QMenu* m = bar.at(menu)->menu();
        QVERIFY(m);
        QCOMPARE(m->title(), title);
        // Only visible actions are compared, as a user sees the menu.
        QCOMPARE(describe(m->actions(), true), items);

        if (items.isEmpty())
            return; // an empty menu does not open
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        // The menu pops up at the window's top-left corner, mapped to screen coordinates.
        m->popup(window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(m, hangCeilingMs));
        // The screenshot file is named by the row, e.g. "menu-file".
        saveScreenshot(m, "menu-" + QString(QTest::currentDataTag()));
        m->hide();
    }

    void menuFields()
    {
        MainWindow window;
        QCOMPARE(window.fileMenu->title(), QString("Файл"));
        QCOMPARE(window.editMenu->title(), QString("Правка"));
        QCOMPARE(window.viewMenu->title(), QString("Вид"));
        QCOMPARE(window.importMenu->title(), QString("Импорт"));
        QVERIFY(window.importMenu->actions().isEmpty());
        QCOMPARE(window.helpMenu->title(), QString("Справка"));
        // The separator ahead of the recent files, then the ten entries in index order.
        const QList<QAction*> file = window.fileMenu->actions();
        // The recent entries are found from their separator rather than a fixed index.
        const int at = file.indexOf(window.recentSeparatorAction);
        // 7: the separator follows the seven file commands from New to the save-transform one.
        QCOMPARE(at, 7);
        for (int i = 0; i < MainWindow::MaxRecentFiles; ++i)
            QCOMPARE(file.at(at + 1 + i), window.recentFileActions[i]);
        // 11 = the separator plus ten recent entries, so with at = 7 the closing separator is at
        // 18 and Exit at 19.
        QVERIFY(file.at(at + 11)->isSeparator());
        QCOMPARE(file.at(at + 12), window.exitAction);
        // Exclusive groups: one display mode and one copy mode can be checked at a time.
        QVERIFY(window.displayModeGroup->isExclusive());
        QVERIFY(window.copyModeGroup->isExclusive());
    }

    void toolBars()
    {
        MainWindow window;
        const QList<QToolBar*> bars = window.findChildren<QToolBar*>();
        // Exactly three tool bars among the window's children.
        QCOMPARE(bars.size(), 3);
        QCOMPARE(window.fileToolBar->windowTitle(), QString("Файл"));
        QCOMPARE(window.fileToolBar->objectName(), QString("fileToolBar"));
        QCOMPARE(window.editToolBar->windowTitle(), QString("Правка"));
        QCOMPARE(window.editToolBar->objectName(), QString("editToolBar"));
        QCOMPARE(window.viewToolBar->windowTitle(), QString("Вид"));
        QCOMPARE(window.viewToolBar->objectName(), QString("viewToolBar"));
        // Separators as "-", other actions by their text, without shortcuts.
        auto names = [](QToolBar* bar) {
            QStringList n;
            for (QAction* a : bar->actions())
                n << (a->isSeparator() ? QString("-") : a->text());
            return n;
        };
        QCOMPARE(names(window.fileToolBar),
                 (QStringList{"Новый", "Закрыть", "Открыть...", "Открыть-преобразовать...", "Сохранить",
                              "Сохранить как...", "Сохранить-преобразовать..."}));
        QCOMPARE(names(window.editToolBar),
                 (QStringList{"Вырезать", "Копировать", "Вставить", "Добавить скопированное",
                              "Очистить выделенное", "-", "Добавить запись (ряд)", "Добавить записи (ряды)",
                              "Удалить запись (ряд)", "Удалить записи (ряды)"}));
        const QStringList view = names(window.viewToolBar);
        // Only the first seven entries are named; the last two are widget actions with no text to
        // compare.
        QCOMPARE(view.mid(0, 7), (QStringList{"Переключить вид", "Разделить вид", "-", "Первый", "Предыдущий",
                                              "Следующий", "Последний"}));
        QCOMPARE(view.size(), 9); // the row edit and the row count
        auto* edit = window.viewToolBar->findChild<QLineEdit*>();
        QVERIFY(edit);
        // No row is current when nothing is open, so the edit shows 0 and the label " / 0".
        QCOMPARE(edit->text(), QString("0"));
        QCOMPARE(edit->toolTip(), QString("Текущая запись (ряд)"));
        QCOMPARE(edit->alignment() & Qt::AlignRight, Qt::AlignRight);
        auto* label = window.viewToolBar->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QString(" / 0"));
        QCOMPARE(label->toolTip(), QString("Всего записей (рядов)"));
        // Every icon of the tool bars is there.
        for (QToolBar* bar : bars) {
            for (QAction* a : bar->actions()) {
                // Widget actions carry the row edit and the count label and have no icon, so they
                // are skipped.
                if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) {
                    QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
                    // At least one size means the icon really loaded an image and is not just a
                    // non-null handle.
                    QVERIFY2(a->icon().availableSizes().size() >= 1, qPrintable(a->text()));
                }
            }
        }
    }

    // Each action's icon is its own file, and every such file has its double-resolution companion.
    void actionIcons_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        // Each action's field name paired with its icon file's base name under :/images.
        const QList<QPair<QString, QString>> icons{
            {"newAction", "Actions-document-new-icon"}, {"openAction", "Actions-document-open-icon"},
            {"openTransformAction", "Actions-document-open-transform-icon"},
            {"closeAction", "Actions-document-close-icon"}, {"saveAction", "Actions-document-save-icon"},
            {"saveAsAction", "Actions-document-save-as-icon"},
            {"saveTransformAction", "Actions-document-save-transform-icon"},
            {"exitAction", "Actions-application-exit-icon"}, {"cutAction", "Actions-edit-cut-icon"},
            {"copyAction", "Actions-edit-copy-icon"}, {"pasteAction", "Actions-edit-paste-icon"},
            {"pasteInsertAction", "Actions-edit-paste-append-icon"}, {"clearSelectedAction", "Actions-edit-clear-icon"},
            {"insertRowAction", "Table-Row-Insert"}, {"insertRowsAction", "Table-Rows-Insert"},
            {"deleteRowAction", "Table-Row-Delete"}, {"deleteRowsAction", "Table-Rows-Delete"},
            {"toggleViewAction", "View-Toggle"}, {"splitViewAction", "View-Split"}, {"groupTreeAction", "Group"},
            {"showTreeAction", "Show-Tree"}, {"showStatusAction", "Show-Status"},
            {"firstAction", "Actions-arrow-left-double-icon"}, {"nextAction", "Actions-arrow-right-icon"},
            {"previousAction", "Actions-arrow-left-icon"}, {"lastAction", "Actions-arrow-right-double-icon"},
            {"fontIncreaseAction", "Font-size-increase"}, {"fontDecreaseAction", "Font-size-decrease"},
            {"fontDefaultAction", "Font-size-default"}, {"settingsAction", "Dialog-Settings"}};
        // Rows are named by the field name, so a failure names the action.
        for (const auto& icon : icons)
            QTest::newRow(qPrintable(icon.first)) << icon.first << icon.second;
    }

    void actionIcons()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        MainWindow window;
        // Field names mapped to the window's actions; a name missing here gives a null action and
        // the test fails below.
        const QMap<QString, QAction*> actions{
            {"newAction", window.newAction}, {"openAction", window.openAction},
            {"openTransformAction", window.openTransformAction}, {"closeAction", window.closeAction},
            {"saveAction", window.saveAction}, {"saveAsAction", window.saveAsAction},
            {"saveTransformAction", window.saveTransformAction}, {"exitAction", window.exitAction},
            {"cutAction", window.cutAction}, {"copyAction", window.copyAction}, {"pasteAction", window.pasteAction},
            {"pasteInsertAction", window.pasteInsertAction}, {"clearSelectedAction", window.clearSelectedAction},
            {"insertRowAction", window.insertRowAction}, {"insertRowsAction", window.insertRowsAction},
            {"deleteRowAction", window.deleteRowAction}, {"deleteRowsAction", window.deleteRowsAction},
            {"toggleViewAction", window.toggleViewAction}, {"splitViewAction", window.splitViewAction},
            {"groupTreeAction", window.groupTreeAction}, {"showTreeAction", window.showTreeAction},
            {"showStatusAction", window.showStatusAction}, {"firstAction", window.firstAction},
            {"nextAction", window.nextAction}, {"previousAction", window.previousAction},
            {"lastAction", window.lastAction}, {"fontIncreaseAction", window.fontIncreaseAction},
            {"fontDecreaseAction", window.fontDecreaseAction}, {"fontDefaultAction", window.fontDefaultAction},
            {"settingsAction", window.settingsAction}};
        QAction* a = actions.value(action);
        QVERIFY(a);
        // The single-resolution file; its double-resolution companion must exist beside it.
        const QString path = ":/images/" + file + ".png";
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY2(QFile::exists(":/images/" + file + "@2x.png"), qPrintable(file + "@2x.png"));
        // The file's own size is asked for, so the icon renders at one-to-one scale.
        const QSize size = QImage(path).size();
        // As a user sees them: premultiplied, as they are drawn. A half-transparent pixel taken back
        // out of that form may differ by one unit, depending on the processor's code path.
        const QImage shown = a->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.size(), drawn.size());
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb s = shown.pixel(x, y);
                const QRgb d = drawn.pixel(x, y);
                // Each channel may differ by one unit: alpha 128 against 127 passes, 128 against
                // 126 fails.
                const bool same = qAbs(qAlpha(s) - qAlpha(d)) <= 1 && qAbs(qRed(s) - qRed(d)) <= 1
                    && qAbs(qGreen(s) - qGreen(d)) <= 1 && qAbs(qBlue(s) - qBlue(d)) <= 1;
                // Both pixels are printed as eight hex digits, alpha first, with the coordinates.
                QVERIFY2(same, qPrintable(QStringLiteral("pixel (%1, %2): %3 shown, %4 in the file")
                                              .arg(x).arg(y).arg(s, 8, 16, QLatin1Char('0')).arg(d, 8, 16, QLatin1Char('0'))));
            }
        }
    }

    void statusTips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("font up") << "Увеличить шрифт" << "Увеличить шрифт приложения на один пункт";
        QTest::newRow("font down") << "Уменьшить шрифт" << "Уменьшить шрифт приложения на один пункт";
        QTest::newRow("font default") << "Шрифт по умолчанию" << "Восстановить шрифт приложения по умолчанию";
        QTest::newRow("about") << "О программе..." << "Вызвать диалог «О программе»";
        // Action texts are unique enough here to find each action by its text alone.
        QTest::newRow("copy user") << "Копировать пользовательские"
                                   << "Копировать в буфер обмена данные из форм-таблиц в пользовательском виде";
        QTest::newRow("insert rows") << "Добавить записи (ряды)"
                                     << "Добавить несколько пустых записей (рядов) перед или после текущего выделения";
    }

    void statusTips()
    {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        MainWindow window;
        QAction* found = nullptr;
        // Every action of the window is searched, menu and tool bar alike; with several matches
        // the last one found is checked.
        for (QAction* a : window.findChildren<QAction*>()) {
            if (a->text() == text)
                found = a;
        }
        QVERIFY(found);
        QCOMPARE(found->statusTip(), tip);
    }

    void fontSizeCommands_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("expected");
        // Rows show the limits: increase stops at 72 and decrease at 6.
        QTest::newRow("increase") << 10 << "increase" << 11;
        QTest::newRow("increase keeps growing") << 40 << "increase" << 41;
        QTest::newRow("increase to the largest") << 71 << "increase" << 72;
        QTest::newRow("increase at the largest") << 72 << "increase" << 72;
        QTest::newRow("decrease at 7") << 7 << "decrease" << 6;
        QTest::newRow("decrease at 6") << 6 << "decrease" << 6;
        // -1 as expected means the window's default size.
        QTest::newRow("default from 15") << 15 << "default" << -1;
        QTest::newRow("default at default") << -1 << "default" << -1;
    }

    void fontSizeCommands()
    {
        QFETCH(int, start);
        QFETCH(QString, command);
        QFETCH(int, expected);
        MainWindow window;
        // The default is taken from the application font when the window is built, which init has
        // restored.
        QCOMPARE(window.defaultFontSize, m_defaultFont.pointSize());
        // A negative start leaves the font at the default.
        if (start > 0) {
            QFont f = QApplication::font();
            f.setPointSize(start);
            QApplication::setFont(f);
        }
        // Triggered directly, the action runs the same code as the menu.
        QAction* action = command == "increase"   ? window.fontIncreaseAction
                          : command == "decrease" ? window.fontDecreaseAction
                                                  : window.fontDefaultAction;
        action->trigger();
        // e.g. start 71, increase, gives 72; start 72 stays 72; start 6, decrease, stays 6.
        QCOMPARE(QApplication::font().pointSize(), expected > 0 ? expected : window.defaultFontSize);
    }

    void storedFontSize_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("applied");
        // Stored sizes are used only from 6 to 72 inclusive; 5, 73 and 100000 are ignored.
        QTest::newRow("5 ignored") << 5 << false;
        QTest::newRow("6 applied") << 6 << true;
        QTest::newRow("30 applied") << 30 << true;
        QTest::newRow("72 applied") << 72 << true;
        QTest::newRow("73 ignored") << 73 << false;
        QTest::newRow("100000 ignored") << 100000 << false;
    }

    void storedFontSize()
    {
        QFETCH(int, stored);
        QFETCH(bool, applied);
        // Stored before the window is built, since the size is read at construction.
        QSettings().setValue("appFontSize", stored);
        MainWindow window;
        // An ignored size leaves the font as init set it.
        QCOMPARE(QApplication::font().pointSize(), applied ? stored : m_defaultFont.pointSize());
    }

    void lastPack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        // An absent key gives the first structure.
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("in range") << QVariant(1) << 1;
        QTest::newRow("beyond the list") << QVariant(7) << 1; // two structures in the sample list
        // A negative index is clamped to 0, as 7 is clamped to the last index, 1.
        QTest::newRow("negative") << QVariant(-3) << 0;
    }

    void lastPack()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // An invalid variant means the key stays absent.
        if (stored.isValid())
            QSettings().setValue("lastPack", stored);
        MainWindow window;
        QCOMPARE(window.lastPackIndex, expected);
    }

    void lastPath_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withDocuments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing folder") << "work/packs" << true << "work/packs";
        QTest::newRow("deleted folder, documents") << "work/gone" << true << "documents";
        QTest::newRow("empty, documents") << "" << true << "documents";
        QTest::newRow("deleted folder, no documents") << "work/gone" << false << "home";
        QTest::newRow("empty, no documents") << "" << false << "home";
    }

    void lastPath()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withDocuments);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Only work/packs exists; work/gone never does, so it stands for a deleted folder.
        QDir(dir.path()).mkpath("work/packs");
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder is created or removed to choose which fallback applies.
        if (withDocuments)
            QDir().mkpath(documents);
        else
            QDir(documents).removeRecursively();
        // An empty stored value means no key is written at all.
        if (!stored.isEmpty())
            QSettings().setValue("lastPath", QDir::toNativeSeparators(dir.path() + "/" + stored));
        // The row's word becomes a real path: the documents folder, the home folder, or the
        // temporary folder.
        const QString want = expected == "documents" ? documents
                             : expected == "home"    ? QDir::homePath()
                                                     : dir.path() + "/" + expected;
        {
            MainWindow window;
            QCOMPARE(window.lastPath, want);
            // The window also makes the chosen folder the current directory; canonicalPath
            // resolves links, so a temporary folder reached through one still compares equal.
            QCOMPARE(QDir::currentPath(), QDir(want).canonicalPath());
            // Closing writes lastPath back to the store.
            window.close();
        }
        // What was used is what is written back.
        QCOMPARE(QDir::fromNativeSeparators(QSettings().value("lastPath").toString()), want);
        // Removed again, so the next test starts without it.
        QDir(documents).removeRecursively();
    }

    void settingsWrittenAtClose()
    {
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
            // Resized after showing, so the geometry saved at close holds 900×650.
            window.resize(900, 650);
            // Set directly; close writes this field to lastPack.
            window.lastPackIndex = 1;
            window.splitViewAction->setChecked(true);
            window.groupTreeAction->setChecked(false);
            // One point above the default, so close stores default + 1.
            window.fontIncreaseAction->trigger();
            // close returns true because no pack with changes asks to be kept.
            QVERIFY(window.close());
        }
        QSettings settings;
        // Geometry and dock/tool-bar state are stored as opaque byte arrays; only their presence
        // is checked.
        QVERIFY(!settings.value("windowGeometry").toByteArray().isEmpty());
        QVERIFY(!settings.value("windowState").toByteArray().isEmpty());
        QCOMPARE(settings.value("lastPack").toInt(), 1);
        QCOMPARE(settings.value("appFontSize").toInt(), m_defaultFont.pointSize() + 1);
        QCOMPARE(settings.value("splitted").toBool(), true);
        QCOMPARE(settings.value("grouped").toBool(), false);
        // Of the groups only the four keys of the View menu's check actions.
        QCOMPARE(settings.value("AnnexSettings/annexNotWatch").toBool(), false);
        QCOMPARE(settings.value("BehaviourSettings/behavDisplayUserData").toBool(), true);
        QCOMPARE(settings.value("BehaviourSettings/behavCopyUserData").toBool(), false);
        QCOMPARE(settings.value("BehaviourSettings/behavAutoSpellCheck").toBool(), true);
        // Keys of the groups that no View menu action changes are not written at close.
        QVERIFY(!settings.contains("BehaviourSettings/behavStatusDateTime"));
        QVERIFY(!settings.contains("DisplaySettings/modifiedBackColor"));
        QVERIFY(!settings.contains("extProcPath"));

        // The next start comes back at the stored size.
        clearGlobalSettings();
        // Set back so the larger size comes from the store, not from the first window.
        QApplication::setFont(m_defaultFont);
        MainWindow again;
        QCOMPARE(again.size(), QSize(900, 650));
        QVERIFY(again.splitViewAction->isChecked());
        QVERIFY(!again.groupTreeAction->isChecked());
        QCOMPARE(QApplication::font().pointSize(), m_defaultFont.pointSize() + 1);
    }

    // A size no window could show is neither used nor kept.
    void hugeFontSizeNotWrittenBack()
    {
        // Out of the 6 to 72 range, so it is not applied.
        QSettings().setValue("appFontSize", 100000);
        {
            MainWindow window;
            QCOMPARE(QApplication::font().pointSize(), window.defaultFontSize);
            window.close();
        }
        // Rather than being written back, the key is removed at close.
        QVERIFY(!QSettings().contains("appFontSize"));
    }

    void defaultFontSizeRemovedAtClose()
    {
        // Three points above the default, applied at start.
        QSettings().setValue("appFontSize", m_defaultFont.pointSize() + 3);
        {
            MainWindow window;
            window.fontDefaultAction->trigger();
            QCOMPARE(QApplication::font().pointSize(), window.defaultFontSize);
            window.close();
        }
        // A default size is not stored; the key is removed, so the next start uses the platform
        // default.
        QVERIFY(!QSettings().contains("appFontSize"));
    }

    void togglesKeptAcrossRestart()
    {
        {
            MainWindow window;
            QVERIFY(window.autoSpellCheckAction->isChecked());
            QVERIFY(!window.annexNotWatchAction->isChecked());
            // The second display action, user data, is checked by default, as is the first copy
            // action, system data.
            QVERIFY(window.displayModeGroup->actions().at(1)->isChecked());
            QVERIFY(window.copyModeGroup->actions().at(0)->isChecked());
            window.autoSpellCheckAction->trigger();
            window.annexNotWatchAction->trigger();
            // Triggering an action in an exclusive group checks it and unchecks the other.
            window.displayModeGroup->actions().at(0)->trigger();
            window.copyModeGroup->actions().at(1)->trigger();
            // Each switch reaches the global settings at once, before close.
            QCOMPARE(gst[Key::behavAutoSpellCheck].toBool(), false);
            QCOMPARE(gst[Key::annexNotWatch].toBool(), true);
            QCOMPARE(gst[Key::behavDisplayUserData].toBool(), false);
            QCOMPARE(gst[Key::behavCopyUserData].toBool(), true);
            window.close();
        }
        clearGlobalSettings();
        // Set false so the check below shows that the window sets it from the stored switch.
        InputNormalizer::s_skipFileRef = false;
        MainWindow window;
        QVERIFY(!window.autoSpellCheckAction->isChecked());
        QVERIFY(window.annexNotWatchAction->isChecked());
        QVERIFY(InputNormalizer::s_skipFileRef);
        // The display and copy groups come back with the choices made above.
        QVERIFY(window.displayModeGroup->actions().at(0)->isChecked());
        QVERIFY(!window.displayModeGroup->actions().at(1)->isChecked());
        QVERIFY(window.copyModeGroup->actions().at(1)->isChecked());
        // Unchecking the watch switch lets file cells be checked again, at once.
        window.annexNotWatchAction->trigger();
        QVERIFY(!InputNormalizer::s_skipFileRef);
        QCOMPARE(gst[Key::annexNotWatch].toBool(), false);
    }

    // Where the user put the docks and tool bars is where the next start shows them.
    void dockLayoutKeptAcrossRestart()
    {
        {
            MainWindow window;
            QCOMPARE(window.dockWidgetArea(window.treeDock), Qt::LeftDockWidgetArea);
            // Moving the dock and tool bar before close is enough for the window state written at
            // close to record them.
            window.addDockWidget(Qt::RightDockWidgetArea, window.treeDock);
            window.addToolBar(Qt::BottomToolBarArea, window.editToolBar);
            window.close();
        }
        MainWindow window;
        QCOMPARE(window.dockWidgetArea(window.treeDock), Qt::RightDockWidgetArea);
        QCOMPARE(window.toolBarArea(window.editToolBar), Qt::BottomToolBarArea);
    }

    void legacyRecentFilesMigratedOnce()
    {
        // The old list kept in QSettings, from before the separate store file.
        QSettings().setValue("recentFileList", QStringList{"/a/A.vdp", "/b/B.vdp", "/c/C.vdp"});
        {
            MainWindow window;
            const QVector<RecentFileEntry>& entries = window.recentFilesManager.entries;
            QCOMPARE(entries.size(), 3);
            // The entries come out in reverse order of the old list, C first and A last.
            QCOMPARE(entries.at(0).fileName, QString("/c/C.vdp"));
            QCOMPARE(entries.at(2).fileName, QString("/a/A.vdp"));
            for (const RecentFileEntry& e : entries)
                QVERIFY(e.structure.isEmpty());
            // The first menu entry is still A, the old list's first file.
            QCOMPARE(window.recentFileActions[0]->data().toString(), QString("/a/A.vdp"));
            QVERIFY(QSettings().contains("recentFileList")); // left where it was
        }
        // Destroying the window wrote the migrated entries to the store file.
        QVERIFY(QFile::exists(recentStorePath()));
        // The store has entries now: a changed old list is not read again.
        QSettings().setValue("recentFileList", QStringList{"/d/D.vdp"});
        clearGlobalSettings();
        MainWindow window;
        // Still the three migrated entries, and D is not among them.
        QCOMPARE(window.recentFilesManager.entries.size(), 3);
        QVERIFY(!window.recentFilesManager.contains("/d/D.vdp"));
    }

    void recentFilesMenu_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
        // More than the menu's ten entries, to show the cut-off.
        QTest::newRow("twelve") << 12;
    }

    void recentFilesMenu()
    {
        QFETCH(int, count);
        writeRecentStore(count);
        MainWindow window;
        // The menu shows at most MaxRecentFiles entries; with twelve stored, ten.
        const int shown = qMin(count, int(MainWindow::MaxRecentFiles));
        // The separator appears only when at least one entry is shown.
        QCOMPARE(window.recentSeparatorAction->isVisible(), shown > 0);
        for (int i = 0; i < MainWindow::MaxRecentFiles; ++i) {
            QAction* a = window.recentFileActions[i];
            QCOMPARE(a->isVisible(), i < shown);
            if (i >= shown)
                continue;
            // Newest first: with count 12, entry 0 is file12 and entry 9 is file3.
            const QString path = QString("/data/packs/file%1.vdp").arg(count - i);
            // The leading number is a mnemonic, "&1." to "&10.", followed by the file name only,
            // without its folder.
            QCOMPARE(a->text(), QString("&%1.   file%2.vdp").arg(i + 1).arg(count - i));
            QCOMPARE(a->data().toString(), path);
            // The status tip gives the whole path in native separators.
            QCOMPARE(a->statusTip(), "Открыть: " + QDir::toNativeSeparators(path));
        }
        // The store keeps all twelve; only the menu trims.
        QCOMPARE(window.recentFilesManager.entries.size(), count); // the store keeps them all
        // The screenshot only for the row that fills every entry.
        if (count == 12) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
            window.fileMenu->popup(window.mapToGlobal(QPoint(0, 0)));
            QVERIFY(QTest::qWaitForWindowExposed(window.fileMenu, hangCeilingMs));
            saveScreenshot(window.fileMenu, "menu-file-recent");
            window.fileMenu->hide();
        }
    }

    void recentFileNameWithAmpersand()
    {
        RecentFilesManager store;
        store.loadRecentFiles(recentStorePath());
        store.fileOpened("/data/R&D/Plan & report.vdp", "MezhevoiPlan");
        QVERIFY(store.saveRecentFiles());
        MainWindow window;
        // The ampersands of the file name are doubled so none becomes a mnemonic; the folder "R&D"
        // is not shown.
        QCOMPARE(window.recentFileActions[0]->text(), QString("&1.   Plan && report.vdp"));
        // The data keeps the raw path, ampersands undoubled, for opening.
        QCOMPARE(window.recentFileActions[0]->data().toString(), QString("/data/R&D/Plan & report.vdp"));
        // Refreshing after the store changed shows the new order.
        window.recentFilesManager.fileOpened("/x/other.vdp", QString());
        // The menu does not follow the store on its own; it is refreshed here.
        window.updateRecentFileActions();
        QCOMPARE(window.recentFileActions[0]->text(), QString("&1.   other.vdp"));
        QCOMPARE(window.recentFileActions[1]->text(), QString("&2.   Plan && report.vdp"));
    }

    void dockToggles()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        QVERIFY(window.treeDock->isVisible());
        // The action hides and shows the dock in turn.
        window.showTreeAction->trigger();
        QVERIFY(!window.treeDock->isVisible());
        window.showTreeAction->trigger();
        QVERIFY(window.treeDock->isVisible());
        window.statusDock->close(); // closed with its own button
        // The dock was closed with its own button, so the action now shows it, following the
        // dock's real visibility.
        window.showStatusAction->trigger();
        QVERIFY(window.statusDock->isVisible());
        window.showStatusAction->trigger();
        QVERIFY(!window.statusDock->isVisible());
    }

    void statusLinesReachTheDock()
    {
        MainWindow window;
        showStatus("первая");
        showStatus("вторая");
        // Right after the calls the dock is still empty: the lines arrive through the event loop.
        QVERIFY(window.statusEdit->toPlainText().isEmpty()); // queued
        VERDANO_TRY_COMPARE(window.statusEdit->toPlainText(), QString("первая\nвторая"));
    }

    void raiseRequestRestoresMinimised()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        window.setWindowState(Qt::WindowMinimized);
        // Minimising goes through the window system, so it is awaited.
        VERDANO_TRY_VERIFY(window.isMinimized());
        // Called directly, as a raise request from another instance would call it.
        window.handleRaiseRequested();
        QVERIFY(!window.isMinimized());
        // The window is restored and visible again after the call returns.
        QVERIFY(window.isVisible());
    }

    // A row command run from a form field commits the field by taking its
    // focus, and gives the focus back; the other commands leave it alone.
    void rowCommandsLeaveFormEditor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("first") << "firstAction" << true;
        QTest::newRow("previous") << "previousAction" << true;
        QTest::newRow("next") << "nextAction" << true;
        QTest::newRow("last") << "lastAction" << true;
        QTest::newRow("insert row") << "insertRowAction" << true;
        // Insert-rows, delete-row and paste-insert leave the focus where it is.
        QTest::newRow("insert rows") << "insertRowsAction" << false;
        QTest::newRow("delete row") << "deleteRowAction" << false;
        QTest::newRow("paste insert") << "pasteInsertAction" << false;
    }

    void rowCommandsLeaveFormEditor()
    {
        QFETCH(QString, action);
        QFETCH(bool, leaves);
        MainWindow window;
        PackControl* pack = samplePack();
        QVERIFY(pack);
        FormTableControl* control = nullptr;
        // The first form table of the sample pack; its form view holds the editor.
        for (AbstractControl* c : pack->children) {
            if ((control = dynamic_cast<FormTableControl*>(c)))
                break;
        }
        QVERIFY(control);
        // The form view is given the window's splitter as parent below, so it is freed with the
        // window.
        auto* form = new MyFormView(control);
        auto* editor = new QLineEdit(form);
        window.splitter->addWidget(form);
        window.stackWidget->setCurrentIndex(MainWindow::EditorViewsPage);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        editor->setFocus();
        // Focus moves through the event loop, so the test waits for it.
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
        // Only a widget inside a form view counts; a widget outside one and a null widget give
        // false.
        QVERIFY(isInMyFormView(editor));
        QVERIFY(!isInMyFormView(window.statusEdit));
        QVERIFY(!isInMyFormView(nullptr));
        QAction* a = nullptr;
        const QMap<QString, QAction*> actions{{"firstAction", window.firstAction},
                                              {"previousAction", window.previousAction},
                                              {"nextAction", window.nextAction},
                                              {"lastAction", window.lastAction},
                                              {"insertRowAction", window.insertRowAction},
                                              {"insertRowsAction", window.insertRowsAction},
                                              {"deleteRowAction", window.deleteRowAction},
                                              {"pasteInsertAction", window.pasteInsertAction}};
        a = actions.value(action);
        QVERIFY(a);
        // Started just before the trigger, so only focus moves made by the command are counted.
        QSignalSpy focusChanges(qApp, &QApplication::focusChanged);
        a->trigger();
        // Leaving commands move the focus at least once; the others not at all.
        QCOMPARE(!focusChanges.isEmpty(), leaves);
        if (leaves)
            QCOMPARE(focusChanges.first().at(0).value<QWidget*>(), static_cast<QWidget*>(editor));
        // Whatever happened, the editor ends with the focus.
        QVERIFY(editor->hasFocus());
    }

    void russianStandardButtons()
    {
        QStringList folders = qtTranslationFolders();
        // Four folders, searched in this order: beside the install's share folder, a Resources
        // folder, a folder beside the program, then the toolkit's own translations.
        QCOMPARE(folders.size(), 4);
        const QString appDir = QCoreApplication::applicationDirPath();
        QCOMPARE(folders.at(0), appDir + "/../share/verdano/translations");
        QCOMPARE(folders.at(1), appDir + "/../Resources/translations");
        QCOMPARE(folders.at(2), appDir + "/translations");
        QCOMPARE(folders.at(3), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
        QTranslator translator;
        // Fails when no Russian toolkit translations are installed in any of those folders.
        QVERIFY(loadQtTranslation(translator)); // qttranslations5-l10n
        // Installed for this test only and removed at the end, so other tests keep their own
        // texts.
        QCoreApplication::installTranslator(&translator);
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save
                             | QDialogButtonBox::Discard);
        // The standard buttons take their texts from the toolkit translation, not from the
        // program.
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("Отмена"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QString("Сохранить"));
        QCoreApplication::removeTranslator(&translator);
    }

    void missingPackListIsFatal()
    {
        QStringList messages;
        // Messages are collected instead of shown, so the test does not block on a box.
        MainWindow::setCriticalMessage([&messages](QWidget*, const QString& title, const QString& text) {
            messages << title + ": " + text;
        });
        // The resource paths are global; they are saved and put back once the window exists.
        const QStringList saved = globalResourcePaths();
        QTemporaryDir empty;
        // An empty folder, where no pack list can be found.
        globalResourcePaths() = QStringList{empty.path()};
        MainWindow window;
        // Restored as soon as the window is built, the point at which the list is looked for.
        globalResourcePaths() = saved;
        QVERIFY(!window.hasPackList());
        // Exactly one message, with the program's name as title.
        QCOMPARE(messages,
                 QStringList{"Verdano: Ошибка чтения списка пакетов!\nДальнейшая работа приложения невозможна!"});
        window.show();
        VERDANO_TRY_VERIFY(!window.isVisible()); // the queued close
    }
};

VERDANO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
