#include "../views/keystream.h"
#include "annexrenamer.h"
#include "annexwatcher.h"
#include "appipcmanager.h"
#include "cellkeyboard.h"
#include "documentfixture.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "helpers.h"
#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "mainwindow.h"
#include "myformview.h"
#include "mytableeditor.h"
#include "mytableview.h"
#include "names.h"
#include "nativetablereader.h"
#include "nesttable.h"
#include "packholder.h"
#include "samplewindowtest.h"
#include "screenshot.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "treeitem.h"
#include "unprivileged.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDropEvent>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

RecentFileEntry storedEntry(const QString& path)
{
    RecentFilesManager store;
    store.loadRecentFiles(recentStorePath());
    return store.getFileEntry(path);
}

const QString notNative = "XML файл не является файлом в родном формате Verdano - загрузка не возможна";
const QString unknownStructureText
    = "Структура загружаемого файла не указана или не найдена - попробовать загрузить в существующую?";
const QString saveQuestion = "Данные в пакете модифицированы.\nХотите сохранить?";

// Gives the keyboard to the first row's cell in `column` of the grid or the form that `grid` says
// is shown; in the form the field's text is selected, as a user does to type over it. `keyboard`
// is the widget that has it, left null when it did not come.
void keyboardToFirstRow(MainWindow& window, bool grid, int column, QWidget*& keyboard)
{
    QWidget* shown = keyboardToCell(window, 0, column);
    if (auto* view = qobject_cast<MyTableView*>(shown)) {
        QVERIFY(grid);
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
    } else {
        QVERIFY(shown && !grid);
        VERDANO_TRY_VERIFY(shown->hasFocus());
        QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
    }
    keyboard = shown;
}

// Key by key to whatever holds the focus; QTest's own key clicks take ASCII only.
void typeKeys(const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

// The grid kept the keyboard on `cell`: the next key opens it, and Escape closes it again.
void nextKeyOpensTheCell(QWidget* keyboard, const QModelIndex& cell)
{
    auto* view = qobject_cast<MyTableView*>(keyboard);
    QVERIFY(view);
    QCOMPARE(view->currentIndex(), cell);
    typeKeys(QStringLiteral("7"));
    QVERIFY(view->indexWidget(cell));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!view->indexWidget(cell));
}

// The line edit of the shown form that holds `text`.
QLineEdit* formFieldShowing(MainWindow& window, const QString& text)
{
    QLineEdit* editor = nullptr;
    for (QLineEdit* edit : window.splitter->widget(0)->findChildren<QLineEdit*>()) {
        if (edit->text() == text)
            editor = edit;
    }
    return editor;
}

// Types over all the text of a field, as Ctrl+A and typing do.
void retype(QWidget* editor, const char* text)
{
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

// The family name of the sample's general information typed over in an editor left open:
// a grid's cell editor, or the form's field.
int familyColumn(NestTable* info)
{
    return info->control->indexByNameReal("FamilyName");
}

void retypeFamilyName(MainWindow& window, bool grid)
{
    NestTable* info = window.curHolder->realChild("GeneralInfo");
    selectTable(window, info);
    QWidget* editor = nullptr;
    if (grid) {
        window.toggleView();
        auto* view = qobject_cast<QAbstractItemView*>(window.splitter->widget(0));
        QVERIFY(view);
        const QModelIndex index = view->model()->index(0, familyColumn(info));
        view->setCurrentIndex(index);
        view->edit(index);
        VERDANO_TRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != view);
        editor = QApplication::focusWidget();
    } else {
        editor = formFieldShowing(window, info->stringData(0, familyColumn(info), false));
        QVERIFY(editor);
        editor->setFocus();
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), editor);
    }
    retype(editor, "Sidorov");
}

// Rows enough for a load to let the window's events through several times.
constexpr int LargeRows = 3 * NativeTableReader::PulseRows;

} // namespace

Q_DECLARE_METATYPE(UserQuestions::ChangedFileAnswer)

// Opening, saving and closing package files through every road of the window.
class TestDocumentRoads : public SampleWindowTest
{
    Q_OBJECT

    QString path(const QString& name) const { return m_dir->path() + "/" + name; }

