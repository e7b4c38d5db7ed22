/*
 * Tests the main window's import host from end to end. Each test points MainWindow at a fresh
 * imports folder, fills it with built test plug-ins and supports files, and builds a window.
 * Loading happens when the window is constructed, so the menu and the supports table can be
 * checked right after. Tests then trigger menu actions and check the package tables, dirty cells,
 * modified flags and status log lines. The test plug-ins are steered through QObject properties:
 * "result" sets what they return, and "lastCall" and "lastInfo" record what the host passed them.
 * init and cleanup bracket every case so that the folder, the settings and the temporary directory
 * never carry over. Modal dialogs are answered by callbacks registered with whenModalShown before
 * the action is triggered.
 */
#include "documentfixture.h"
#include "drawingpeers.h"
#include "formtablecontrol.h"
#include "globalsettingsreset.h"
#include "helpers.h"
#include "importgeometryinterface.h"
#include "importinterface.h"
#include "mainwindow.h"
#include "modelviewbunch.h"
#include "mytableeditor.h"
#include "packcontrol.h"
#include "packholder.h"
#include "pluginharness.h"
#include "privategroup.h"
#include "screenshot.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

// The host hands its own status function to geometry plug-ins: one declaration serves both.
static_assert(std::is_same<decltype(&showStatus), StatusFunc>::value, "showStatus is a StatusFunc");

namespace {

// Test plug-ins are built into a testimports folder beside the test executable. Only a path is
// returned; the file may not exist, and the failure then shows up in the QFile::copy check of
// addPlugin.
QString builtTestImport(const QString& baseName)
{
    return QCoreApplication::applicationDirPath() + "/testimports/" + baseName + ".so";
}

// Texts in the menu's own order with duplicates kept, so callers can check both order and count.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

// Returns the first action whose text matches exactly, or nullptr when none does. Callers that
// dereference the result straight away rely on the plug-in having loaded.
QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Template for the refusal a geometry operation gets on an unsuitable table. %1 is the table's
// label, which for a nested table is a slash-separated path of labels, as
// geometryRefusedOnWrongTables passes.
const QString geometryRefusal = "Импорт \"Тестовые объекты\" не поддерживается для формы-таблицы \"%1\" в пакете "
                                "\"Межевой план\". Для импорта геометрии объектов выберите форму-таблицу, которая "
                                "имеет вложенную таблицу с каталогом координат.";

// The status log's lines written after `before` lines, once the queued ones have arrived.
QStringList newStatusLines(const MainWindow& window, int before)
{
    QCoreApplication::processEvents();
    // Empty lines are dropped, so `before` must come from statusLineCount, which splits the same
    // way. For example, with 3 lines before and 5 after, mid(3) yields the last two.
    return window.statusEdit->toPlainText().split('\n', Qt::SkipEmptyParts).mid(before);
}

int statusLineCount(const MainWindow& window)
{
    QCoreApplication::processEvents();
    // Counts exactly as newStatusLines splits, so its result is the right `before` for that call.
    return window.statusEdit->toPlainText().split('\n', Qt::SkipEmptyParts).size();
}

int modeOf(const QString& path)
{
    struct stat info = {};
    // The mask 07777 keeps the permission bits plus setuid, setgid and sticky, so a 0775 file
    // reads back as 0775. A failed stat gives -1, which no expected mode equals.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool isDirty(const NestTable* table, int row, int col)
{
    // Dirty cells are keyed by their row-major index: with colCount 5, row 2 column 3 is key 13.
    return table->dirtyCells.contains(row * table->colCount + col);
}

} // namespace

// Each private slot is a test case run between init and cleanup. The helpers above the slots need
// init to have created m_dir and m_imports first.
class TestImportHost : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The imports folder inside m_dir that init hands to MainWindow. addPlugin and the supports
    // files write into it.
    QString m_imports;

    // Puts a built test plug-in into this test's imports folder, under its own or another name.
    void addPlugin(const QString& baseName, const QString& asName = QString())
    {
        // The copy keeps the built file's name unless asName is given, which lets one built
        // library load twice under two names.
        const QString target = m_imports + "/" + (asName.isEmpty() ? baseName : asName) + ".so";
        // QFile::copy does not overwrite, so a given name can be added only once per test.
        QVERIFY2(QFile::copy(builtTestImport(baseName), target), qPrintable(target));
        // Whatever the umask: a plug-in others may write is refused.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther));
    }

