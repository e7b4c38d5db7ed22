#pragma once

#include "myindex.h"
#include "pluginsupports.h"
#include "recentfilesmanager.h"

#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class AppIpcManager;
class DocumentDisposal;
class ModelViewBunch;
class MyTableEditor;
class NestTable;
class PackControl;
class PackHolder;
class PackListControl;
class PrivateWorkFolder;
class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QTreeView;
class TreeItem;

// True when the widget or one of its ancestors is a form view.
bool isInMyFormView(QWidget* widget);

// The program's one window: the package tree, the status log, the editor
// pages and every command. Its implementation is split by topic across
// mainwindow*.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum StackWidgetPages {
        NoPackPage = 0,
        EmptyTablePage = 1,
        EmptyOneRowTablePage = 2,
        GroupPage = 3,
        EditorViewsPage = 4,
    };
    Q_ENUM(StackWidgetPages)

    // The commands that bring another record, or a new one, in front of the user.
    struct RecordCommand
    {
        const char* name;
        QAction* MainWindow::*action;
        void (MyTableEditor::*run)();
    };
    static const QVector<RecordCommand>& recordCommands();

    enum EditorViewTypes {
        FormViewType = 0,
        TableViewType = 1,
        SpatialViewType = 2,
        AnnexListViewType = 3,
        AnnexImageViewType = 4,
    };
    Q_ENUM(EditorViewTypes)

    static constexpr int MaxRecentFiles = 10;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // False when the pack list held no package structure: the window cannot
    // work and the program ends.
    bool hasPackList() const { return m_packListLoaded; }

    // The critical message of a start without a pack list; tests answer it without a window.
    using CriticalMessage = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    static void setCriticalMessage(CriticalMessage message);

    // The folder the import plug-ins are loaded from; empty restores "imports" beside the
    // executable. Tests load their own plug-ins from a folder of their own.
    static void setImportsFolder(const QString& folder);

    void updateWindowTitle();

    // Opening, saving and closing a package file (mainwindowdocument.cpp).
    void openFileName(const QString& fileName);
    // A file the user asked for outside the Open dialog (a drop, the desktop, a recent
    // file): the save question, then the open.
    void askToOpen(const QString& fileName);
    // True while a package is being opened: commands asked for meanwhile wait for its end.
    bool isLoading() const { return m_loading; }
    bool setCurPack(int index);
    bool setCurPack(const QString& name);
    bool maybeSelectCurPack();
    bool maybeSave();
    void clearClosingFile();

    // Asks, once per open file, whether GUIDs never changed since the file was
    // created or loaded get new values.
    void checkRegenerateGuids();
    // Runs the structure's load query over a target file into a native file.
    bool preTransform(const QString& sourceFile, const QString& targetFile);

    // The central pages and the views of the selected table (mainwindowpages.cpp).
    static EditorViewTypes getViewType(QWidget* view);
    static EditorViewTypes nextViewType(EditorViewTypes type, bool spatial, bool annex);
    static EditorViewTypes allowViewType(EditorViewTypes type, bool spatial, bool annex);
    QWidget* getViewFormBunch(NestTable* table, EditorViewTypes type);
    void setTablePageViews(NestTable* table, bool toggle);
    void setEditorViews(QWidget* left, QWidget* right);
    void setStackWidgetPage(StackWidgetPages page);
    StackWidgetPages getStackWidgetPage() const;
    NestTable* currentTable() const;
    NestTable* tableFromTreeIndex(const QModelIndex& index) const;
    void setPackHolderTree();

    // Tree positions (mainwindowpositions.cpp).
    QString getCurrentTreeXPathWithRowCol() const;
    bool setCurrentTreeXPathWithRowCol(const QString& path);
    void selectFirstTableIndex();
    QModelIndex findTreeXPath(const QString& path) const;
    void printTreeXPath() const;

public slots:
    void newFile();
    void open();
    void closeFile();
    bool save();
    bool saveAs();
    void openRecentFile();
    void updateRecentFileActions();
    void openTransform();
    void saveTransform();
    void paste();
    void toggleView();
    void splitView(bool splitted);
    void updateCurrentViews();
    void groupTreeView(bool grouped);
    void fontSizeIncrease();
    void fontSizeDecrease();
    void fontSizeDefault();
    void settingsDialog();
    void autoSpellCheckToggled(bool checked);
    void annexNotWatchToggled(bool checked);
    void showHideTreeWidget();
    void showHideStatusWidget();
    void about();
    void help();
    void procCurrentTreeIndexChanged(QModelIndex current, QModelIndex previos);
    void procCurrentTableRowsChanged();
    void emptyWidgetLinkActivated(QString link);
    void procPackHolderStatusChanged();
    void activateIndex(MyIndex index);
    void importOperation();
    void handleRaiseRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction, in the constructor's order.
    void createStatusDockWidget();
    void initGlobalMessageObjects();
    void loadPackList();
    void initSpellCheck();
    void initGlobalSettings();
    void initRecentFilesManager();
    void createTreeDockWidget();
    void createEmptyWidgets();
    void createCentralWidget();
    void createActions();
    void createMenus();
    void createToolBars();
    void readSettings();
    void loadPlugins();

