// Opening, saving and closing package files.
#include "mainwindow.h"

#include "annexcarrier.h"
#include "annexpaths.h"
#include "annexrenamer.h"
#include "annexwatcher.h"
#include "appipcmanager.h"
#include "documentdisposal.h"
#include "editorcommit.h"
#include "globalsettings.h"
#include "helpers.h"
#include "modelviewbunch.h"
#include "mytableeditor.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "packlistcontrol.h"
#include "privateworkfolder.h"
#include "treeitem.h"
#include "userquestions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <utility>

namespace {

const QString FileFilter = QStringLiteral("vdp файлы (*.vdp)");

// The same file under two spellings (a link, "..", a double slash) is one document.
bool sameDocument(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Whether a name lies among the folders new packages keep their files in, this run's or
// another's: they are emptied without a question.
bool amongNewPackageFiles(const QString& name)
{
    for (const bool fallback : { false, true }) {
        const QString folder = PrivateWorkFolder::parentPath(fallback, WorkFolderUse::NewPackage);
        if (!folder.isEmpty() && insideFolder(name, folder))
            return true;
    }
    return false;
}

} // namespace

void MainWindow::openFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // Asked about as if it came after the open under way: the package that open leaves
    // is the one it replaces.
    if (deferredWhileLoading([this, fileName] { askToOpen(fileName); }))
        return;
    const QString nativeName = QDir::toNativeSeparators(fileName);
    const QString path = QDir::fromNativeSeparators(nativeName);

    if (curHolder && curPackIndex >= 0 && !curHolder->fileName.isEmpty() && sameDocument(curHolder->fileName, path)) {
        handleRaiseRequested();
        return;
    }
    if (!QFileInfo::exists(path)) {
        showStatus(tr("Ошибка! Файл %1 не найден!").arg(nativeName));
        recentFilesManager.fileRemoved(path);
        return;
    }
    // From here the window belongs to this open: the events processed on the way may
    // paint, but a command that comes meanwhile runs after it.
    m_loading = true;
    const auto opened = qScopeGuard([this] {
        m_loading = false;
        if (!m_afterLoad.isEmpty())
            QTimer::singleShot(0, this, &MainWindow::runCommandsAfterLoad);
    });
    ipcManager->checkDocumentAlreadyOpen(path);
    clearClosingFile();
    // The file is claimed before it is read: a second start for it during a long load
    // hands over to this window instead of opening it again.
    ipcManager->startListening();
    auto unclaim = qScopeGuard([this] { ipcManager->stopListening(); });

