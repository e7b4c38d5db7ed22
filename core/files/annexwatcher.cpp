/*
 * Watches the files named by the package's attachment cells and their folders, and revalidates
 * those cells and emits fileChanged when a file's existence, time or size changes. startWatching
 * builds one QFileSystemWatcher for the package folder and records each file's state. Folder and
 * file events only mark a folder dirty; a single-shot timer then runs flush, which compares the
 * files of cells in dirty folders with their recorded states. Paths the system refuses but that
 * exist fall back to polling their folder every two seconds, and each flush re-adds watches that
 * deleted or replaced files lost.
 */
#include "annexwatcher.h"

#include "annexpaths.h"
#include "globalsettings.h"
#include "helpers.h"
#include "myindex.h"
#include "names.h"
#include "packholder.h"
#include "singletable.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

QStringList addWatchesToSystem(QFileSystemWatcher* watcher, const QStringList& paths)
{
    return paths.isEmpty() ? QStringList() : watcher->addPaths(paths);
}

} // namespace

// Every watch is added through this pointer, and watchPaths treats whatever it returns as refused.
QStringList (*AnnexWatcher::s_addWatches)(QFileSystemWatcher*, const QStringList&) = addWatchesToSystem;

AnnexWatcher* AnnexWatcher::instance()
{
    // A function-local static: one watcher for the program, made on first use.
    static AnnexWatcher watcher;
    return &watcher;
}

AnnexWatcher::AnnexWatcher()
{
    // A scanner writing a file sends many events; one comparison per burst is enough.
    m_coalesceTimer.setSingleShot(true);
    m_coalesceTimer.setInterval(100);
    connect(&m_coalesceTimer, &QTimer::timeout, this, &AnnexWatcher::flush);
    m_pollTimer.setInterval(2000);
    connect(&m_pollTimer, &QTimer::timeout, this, &AnnexWatcher::poll);
}

void AnnexWatcher::setPackHolder(PackHolder* holder)
{
    packHolder = holder;
}

// Time and size are read only for an existing file; otherwise they keep FileState's defaults.
AnnexWatcher::FileState AnnexWatcher::stateOf(const QString& path)
{
    const QFileInfo info(path);
    FileState state;
    state.exists = info.exists();
    if (state.exists) {
        state.lastModified = info.lastModified();
        state.size = info.size();
    }
    return state;
}

QList<MyIndex> AnnexWatcher::attachmentCells() const
{
    QList<MyIndex> cells;
    if (packHolder)
        packHolder->getIndexesByInputType(cells, InputControl::InputType::FileRef, false, false);
    return cells;
}

void AnnexWatcher::watchPaths(const QStringList& paths)
{
    const QStringList refused = s_addWatches(folderWatcher, paths);
    for (const QString& path : refused) {
        const QFileInfo info(path);
        // A missing file is watched again once its folder reports it back.
        if (!info.exists())
            continue;
        // A refused file is covered by polling its folder, not the file itself.
        m_polledFolders.insert(info.isDir() ? path : annexFolderOf(path));
    }
    if (!m_polledFolders.isEmpty() && !m_pollTimer.isActive())
        m_pollTimer.start();
}

void AnnexWatcher::startWatching(bool watchExisting, const QStringList& watchNewList)
{
    if (gst[Key::annexNotWatch].toBool())
        return;
    const QString packFolder = QDir::currentPath();
    // The watcher belongs to one package folder, the current directory; when that changes, the
    // watcher and all polling and missing-file state are dropped and rebuilt.
    if (folderWatcher && !folderWatcher->directories().contains(packFolder)) {
        disconnect(watchConnection);
        disconnect(m_fileConnection);
        delete folderWatcher;
        folderWatcher = nullptr;
        m_polledFolders.clear();
        m_dirtyFolders.clear();
        m_knownMissing.clear();
        m_pollTimer.stop();
    }
    if (!folderWatcher) {
        folderWatcher = new QFileSystemWatcher(this);
        watchPaths({packFolder});
    }
    // Snapshots taken before anything is added, so only paths not yet watched are passed on below.
    const QStringList watchedFolders = folderWatcher->directories();
    const QSet<QString> oldFolders(watchedFolders.cbegin(), watchedFolders.cend());
    const QStringList watchedFileList = folderWatcher->files();
    const QSet<QString> watchedFiles(watchedFileList.cbegin(), watchedFileList.cend());

    QStringList wantedFolders{packFolder};
    QSet<QString> wantedSet{packFolder};
    const auto wantFolder = [&](const QString& folder) {
        if (!wantedSet.contains(folder)) {
            wantedSet.insert(folder);
            wantedFolders.append(folder);
        }
    };
    const QString subFolder = gst[Key::annexFolder].toString();
    // The attachment subfolder is watched only when moving into it is on and it already exists.
    if (gst[Key::annexMove].toBool() && !subFolder.isEmpty()) {
        const QString sub = packFolder + QLatin1Char('/') + subFolder;
        if (QFileInfo::exists(sub))
            wantFolder(sub);
    }
    QStringList newFiles;
    const auto wantFile = [&](const QString& key) {
        if (!watchedFiles.contains(key) && QFileInfo(key).isFile())
            newFiles.append(key);
    };
    if (watchExisting && packHolder) {
        const QList<MyIndex> cells = attachmentCells();
        for (const MyIndex& cell : cells) {
            const QString key = annexKey(cell.data().toString());
            wantFolder(annexFolderOf(key));
            const FileState state = stateOf(key);
            fileStates.insert(key, state);
            // What is missing when watching starts was not lost while the package was open.
            if (state.exists)
                m_knownMissing.remove(key);
            else
                m_knownMissing.insert(key);
            wantFile(key);
        }
    }
    // These files get watches but no recorded state, so the first check of their folder finds no
    // entry and reports them as changed.
    for (const QString& file : watchNewList) {
        const QString key = annexKey(file);
        wantFolder(annexFolderOf(key));
        wantFile(key);
    }
    QStringList addFolders;
    for (const QString& folder : qAsConst(wantedFolders)) {
        if (!oldFolders.contains(folder) && QFileInfo(folder).isDir())
            addFolders.append(folder);
    }
    // Several cells may name one file; each path is added once.
    newFiles.removeDuplicates();
    watchPaths(addFolders + newFiles);

    if (!watchConnection) {
        watchConnection = connect(folderWatcher, SIGNAL(directoryChanged(const QString&)), this,
                                  SLOT(directoryChanged(const QString&)));
        // A folder does not report a file rewritten in place; the file's own watch does.
        m_fileConnection
            = connect(folderWatcher, &QFileSystemWatcher::fileChanged, this, &AnnexWatcher::attachedFileChanged);
    }
}