    // The sample with rows enough to load in several steps.
    QString largeSample(const QString& name) { return writeLargeSample(m_sample, path(name), LargeRows); }

private slots:
    void openSample()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(window.windowTitle(), QString("MezhevoiPlan_obrazec[*] — MezhevoiPlan — Verdano"));
        QVERIFY(!window.isWindowModified());
        QCOMPARE(window.curPackIndex, 0);
        QCOMPARE(window.curHolder->fileName, m_sample);
        QCOMPARE(g_nativeFileName, m_sample);
        QCOMPARE(window.lastPath, m_dir->path());
        QCOMPARE(g_curPackName, QString("MezhevoiPlan"));
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains("Загружен файл: " + m_sample));
        // The grouped tree by default, with its first table current and shown.
        QVERIFY(qobject_cast<HolderGroupTreeModel*>(window.treeView->model()));
        NestTable* table = window.currentTable();
        QVERIFY(table);
        QCOMPARE(table->xmlPath(false), QString("Pack/FormTable[1]"));
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        // The instance channel listens under the file's name; the watcher runs.
        QVERIFY(window.ipcManager->isListening());
        QVERIFY(QFile::exists(AppIpcManager::socketPath(documentServerName(m_sample))));
        QVERIFY(AnnexWatcher::instance()->folderWatcher);
        const RecentFileEntry entry = window.recentFilesManager.getFileEntry(m_sample);
        QCOMPARE(entry.structure, QString("MezhevoiPlan"));
        QCOMPARE(window.recentFileActions[0]->data().toString(), m_sample);
        QVERIFY(window.recentFileActions[0]->isVisible());
    }

    // A large package opens with the window's events going on through the load, not only
    // once before it: a timer always due fires again and again before the open is over,
    // and the package arrives whole.
    void largePackageOpensWithTheWindowAnswering()
    {
        const QString large = largeSample("large.vdp");
        ScriptedUser user;
        MainWindow window;
        window.show();
        bool opening = false;
        int firedWhileOpening = 0;
        QTimer due;
        connect(&due, &QTimer::timeout, [&] { firedWhileOpening += int(opening); });
        due.start(0);
        opening = true;
        window.openFileName(large);
        opening = false;
        QVERIFY2(firedWhileOpening > LargeRows / NativeTableReader::PulseRows,
            qPrintable(QString("the window's events went on %1 times").arg(firedWhileOpening)));
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(window.curHolder->fileName, large);
        QCOMPARE(window.curHolder->realChild("Documents")->rowCount, LargeRows + 2);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A file dropped on the window while a large package loads (the desktop's drag and
    // drop is not held back with keys and clicks) waits for that load and opens after it.
    void fileDroppedWhileAPackageLoadsOpensAfterIt()
    {
        const QString large = largeSample("large.vdp");
        const QString second = copySample(m_dir->path(), "second.vdp");
        ScriptedUser user;
        MainWindow window;
        window.show();
        bool opening = false;
        bool dropped = false;
        QString currentAtDrop;
        QTimer due;
        connect(&due, &QTimer::timeout, [&] {
            if (!opening || dropped)
                return;
            dropped = true;
            currentAtDrop = window.curHolder ? window.curHolder->fileName : QString();
            drop(window, { QUrl::fromLocalFile(second) });
        });
        due.start(0);
        opening = true;
        window.openFileName(large);
        opening = false;
        QVERIFY(dropped);
        QCOMPARE(currentAtDrop, QString());
        QCOMPARE(window.curHolder->fileName, large);
        QCOMPARE(window.curHolder->realChild("Documents")->rowCount, LargeRows + 2);
        VERDANO_TRY_COMPARE(window.curHolder->fileName, second);
        QCOMPARE(window.curHolder->realChild("Documents")->rowCount, 2);
        QVERIFY(user.messages.isEmpty());
        QVERIFY(window.statusEdit->toPlainText().contains("Загружен файл: " + QDir::toNativeSeparators(large)));
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains("Загружен файл: " + QDir::toNativeSeparators(second)));
        QVERIFY(!QApplication::overrideCursor());
    }

    void alreadyOpenHere_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same path") << "SAMPLE";
        QTest::newRow("symbolic link") << "LINK";
        QTest::newRow("dot dot") << "DIR/../DIRNAME/MezhevoiPlan_obrazec.vdp";
        QTest::newRow("double slash") << "DIR//MezhevoiPlan_obrazec.vdp";
    }

    // Another spelling of the open file only raises the window: nothing is
    // reloaded, the edit survives, and the process does not end.
    void alreadyOpenHere()
    {
        QFETCH(QString, spelling);
        const QString link = path("link.vdp");
        QVERIFY(QFile::link(m_sample, link));
        spelling.replace("SAMPLE", m_sample)
            .replace("LINK", link)
            .replace("DIRNAME", QFileInfo(m_dir->path()).fileName());
        spelling.replace("DIR", m_dir->path());
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        modify(window);
        QSignalSpy quit(window.ipcManager, &AppIpcManager::documentAlreadyOpened);
        window.openFileName(spelling);
        QVERIFY(user.messages.isEmpty());
        QVERIFY(window.curHolder->modified);
        QCOMPARE(window.curHolder->fileName, m_sample);
        QVERIFY(window.ipcManager->isListening());
        QTest::qWait(50);
        QCOMPARE(quit.count(), 0);
    }

    void notANativeFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><Packs Name=\"MezhevoiPlan\"/>");
        QTest::newRow("not XML") << QByteArray("просто текст");
        QTest::newRow("empty") << QByteArray();
    }

    // Refused with a message; the package open before is closed all the same.
    void notANativeFile()
    {
        QFETCH(QByteArray, content);
        const QString other = path("other.xml");
        writeFile(other, content);
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        window.openFileName(other);
        QCOMPARE(user.texts(), QStringList(notNative));
        QCOMPARE(user.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(window.curPackIndex, -1);
        QVERIFY(!window.treeView->model());
        QCOMPARE(window.getStackWidgetPage(), MainWindow::NoPackPage);
        QVERIFY(!window.ipcManager->isListening());
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — MezhevoiPlan — Verdano"));
    }

    void unknownStructure_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("loaded");
        const QByteArray unknown = "<Pack Name=\"Nothing\">";
        const QByteArray nameless = "<Pack>";
        QTest::newRow("unknown, Cancel") << unknown << int(QMessageBox::Cancel) << 0 << false;
        QTest::newRow("unknown, OK, dialog cancelled") << unknown << int(QMessageBox::Ok) << -1 << false;
        QTest::newRow("unknown, OK, chosen") << unknown << int(QMessageBox::Ok) << 0 << true;
        QTest::newRow("no name, OK, chosen") << nameless << int(QMessageBox::Ok) << 0 << true;
    }

    // A file that names no known structure is loaded into one the user picks.
    void unknownStructure()
    {
        QFETCH(QByteArray, root);
        QFETCH(int, answer);
        QFETCH(int, choice);
        QFETCH(bool, loaded);
        QByteArray content = fileBytes(m_sample);
        const int start = content.indexOf("<Pack ");
        content.replace(start, content.indexOf('>', start) - start + 1, root);
        const QString file = path("renamed.vdp");
        writeFile(file, content);

        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::StandardButton(answer));
        user.packChoice = choice;
        MainWindow window;
        window.lastPackIndex = 1;
        window.openFileName(file);
        QCOMPARE(user.texts(), QStringList(unknownStructureText));
        QCOMPARE(user.messages.first().icon, QMessageBox::Warning);
        QCOMPARE(user.messages.first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(user.messages.first().defaultButton, QMessageBox::Cancel);
        QCOMPARE(user.packDialogs, answer == QMessageBox::Ok ? QList<int> { 1 } : QList<int> {});
        QCOMPARE(window.curPackIndex >= 0, loaded);
        QCOMPARE(window.curHolder && window.curHolder->fileName == file, loaded);
        QCOMPARE(window.recentFilesManager.contains(file), loaded);
        if (loaded) {
            // The store keeps what the file says, not what the user chose.
            QString name;
            readXmlRootName(file, &name);
            QCOMPARE(window.recentFilesManager.getFileEntry(file).structure, name);
            QCOMPARE(window.curHolder->realChild("GeneralInfo")->rowCount, 1);
        }
    }

    // The open command on the open, modified file asks the save question
    // first and then only raises the window: nothing is reloaded.
    void openCommandOnOpenFile()
    {
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::Discard);
        MainWindow window;
        window.openFileName(m_sample);
        modify(window);
        user.openName = m_sample;
        window.openAction->trigger();
        QCOMPARE(user.texts(), QStringList(saveQuestion));
        QCOMPARE(user.fileDialogs.size(), 1);
        QVERIFY(window.curHolder->modified);
        QCOMPARE(window.curHolder->fileName, m_sample);
    }

    // A file of the structure used last opens without a question; its read document
    // takes the place of the structure's one, with a status tree over it.
    void sameStructureReused()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        QPointer<PackHolder> holder = window.curHolder;
        const QString second = copySample(m_dir->path(), "second.vdp");
        window.openFileName(second);
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(window.packHolders.size(), 1);
        QCOMPARE(window.packHolders.value("MezhevoiPlan"), window.curHolder);
        QCOMPARE(window.treeRoot->holder, window.curHolder);
        QCOMPARE(window.curPackIndex, 0);
        QCOMPARE(window.curHolder->fileName, second);
        QVERIFY(window.currentTable());
        // The replaced document goes on a thread of its own.
        VERDANO_TRY_VERIFY(!holder || holder == window.curHolder);
    }

    void failedLoad_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("a package open") << true;
        QTest::newRow("nothing open") << false;
    }

    // A file that breaks off after its first table: what was read before the break is
    // in the tree and on the page as a package without a name, so Ctrl+S asks for one
    // and the damaged file is never written over.
    void failedLoad()
    {
        QFETCH(bool, openBefore);
        QByteArray content = fileBytes(m_sample);
        content.truncate(content.indexOf("</FormTable>") + 20);
        const QString broken = path("broken.vdp");
        writeFile(broken, content);
        ScriptedUser user;
        MainWindow window;
        if (openBefore) {
            window.openFileName(m_sample);
            modify(window);
            user.buttonAnswers.enqueue(QMessageBox::Discard);
        }
        user.openName = broken;
        window.openAction->trigger();
        QCOMPARE(user.texts(), openBefore ? QStringList { saveQuestion } : QStringList());
        QCOMPARE(window.curPackIndex, 0);
        QVERIFY(window.curHolder->fileName.isEmpty());
        QVERIFY(!window.curHolder->modified);
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        QCOMPARE(info->rowCount, 1);
        QVERIFY(!info->data(0, info->control->indexByNameReal("FamilyName")).toString().contains("Петров"));
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — MezhevoiPlan — Verdano"));
        QVERIFY(!window.ipcManager->isListening());
        QVERIFY(g_nativeFileName.isEmpty());
        QVERIFY(!window.recentFilesManager.contains(broken));
        // The tree shows the document that holds the rows, and its first table is on the page.
        QVERIFY(qobject_cast<HolderGroupTreeModel*>(window.treeView->model()));
        QCOMPARE(window.treeRoot->holder, window.curHolder);
        QVERIFY(window.currentTable());
        QCOMPARE(window.currentTable()->xmlPath(false), QString("Pack/FormTable[1]"));
        QVERIFY(window.curHolder->tables.contains(window.currentTable()));
        QCOMPARE(window.getStackWidgetPage(), MainWindow::EditorViewsPage);
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(
            "Ошибка загрузки файла " + broken + ". Файл поврежден или закрыт доступ на чтение."));
        QVERIFY(window.statusEdit->toPlainText().contains(
            QRegularExpression("Ошибка загрузки. Нарушена структура XML-файла: строка \\d+, позиция \\d+")));

        QVERIFY(showActive(window));
        QTest::keyClick(window.treeView, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(user.fileDialogs.size(), 2);
        QCOMPARE(user.fileDialogs.constLast(), QString("Сохранить файл пакета|" + window.lastPath));
        QCOMPARE(fileBytes(broken), content);
    }

    // Ctrl+S takes the value still being typed in a form field into the file.
    void saveCommitsTypedValue()
    {
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        selectTable(window, info);
        const int family = info->control->indexByNameReal("FamilyName");
        QLineEdit* editor = formFieldShowing(window, info->stringData(0, family, false));
        QVERIFY(editor);
        editor->setFocus();
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
        retype(editor, "Sidorov");
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(user.messages.isEmpty());
        QVERIFY(fileBytes(m_sample).contains("<Cell Name=\"FamilyName\">Sidorov</Cell>"));
        QVERIFY(!window.curHolder->modified);
    }

    // After Ctrl+S the keyboard is where it was: the grid on the same cell,
    // or the same form field, and the next key edits there. What was typed,
    // also text a cell cannot read, is in the file as the screen shows it,
    // whatever the input kind.
    void saveGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("told");
        struct Kind
        {
            const char* name;
            const char* table;
            const char* field;
            QString typed;
            QString saved;
        };
        const QList<Kind> kinds = {
            { "text", "Plots", "Address", "село Новое", "село Новое" },
            { "pattern", "Plots", "Definition", ":ЗУ9", ":ЗУ9" },
            { "number with decimals", "Plots", "Area", "77", "77.00" },
            { "float", "Plots", "Inaccuracy", "3", "3.00" },
            { "unreadable number", "Plots", "Inaccuracy", "1e-", "1e-" },
            { "plain select", "Plots", "Category", "З", "03" },
            { "whole number", "GeneralInfo", "Sheets", "7", "7" },
            { "date", "GeneralInfo", "DateCadastral", "15.03.2025", "2025-03-15" },
            { "guid", "GeneralInfo", "GUID", "12345678-aaaa-bbbb-cccc-123456789abc",
                "12345678-aaaa-bbbb-cccc-123456789abc" },
            { "multi-line text", "GeneralInfo", "Conclusion", "Новое заключение", "Новое заключение" },
            { "query", "GeneralInfo", "PlotCount", "5", "5" },
            { "file", "Documents", "DocFile", "skhema_raspolozheniya.pdf", "skhema_raspolozheniya.pdf" },
        };
        for (const bool grid : { true, false }) {
            const char* view = grid ? "grid" : "form";
            for (const Kind& k : kinds)
                QTest::addRow("%s, %s", view, k.name) << grid << k.table << k.field << k.typed << k.saved << QString();
            QTest::addRow("%s, select text naming no entry", view)
                << grid << "Usage"
                << "LandUse"
                << "Хабаровск"
                << "Хабаровск"
                << "В справочнике нет значения «Хабаровск»: оно сохранено в ячейке и помечено как ошибочное";
        }
    }

    void saveGivesTheFocusBack()
    {
        QFETCH(bool, grid);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, told);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        NestTable* shown = window.curHolder->realChild(table);
        if (!shown)
            shown = plots->nestedChild(0, table);
        QVERIFY(shown);
        selectTable(window, shown);
        showGridOrForm(window, grid);
        const int column = shown->control->indexByNameReal(field);
        QWidget* editor = nullptr;
        keyboardToFirstRow(window, grid, column, editor);
        QVERIFY(editor);
        const QModelIndex cell = grid ? static_cast<MyTableView*>(editor)->model()->index(0, column) : QModelIndex();
        typeKeys(typed);
        QVERIFY(QApplication::focusWidget() != window.treeView);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);

        const QByteArray bytes = fileBytes(m_sample);
        QVERIFY2(bytes.contains(QString("<Cell Name=\"%1\">%2</Cell>").arg(field, saved).toUtf8()), bytes.constData());
        QVERIFY(!window.curHolder->modified);
        if (!told.isEmpty())
            VERDANO_TRY_VERIFY2(
                window.statusEdit->toPlainText().contains(told), qPrintable(window.statusEdit->toPlainText()));
        QCOMPARE(QApplication::focusWidget(), editor);
        if (grid)
            nextKeyOpensTheCell(editor, cell);
    }

    // Cancelling the save question of a command that would close the package
    // leaves the keyboard where it was: the grid on the same cell, or the same
    // form field, takes the next key. The value typed is in the package, so
    // the question was asked.
    void saveQuestionGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("command");
        const QList<QPair<const char*, int>> commands
            = { { "new", Qt::Key_N }, { "open", Qt::Key_O }, { "close", Qt::Key_W } };
        for (const bool grid : { true, false }) {
            for (const auto& command : commands)
                QTest::addRow("%s, %s", grid ? "grid" : "form", command.first) << grid << command.second;
        }
    }

    void saveQuestionGivesTheFocusBack()
    {
        QFETCH(bool, grid);
        QFETCH(int, command);
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::Cancel);
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        QVERIFY(!window.curHolder->modified);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        showGridOrForm(window, grid);
        const int column = plots->control->indexByNameReal("Address");
        QWidget* keyboard = nullptr;
        keyboardToFirstRow(window, grid, column, keyboard);
        QVERIFY(keyboard);
        const QModelIndex cell = grid ? static_cast<MyTableView*>(keyboard)->model()->index(0, column) : QModelIndex();
        typeKeys("село Новое");
        QVERIFY(QApplication::focusWidget() != keyboard || !grid);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(command), Qt::ControlModifier);

        QCOMPARE(user.texts(), QStringList(saveQuestion));
        QCOMPARE(window.curHolder->fileName, m_sample);
        QCOMPARE(plots->data(0, column).toString(), QString("село Новое"));
        QCOMPARE(QApplication::focusWidget(), keyboard);
        if (grid) {
            nextKeyOpensTheCell(keyboard, cell);
        } else {
            typeKeys(QStringLiteral("7"));
            QCOMPARE(qobject_cast<QPlainTextEdit*>(keyboard)->toPlainText(), QString("село Новое7"));
        }
    }

    // A row command run from a form field leaves the keyboard in that field.
    void rowCommandGivesTheFocusBack()
    {
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        plots->appendRows(1);
        selectTable(window, plots);
        if (!qobject_cast<MyFormView*>(window.splitter->widget(0)))
            window.toggleView();
        auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
        QVERIFY(form);
        const int column = plots->control->indexByNameReal("Address");
        QWidget* editor = form->widgets().at(column);
        editor->setFocus();
        VERDANO_TRY_VERIFY(editor->hasFocus());
        retype(editor, "poselok");
        window.nextAction->trigger();
        QCOMPARE(plots->data(0, column).toString(), QString("poselok"));
        QCOMPARE(form->selectionModel()->currentIndex().row(), 1);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(form->selectionModel()->currentIndex().column(), column);
    }

    // A letter picks the next entry it begins in a plain select of a form,
    // also when it follows Return and the next record's shortcut at once, all
    // keys arriving before the first is handled; the letters of one record
    // still go on one search.
    void formSelectLetterAfterNextRecord_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("a letter in two records") << true << "З" << QStringList({ "03", "03" });
        QTest::newRow("the letter twice in one record") << false << "ЗЗ" << QStringList({ "03", "02" });
    }

    void formSelectLetterAfterNextRecord()
    {
        QFETCH(bool, next);
        QFETCH(QString, letters);
        QFETCH(QStringList, chosen);
        ScriptedUser user;
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* plots = window.curHolder->realChild("Plots");
        selectTable(window, plots);
        if (!qobject_cast<MyFormView*>(window.splitter->widget(0)))
            window.toggleView();
        auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
        QVERIFY(form);
        const int column = plots->control->indexByNameReal("Category");
        QCOMPARE(plots->data(0, column), QVariant("02"));
        QCOMPARE(plots->data(1, column), QVariant("02"));
        QWidget* editor = form->widgets().at(column);
        editor->setFocus();
        VERDANO_TRY_VERIFY(editor->hasFocus());

        KeyStream stream;
        stream.text(letters).key(Qt::Key_Return);
        if (next)
            stream.key(Qt::Key_Right, QString(), Qt::AltModifier).text(letters).key(Qt::Key_Return);
        stream.key(Qt::Key_S, QString(), Qt::ControlModifier).send();
        QCOMPARE(form->selectionModel()->currentIndex().row(), next ? 1 : 0);
        QCOMPARE(plots->data(0, column).toString(), chosen.at(0));
        QCOMPARE(plots->data(1, column).toString(), chosen.at(1));
        const QByteArray saved = fileBytes(m_sample);
        QCOMPARE(saved.count(QString("<Cell Name=\"Category\">%1</Cell>").arg(chosen.at(0)).toUtf8()),
            chosen.at(0) == chosen.at(1) ? 2 : 1);
        QCOMPARE(QApplication::focusWidget(), editor);
    }

    // The structure chosen for a new package is offered first the next time, also after a restart.
    void chosenStructureOfferedNextTime()
    {
        ScriptedUser user;
        user.packChoice = 1;
        {
            MainWindow window;
            QCOMPARE(window.lastPackIndex, 0);
            window.newFile();
            QCOMPARE(window.curPackIndex, 1);
            window.closeFile();
            user.packChoice = -1;
            window.newFile();
            QVERIFY(window.close());
        }
        QCOMPARE(QSettings().value("lastPack").toInt(), 1);
        MainWindow window;
        window.newFile();
        QCOMPARE(user.packDialogs, QList<int>({ 0, 1, 1 }));
    }

    void annexCounterRestarts_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("a file opened") << true;
        QTest::newRow("a file closed") << false;
    }

    // Numbered attachment names start again at 1 for every file.
    void annexCounterRestarts()
    {
        QFETCH(bool, open);
        ScriptedUser user;
        MainWindow window;
        if (!open)
            window.openFileName(m_sample);
        AnnexRenamer::s_annexCounter = 7;
        if (open)
            window.openFileName(m_sample);
        else
            window.closeFile();
        QCOMPARE(AnnexRenamer::s_annexCounter, 1);
    }

    void openEditorCommitted_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("grid cell editor") << true;
        QTest::newRow("form field") << false;
    }

    // A value still in an open editor is part of the package: closing the
    // window asks to save it, and Save writes it.
    void openEditorCommitted()
    {
        QFETCH(bool, grid);
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::Save);
        MainWindow window;
        QVERIFY(showActive(window));
        window.openFileName(m_sample);
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        retypeFamilyName(window, grid);
        if (QTest::currentTestFailed())
            return;
        if (grid)
            QCOMPARE(info->stringData(0, familyColumn(info), false), QString("Иванов"));
        QVERIFY(window.close());
        QCOMPARE(user.texts(), QStringList(saveQuestion));
        QVERIFY(fileBytes(m_sample).contains("<Cell Name=\"FamilyName\">Sidorov</Cell>"));
    }

    // A window that goes away without being closed, an editor still open on a
    // value typed, hears of the editor's last commit while it is still whole.
    void destroyedWithAnOpenEditor_data() { openEditorCommitted_data(); }

    void destroyedWithAnOpenEditor()
    {
        QFETCH(bool, grid);
        ScriptedUser user;
        {
            MainWindow window;
            QVERIFY(showActive(window));
            window.openFileName(m_sample);
            retypeFamilyName(window, grid);
        }
        QVERIFY(user.texts().isEmpty());
    }

    // A recent entry whose file is gone is reported and dropped from the store.
    void missingRecentFile()
    {
        const QString gone = path("gone.vdp");
        {
            RecentFilesManager store;
            store.loadRecentFiles(recentStorePath());
            store.fileOpened(gone, "MezhevoiPlan");
            QVERIFY(store.saveRecentFiles());
        }
        ScriptedUser user;
        {
            MainWindow window;
            QCOMPARE(window.recentFileActions[0]->data().toString(), gone);
            window.recentFileActions[0]->trigger();
            QVERIFY(user.messages.isEmpty());
            QVERIFY(!window.recentFilesManager.contains(gone));
            VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(
                "Ошибка! Файл " + QDir::toNativeSeparators(gone) + " не найден!"));
            QCOMPARE(window.curPackIndex, -1);
        }
        QVERIFY(!storedEntry(gone).fileName.size());
    }

    void dropOneFile()
    {
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::Discard);
        MainWindow window;
        window.openFileName(m_sample);
        modify(window);
        const QString second = copySample(m_dir->path(), "second.vdp");
        drop(window, { QUrl::fromLocalFile(second) });
        QCOMPARE(user.texts(), QStringList(saveQuestion));
        QCOMPARE(window.curHolder->fileName, second);
    }

    void dropTwoFiles()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        modify(window);
        const QString second = copySample(m_dir->path(), "second.vdp");
        drop(window, { QUrl::fromLocalFile(second), QUrl::fromLocalFile(m_sample) });
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(window.curHolder->fileName, m_sample);
        QVERIFY(window.curHolder->modified);
    }

    void saveQuestionOnClose_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("Discard") << int(QMessageBox::Discard) << true << false;
        QTest::newRow("Save") << int(QMessageBox::Save) << true << true;
    }

    // Closing the window with a modified package: the file's bytes after each answer.
    void saveQuestionOnClose()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        const QByteArray before = fileBytes(m_sample);
        ScriptedUser user;
        user.buttonAnswers.enqueue(QMessageBox::StandardButton(answer));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        window.openFileName(m_sample);
        modify(window);
        QVERIFY(window.isWindowModified());
        QCOMPARE(window.close(), closes);
        QCOMPARE(user.texts(), QStringList(saveQuestion));
        QCOMPARE(user.messages.first().icon, QMessageBox::Warning);
        QCOMPARE(user.messages.first().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(user.messages.first().defaultButton, QMessageBox::NoButton);
        const QByteArray after = fileBytes(m_sample);
        QCOMPARE(after != before, written);
        QCOMPARE(after.contains("Петров"), written);
        QCOMPARE(window.isVisible(), !closes);
        QCOMPARE(window.curPackIndex >= 0, !closes);
        QCOMPARE(window.ipcManager->isListening(), !closes);
        if (closes) {
            QCOMPARE(window.getStackWidgetPage(), MainWindow::NoPackPage);
            QCOMPARE(window.splitter->count(), 0);
            QVERIFY(!window.treeView->model());
            QVERIFY(g_nativeFileName.isEmpty());
        } else {
            QVERIFY(window.curHolder->modified);
        }
    }

    // The close command with nothing open asks nothing and changes nothing.
    void closeWithNothingOpen()
    {
        ScriptedUser user;
        MainWindow window;
        window.closeAction->trigger();
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(window.getStackWidgetPage(), MainWindow::NoPackPage);
        QVERIFY(!window.saveAs());
        QVERIFY(!window.save());
        QVERIFY(user.fileDialogs.isEmpty());
    }

    // A new package has no name: its first save asks for one, starting in the
    // last folder, and from then on the channel listens under that name.
    void newThenSave()
    {
        ScriptedUser user;
        user.packChoice = 0;
        MainWindow window;
        window.lastPath = m_dir->path();
        window.newAction->trigger();
        QCOMPARE(user.packDialogs, QList<int> { 0 });
        QCOMPARE(window.curPackIndex, 0);
        QCOMPARE(window.windowTitle(), QString("Без-имени[*] — MezhevoiPlan — Verdano"));
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains("Создан новый файл пакета."));
        QVERIFY(window.currentTable());
        QVERIFY(!window.ipcManager->isListening());

        const QString target = path("new.vdp");
        user.saveName = target;
        QVERIFY(window.save());
        QCOMPARE(user.fileDialogs, QStringList(QString("Сохранить файл пакета|" + m_dir->path())));
        QVERIFY(QFile::exists(target));
        QCOMPARE(window.curHolder->fileName, target);
        QCOMPARE(window.windowTitle(), QString("new[*] — MezhevoiPlan — Verdano"));
        QCOMPARE(window.recentFilesManager.getFileEntry(target).structure, QString("MezhevoiPlan"));
        QCOMPARE(window.recentFileActions[0]->data().toString(), target);
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(
            "Файл пакета сохранен успешно с именем: " + QDir::toNativeSeparators(target)));
        QVERIFY(window.ipcManager->isListening());
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(target));

        // A second save writes under the name without asking.
        modify(window);
        QVERIFY(window.save());
        QCOMPARE(user.fileDialogs.size(), 1);
        QVERIFY(fileBytes(target).contains("Петров"));
        QVERIFY(!window.isWindowModified());
    }

    // Cancelling the structure choice of a new package leaves nothing open.
    void newCancelled()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        window.newFile();
        QCOMPARE(user.packDialogs.size(), 1);
        QCOMPARE(window.curPackIndex, -1);
        QCOMPARE(window.getStackWidgetPage(), MainWindow::NoPackPage);
    }

    // Save as under a new name in another folder: the channel moves to the new
    // name, the old name is free, attachments are watched in the new folder.
    void saveAsElsewhere()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        QVERIFY(QDir(m_dir->path()).mkdir("other"));
        const QString target = path("other/moved.vdp");
        user.saveName = target;
        window.saveAsAction->trigger();
        QCOMPARE(user.fileDialogs, QStringList(QString("Сохранить файл пакета|" + m_sample)));
        QCOMPARE(window.curHolder->fileName, target);
        QCOMPARE(window.lastPath, path("other"));
        QCOMPARE(g_nativeFileName, target);
        QVERIFY(AppIpcManager::isDocumentAlreadyOpen(target));
        QVERIFY(!AppIpcManager::isDocumentAlreadyOpen(m_sample));
        QVERIFY(AnnexWatcher::instance()->folderWatcher->directories().contains(path("other")));
        QVERIFY(!AnnexWatcher::instance()->folderWatcher->directories().contains(m_dir->path()));
    }

    void failedSave_data()
    {
        QTest::addColumn<bool>("asNewName");
        QTest::newRow("save") << false;
        QTest::newRow("save as") << true;
    }

    // A save that cannot be written keeps the old bytes and the document
    // modified, says so, and stops the road that asked for it.
    void failedSave()
    {
        QFETCH(bool, asNewName);
        QVERIFY(QDir(m_dir->path()).mkdir("locked"));
        const QString locked = path("locked");
        const QString target = asNewName ? locked + "/old.vdp" : copySample(locked, "old.vdp");
        if (asNewName)
            writeFile(target, "old bytes");
        const QByteArray before = fileBytes(target);
        QVERIFY(QFile::setPermissions(locked,
            QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                | QFile::ExeGroup));
        QVERIFY(QFile::setPermissions(
            m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ExeGroup));
        ScriptedUser user;
        user.saveName = target;
        MainWindow window;
        window.openFileName(asNewName ? m_sample : target);
        const QString openName = window.curHolder->fileName;
        modify(window);
        bool saved = true;
        {
            AsUnprivileged nobody;
            saved = asNewName ? window.saveAs() : window.save();
        }
        QVERIFY(!saved);
        QCOMPARE(fileBytes(target), before);
        QVERIFY(window.curHolder->modified);
        QVERIFY(window.isWindowModified());
        QCOMPARE(window.curHolder->fileName, openName);
        const QString line = asNewName ? "Ошибка сохранения файла пакета с именем: " + QDir::toNativeSeparators(target)
                                       : QString("Ошибка сохранения файла пакета");
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(line));
        QVERIFY(!window.statusEdit->toPlainText().contains("сохранен успешно"));
        // The close that asked to save stays cancelled.
        user.buttonAnswers.enqueue(QMessageBox::Save);
        {
            AsUnprivileged nobody;
            window.closeFile();
        }
        QCOMPARE(window.curPackIndex, 0);
        QVERIFY(window.curHolder->modified);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void saveOverChangedFile_data()
    {
        using A = UserQuestions::ChangedFileAnswer;
        QTest::addColumn<A>("answer");
        QTest::newRow("overwrite") << A::Overwrite;
        QTest::newRow("save as") << A::SaveAs;
        QTest::newRow("cancel") << A::Cancel;
    }
    // Another program wrote the open file since this window read it: the save asks
    // before writing over it, also when a close asked to save first.
    void saveOverChangedFile()
    {
        QFETCH(UserQuestions::ChangedFileAnswer, answer);
        using A = UserQuestions::ChangedFileAnswer;
        ScriptedUser user;
        user.changedAnswer = answer;
        user.saveName = path("mine.vdp");
        MainWindow window;
        window.openFileName(m_sample);
        modify(window);
        QByteArray theirs = fileBytes(m_sample);
        theirs.replace("</Pack>", "<!-- theirs --></Pack>");
        writeFile(m_sample, theirs);

        user.buttonAnswers.enqueue(QMessageBox::Save);
        window.closeFile();
        QCOMPARE(user.texts(), QStringList { saveQuestion });
        QCOMPARE(user.changedFiles, QStringList { m_sample });
        QCOMPARE(window.curPackIndex, answer == A::Cancel ? 0 : -1);
        if (answer == A::Overwrite) {
            QVERIFY(fileBytes(m_sample).contains("Петров"));
            QVERIFY(!fileBytes(m_sample).contains("theirs"));
        } else {
            QCOMPARE(fileBytes(m_sample), theirs);
        }
        QCOMPARE(QFile::exists(path("mine.vdp")), answer == A::SaveAs);
        if (answer == A::SaveAs)
            QVERIFY(fileBytes(path("mine.vdp")).contains("Петров"));
        if (answer == A::Cancel) {
            QVERIFY(window.curHolder->modified);
            QCOMPARE(window.curHolder->fileName, m_sample);
        }
    }

    // What this window wrote itself, or a file only touched since, is saved over without a question.
    void saveOverOwnFile()
    {
        ScriptedUser user;
        MainWindow window;
        window.openFileName(m_sample);
        modify(window);
        QVERIFY(window.save());
        QFile file(m_sample);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        info->setData(0, info->control->indexByNameReal("FamilyName"), QStringLiteral("Иванов"));
        QVERIFY(window.curHolder->modified);
        QVERIFY(window.save());
        QVERIFY(fileBytes(m_sample).contains("Иванов"));
        QVERIFY(user.changedFiles.isEmpty());
        QVERIFY(user.messages.isEmpty());
    }

    void saveAsSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "plan" << "plan.vdp";
        QTest::newRow("own suffix") << "plan.vdp" << "plan.vdp";
        QTest::newRow("another suffix") << "plan.xml" << "plan.xml.vdp";
        QTest::newRow("a dotted name") << "План Лесная ул. д.7" << "План Лесная ул. д.7.vdp";
        QTest::newRow("a dotted name with its suffix") << "План Лесная ул. д.7.vdp" << "План Лесная ул. д.7.vdp";
        QTest::newRow("the suffix in capitals") << "PLAN.VDP" << "PLAN.VDP";
        QTest::newRow("dotted folder") << "v1.2/plan" << "v1.2/plan.vdp";
        QTest::newRow("ending in a dot") << "dotted." << "dotted.vdp";
        QTest::newRow("ending in two dots") << "dotted.." << "dotted..vdp";
    }
    // A name typed without ".vdp" gets it, so the open dialog lists the file.
    void saveAsSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QVERIFY(QDir(m_dir->path()).mkdir("v1.2"));
        ScriptedUser user;
        user.saveName = path(typed);
        MainWindow window;
        window.openFileName(m_sample);
        QVERIFY(window.saveAs());
        QCOMPARE(window.curHolder->fileName, path(written));
        QVERIFY(QFile::exists(path(written)));
        QCOMPARE(QFile::exists(path(typed)), typed == written);
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(window.recentFileActions[0]->data().toString(), path(written));
    }

    void saveAsSuffixOverExisting_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }
    // The dialog asked about the name as typed; the file with the suffix added is asked about here.
    void saveAsSuffixOverExisting()
    {
        QFETCH(bool, replace);
        const QString existing = path("plan.vdp");
        writeFile(existing, "old bytes");
        ScriptedUser user;
        user.saveName = path("plan");
        user.buttonAnswers.enqueue(replace ? QMessageBox::Yes : QMessageBox::No);
        MainWindow window;
        window.openFileName(m_sample);
        QCOMPARE(window.saveAs(), replace);
        QCOMPARE(user.texts(), QStringList("Файл " + existing + " уже существует.\nЗаменить его?"));
        QCOMPARE(user.messages.constFirst().defaultButton, QMessageBox::No);
        QCOMPARE(fileBytes(existing) == "old bytes", !replace);
        QCOMPARE(window.curHolder->fileName, replace ? existing : m_sample);
    }

    void positionKept_data()
    {
        QTest::addColumn<bool>("storedGrouped");
        QTest::addColumn<bool>("restoredGrouped");
        QTest::newRow("plain, plain") << false << false;
        QTest::newRow("plain, grouped") << false << true;
        QTest::newRow("grouped, plain") << true << false;
        QTest::newRow("grouped, grouped") << true << true;
    }

    // The place left at close comes back at the next open, in either tree.
    void positionKept()
    {
        QFETCH(bool, storedGrouped);
        QFETCH(bool, restoredGrouped);
        ScriptedUser user;
        QString stored;
        {
            MainWindow window;
            window.groupTreeAction->setChecked(storedGrouped);
            window.openFileName(m_sample);
            NestTable* plots = window.curHolder->realChild("Plots");
            QVERIFY(plots->rowCount >= 2);
            NestTable* contours = plots->nestedChild(1, "Contours");
            QVERIFY(contours && contours->rowCount >= 3);
            QVERIFY(window.setCurrentTreeXPathWithRowCol(contours->xmlPath(false) + "/Row[3]/Cell[2]"));
            QCOMPARE(window.currentTable(), contours);
            stored = window.getCurrentTreeXPathWithRowCol();
            QCOMPARE(stored, contours->xmlPath(false) + "/Row[3]/Cell[2]");
            window.closeFile();
            QCOMPARE(window.recentFilesManager.getFileEntry(m_sample).currentXPath, stored);
        }
        QCOMPARE(storedEntry(m_sample).currentXPath, stored);
        MainWindow window;
        window.groupTreeAction->setChecked(restoredGrouped);
        window.openFileName(m_sample);
        NestTable* table = window.currentTable();
        QVERIFY(table);
        QCOMPARE(table->objectName(), QString("Contours"));
        int row = -1;
        int column = -1;
        QVERIFY(window.tableEditor->getCurrentRowColumn(&row, &column));
        QCOMPARE(row, 2);
        QCOMPARE(column, 1);
        QCOMPARE(window.getCurrentTreeXPathWithRowCol(), stored);
    }

    // With the setting off nothing is selected and nothing is stored.
    void positionSettingOff()
    {
        ScriptedUser user;
        MainWindow window;
        mutableGst[Key::behavStoreCurrentXPath] = false;
        window.openFileName(m_sample);
        QVERIFY(!window.currentTable());
        QCOMPARE(window.getStackWidgetPage(), MainWindow::NoPackPage);
        window.selectFirstTableIndex();
        window.closeFile();
        QVERIFY(window.recentFilesManager.getFileEntry(m_sample).currentXPath.isEmpty());
    }

    void openCommand()
    {
        ScriptedUser user;
        MainWindow window;
        const QString startedIn = window.lastPath;
        user.openName = m_sample;
        window.openAction->trigger();
        QCOMPARE(user.fileDialogs, QStringList { QString("Открыть файл пакета|" + startedIn) });
        QCOMPARE(window.curHolder->fileName, m_sample);
        // A cancelled dialog opens nothing and keeps the package.
        user.openName.clear();
        window.openAction->trigger();
        QCOMPARE(window.curHolder->fileName, m_sample);
        QCOMPARE(window.curPackIndex, 0);
    }
};

VERDANO_TEST_MAIN(TestDocumentRoads)
#include "tst_documentroads.moc"
