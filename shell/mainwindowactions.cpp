/*
 * Builds the main window's actions, then places them in menus and toolbars, and holds the handlers
 * that sit next to them: font size steps, the recent-file list and a filter for an ambiguous
 * shortcut. createActions must run first, because createMenus and createToolBars only place the
 * action pointers it fills. createMenus calls updateRecentFileActions, which relies on
 * recentSeparatorAction being set just before. Several checkable actions take their state from gst
 * when created and write user changes back through mutableGst, so the menus and the stored
 * settings stay in step. Edit commands connect straight to tableEditor, so that pointer must
 * already be set when createActions runs.
 */
#include "mainwindow.h"

#include "globalsettings.h"
#include "inputnormalizer.h"
#include "myformview.h"
#include "mytableeditor.h"
#include "names.h"
#include "popupkeyrelay.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QToolBar>

// Walks from the widget up through its parents and returns true at the first MyFormView; a null
// widget or a chain with none gives false.
bool isInMyFormView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<MyFormView*>(w))
            return true;
    }
    return false;
}

namespace {

QIcon actionIcon(const char* file)
{
    // Every action icon is looked up under the ":/images/" resource prefix, so only the file name
    // is passed in.
    return QIcon(QStringLiteral(":/images/") + QLatin1String(file));
}

QKeySequence firstOf(QKeySequence::StandardKey key)
{
    // A standard key can have several platform bindings or none; only the first is used, and none
    // gives an empty sequence, which leaves the action with no shortcut.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QKeySequence() : bindings.first();
}

} // namespace