void AnnexWatcher::stopWatching()
{
    fileStates.clear();
    m_dirtyFolders.clear();
    m_coalesceTimer.stop();
    if (watchConnection) {
        disconnect(watchConnection);
        disconnect(m_fileConnection);
    }
}

// Only marks the folder; the timer, started by the first event of a burst and not restarted by
// later ones, runs flush once 100 ms after that first event.
void AnnexWatcher::directoryChanged(const QString& path)
{
    m_dirtyFolders.insert(path);
    if (!m_coalesceTimer.isActive())
        m_coalesceTimer.start();
}

// A file event is handled as a change of its folder, which rechecks every cell there.
void AnnexWatcher::attachedFileChanged(const QString& path)
{
    directoryChanged(annexFolderOf(path));
}

void AnnexWatcher::poll()
{
    if (!watchConnection)
        return;
    for (const QString& folder : qAsConst(m_polledFolders))
        m_dirtyFolders.insert(folder);
    flush();
}

void AnnexWatcher::flush()
{
    // Stopping the timer and taking the set lets a poll-driven flush also serve events that were
    // waiting for the timer.
    m_coalesceTimer.stop();
    const QSet<QString> folders = m_dirtyFolders;
    m_dirtyFolders.clear();
    if (!watchConnection || folders.isEmpty())
        return;
    for (const QString& folder : folders)
        checkFolder(folder);
    rewatchFiles();
}

void AnnexWatcher::checkFolder(const QString& path)
{
    if (!packHolder)
        return;
    // Cells are read afresh each time, so an edited cell is checked by its current text.
    const QList<MyIndex> cells = attachmentCells();
    QStringList changed;
    QSet<QString> changedSet;
    for (const MyIndex& cell : cells) {
        const QString key = annexKey(cell.data().toString());
        // This file system tells names apart by case, so folders do too.
        if (annexFolderOf(key) != path)
            continue;
        // Every cell that names a changed file shows its new state.
        if (!changedSet.contains(key)) {
            const FileState now = stateOf(key);
            const auto it = fileStates.constFind(key);
            if (it != fileStates.constEnd() && *it == now)
                continue;
            noteGoneOrBack(key, now.exists);
            fileStates.insert(key, now);
            changedSet.insert(key);
            changed.append(key);
        }
        cell.table->revalidateData(cell.row, cell.col);
    }
    // Signals go out after all cells are revalidated, once per changed file.
    for (const QString& key : qAsConst(changed))
        emit fileChanged(key);
}

void AnnexWatcher::noteGoneOrBack(const QString& key, bool exists)
{
    // A loss is reported once per disappearance: the key stays known as missing until the file is
    // seen again, so later checks while it is gone add no message.
    if (exists) {
        m_knownMissing.remove(key);
        return;
    }
    if (m_knownMissing.contains(key))
        return;
    m_knownMissing.insert(key);
    // The pink cell alone does not say which file went, nor that it went outside the program.
    showStatus(QStringLiteral("Приложенный файл %1 не найден: он переименован или удален")
                   .arg(QDir::toNativeSeparators(key)));
}

void AnnexWatcher::rewatchFiles()
{
    // A deleted or replaced file loses its watch; the new file needs one.
    if (!folderWatcher)
        return;
    const QStringList watched = folderWatcher->files();
    const QSet<QString> watchedSet(watched.cbegin(), watched.cend());
    QStringList again;
    for (auto it = fileStates.constBegin(); it != fileStates.constEnd(); ++it) {
        // Missing files are skipped until they reappear, and files in polled folders too, since
        // their watches were refused and the poll covers them.
        if (it->exists && !watchedSet.contains(it.key()) && !m_polledFolders.contains(annexFolderOf(it.key())))
            again.append(it.key());
    }
    watchPaths(again);
}