public:
    // The import plug-in host.
    void addToMenuPlugin(QObject* plugin, const QString& fileName);
    void loadPluginSupports(const QString& fileName, const QString& operation);
    bool pluginOperationSupported(const QString& operation, const QString& packName, const QString& tableName) const;

    void writeSettings();

    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* importMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QToolBar* fileToolBar = nullptr;
    QToolBar* editToolBar = nullptr;
    QToolBar* viewToolBar = nullptr;

    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* closeAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* exitAction = nullptr;
    QAction* openTransformAction = nullptr;
    QAction* saveTransformAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* pasteInsertAction = nullptr;
    QAction* insertRowAction = nullptr;
    QAction* insertRowsAction = nullptr;
    QAction* deleteRowAction = nullptr;
    QAction* deleteRowsAction = nullptr;
    QAction* clearSelectedAction = nullptr;
    QAction* toggleViewAction = nullptr;
    QAction* splitViewAction = nullptr;
    QAction* groupTreeAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QAction* lastAction = nullptr;
    QAction* showTreeAction = nullptr;
    QAction* showStatusAction = nullptr;
    QAction* fontIncreaseAction = nullptr;
    QAction* fontDecreaseAction = nullptr;
    QAction* fontDefaultAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* autoSpellCheckAction = nullptr;
    QAction* annexNotWatchAction = nullptr;
    QActionGroup* displayModeGroup = nullptr;
    QActionGroup* copyModeGroup = nullptr;
    QAction* aboutAction = nullptr;
    QAction* helpAction = nullptr;

    QAction* recentSeparatorAction = nullptr;
    QAction* recentFileActions[MaxRecentFiles] = {};

    QString lastPath;
    PackListControl* packList = nullptr;
    QHash<QString, PackHolder*> packHolders;
    PackControl* curPack = nullptr;
    PackHolder* curHolder = nullptr;
    TreeItem* treeRoot = nullptr;
    int curPackIndex = -1;
    int lastPackIndex = -1;

    QStackedWidget* stackWidget = nullptr;
    QWidget* noPackPage = nullptr;
    QWidget* emptyTablePage = nullptr;
    QWidget* emptyOneRowTablePage = nullptr;
    QWidget* groupPage = nullptr;
    QSplitter* splitter = nullptr;
    QDockWidget* treeDock = nullptr;
    QTreeView* treeView = nullptr;
    QDockWidget* statusDock = nullptr;
    QPlainTextEdit* statusEdit = nullptr;

    ModelViewBunch* modelViewBunch = nullptr;
    MyTableEditor* tableEditor = nullptr;
    int defaultFontSize = -1;
    // Past this the application's text is no longer usable (at very large sizes it vanishes).
    static constexpr int maxFontSize = 72;
    bool guidRegenerated = false;
    PluginSupports::Table supports;
    AppIpcManager* ipcManager = nullptr;
    RecentFilesManager recentFilesManager;

private:
    // Ctrl+Shift+= is both "one row" and "several rows" on X11; the Shift key decides.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A package without a folder yet gets a private one for its attached files, made the
    // current directory; false, told, when there is none.
    bool holdNewPackageFiles();
    // Removes that folder and what lies in it.
    void dropNewPackageFiles();
    QWidget* createEmptyPage(const QString& html);
    // Takes the tree model away at once, with the table bound to the commands.
    void releaseTreeModel();
    void reportLoadFailure(const QString& nativeName);
    // Runs a record command, and any command of the empty table's page, so that
    // the keyboard ends in the record now shown; see mainwindowrecords.cpp.
    void runRecordCommand(void (MyTableEditor::*run)());
    void keyboardToRecord(QWidget* shownBefore, bool anotherRecord);
    // Makes a document current with its status tree and tree model.
    void installHolder(PackHolder* holder);
    // Makes a document current with its status tree, without a tree model.
    void bindHolder(PackHolder* holder);
    // Empties the current document, or, when the package being opened replaces a large
    // one, puts an empty document in its place and frees the old one off this thread.
    void emptyCurHolder();
    // Puts a freshly read document in place of the current one of its structure.
    void replaceCurHolder(PackHolder* holder);
    // Before the documents go: nothing that outlives the window may keep one.
    void releaseDocuments();
    // While a package is being opened the command is kept to run after the open, in the
    // order asked, on what the open left; true when it was kept.
    bool deferredWhileLoading(std::function<void()> command);
    void runCommandsAfterLoad();

    bool m_packListLoaded = false;
    // A package is being opened: the window's events go on meanwhile, and the commands
    // that come then wait in m_afterLoad for the end of the open.
    bool m_loading = false;
    bool m_runningAfterLoad = false;
    QList<std::function<void()>> m_afterLoad;
    DocumentDisposal* m_disposal = nullptr;
    // The table whose row insertions and removals the page follows; guarded,
    // as removing a row of its parent destroys it.
    QPointer<NestTable> m_shownTable;
    // The attached files of a new package until its first save carries them to its folder.
    std::unique_ptr<PrivateWorkFolder> m_newPackageFiles;
};