void MainWindow::createActions()
{
    // Each action gets the window as its parent, so the window owns it; a null icon name leaves
    // the action without an icon, as for about, help and the checkable toggles.
    auto make = [this](const QString& text, const char* icon, const QString& tip) {
        auto* action = new QAction(text, this);
        if (icon)
            action->setIcon(actionIcon(icon));
        action->setStatusTip(tip);
        return action;
    };

    newAction = make(tr("Новый"), "Actions-document-new-icon.png", tr("Создать новый файл пакета *.vdp"));
    newAction->setShortcuts(QKeySequence::New);
    connect(newAction, &QAction::triggered, this, &MainWindow::newFile);

    openAction = make(tr("Открыть..."), "Actions-document-open-icon.png",
                      tr("Открыть существующий файл пакета *.vdp"));
    openAction->setShortcuts(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &MainWindow::open);

    openTransformAction = make(tr("Открыть-преобразовать..."), "Actions-document-open-transform-icon.png",
                               tr("Преобразовать файл конечного (целевого) формата, как правило *.xml, в родной "
                                  "формат *.vdp и открыть получившийся файл пакета *.vdp"));
    openTransformAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(openTransformAction, &QAction::triggered, this, &MainWindow::openTransform);

    closeAction = make(tr("Закрыть"), "Actions-document-close-icon.png", tr("Закрыть пакет и структуру пакета"));
    closeAction->setShortcuts(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, &MainWindow::closeFile);

    saveAction = make(tr("Сохранить"), "Actions-document-save-icon.png", tr("Сохранить файл пакета *.vdp"));
    saveAction->setShortcuts(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, &MainWindow::save);

    saveAsAction = make(tr("Сохранить как..."), "Actions-document-save-as-icon.png",
                        tr("Сохранить файл пакета *.vdp с новым именем"));
    saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(saveAsAction, &QAction::triggered, this, &MainWindow::saveAs);

    saveTransformAction = make(tr("Сохранить-преобразовать..."), "Actions-document-save-transform-icon.png",
                               tr("Сохранить файл пакета *.vdp и открыть диалог для преобразования в конечный "
                                  "(целевой) формат, как правило *.xml, и формирования окончательно пакета, как "
                                  "правило *.zip"));
    saveTransformAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveTransformAction, &QAction::triggered, this, &MainWindow::saveTransform);

    // The recent-file slots start hidden and without text; updateRecentFileActions later fills
    // their text, status tip and path data, and all of them share one handler.
    for (QAction*& action : recentFileActions) {
        action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &MainWindow::openRecentFile);
    }

    exitAction = make(tr("Выход"), "Actions-application-exit-icon.png", tr("Выйти из приложения"));
    exitAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Exit goes through QWidget::close, so the window's own close handling runs rather than the
    // application quitting directly.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    cutAction = make(tr("Вырезать"), "Actions-edit-cut-icon.png", tr("Вырезать в буфер обмена"));
    cutAction->setShortcuts(QKeySequence::Cut);
    // Cut and copy go straight to the table editor, while paste is routed through the window's own
    // paste.
    connect(cutAction, &QAction::triggered, tableEditor, &MyTableEditor::cut);

    copyAction = make(tr("Копировать"), "Actions-edit-copy-icon.png", tr("Копировать в буфер обмена"));
    copyAction->setShortcuts(QKeySequence::Copy);
    connect(copyAction, &QAction::triggered, tableEditor, &MyTableEditor::copy);

    pasteAction = make(tr("Вставить"), "Actions-edit-paste-icon.png", tr("Вставить из буфера обмена"));
    pasteAction->setShortcuts(QKeySequence::Paste);
    connect(pasteAction, &QAction::triggered, this, &MainWindow::paste);

    pasteInsertAction = make(tr("Добавить скопированное"), "Actions-edit-paste-append-icon.png",
                             tr("Добавить из буфера обмена скопированные ранее ряды как новые перед или после "
                                "текущего выделения"));
    pasteInsertAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    connect(pasteInsertAction, &QAction::triggered, tableEditor, &MyTableEditor::pasteInsert);

    clearSelectedAction = make(tr("Очистить выделенное"), "Actions-edit-clear-icon.png", tr("Очистить выделенное"));
    clearSelectedAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(clearSelectedAction, &QAction::triggered, tableEditor, &MyTableEditor::clearSelected);

    insertRowAction = make(tr("Добавить запись (ряд)"), "Table-Row-Insert.png",
                           tr("Добавить одну пустую запись (ряд) за текущей записью (рядом)"));
    // Both Ctrl+Plus and Ctrl+Equal are bound, since the plus sign sits on the equals key on many
    // layouts.
    insertRowAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // The filter lets eventFilter see Shortcut events sent to this action and pick between the two
    // insert actions when their keys clash.
    insertRowAction->installEventFilter(this);

    insertRowsAction = make(tr("Добавить записи (ряды)"), "Table-Rows-Insert.png",
                            tr("Добавить несколько пустых записей (рядов) перед или после текущего выделения"));
    insertRowsAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)});
    connect(insertRowsAction, &QAction::triggered, tableEditor, &MyTableEditor::insertRowsBeforeOrAfterSelected);
    insertRowsAction->installEventFilter(this);

    deleteRowAction = make(tr("Удалить запись (ряд)"), "Table-Row-Delete.png", tr("Удалить одну текущую запись (ряд)"));
    deleteRowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(deleteRowAction, &QAction::triggered, tableEditor, &MyTableEditor::deleteCurrentRow);

    deleteRowsAction = make(tr("Удалить записи (ряды)"), "Table-Rows-Delete.png", tr("Удалить выделенные записи (ряды)"));
    deleteRowsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus));
    connect(deleteRowsAction, &QAction::triggered, tableEditor, &MyTableEditor::deleteSelectedRows);

    toggleViewAction = make(tr("Переключить вид"), "View-Toggle.png", tr("Переключить вид"));
    toggleViewAction->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_K)});
    connect(toggleViewAction, &QAction::triggered, this, &MainWindow::toggleView);

    splitViewAction = make(tr("Разделить вид"), "View-Split.png", tr("Разделить вид"));
    splitViewAction->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_L)});
    splitViewAction->setCheckable(true);
    // Connected to toggled rather than triggered, so splitView also runs when the checked state is
    // set from code, not only on a click.
    connect(splitViewAction, &QAction::toggled, this, &MainWindow::splitView);

    groupTreeAction = make(tr("Дерево с группами"), "Group.png", tr("Отображать дерево пакета с учетом групп"));
    groupTreeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    groupTreeAction->setCheckable(true);
    connect(groupTreeAction, &QAction::toggled, this, &MainWindow::groupTreeView);

    showTreeAction = make(tr("Дерево пакета"), "Show-Tree.png",
                          tr("Показать/скрыть окно дерева пакета, состоящего из форм-таблиц"));
    showTreeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(showTreeAction, &QAction::triggered, this, &MainWindow::showHideTreeWidget);

    showStatusAction = make(tr("Окно статуса"), "Show-Status.png",
                            tr("Показать/скрыть окно подробного статуса операций"));
    showStatusAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    connect(showStatusAction, &QAction::triggered, this, &MainWindow::showHideStatusWidget);

    // The four record-navigation actions get only shortcuts here; their handlers are connected in
    // the recordCommands loop below.
    firstAction = make(tr("Первый"), "Actions-arrow-left-double-icon.png", tr("Первая запись (ряд)"));
    firstAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));

    nextAction = make(tr("Следующий"), "Actions-arrow-right-icon.png", tr("Следующая запись (ряд)"));
    // Next and previous take the platform's first Forward and Back binding, so on a platform with
    // none they have no shortcut.
    nextAction->setShortcut(firstOf(QKeySequence::Forward));

    previousAction = make(tr("Предыдущий"), "Actions-arrow-left-icon.png", tr("Предыдущая запись (ряд)"));
    previousAction->setShortcut(firstOf(QKeySequence::Back));

    lastAction = make(tr("Последний"), "Actions-arrow-right-double-icon.png", tr("Последняя запись (ряд)"));
    lastAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_End));

    // Each command names an action field through a member pointer, read here with this->*; the
    // loop must come after those fields are filled, or it would connect a null action. The run
    // value is captured by copy for each lambda.
    for (const RecordCommand& command : recordCommands())
        connect(this->*command.action, &QAction::triggered, this, [this, run = command.run] { runRecordCommand(run); });

    aboutAction = make(tr("О программе..."), nullptr, tr("Вызвать диалог «О программе»"));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);

    helpAction = make(tr("Справка"), nullptr, tr("Вызвать справочную информацию"));
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpAction, &QAction::triggered, this, &MainWindow::help);

    fontIncreaseAction = make(tr("Увеличить шрифт"), "Font-size-increase.png",
                              tr("Увеличить шрифт приложения на один пункт"));
    fontIncreaseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    connect(fontIncreaseAction, &QAction::triggered, this, &MainWindow::fontSizeIncrease);

    fontDecreaseAction = make(tr("Уменьшить шрифт"), "Font-size-decrease.png",
                              tr("Уменьшить шрифт приложения на один пункт"));
    fontDecreaseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    connect(fontDecreaseAction, &QAction::triggered, this, &MainWindow::fontSizeDecrease);

    fontDefaultAction = make(tr("Шрифт по умолчанию"), "Font-size-default.png",
                             tr("Восстановить шрифт приложения по умолчанию"));
    fontDefaultAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(fontDefaultAction, &QAction::triggered, this, &MainWindow::fontSizeDefault);

    settingsAction = make(tr("Настройки"), "Dialog-Settings.png", tr("Отобразить диалог настроек"));
    {
        // The list holds the platform Preferences binding if there is one, then Ctrl+Comma unless
        // that is the same sequence; where Preferences already is Ctrl+Comma the list has one
        // entry, where there is none it has only Ctrl+Comma.
        QList<QKeySequence> keys;
        const QKeySequence preferences = firstOf(QKeySequence::Preferences);
        if (!preferences.isEmpty())
            keys << preferences;
        const QKeySequence comma(Qt::CTRL | Qt::Key_Comma);
        if (!keys.contains(comma))
            keys << comma;
        settingsAction->setShortcuts(keys);
    }
    connect(settingsAction, &QAction::triggered, this, &MainWindow::settingsDialog);

    autoSpellCheckAction = make(tr("Проверять орфографию"), nullptr, tr("Включить/выключить проверку орфографии"));
    autoSpellCheckAction->setCheckable(true);
    // The stored state is set before any connection exists, so starting up does not fire the
    // toggle handlers or start the spell checker twice.
    autoSpellCheckAction->setChecked(gst[Key::behavAutoSpellCheck].toBool());
    // Slots run in connection order, so the setting is stored before autoSpellCheckToggled starts
    // or stops the checker.
    connect(autoSpellCheckAction, &QAction::toggled, this,
            [](bool checked) { mutableGst[Key::behavAutoSpellCheck] = checked; });
    connect(autoSpellCheckAction, &QAction::toggled, this, &MainWindow::autoSpellCheckToggled);

    annexNotWatchAction = make(tr("Не следить за приложениями"), nullptr, tr("Выключить отслеживание файлов приложений"));
    annexNotWatchAction->setCheckable(true);
    annexNotWatchAction->setChecked(gst[Key::annexNotWatch].toBool());
    // The static flag is updated together with the stored setting; annexNotWatchToggled, connected
    // next, then stops or starts the watcher and revalidates file references.
    connect(annexNotWatchAction, &QAction::toggled, this, [](bool checked) {
        InputNormalizer::s_skipFileRef = checked;
        mutableGst[Key::annexNotWatch] = checked;
    });
    connect(annexNotWatchAction, &QAction::toggled, this, &MainWindow::annexNotWatchToggled);

    // Adds a checkable action to the group, which becomes its parent, and returns it so the caller
    // can keep the one it needs to compare against.
    auto addModeAction = [](QActionGroup* group, const QString& text, const QString& tip, bool checked) {
        QAction* action = group->addAction(text);
        action->setStatusTip(tip);
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    displayModeGroup = new QActionGroup(this);
    // Exclusive keeps exactly one of the two modes checked; the stored flag picks which one starts
    // checked.
    displayModeGroup->setExclusive(true);
    const bool displayUser = gst[Key::behavDisplayUserData].toBool();
    // The system mode must be added first and the user mode second: settingsDialog reads the
    // stored bool as an index into the group's actions, false giving 0 and true giving 1.
    addModeAction(displayModeGroup, QStringLiteral("Отображать системные"),
                  tr("Отображать данные в формах-таблицах в системном виде"), !displayUser);
    QAction* displayUserAction = addModeAction(displayModeGroup, QStringLiteral("Отображать пользовательские"),
                                               tr("Отображать данные в формах-таблицах в пользовательском виде"),
                                               displayUser);
    // The group's triggered fires only on user activation, so this stores true only when the user
    // mode was picked, and setChecked from code does not store anything.
    connect(displayModeGroup, &QActionGroup::triggered, this, [displayUserAction](QAction* action) {
        mutableGst[Key::behavDisplayUserData] = action == displayUserAction;
    });
    // Connected after the storing lambda, so the views are refreshed with the new mode already
    // saved.
    connect(displayModeGroup, &QActionGroup::triggered, this, &MainWindow::updateCurrentViews);

    copyModeGroup = new QActionGroup(this);
    copyModeGroup->setExclusive(true);
    const bool copyUser = gst[Key::behavCopyUserData].toBool();
    addModeAction(copyModeGroup, QStringLiteral("Копировать системные"),
                  tr("Копировать в буфер обмена данные из форм-таблиц в системном виде"), !copyUser);
    QAction* copyUserAction = addModeAction(copyModeGroup, QStringLiteral("Копировать пользовательские"),
                                            tr("Копировать в буфер обмена данные из форм-таблиц в пользовательском виде"),
                                            copyUser);
    // Copy mode is only stored; nothing on screen depends on it, so no view refresh follows.
    connect(copyModeGroup, &QActionGroup::triggered, this, [copyUserAction](QAction* action) {
        mutableGst[Key::behavCopyUserData] = action == copyUserAction;
    });
}