    // A window over a copy of the sample package with the plain and geometry test plug-ins.
    void openSample(MainWindow& window)
    {
        // The package is opened from a copy under m_dir, which cleanup removes once the test
        // passes.
        window.openFileName(copySample(m_dir->path()));
        QVERIFY(window.curHolder);
        // A freshly opened package must start unmodified; otherwise the later modified checks
        // would prove nothing.
        QVERIFY(!window.curHolder->modified);
    }

    QObject* pluginOf(const MainWindow& window, const QString& operation)
    {
        // A plug-in's operations are actions parented to the plug-in object, so the parent is the
        // plug-in itself. Returns nullptr when no action has that text.
        QAction* action = actionNamed(window.importMenu, operation);
        return action ? action->parent() : nullptr;
    }

private slots:
    void initTestCase() { initShellResourcePaths(); }

    void init()
    {
        // Settings are wiped before every test so nothing stored by an earlier case reaches the
        // new window.
        clearGlobalSettings();
        QSettings().clear();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_imports = m_dir->filePath("imports");
        QVERIFY(QDir().mkpath(m_imports));
        // Mode 0755 is forced whatever the umask, because a folder others can write is refused and
        // would leave the menu empty.
        QCOMPARE(::chmod(QFile::encodeName(m_imports).constData(), 0755), 0);
        // The folder is static: every window built later in the test loads from it until cleanup
        // resets it.
        MainWindow::setImportsFolder(m_imports);
    }