    QString packName;
    if (readXmlRootName(path, &packName) != TagName::PackTag) {
        UserQuestions::message(QMessageBox::Critical, this, QStringLiteral("Verdano"),
            tr("XML файл не является файлом в родном формате Verdano - загрузка не возможна"), QMessageBox::Ok);
        return;
    }
    if (!setCurPack(packName)) {
        const auto answer = UserQuestions::message(QMessageBox::Warning, this, QStringLiteral("Verdano"),
            tr("Структура загружаемого файла не указана или не найдена - попробовать загрузить в существующую?"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok || !maybeSelectCurPack())
            return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Read where no view follows; the window takes the document only when the read
    // has ended, whole or broken off.
    auto* read = new PackHolder(curPack, this);
    // A large file: the window keeps painting and answering the desktop; what the user
    // types or clicks waits for the end of the load, as the wait cursor tells.
    const QMetaObject::Connection pulse = connect(read, &PackHolder::stillLoading, this,
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    const bool loaded = read->load(path);
    disconnect(pulse);
    replaceCurHolder(read);
    if (loaded) {
        unclaim.dismiss();
        showStatus(tr("Загружен файл: %1").arg(nativeName));
        g_nativeFileName = curHolder->fileName;
        // Kept under the name the close will look it up by.
        recentFilesManager.fileOpened(curHolder->fileName, packName);
        lastPath = curHolder->fileDir;
        if (gst[Key::behavStoreCurrentXPath].toBool()) {
            const QString position = recentFilesManager.entries.constLast().currentXPath;
            if (position.isEmpty())
                selectFirstTableIndex();
            else
                setCurrentTreeXPathWithRowCol(position);
        }
        guidRegenerated = gst[Key::behavStoreGuidRegeneration].toBool()
            && recentFilesManager.isGuidRegenerated(curHolder->fileName);
        AnnexRenamer::resetAnnexCounter();
        AnnexWatcher::instance()->startWatching(true, {});
    } else {
        // What was read before the break stays to be rescued, as a package without a
        // name: its first save asks for one, so the damaged file is never written over.
        reportLoadFailure(nativeName);
        if (gst[Key::behavStoreCurrentXPath].toBool())
            selectFirstTableIndex();
    }
    updateRecentFileActions();
    updateWindowTitle();
    QApplication::restoreOverrideCursor();
}

void MainWindow::askToOpen(const QString& fileName)
{
    if (deferredWhileLoading([this, fileName] { askToOpen(fileName); }))
        return;
    if (maybeSave())
        openFileName(fileName);
}

bool MainWindow::deferredWhileLoading(std::function<void()> command)
{
    if (!m_loading)
        return false;
    m_afterLoad.append(std::move(command));
    return true;
}

void MainWindow::runCommandsAfterLoad()
{
    // One at a time, each from the event loop: a command that opens a package or asks
    // a question holds the rest until it has ended.
    if (m_loading || m_runningAfterLoad || m_afterLoad.isEmpty())
        return;
    const std::function<void()> command = m_afterLoad.takeFirst();
    m_runningAfterLoad = true;
    command();
    m_runningAfterLoad = false;
    if (!m_afterLoad.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::runCommandsAfterLoad);
}

void MainWindow::reportLoadFailure(const QString& nativeName)
{
    showStatus(tr("Ошибка загрузки файла %1. Файл поврежден или закрыт доступ на чтение.").arg(nativeName));
}

bool MainWindow::setCurPack(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QList<AbstractControl*>& packs = packList->realChildren;
    if (curHolder && curHolder->objectName() == name) {
        for (int i = 0; i < packs.size(); ++i) {
            if (packs.at(i)->name == name) {
                curPackIndex = i;
                break;
            }
        }
        setPackHolderTree();
        return true;
    }
    for (int i = 0; i < packs.size(); ++i) {
        if (packs.at(i)->name == name)
            return setCurPack(i);
    }
    return false;
}

bool MainWindow::setCurPack(int index)
{
    if (index == curPackIndex)
        return false;
    PackControl* pack = packList->setCurrentPack(index);
    if (!pack)
        return false;
    curPack = pack;
    curPackIndex = index;
    lastPackIndex = index;
    g_curPackName = pack->name;

    PackHolder* holder = packHolders.value(pack->name);
    if (!holder) {
        holder = new PackHolder(pack, this);
        packHolders.insert(pack->name, holder);
    }
    installHolder(holder);
    return true;
}

void MainWindow::replaceCurHolder(PackHolder* holder)
{
    PackHolder* old = curHolder;
    packHolders.insert(holder->objectName(), holder);
    installHolder(holder);
    // Views let go at the close may still hold its tables until the event loop runs.
    if (old && old != holder)
        old->deleteLater();
}

void MainWindow::installHolder(PackHolder* holder)
{
    bindHolder(holder);
    setPackHolderTree();
}

void MainWindow::bindHolder(PackHolder* holder)
{
    AnnexWatcher::instance()->setPackHolder(holder);
    if (curHolder)
        disconnect(curHolder, &PackHolder::packHolderStatusChanged, this, &MainWindow::procPackHolderStatusChanged);
    curHolder = holder;
    connect(curHolder, &PackHolder::packHolderStatusChanged, this, &MainWindow::procPackHolderStatusChanged);

    // The grouped tree model reads the old status tree until it goes.
    releaseTreeModel();
    delete treeRoot;
    treeRoot = TreeItem::createPackNodeItem(curHolder);
    // Owned by the window, freed after the documents whose tables it watches.
    treeRoot->setParent(this);
}

void MainWindow::emptyCurHolder()
{
    if (!m_loading || curHolder->empty) {
        curHolder->clear();
        return;
    }
    // Emptying a large document here would stop the window for a good part of a second.
    PackHolder* old = curHolder;
    auto* standIn = new PackHolder(old->packControl, this);
    packHolders.insert(standIn->objectName(), standIn);
    bindHolder(standIn);
    setWindowModified(false);
    if (!m_disposal)
        m_disposal = new DocumentDisposal(this);
    m_disposal->dispose(old);
}

bool MainWindow::maybeSelectCurPack()
{
    if (curPackIndex >= 0)
        return true;
    const int index = UserQuestions::packStructure(this, packList, lastPackIndex);
    return index >= 0 && setCurPack(index);
}

bool MainWindow::maybeSave()
{
    if (!curHolder)
        return true;
    const EditorCommit commit;
    if (!curHolder->modified)
        return true;
    const auto answer = UserQuestions::message(QMessageBox::Warning, this, QStringLiteral("Verdano"),
        tr("Данные в пакете модифицированы.\nХотите сохранить?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

void MainWindow::newFile()
{
    if (deferredWhileLoading([this] { newFile(); }))
        return;
    if (!maybeSave())
        return;
    clearClosingFile();
    if (!maybeSelectCurPack() || !holdNewPackageFiles())
        return;
    if (gst[Key::behavStoreCurrentXPath].toBool())
        selectFirstTableIndex();
    showStatus(tr("Создан новый файл пакета."));
    updateWindowTitle();
}

void MainWindow::open()
{
    if (deferredWhileLoading([this] { open(); }))
        return;
    if (!maybeSave())
        return;
    openFileName(UserQuestions::openFileName(this, tr("Открыть файл пакета"), lastPath, FileFilter));
}

void MainWindow::openRecentFile()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        askToOpen(action->data().toString());
}

void MainWindow::closeFile()
{
    if (deferredWhileLoading([this] { closeFile(); }))
        return;
    if (maybeSave())
        clearClosingFile();
}

bool MainWindow::save()
{
    if (deferredWhileLoading([this] { save(); }))
        return false;
    // A closed package keeps its emptied document; there is nothing to save.
    if (!curHolder || curPackIndex < 0)
        return false;
    if (curHolder->fileName.isEmpty())
        return saveAs();
    const EditorCommit commit;
    if (curHolder->changedOnDisk()) {
        switch (UserQuestions::changedFile(this, curHolder->fileName)) {
        case UserQuestions::ChangedFileAnswer::Overwrite:
            break;
        case UserQuestions::ChangedFileAnswer::SaveAs:
            return saveAs();
        case UserQuestions::ChangedFileAnswer::Cancel:
            return false;
        }
    }
    if (!curHolder->save(QString())) {
        showStatus(tr("Ошибка сохранения файла пакета"));
        return false;
    }
    if (!curHolder->hasNotRegeneratedGuids())
        recentFilesManager.setGuidRegenerated(curHolder->fileName);
    showStatus(tr("Файл пакета сохранен успешно"));
    return true;
}

bool MainWindow::saveAs()
{
    if (deferredWhileLoading([this] { saveAs(); }))
        return false;
    if (!curHolder || curPackIndex < 0)
        return false;
    const QString start = curHolder->fileName.isEmpty() ? lastPath : curHolder->fileName;
    QString name = UserQuestions::saveFileName(this, tr("Сохранить файл пакета"), start, FileFilter);
    if (name.isEmpty())
        return false;
    // Without its suffix the file would be missing from the open dialog's list; a dot in
    // the name ("ул. д.7") makes no suffix.
    if (!name.endsWith(QStringLiteral(".vdp"), Qt::CaseInsensitive)) {
        // A name typed with its dot ("dotted.") asks for the suffix only.
        if (!name.endsWith(QLatin1Char('.')))
            name += QLatin1Char('.');
        name += QStringLiteral("vdp");
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(name)
            && UserQuestions::message(QMessageBox::Warning, this, QStringLiteral("Verdano"),
                   tr("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(name)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return false;
    }
    if (amongNewPackageFiles(name)) {
        showStatus(tr("Ошибка! Папка %1 служит программе для файлов новых пакетов и очищается ею: сохраните пакет "
                      "в другую папку")
                       .arg(QDir::toNativeSeparators(QFileInfo(name).absolutePath())));
        return false;
    }
    const EditorCommit commit;
    const QString nativeName = QDir::toNativeSeparators(name);
    // The folder the cells' attachment names lead into until the package lies elsewhere.
    const QString oldFolder = QDir::currentPath();
    if (!curHolder->save(name)) {
        showStatus(tr("Ошибка сохранения файла пакета с именем: %1").arg(nativeName));
        return false;
    }
    guidRegenerated = false;
    g_nativeFileName = curHolder->fileName;
    recentFilesManager.fileOpened(curHolder->fileName, curPack ? curPack->name : QString());
    // The file has a new name: a second process must find this one under it.
    ipcManager->listenAs(curHolder->fileName);
    updateWindowTitle();
    updateRecentFileActions();
    showStatus(tr("Файл пакета сохранен успешно с именем: %1").arg(nativeName));
    lastPath = curHolder->fileDir;
    AnnexWatcher::instance()->stopWatching();
    if (QFileInfo(oldFolder).canonicalFilePath() != QFileInfo(curHolder->fileDir).canonicalFilePath()) {
        // A package is whole only with its attached files beside it.
        const AnnexCarrier::Result carried = AnnexCarrier::carry(curHolder, oldFolder);
        for (const QString& line : AnnexCarrier::statusLines(carried, curHolder->fileDir))
            showStatus(line);
        curHolder->revalidateFileRefs();
        // The private copies of a new package go once they all lie beside it; one that did
        // not come stays until the package is closed.
        if (carried.notCopied.isEmpty())
            dropNewPackageFiles();
    }
    // Attachments are now looked for beside the new file.
    AnnexWatcher::instance()->startWatching(true, {});
    return true;
}

void MainWindow::clearClosingFile()
{
    if (!curHolder)
        return;
    if (gst[Key::behavStoreCurrentXPath].toBool())
        recentFilesManager.fileClosed(curHolder->fileName, getCurrentTreeXPathWithRowCol());
    releaseTreeModel();
    if (modelViewBunch)
        modelViewBunch->clear();
    emptyCurHolder();
    ipcManager->stopListening();
    guidRegenerated = false;
    g_nativeFileName.clear();
    AnnexRenamer::resetAnnexCounter();
    AnnexWatcher::instance()->stopWatching();
    setStackWidgetPage(NoPackPage);
    setEditorViews(nullptr, nullptr);
    updateWindowTitle();
    curPackIndex = -1;
    dropNewPackageFiles();
}

bool MainWindow::holdNewPackageFiles()
{
    auto folder = std::make_unique<PrivateWorkFolder>(WorkFolderUse::NewPackage);
    if (!folder->isValid() || !QDir::setCurrent(folder->path())) {
        showStatus(folder->isValid() ? tr("Ошибка! Не удалось перейти в папку для файлов нового пакета %1: новый "
                                          "пакет не создан")
                                           .arg(QDir::toNativeSeparators(folder->path()))
                                     : folder->errorText());
        clearClosingFile();
        return false;
    }
    m_newPackageFiles = std::move(folder);
    return true;
}

void MainWindow::dropNewPackageFiles()
{
    if (!m_newPackageFiles)
        return;
    // The current directory must not stay in a folder that is gone.
    if (insideFolder(QDir::currentPath(), m_newPackageFiles->path())) {
        const QString away = lastPath.isEmpty() || !QFileInfo(lastPath).isDir() ? QDir::homePath() : lastPath;
        QDir::setCurrent(away);
    }
    m_newPackageFiles.reset();
}

void MainWindow::releaseTreeModel()
{
    if (m_shownTable)
        disconnect(m_shownTable.data(), nullptr, this, nullptr);
    m_shownTable = nullptr;
    tableEditor->setSelectionModel(nullptr);
    QAbstractItemModel* model = treeView->model();
    QItemSelectionModel* selection = treeView->selectionModel();
    if (selection) {
        disconnect(selection, nullptr, this, nullptr);
        selection->clearCurrentIndex();
    }
    treeView->setModel(nullptr);
    delete selection;
    delete model;
}

void MainWindow::releaseDocuments()
{
    releaseTreeModel();
    AnnexWatcher* watcher = AnnexWatcher::instance();
    if (watcher->packHolder && watcher->packHolder->parent() == this) {
        watcher->stopWatching();
        watcher->setPackHolder(nullptr);
    }
    ipcManager->stopListening();
}

void MainWindow::procPackHolderStatusChanged()
{
    if (!curHolder || sender() != curHolder)
        return;
    setWindowModified(curHolder->modified);
    updateWindowTitle();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1)
        return;
    const QString fileName = urls.constFirst().toLocalFile();
    if (!fileName.isEmpty())
        askToOpen(fileName);
}
