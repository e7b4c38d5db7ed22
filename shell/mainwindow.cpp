/*
 * Builds the main window in a fixed order: the status dock comes first, because the global message
 * sender is wired to its text box, then the pack list, spell checking, settings, recent files,
 * tree dock, placeholder pages, central stack, actions, menus, toolbars and plug-ins. The central
 * QStackedWidget gets its four placeholder pages and the editor splitter in the order of
 * StackWidgetPages, so each enum value is that page's stack index. Critical messages go through a
 * replaceable hook that falls back to a message box. The destructor releases the documents and the
 * new package's private folder, then detaches the message sender it installed.
 */
#include "mainwindow.h"

#include "annexwatcher.h"
#include "appipcmanager.h"
#include "helpers.h"
#include "imagecache.h"
#include "messagesenderobject.h"
#include "modelviewbunch.h"
#include "mytableeditor.h"
#include "packlistcontrol.h"
#include "privateworkfolder.h"
#include "resourcepaths.h"
#include "settingsdialog.h"
#include "userquestions.h"
#include "spellchecker.h"
#include "packholder.h"
#include "packtransformdialog.h"


#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <quazip/quazip.h>

namespace {

MainWindow::CriticalMessage& criticalMessage()
{
    // A function-local static, so one hook is shared by every call and by every window; it stays
    // empty until setCriticalMessage fills it.
    static MainWindow::CriticalMessage message;
    return message;
}

void showCritical(QWidget* parent, const QString& title, const QString& text)
{
    // An installed callable takes the message; without one a modal critical box with only OK is
    // shown.
    if (criticalMessage())
        criticalMessage()(parent, title, text);
    else
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

} // namespace

void MainWindow::setCriticalMessage(CriticalMessage message)
{
    // Affects every later call, including loadPackList of windows built afterwards; an empty
    // function brings the message box back.
    criticalMessage() = std::move(message);
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    modelViewBunch = new ModelViewBunch(this);
    tableEditor = new MyTableEditor(this);
    defaultFontSize = QApplication::font().pointSize();

    // The manager is a child of the window. Quitting on documentAlreadyOpened is queued, so it
    // runs later from the event loop and not inside the emitting code.
    ipcManager = new AppIpcManager(this);
    connect(ipcManager, &AppIpcManager::raiseRequested, this, &MainWindow::handleRaiseRequested);
    connect(ipcManager, &AppIpcManager::documentAlreadyOpened, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    // statusEdit must exist before initGlobalMessageObjects connects to it. loadPackList sets
    // m_packListLoaded, which main reads through hasPackList to end the run.
    createStatusDockWidget();
    initGlobalMessageObjects();
    initGlobalResourcePaths();
    loadPackList();
    initSpellCheck();
    initGlobalSettings();
    initRecentFilesManager();
    createTreeDockWidget();
    // The placeholder pages must exist before createCentralWidget adds them to the stack.
    createEmptyWidgets();
    createCentralWidget();
    createActions();
    createMenus();
    createToolBars();
    readSettings();
    updateWindowTitle();
    loadPlugins();

    // Every change the annex watcher reports is passed to ImageCache::remove.
    connect(AnnexWatcher::instance(), &AnnexWatcher::fileChanged, ImageCache::instance(), &ImageCache::remove);

    // Zip archives handled through QuaZip default to the IBM866 codec for entry names.
    QuaZip::setDefaultFileNameCodec("IBM866");
    QuaZip::setDefaultOsCode(0);

    // The forming options open the settings dialog on its forming page, alone.
    PackTransformDialog::setMoreSettingsOpener([](QWidget* dialogParent) {
        SettingsDialog dialog(dialogParent, 2, true);
        UserQuestions::dialog(dialog);
    });

    // Without this, dragEnterEvent and dropEvent never receive dropped files.
    setAcceptDrops(true);
}

MainWindow::~MainWindow()
{
    // An editor still open commits when the window hides; the window must
    // still be whole to hear of the change.
    hide();
    // Runs while the window is still whole and only hidden. dropNewPackageFiles then removes the
    // private folder of a package that was never saved.
    releaseDocuments();
    dropNewPackageFiles();
    // Status lines written after the window is gone must not reach its dead sender.
    if (g_messageSender && g_messageSender->parent() == this)
        setGlobalMessageSender(nullptr);
}

void MainWindow::createStatusDockWidget()
{
    statusBar()->showMessage(tr("Готов"));
    statusDock = new QDockWidget(tr("Статус операций"), this);
    statusDock->setObjectName(QStringLiteral("statusWidget"));
    // The top area is left out, and the dock starts at the bottom.
    statusDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    statusEdit = new QPlainTextEdit(statusDock);
    statusEdit->setReadOnly(true);
    statusEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    statusDock->setWidget(statusEdit);
    addDockWidget(Qt::BottomDockWidgetArea, statusDock);
}

void MainWindow::initGlobalMessageObjects()
{
    // A child of the window, so it is destroyed with it; this is why the destructor checks the
    // parent before clearing the global.
    auto* sender = new MessageSenderObject(this);
    setGlobalMessageSender(sender);
    // Queued: each line is appended later by the event loop of statusEdit's thread, in the order
    // sent.
    connect(sender, &MessageSenderObject::sendMessageSignal, statusEdit, &QPlainTextEdit::appendPlainText,
            Qt::QueuedConnection);
    connect(sender, &MessageSenderObject::replaceMessageSignal, statusEdit,
        [edit = statusEdit](const QString& previous, const QString& line) {
            // Rewrites the last line while it still reads previous. For example, with previous
            // "Saving 10%" and line "Saving 20%", that line becomes "Saving 20%". If another line
            // came in between, or previous is empty, line is appended instead.
            QTextCursor last(edit->document()->lastBlock());
            if (previous.isEmpty() || last.block().text() != previous) {
                edit->appendPlainText(line);
                return;
            }
            // Selects from the start of the last block to its end, so insertText replaces the
            // whole line and not just part of it.
            last.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            last.insertText(line);
        },
        Qt::QueuedConnection);
}

void MainWindow::loadPackList()
{
    // Definitions outlive every document built on them: the list is never freed,
    // only kept reachable.
    static auto* lists = new QList<PackListControl*>;
    // It has no parent, so it is not destroyed with the window. Only the static list keeps it
    // reachable.
    packList = new PackListControl(nullptr);
    lists->append(packList);
    packList->readFromXmlFile(QStringLiteral("Verdano"));
    // An empty realChildren is treated as a failed read, whatever the cause.
    m_packListLoaded = !packList->realChildren.isEmpty();
    if (!m_packListLoaded) {
        showCritical(this, QStringLiteral("Verdano"),
                     tr("Ошибка чтения списка пакетов!\nДальнейшая работа приложения невозможна!"));
        // The close is queued with a zero timer, not called from inside the constructor.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::initSpellCheck()
{
    // The default dictionary is the ru_RU path in the executable's folder.
    SpellChecker::setDefaultDictionaryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/ru_RU"));
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Creates the data folder, so the user dictionary and the recent-files file have a place
    // there.
    QDir().mkpath(dataDir);
    SpellChecker::setDefaultUserDictionary(concatPath(dataDir, QStringLiteral("userdict.dic")));
}

void MainWindow::initRecentFilesManager()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Only when this file gives no entries are the recent files of the old settings imported.
    recentFilesManager.loadRecentFiles(concatPath(dataDir, QStringLiteral("recentfiles.dat")));
    if (!recentFilesManager.entries.isEmpty())
        return;
    // The list of older versions: its first name is the most recent file.
    const QStringList legacy = QSettings().value(QStringLiteral("recentFileList")).toStringList();
    // Walked from the end, so for [a, b, c] fileOpened is called with c, then b, then a, and a,
    // the most recent, is reported last.
    for (auto it = legacy.crbegin(); it != legacy.crend(); ++it)
        recentFilesManager.fileOpened(QDir::fromNativeSeparators(*it), QString());
}

void MainWindow::createTreeDockWidget()
{
    // Created without a parent; setWidget on the dock takes it over.
    treeView = new QTreeView;
    treeView->setHeaderHidden(true);
    treeDock = new QDockWidget(tr("Дерево пакета"), this);
    treeDock->setObjectName(QStringLiteral("treeWidget"));
    treeDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    treeDock->setWidget(treeView);
    addDockWidget(Qt::LeftDockWidgetArea, treeDock);
}

QWidget* MainWindow::createEmptyPage(const QString& html)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The label is rich text. Its hrefs are command names such as "newFile" or "insertRow",
    // handled by emptyWidgetLinkActivated and not opened as URLs.
    auto* label = new QLabel(html, page);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    connect(label, &QLabel::linkActivated, this, &MainWindow::emptyWidgetLinkActivated);
    layout->addWidget(label);
    return page;
}

void MainWindow::createEmptyWidgets()
{
    noPackPage = createEmptyPage(
        tr("<h1>Структура пакета не загружена</h1>"
           "<h4>Для того, чтобы загрузилась структура необходимо создать новый пакет, вызвав команду "
           "<a href=\"newFile\">Файл-&gt;Новый</a> или сочетание горячих клавиш <a href=\"newFile\">(Ctrl+N)</a>, "
           "либо открыть раннее созданный пакет, воспользовавшись командой <a href=\"open\">Файл-&gt;Открыть</a> "
           "или сочетанием горячих клавиш <a href=\"open\">(Ctrl+O)</a>.</h4>"));
    noPackPage->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Keeps the no-package page from shrinking below 300 pixels high.
    noPackPage->setMinimumHeight(300);

    emptyTablePage = createEmptyPage(
        tr("<h2>Эта форма-таблица пустая</h2>"
           "<p>Данная форма-таблица может иметь переменное число записей (рядов), но сейчас в ней нет ни одной "
           "записи (ряда). Создать одну пустую запись (ряд) можно воспользовавшись командой "
           "<a href=\"insertRow\">Правка-&gt;Добавить запись</a> или сочетанием горячих клавиш "
           "<a href=\"insertRow\">(Ctrl++)</a>. Создать несколько пустых записей (рядов) можно воспользовавшись "
           "командой <a href=\"insertRows\">Правка-&gt;Добавить записи</a> или сочетанием горячих клавиш "
           "<a href=\"insertRows\">(Ctrl+Shift++)</a>. Заполнить форму-таблицу записями (рядами) скопированными в "
           "буфер обмена из другой программы, можно воспользовавшись командой "
           "<a href=\"pasteInsert\">Правка-&gt;Добавить скопированное</a> или сочетанием горячих клавиш "
           "<a href=\"pasteInsert\">(Ctrl+Shift+V)</a>. Удалить одну текущую запись (ряд) можно будет командой "
           "<u>Правка-&gt;Удалить запись</u> или сочетанием горячих клавиш <u>(Ctrl+-)</u>. Удалить несколько "
           "выбранных записей (рядов) можно будет командой <u>Правка-&gt;Удалить записи</u> или сочетанием "
           "горячих клавиш <u>(Ctrl+Shift+-)</u>.</p>"));

    emptyOneRowTablePage = createEmptyPage(
        tr("<h2>Эта форма-таблица пустая</h2>"
           "<p>Данная форма-таблица может иметь всего одну запись (ряд), но сейчас в ней нет ни одной записи "
           "(ряда). Создать одну пустую запись (ряд) можно воспользовавшись командой "
           "<a href=\"insertRow\">Правка-&gt;Добавить запись</a> или сочетанием горячих клавиш "
           "<a href=\"insertRow\">(Ctrl++)</a>. Заполнить форму-таблицу скопированными в буфер обмена из другой "
           "программы данными, можно воспользовавшись командой "
           "<a href=\"pasteInsert\">Правка-&gt;Добавить скопированное</a> или сочетанием горячих клавиш "
           "<a href=\"pasteInsert\">(Ctrl+Shift+V)</a>. Удалить одну текущую запись (ряд) можно будет командой "
           "<u>Правка-&gt;Удалить запись</u> или сочетанием горячих клавиш <u>(Ctrl+-)</u>.</p>"));

    groupPage = createEmptyPage(
        tr("<h2>Выбрана группа форм-таблиц</h2>"
           "<p>Для отображения и редактирования данных конкретной формы-таблицы выберете форму-таблицу в "
           "<strong>Дереве пакета</strong> или нажмите <a href=\"selectFirstTable\">ссылку для перехода к "
           "ближайшей форме-таблице</a>.</p>"));
}

void MainWindow::createCentralWidget()
{
    stackWidget = new QStackedWidget;
    stackWidget->addWidget(noPackPage);
    stackWidget->addWidget(emptyTablePage);
    stackWidget->addWidget(emptyOneRowTablePage);
    stackWidget->addWidget(groupPage);
    splitter = new QSplitter;
    // Panes cannot be dragged down to nothing, so an editor view stays visible.
    splitter->setChildrenCollapsible(false);
    // Added last, so the splitter with the editor views sits at index EditorViewsPage.
    stackWidget->addWidget(splitter);
    setCentralWidget(stackWidget);
    // Every start shows the no-package page until a document is installed.
    stackWidget->setCurrentIndex(NoPackPage);
}

void MainWindow::updateWindowTitle()
{
    QString name;
    QString structure;
    if (curHolder) {
        if (!curHolder->fileName.isEmpty())
            name = QFileInfo(curHolder->fileName).completeBaseName();
        structure = curHolder->objectName();
    }
    if (name.isEmpty())
        name = tr("Без-имени");
    if (structure.isEmpty())
        structure = tr("Без-структуры");
    // "[*]" is where QWidget shows the window-modified mark. For example, "b.tar[*] — S — Verdano"
    // for structure S, or "Без-имени[*] — Без-структуры — Verdano" with no document.
    setWindowTitle(name + QStringLiteral("[*] \u2014 ") + structure + QStringLiteral(" \u2014 Verdano"));
}

void MainWindow::showHideTreeWidget()
{
    // Toggles the dock by its current visibility, so one action both shows and hides it.
    treeDock->setVisible(!treeDock->isVisible());
}

void MainWindow::showHideStatusWidget()
{
    statusDock->setVisible(!statusDock->isVisible());
}

void MainWindow::handleRaiseRequested()
{
    // While a package is opening, the request is kept and re-run after the load, when it goes
    // through this check again.
    if (deferredWhileLoading([this] { handleRaiseRequested(); }))
        return;
    // A minimized window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