// Places the actions made by createActions into the menu bar; each action can appear in a menu and
// a toolbar at once, and both stay in step with its state.
void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("Файл"));
    fileMenu->addAction(newAction);
    fileMenu->addAction(closeAction);
    fileMenu->addAction(openAction);
    fileMenu->addAction(openTransformAction);
    fileMenu->addAction(saveAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addAction(saveTransformAction);
    // The separator's action is kept so updateRecentFileActions can hide it when no recent file is
    // shown.
    recentSeparatorAction = fileMenu->addSeparator();
    for (QAction* action : recentFileActions)
        fileMenu->addAction(action);
    // Called after the slots are in the menu, so their text and visibility are set before the menu
    // is first shown.
    updateRecentFileActions();
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);

    editMenu = menuBar()->addMenu(tr("Правка"));
    editMenu->addAction(cutAction);
    editMenu->addAction(copyAction);
    editMenu->addAction(pasteAction);
    editMenu->addAction(pasteInsertAction);
    editMenu->addAction(clearSelectedAction);
    editMenu->addSeparator();
    editMenu->addAction(insertRowAction);
    editMenu->addAction(insertRowsAction);
    editMenu->addAction(deleteRowAction);
    editMenu->addAction(deleteRowsAction);

    viewMenu = menuBar()->addMenu(tr("Вид"));
    viewMenu->addAction(toggleViewAction);
    viewMenu->addAction(splitViewAction);
    viewMenu->addSeparator();
    viewMenu->addAction(firstAction);
    viewMenu->addAction(previousAction);
    viewMenu->addAction(nextAction);
    viewMenu->addAction(lastAction);
    viewMenu->addSeparator();
    viewMenu->addAction(showTreeAction);
    viewMenu->addAction(groupTreeAction);
    viewMenu->addAction(showStatusAction);
    viewMenu->addSeparator();
    viewMenu->addAction(autoSpellCheckAction);
    viewMenu->addSeparator();
    viewMenu->addAction(annexNotWatchAction);
    viewMenu->addSeparator();
    // The group's actions are added one by one; their exclusivity still comes from the group, not
    // from the menu.
    viewMenu->addActions(displayModeGroup->actions());
    viewMenu->addSeparator();
    viewMenu->addActions(copyModeGroup->actions());
    viewMenu->addSeparator();
    viewMenu->addAction(fontIncreaseAction);
    viewMenu->addAction(fontDecreaseAction);
    viewMenu->addAction(fontDefaultAction);
    viewMenu->addSeparator();
    viewMenu->addAction(settingsAction);

    importMenu = menuBar()->addMenu(tr("Импорт"));

    menuBar()->addSeparator();

    helpMenu = menuBar()->addMenu(tr("Справка"));
    helpMenu->addAction(helpAction);
    helpMenu->addSeparator();
    helpMenu->addAction(aboutAction);

    // Keys typed just after Return took an entry may still reach the menu's window
    // as it closes: they go on to the field that has the keyboard.
    for (QMenu* menu : { fileMenu, editMenu, viewMenu, importMenu, helpMenu }) {
        // winId makes Qt create the menu's native window at once instead of on first showing,
        // before the relay starts watching the menu.
        menu->winId();
        PopupKeyRelay::watch(menu);
    }
}