    void cleanup()
    {
        // Returns to the default, which programPlugins shows to be the program's own imports
        // folder.
        MainWindow::setImportsFolder(QString());
        // A failed test keeps its directory for inspection; a passed one is deleted by the reset
        // below.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
        // Deferred deletions posted during the test run now, before the next test builds its
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void operationsInTheMenu()
    {
        addPlugin("libtestplainfeed");
        addPlugin("libtestgeometryfeed");
        addPlugin("libtestnofeed");
        // Random bytes, an empty file and a text file must all be skipped without a status line,
        // as the end of this test checks.
        QByteArray junk(8192, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
        writeFile(m_imports + "/libjunk.so", junk);
        writeFile(m_imports + "/libempty.so", QByteArray());
        writeFile(m_imports + "/readme.txt", "not a library");

        MainWindow window;
        const QStringList texts = actionTexts(window.importMenu);
        // Three operations in all: two from the plain plug-in and one from the geometry plug-in.
        // libtestnofeed and the junk files add none.
        QCOMPARE(texts.size(), 3);
        // The folder's order decides between plug-ins; each plug-in's own order holds.
        const int rows = texts.indexOf("Тестовые строки");
        QVERIFY(rows >= 0);
        // value() past the end returns an empty string, so a missing second action fails the
        // compare instead of crashing.
        QCOMPARE(texts.value(rows + 1), QString("Тестовые ячейки"));
        QVERIFY(texts.contains("Тестовые объекты"));

        QObject* plain = actionNamed(window.importMenu, "Тестовые строки")->parent();
        QVERIFY(qobject_cast<ImportInterface*>(plain));
        // Both plain operations have one parent, so one plug-in object owns all its actions.
        QCOMPARE(actionNamed(window.importMenu, "Тестовые ячейки")->parent(), plain);
        QVERIFY(qobject_cast<ImportGeometryInterface*>(actionNamed(window.importMenu, "Тестовые объекты")->parent()));
        // The menu has never been shown, so it is sized by hand before the screenshot.
        window.importMenu->adjustSize();
        saveScreenshot(window.importMenu, "importmenu");

        // Nothing about loading is reported, and no supports file means no restriction.
        QCoreApplication::processEvents();
        QCOMPARE(window.statusEdit->toPlainText(), QString());
        QVERIFY(window.supports.isEmpty());
        QVERIFY(window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "Plots"));
    }

    // The program's own plug-ins, from "imports" beside the executable, each in its interface.
    void programPlugins()
    {
        MainWindow::setImportsFolder(QString());
        MainWindow window;
        QStringList texts = actionTexts(window.importMenu);
        // Sorting makes the check independent of the folder's order; only the set of six
        // operations counts.
        texts.sort();
        QStringList expected { "Объекты из MIF", "Объекты из DXF", "Координаты из MIF", "Координаты из DXF",
            "Адрес из выписки", "Адрес по подсказкам DaData" };
        expected.sort();
        QCOMPARE(texts, expected);
        // One drawing format yields both a geometry plug-in for objects and a plain one for
        // coordinates, so both interfaces are reached.
        QVERIFY(qobject_cast<ImportGeometryInterface*>(actionNamed(window.importMenu, "Объекты из DXF")->parent()));
        QVERIFY(qobject_cast<ImportInterface*>(actionNamed(window.importMenu, "Координаты из DXF")->parent()));
    }

    void noImportsFolder()
    {
        // The folder path was never created. The window must build without error, with no action
        // and an empty supports table.
        MainWindow::setImportsFolder(m_dir->filePath("missing"));
        MainWindow window;
        QVERIFY(window.importMenu->actions().isEmpty());
        QVERIFY(window.supports.isEmpty());
    }

    // Whoever else can write a plug-in or its folder could run code as the user.
    void othersPluginsRefused_data()
    {
        QTest::addColumn<QString>("target"); // "folder" or the plug-in
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner"); // -1: the user's own
        QTest::addColumn<int>("group"); // -1: the user's own
        // Modes are octal. 0777 and 0757 set the other-write bit, and 0775 sets group-write with
        // the group changed. 0755 has only owner-write, so the rows using it depend on the owner
        // alone.
        QTest::newRow("folder writable by all") << "folder" << 0777 << -1 << -1;
        QTest::newRow("folder writable by a shared group") << "folder" << 0775 << -1 << 65534;
        QTest::newRow("folder of another user") << "folder" << 0755 << 65534 << -1;
        QTest::newRow("plug-in writable by all") << "plugin" << 0757 << -1 << -1;
        QTest::newRow("plug-in writable by a shared group") << "plugin" << 0775 << -1 << 65534;
        QTest::newRow("plug-in of another user") << "plugin" << 0755 << 65534 << -1;
        // The only difference from the umask-002 case that loads is the owner, which here is not
        // the user.
        QTest::newRow("plug-in of another user in its own group") << "plugin" << 0775 << 65534 << 65534;
    }
    void othersPluginsRefused()
    {
        QFETCH(QString, target);
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        // Two plug-ins, so a refused plug-in can be told apart from a refused folder: in the
        // plug-in rows, only the other one's action should remain.
        addPlugin("libtestplainfeed");
        addPlugin("libtestgeometryfeed");
        const QString plugin = m_imports + "/libtestplainfeed.so";
        const QString path = target == "folder" ? m_imports : plugin;
        const QByteArray native = QFile::encodeName(path);
        // chmod ignores the umask, so exactly the row's mode is set.
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        if (owner >= 0 || group >= 0) {
            // Changing the owner or group needs root. Non-root runs skip these rows, while the
            // chmod-only rows run everywhere.
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user or group");
            QCOMPARE(::chown(native.constData(), uid_t(owner), gid_t(group)), 0);
        }

        MainWindow window;
        const QStringList lines = newStatusLines(window, 0);
        // Exactly one status line: the refusal. Plug-ins that load add nothing.
        QCOMPARE(lines.size(), 1);
        if (target == "folder") {
            QCOMPARE(lines.first(), QString("Папка модулей импорта \"%1\" доступна для записи другим пользователям или "
                                            "принадлежит другому пользователю. Модули импорта из неё не загружены.")
                                        .arg(m_imports));
            // A refused folder loads nothing, not even a plug-in that passes the check on its own.
            QVERIFY(window.importMenu->actions().isEmpty());
        } else {
            QCOMPARE(lines.first(), QString("Модуль импорта \"%1\" доступен для записи другим пользователям или "
                                            "принадлежит другому пользователю. Модуль не загружен.")
                                        .arg(plugin));
            // The others in the folder still load.
            QCOMPARE(actionTexts(window.importMenu), QStringList { "Тестовые объекты" });
        }
        // Sets the folder back to owner-only before cleanup removes the temporary directory.
        QCOMPARE(::chmod(QFile::encodeName(m_imports).constData(), 0700), 0);
    }

    // Systems with user private groups give each login a umask of 002: the folder and plug-ins
    // it makes are group-writable, but the group is the user alone.
    void pluginsOfAUserWithUmask002Load()
    {
        GroupMembership group;
        // The effective group must be a private group of the user. Otherwise a group-writable file
        // could be written by others, which the loader refuses.
        if (!lookUpGroup(::getegid(), &group) || !isPrivateGroupOf(group, ::geteuid(), userNameOf(::geteuid())))
            QSKIP("the user's primary group is no private group here");
        // umask is process-wide. It is restored right after the files are made and before any
        // check can return early, so 002 never leaks into later tests.
        const mode_t saved = ::umask(002);
        const QString imports = m_dir->filePath("umask002");
        // mkpath creates the folder after the umask is set, so it gets 0775, as checked below.
        const bool made = QDir().mkpath(imports);
        QByteArray copied;
        // Each successful copy appends its name, so the compare below shows which copy failed.
        for (const QString name : {"libtestplainfeed", "libtestgeometryfeed"}) {
            QFile source(builtTestImport(name));
            // As the linker writes a library: asking for 0777, less the umask.
            const int fd = ::open(QFile::encodeName(imports + "/" + name + ".so").constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
            if (fd >= 0 && source.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = source.readAll();
                // A short write counts as a failure: write must return the whole size.
                if (::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size())
                    copied += name.toUtf8();
            }
            // The descriptor is closed even when the source could not be opened.
            if (fd >= 0)
                ::close(fd);
        }
        ::umask(saved);
        QVERIFY(made);
        // The names are concatenated in loop order, so this proves both copies succeeded.
        QCOMPARE(copied, QByteArray("libtestplainfeedlibtestgeometryfeed"));
        // 0777 less umask 002 gives 0775 for both the folder and the library.
        QCOMPARE(modeOf(imports), 0775);
        QCOMPARE(modeOf(imports + "/libtestplainfeed.so"), 0775);

        MainWindow::setImportsFolder(imports);
        MainWindow window;
        // No status line: neither the group-writable folder nor its plug-ins are refused.
        QCOMPARE(newStatusLines(window, 0), QStringList());
        QStringList texts = actionTexts(window.importMenu);
        texts.sort();
        QCOMPARE(texts, QStringList({"Тестовые объекты", "Тестовые строки", "Тестовые ячейки"}));
    }

    void supportsFilesBesideThePlugins()
    {
        addPlugin("libtestplainfeed");
        addPlugin("libtestgeometryfeed");
        // Each line names a package, a colon, then comma-separated table names; a trailing *
        // allows any suffix. The file is named after the library with -supports.txt appended.
        writeFile(m_imports + "/libtestplainfeed-supports.txt", "MezhevoiPlan: Plots, Docu*\n");
        // A package with nothing after its colon.
        writeFile(m_imports + "/libtestgeometryfeed-supports.txt", "AktObsledovaniya:\n");

        MainWindow window;
        // The spaces around the names are dropped when the file is parsed.
        const PluginSupports::PackTables plainPacks { { "MezhevoiPlan", { "Plots", "Docu*" } } };
        // Every operation of that library gets the library's entries.
        QCOMPARE(window.supports.value("Тестовые строки"), plainPacks);
        QCOMPARE(window.supports.value("Тестовые ячейки"), plainPacks);
        // Geometry operations read their file too (only plain ones consult it).
        QCOMPARE(window.supports.value("Тестовые объекты").keys(), QStringList({ "AktObsledovaniya" }));

        // Table names match without regard to case: plots matches Plots.
        QVERIFY(window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "plots"));
        // Docu* matches Documents by its prefix.
        QVERIFY(window.pluginOperationSupported("Тестовые ячейки", "MezhevoiPlan", "Documents"));
        QVERIFY(!window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "GeneralInfo"));
        // A package missing from the file is refused, even for a table name listed under another
        // package.
        QVERIFY(!window.pluginOperationSupported("Тестовые строки", "AktObsledovaniya", "Plots"));
    }

