#include "recentfilesmanager.h"

#include "helpers.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

// The store is read and written with the serialisation of Qt 5.13 to 5.15.
constexpr int StoreStreamVersion = QDataStream::Qt_5_13;
constexpr int LockWaitMs = 500;

bool readEntry(QDataStream& in, RecentFileEntry& entry)
{
    in >> entry.fileName >> entry.structure >> entry.guidRegenerated >> entry.currentXPath >> entry.lastOpened;
    return in.status() == QDataStream::Ok;
}

} // namespace

RecentFilesManager::~RecentFilesManager()
{
    if (modified)
        saveRecentFiles();
}

void RecentFilesManager::loadRecentFiles(const QString& path)
{
    storePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    in.setVersion(StoreStreamVersion);

    qint32 fileMagic = 0;
    in >> fileMagic;
    if (in.status() != QDataStream::Ok || fileMagic != magic) {
        qWarning().noquote() << "Wrong format for Recent Files file:" << path;
        return;
    }
    qint32 fileVersion = 0;
    in >> fileVersion;
    if (in.status() != QDataStream::Ok || fileVersion != version) {
        qWarning().noquote() << "Wrong version for Recent Files file:" << path;
        return;
    }
    qint32 count = 0;
    in >> count;
    // The count is only a hint: a damaged or hostile file must neither make
    // us reserve memory on its word nor spin through entries it does not have.
    for (qint32 i = 0; (count < 0 || i < count) && !in.atEnd(); ++i) {
        RecentFileEntry entry;
        if (!readEntry(in, entry))
            break;
        if (!entry.fileName.isEmpty())
            entries.append(entry);
    }
}

bool RecentFilesManager::saveRecentFiles()
{
    if (storePath.isEmpty())
        return false;
    // On the first run the data folder may not exist yet; without it the
    // lock cannot be taken and the run's list would be lost.
    QDir().mkpath(QFileInfo(storePath).absolutePath());

    QLockFile lock(storePath + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs)) {
        qWarning().noquote() << "Cannot lock recent files file for writing" << storePath;
        return false;
    }
    QSaveFile file(storePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Failed to open for writing Recent Files into file:" << storePath;
        return false;
    }
    QDataStream out(&file);
    out.setVersion(StoreStreamVersion);
    out << magic << version << qint32(entries.size());
    for (const RecentFileEntry& e : entries)
        out << e.fileName << e.structure << e.guidRegenerated << e.currentXPath << e.lastOpened;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        qWarning().noquote() << "Failed to write Recent Files into file:" << storePath;
        return false;
    }
    if (!commitWhole(file)) {
        qWarning().noquote() << "Failed to write Recent Files into file:" << storePath << file.errorString();
        return false;
    }
    modified = false;
    return true;
}

void RecentFilesManager::fileOpened(const QString& fileName, const QString& structure)
{
    if (fileName.isEmpty())
        return;
    const int index = findFileIndex(fileName);
    if (index >= 0) {
        RecentFileEntry entry = entries.takeAt(index);
        entry.lastOpened = QDateTime::currentDateTime();
        if (entry.structure.isEmpty() && !structure.isEmpty())
            entry.structure = structure;
        entries.append(entry);
    } else {
        RecentFileEntry entry;
        entry.fileName = fileName;
        entry.structure = structure;
        entry.lastOpened = QDateTime::currentDateTime();
        entries.append(entry);
    }
    modified = true;
}

void RecentFilesManager::fileClosed(const QString& fileName, const QString& currentXPath)
{
    if (fileName.isEmpty() || currentXPath.isEmpty())
        return;
    const int index = findFileIndex(fileName);
    if (index < 0 || entries.at(index).currentXPath == currentXPath)
        return;
    entries[index].currentXPath = currentXPath;
    modified = true;
}

void RecentFilesManager::fileRemoved(const QString& fileName)
{
    const int index = findFileIndex(fileName);
    if (index < 0)
        return;
    entries.removeAt(index);
    modified = true;
}

void RecentFilesManager::setGuidRegenerated(const QString& fileName)
{
    const int index = findFileIndex(fileName);
    if (index < 0 || entries.at(index).guidRegenerated)
        return;
    entries[index].guidRegenerated = true;
    modified = true;
}

bool RecentFilesManager::isGuidRegenerated(const QString& fileName) const
{
    const int index = findFileIndex(fileName);
    return index >= 0 && entries.at(index).guidRegenerated;
}

RecentFileEntry RecentFilesManager::getFileEntry(const QString& fileName) const
{
    const int index = findFileIndex(fileName);
    return index >= 0 ? entries.at(index) : RecentFileEntry();
}

bool RecentFilesManager::contains(const QString& fileName) const
{
    return findFileIndex(fileName) >= 0;
}

int RecentFilesManager::findFileIndex(const QString& fileName) const
{
    if (fileName.isEmpty())
        return -1;
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).fileName.compare(fileName, caseSensitivity) == 0)
            return i;
    }
    return -1;
}

void RecentFilesManager::clear()
{
    entries.clear();
    modified = true;
}