void MainWindow::createToolBars()
{
    fileToolBar = addToolBar(tr("Файл"));
    // QMainWindow::saveState and restoreState identify toolbars by object name, so each toolbar
    // gets a fixed one.
    fileToolBar->setObjectName(QStringLiteral("fileToolBar"));
    fileToolBar->addAction(newAction);
    fileToolBar->addAction(closeAction);
    fileToolBar->addAction(openAction);
    fileToolBar->addAction(openTransformAction);
    fileToolBar->addAction(saveAction);
    fileToolBar->addAction(saveAsAction);
    fileToolBar->addAction(saveTransformAction);

    editToolBar = addToolBar(tr("Правка"));
    editToolBar->setObjectName(QStringLiteral("editToolBar"));
    editToolBar->addAction(cutAction);
    editToolBar->addAction(copyAction);
    editToolBar->addAction(pasteAction);
    editToolBar->addAction(pasteInsertAction);
    editToolBar->addAction(clearSelectedAction);
    editToolBar->addSeparator();
    editToolBar->addAction(insertRowAction);
    editToolBar->addAction(insertRowsAction);
    editToolBar->addAction(deleteRowAction);
    editToolBar->addAction(deleteRowsAction);

    viewToolBar = addToolBar(tr("Вид"));
    viewToolBar->setObjectName(QStringLiteral("viewToolBar"));
    viewToolBar->addAction(toggleViewAction);
    viewToolBar->addAction(splitViewAction);
    viewToolBar->addSeparator();
    viewToolBar->addAction(firstAction);
    viewToolBar->addAction(previousAction);
    viewToolBar->addAction(nextAction);
    viewToolBar->addAction(lastAction);
    // The row field and count label belong to the toolbar as their parent; the table editor only
    // receives pointers to them through its setters.
    auto* rowEdit = new QLineEdit(QStringLiteral("0"), viewToolBar);
    rowEdit->setToolTip(tr("Текущая запись (ряд)"));
    viewToolBar->addWidget(rowEdit);
    tableEditor->setCurrentRowEdit(rowEdit);
    auto* countLabel = new QLabel(QStringLiteral(" / 0"), viewToolBar);
    countLabel->setToolTip(tr("Всего записей (рядов)"));
    viewToolBar->addWidget(countLabel);
    tableEditor->setRowCountLabel(countLabel);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // When two actions match the same key, Qt sends each an ambiguous Shortcut event instead of
    // triggering one.
    if (event->type() == QEvent::Shortcut && (watched == insertRowAction || watched == insertRowsAction)
        && static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        // X11 offers Ctrl+Shift+= also as Ctrl++ and Ctrl+=, so both actions match.
        const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        (shift ? insertRowsAction : insertRowAction)->trigger();
        // Returning true consumes the ambiguous event, so Qt's default handling does not run for
        // it.
        return true;
    }
    // Every other event and watched object falls through to the base filter unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fontSizeIncrease()
{
    QFont font = QApplication::font();
    // At maxFontSize or above nothing changes, so repeated presses stop at the ceiling.
    if (font.pointSize() >= maxFontSize)
        return;
    font.setPointSize(font.pointSize() + 1);
    QApplication::setFont(font);
}

void MainWindow::fontSizeDecrease()
{
    QFont font = QApplication::font();
    // The floor is 6 points: a font at 7 steps down to 6, and at 6 or below the call returns.
    if (font.pointSize() < 7)
        return;
    font.setPointSize(font.pointSize() - 1);
    QApplication::setFont(font);
}

void MainWindow::fontSizeDefault()
{
    QFont font = QApplication::font();
    // Returning early when the size is already the default avoids resetting the application font
    // for nothing.
    if (font.pointSize() == defaultFontSize)
        return;
    font.setPointSize(defaultFontSize);
    QApplication::setFont(font);
}

void MainWindow::updateRecentFileActions()
{
    const QVector<RecentFileEntry>& entries = recentFilesManager.entries;
    int shown = 0;
    // Entries are read from the last one backward, so the last entry takes slot 1. With three
    // entries a, b, c and MaxRecentFiles of 5, slots 1 to 3 show c, b, a and slots 4 and 5 stay
    // hidden.
    for (int i = entries.size() - 1; i >= 0 && shown < MaxRecentFiles; --i, ++shown) {
        const QString& path = entries.at(i).fileName;
        QString name = QFileInfo(path).fileName();
        // A single ampersand in a menu text marks a mnemonic, so one in a file name is doubled to
        // show as itself.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = recentFileActions[shown];
        // The leading ampersand makes the slot number the mnemonic, so slot 1 opens with the 1 key
        // while the menu is open.
        action->setText(QStringLiteral("&%1.   %2").arg(shown + 1).arg(name));
        // The full path goes into the action's data, since the text shows only the file name.
        action->setData(path);
        action->setStatusTip(tr("Открыть: %1").arg(QDir::toNativeSeparators(path)));
        action->setVisible(true);
    }
    for (int i = shown; i < MaxRecentFiles; ++i)
        recentFileActions[i]->setVisible(false);
    // With no entries every slot is hidden and so is the separator, leaving no empty gap in the
    // File menu.
    recentSeparatorAction->setVisible(shown > 0);
}