    // Two plug-ins with an operation of one name give two actions, both filtered by the one entry.
    void sameOperationFromTwoPlugins()
    {
        addPlugin("libtestplainfeed");
        // The same library is copied under a second name, so the two plug-ins have different
        // supports file names.
        addPlugin("libtestplainfeed", "libtestplainfeedcopy");
        writeFile(m_imports + "/libtestplainfeedcopy-supports.txt", "MezhevoiPlan:Plots\n");

        MainWindow window;
        QStringList texts = actionTexts(window.importMenu);
        texts.sort();
        QCOMPARE(texts, QStringList({ "Тестовые строки", "Тестовые строки", "Тестовые ячейки", "Тестовые ячейки" }));
        QSet<QObject*> parents;
        for (QAction* action : window.importMenu->actions())
            parents << action->parent();
        // Two distinct parents: each library is its own plug-in object, even with identical
        // operations.
        QCOMPARE(parents.size(), 2);
        QVERIFY(window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "Plots"));
        // Documents is refused although the first library has no supports file of its own.
        QVERIFY(!window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "Documents"));
    }

    void plainImportLandsAsModifiedRows()
    {
        addPlugin("libtestplainfeed");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        NestTable* documents = window.curHolder->realChild("Documents");
        selectTable(window, documents);
        const int rows = documents->rowCount;
        const int name = documents->control->indexByNameReal("DocName");
        const int number = documents->control->indexByNameReal("DocNumber");
        QObject* plugin = pluginOf(window, "Тестовые строки");
        // Cells without a Name are placed in order; the checks show the first lands in DocName and
        // the second in DocNumber. Each Row becomes a new row at the end.
        plugin->setProperty("result",
            "<Row><Cell>Справка</Cell><Cell>15</Cell></Row>\n"
            "<Row><Cell Name=\"DocNumber\">16</Cell></Row>");
        const int before = statusLineCount(window);

        // The handler is registered before the trigger because the plug-in's dialog runs modally
        // inside the trigger call.
        bool dialogShown = false;
        whenModalShown([&](QDialog* dialog) {
            // Confirms by object name that the dialog shown was the plug-in's own.
            dialogShown = dialog->objectName() == "testFeedDialog";
            dialog->accept();
        });
        actionNamed(window.importMenu, "Тестовые строки")->trigger();

        QVERIFY(dialogShown);
        // The host passes the operation text, the package name and the table name.
        QCOMPARE(plugin->property("lastCall").toStringList(),
            QStringList({ "Тестовые строки", "MezhevoiPlan", "Documents" }));
        // Rows are appended: existing rows keep their indices, so the new ones start at the old
        // rowCount.
        QCOMPARE(documents->rowCount, rows + 2);
        QCOMPARE(documents->data(rows, name).toString(), QString("Справка"));
        QCOMPARE(documents->data(rows, number).toString(), QString("15"));
        QCOMPARE(documents->data(rows + 1, number).toString(), QString("16"));
        QVERIFY(isDirty(documents, rows, name));
        QVERIFY(isDirty(documents, rows, number));
        QVERIFY(isDirty(documents, rows + 1, number));
        // A row that existed before stays clean; only imported cells are marked dirty.
        QVERIFY(!isDirty(documents, 0, name));
        QVERIFY(documents->modified);
        QVERIFY(window.curHolder->modified);
        QVERIFY(window.isWindowModified());
        // A successful plain import adds no status line.
        QCOMPARE(newStatusLines(window, before), QStringList());
        window.resize(1000, 700);
        saveScreenshot(&window, "plainimport");
    }

    void plainImportOfCellsAtTheCurrentRow()
    {
        addPlugin("libtestplainfeed");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        selectTable(window, info);
        // Row 0 is made current, so the cells go into it rather than into a new row.
        window.tableEditor->setCurrentRowColumn(0, 0, false);
        const int org = info->control->indexByNameReal("OrgName");
        const int inn = info->control->indexByNameReal("INN");
        QObject* plugin = pluginOf(window, "Тестовые ячейки");
        // Cells without a Row wrapper fill the current row by name.
        plugin->setProperty("result", "<Cell Name=\"OrgName\">ООО «Межа»</Cell><Cell Name=\"INN\">5032123456</Cell>");

        whenModalShown([](QDialog* dialog) { dialog->accept(); });
        actionNamed(window.importMenu, "Тестовые ячейки")->trigger();

        // Still one row: nothing was appended.
        QCOMPARE(info->rowCount, 1);
        QCOMPARE(info->data(0, org).toString(), QString("ООО «Межа»"));
        QCOMPARE(info->data(0, inn).toString(), QString("5032123456"));
        QVERIFY(isDirty(info, 0, org));
        QVERIFY(window.curHolder->modified);
    }

    // Without a current row the cells go to a new row; no existing row takes them.
    void plainImportOfCellsWithoutCurrentRow()
    {
        addPlugin("libtestplainfeed");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        NestTable* documents = window.curHolder->realChild("Documents");
        selectTable(window, documents);
        // Clearing the current index leaves no current row, which getCurrentRowColumn confirms as
        // -1.
        window.modelViewBunch->tableSelection(documents)->clearCurrentIndex();
        int current = 0;
        window.tableEditor->getCurrentRowColumn(&current, nullptr);
        QCOMPARE(current, -1);
        const int rows = documents->rowCount;
        QVERIFY(rows > 0);
        const int number = documents->control->indexByNameReal("DocNumber");
        // The existing numbers are saved so the loop at the end can show none was overwritten.
        QStringList numbers;
        for (int r = 0; r < rows; ++r)
            numbers << documents->data(r, number).toString();
        pluginOf(window, "Тестовые ячейки")->setProperty("result", "<Cell Name=\"DocNumber\">77</Cell>");

        whenModalShown([](QDialog* dialog) { dialog->accept(); });
        actionNamed(window.importMenu, "Тестовые ячейки")->trigger();

        QCOMPARE(documents->rowCount, rows + 1);
        QCOMPARE(documents->data(rows, number).toString(), QString("77"));
        QVERIFY(isDirty(documents, rows, number));
        for (int r = 0; r < rows; ++r)
            QCOMPARE(documents->data(r, number).toString(), numbers.at(r));
    }

    // A cancelled dialog returns nothing: the package stays as it was and the host says nothing.
    void cancelledImportChangesNothing()
    {
        addPlugin("libtestplainfeed");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        NestTable* documents = window.curHolder->realChild("Documents");
        selectTable(window, documents);
        const int rows = documents->rowCount;
        pluginOf(window, "Тестовые строки")->setProperty("result", "<Row><Cell>Справка</Cell></Row>");
        const int before = statusLineCount(window);

        // The plug-in's result property is set, but the host must not apply it after a reject.
        whenModalShown([](QDialog* dialog) { dialog->reject(); });
        actionNamed(window.importMenu, "Тестовые строки")->trigger();

        QCOMPARE(documents->rowCount, rows);
        QVERIFY(!window.curHolder->modified);
        QCOMPARE(newStatusLines(window, before), QStringList());
    }

    void refusalsAndErrors()
    {
        addPlugin("libtestplainfeed");
        // Restricts the operation to Plots, so Documents is refused later in this test.
        writeFile(m_imports + "/libtestplainfeed-supports.txt", "MezhevoiPlan: Plots\n");
        ScriptedUser user;
        MainWindow window;
        QAction* rows = actionNamed(window.importMenu, "Тестовые строки");
        QObject* plugin = rows->parent();

        // No package: nothing at all.
        int before = statusLineCount(window);
        // With no package open, the action returns without a status line.
        rows->trigger();
        QCOMPARE(newStatusLines(window, before), QStringList());

        openSample(window);
        // A package is open, but no table is current.
        window.treeView->selectionModel()->clearCurrentIndex();
        QVERIFY(!window.currentTable());
        before = statusLineCount(window);
        rows->trigger();
        QCOMPARE(newStatusLines(window, before),
            QStringList({ "Выберете форму-таблицу, в которую нужно осуществить импорт" }));

        // The supports file keeps the operation to Plots: refused before any dialog.
        selectTable(window, window.curHolder->realChild("Documents"));
        before = statusLineCount(window);
        rows->trigger();
        // An unset lastCall means the plug-in was never called: the refusal comes before the
        // plug-in runs.
        QVERIFY(!plugin->property("lastCall").isValid());
        QCOMPARE(newStatusLines(window, before),
            QStringList({ "Импорт \"Тестовые строки\" не поддерживается для формы-таблицы \"Исходные документы\" в "
                          "пакете \"Межевой план\". Выберите подходящую форму-таблицу для импорта." }));

        // An action whose parent is no plug-in, or that has none.
        QObject stranger;
        // Parented to a plain QObject that implements no import interface.
        auto* foreign = new QAction("Чужая операция", &stranger);
        QAction orphan("Без модуля");
        // Connected by hand so importOperation runs with each action as sender.
        connect(foreign, &QAction::triggered, &window, &MainWindow::importOperation);
        connect(&orphan, &QAction::triggered, &window, &MainWindow::importOperation);
        before = statusLineCount(window);
        foreign->trigger();
        orphan.trigger();
        // Called without a sending action: nothing.
        window.importOperation();
        // Two lines only, one per stray action naming its text; the direct call adds none.
        QCOMPARE(newStatusLines(window, before),
            QStringList({ "Ошибка. Не известный интерфейс плагина импорта для операции \"Чужая операция\".",
                "Ошибка. Не известный интерфейс плагина импорта для операции \"Без модуля\"." }));
    }


    // The whole road with the program's own object import: menu, the plug-in's dialog over a
    // drawing written by ezdxf, and the objects with their coordinates in the sample's plots.
    void realObjectImportLandsInThePlots()
    {
        const QString python = ezdxfPython();
        // Fails rather than skips when the Python DXF library is absent.
        QVERIFY2(!python.isEmpty(), "python3-ezdxf is needed");
        const QString script = m_dir->filePath("plots.py");
        writeFile(script, plotsDxfScript);
        const QString drawing = m_dir->filePath("plots.dxf");
        // runPeer returns an error text, which is empty on success.
        const QString failure = runPeer(python, { script, drawing }, m_dir->path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The program's own plug-ins are used here, not the test ones.
        MainWindow::setImportsFolder(QString());
        ScriptedUser user;
        MainWindow window;
        window.resize(1100, 700);
        // The window is shown so the screenshot at the end captures it.
        window.show();
        openSample(window);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        const int rows = plots->rowCount;
        QAction* action = actionNamed(window.importMenu, "Объекты из DXF");
        QVERIFY(action);

        bool dialogSeen = false;
        whenModalShown([&](QDialog* d) {
            dialogSeen = true;
            // The dialog's widgets are found by object name. The start button is clicked before
            // OK, so the file is read before the dialog closes.
            child<QComboBox>(d, "encodingCombo")->setCurrentText("UTF-8");
            child<QLineEdit>(d, "objectFileNameEdit")->setText(drawing);
            child<QPushButton>(d, "startButton")->click();
            clickButton(d, QDialogButtonBox::Ok);
        });
        action->trigger();

        QVERIFY(dialogSeen);
        // The drawing yields two objects, appended as new plots.
        QCOMPARE(plots->rowCount, rows + 2);
        const int definition = plots->control->indexByNameReal("Definition");
        QCOMPARE(plots->data(rows, definition).toString(), QString(":ЗУ7"));
        QCOMPARE(plots->data(rows + 1, definition).toString(), QString(":ЗУ8"));
        QVERIFY(isDirty(plots, rows, definition));
        NestTable* contours = plots->nestedChild(rows, "Contours");
        QVERIFY(contours);
        // The closed square: four vertices and the first again.
        QCOMPARE(contours->rowCount, 5);
        QCOMPARE(contours->data(1, 1).toDouble(), 10.0);
        // The closing vertex repeats the first point's name in column 0.
        QCOMPARE(contours->data(4, 0).toString(), contours->data(0, 0).toString());
        QVERIFY(window.curHolder->modified);
        QVERIFY(window.windowTitle().contains("*"));
        saveScreenshot(&window, "import-objects-from-dxf");
    }

    void geometryImport()
    {
        addPlugin("libtestgeometryfeed");
        // A supports file that would refuse this structure: geometry operations never consult it.
        writeFile(m_imports + "/libtestgeometryfeed-supports.txt", "AktObsledovaniya:\n");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        const int rows = plots->rowCount;
        QObject* plugin = pluginOf(window, "Тестовые объекты");
        // Contours is nested inside the Plots row. The empty first Cell fills the select column,
        // and the four contour rows end by repeating the first point.
        plugin->setProperty("result",
            "<FormTable Name=\"Plots\"><Row><Cell/><Cell>:ЗУ9</Cell>"
            "<FormTable Name=\"Contours\">"
            "<Row><Cell>н1</Cell><Cell>10.00</Cell><Cell>20.00</Cell></Row>"
            "<Row><Cell>н2</Cell><Cell>30.00</Cell><Cell>20.00</Cell></Row>"
            "<Row><Cell>н3</Cell><Cell>30.00</Cell><Cell>40.00</Cell></Row>"
            "<Row><Cell>н1</Cell><Cell>10.00</Cell><Cell>20.00</Cell></Row>"
            "</FormTable></Row></FormTable>");
        const int before = statusLineCount(window);

        actionNamed(window.importMenu, "Тестовые объекты")->trigger();

        // A geometry call also carries the name of the nested coordinate table.
        QCOMPARE(plugin->property("lastCall").toStringList(),
            QStringList({ "Тестовые объекты", "MezhevoiPlan", "Plots", "Contours" }));
        // Plots starts with a select column: the designation comes second.
        QCOMPARE(plugin->property("lastInfo").toList(), QVariantList({ 0, 1, 2, 1 }));
        QCOMPARE(plots->rowCount, rows + 1);
        const int definition = plots->control->indexByNameReal("Definition");
        QCOMPARE(plots->data(rows, definition).toString(), QString(":ЗУ9"));
        QVERIFY(isDirty(plots, rows, definition));
        NestTable* contours = plots->nestedChild(rows, "Contours");
        QVERIFY(contours);
        // All four rows land, the closing one included.
        QCOMPARE(contours->rowCount, 4);
        QCOMPARE(contours->data(2, 1).toDouble(), 30.0);
        QVERIFY(window.curHolder->modified);
        // The plug-in's own line came through the host's status function.
        QCOMPARE(newStatusLines(window, before), QStringList({ "Тестовый импорт: Тестовые объекты" }));
    }

    // A result whose table has no name is passed over by the package document, with its warning.
    void geometryResultWithoutTableName()
    {
        addPlugin("libtestgeometryfeed");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        const int rows = plots->rowCount;
        // A FormTable without a Name, so no table in the package matches it.
        pluginOf(window, "Тестовые объекты")
            ->setProperty("result", "<FormTable><Row><Cell/><Cell>:ЗУ9</Cell></Row></FormTable>");
        const int before = statusLineCount(window);

        actionNamed(window.importMenu, "Тестовые объекты")->trigger();

        // The plug-in's own line comes first. The warning follows, with the empty name leaving two
        // spaces in it.
        QCOMPARE(newStatusLines(window, before),
            QStringList({ "Тестовый импорт: Тестовые объекты",
                "Предупреждение. Импортируемая форма-таблица с именем  не найдена в структуре пакета" }));
        QCOMPARE(plots->rowCount, rows);
        QVERIFY(!window.curHolder->modified);
    }

    void geometryImportWithoutLeadingSelect()
    {
        addPlugin("libtestgeometryfeed");
        ScriptedUser user;
        MainWindow window;
        // Uses the Mapped pack instead of opening the sample file.
        QVERIFY(window.setCurPack("Mapped"));
        selectTable(window, window.curHolder->realChild("Parcels"));
        QObject* plugin = pluginOf(window, "Тестовые объекты");
        // An empty result: the plug-in is called but nothing is imported.
        plugin->setProperty("result", QString());

        actionNamed(window.importMenu, "Тестовые объекты")->trigger();

        QCOMPARE(plugin->property("lastCall").toStringList(),
            QStringList({ "Тестовые объекты", "Mapped", "Parcels", "Points" }));
        // Without a select column the last value is 0, against 1 for Plots.
        QCOMPARE(plugin->property("lastInfo").toList(), QVariantList({ 0, 1, 2, 0 }));
        QVERIFY(!window.curHolder->modified);
    }

    void geometryRefusedOnWrongTables()
    {
        addPlugin("libtestgeometryfeed");
        // A supports file that would allow everything is not consulted for geometry.
        writeFile(m_imports + "/libtestgeometryfeed-supports.txt", "*:*\n");
        ScriptedUser user;
        MainWindow window;
        openSample(window);
        QObject* plugin = pluginOf(window, "Тестовые объекты");
        plugin->setProperty("result", "<FormTable Name=\"Plots\"><Row><Cell/><Cell>:ЗУ9</Cell></Row></FormTable>");
        NestTable* plots = window.curHolder->realChild("Plots");
        const int rows = plots->rowCount;

        // Each table is paired with the label its refusal names; a nested table gets a path of
        // labels.
        const QList<QPair<NestTable*, QString>> wrong {
            { plots->nestedChild(0, "Contours"), "Земельные участки/Образуемые участки/Координаты контуров" },
            { window.curHolder->realChild("Documents"), "Исходные документы" },
        };
        for (const auto& [table, label] : wrong) {
            selectTable(window, table);
            const int before = statusLineCount(window);
            actionNamed(window.importMenu, "Тестовые объекты")->trigger();
            const QStringList lines = newStatusLines(window, before);
            // QVERIFY2 prints the actual lines on failure.
            QVERIFY2(lines == QStringList({ geometryRefusal.arg(label) }), qPrintable(lines.join('\n')));
        }
        // lastCall stays unset after the loop, so both refusals came before the plug-in ran.
        QVERIFY(!plugin->property("lastCall").isValid());
        QCOMPARE(plots->rowCount, rows);
        QVERIFY(!window.curHolder->modified);
    }
};

// The test class is declared in this .cpp, so its moc output is included at the end.
VERDANO_TEST_MAIN(TestImportHost)
#include "tst_importhost.moc"
