#include "recentfilesmanager.h"

#include "helpers.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QTimeZone>

namespace {

// The store is read and written with the serialisation of Qt 5.13 to 5.15.
constexpr int StoreStreamVersion = QDataStream::Qt_5_13;
constexpr int LockWaitMs = 500;

// Qt's own time zones reach 14 hours either side of UTC.
constexpr qint32 MaxUtcOffsetSecs = 14 * 3600;

// A time zone as the stream holds it: a system zone by its identifier, or a custom one
// (marked "OffsetFromUtc") by its fields. Only a zone the system lists is looked up, so a
// hostile identifier never becomes a path in the zone database; false for a zone that is not
// sound.
bool readTimeZone(QDataStream& in, QTimeZone& zone)
{
    QString id;
    in >> id;
    if (id != QLatin1String("OffsetFromUtc")) {
        if (QTimeZone::isTimeZoneIdAvailable(id.toUtf8()))
            zone = QTimeZone(id.toUtf8());
        return zone.isValid();
    }
    qint32 offset = 0;
    qint32 country = 0;
    QString name;
    QString abbreviation;
    QString comment;
    in >> id >> offset >> name >> abbreviation >> country >> comment;
    if (QTimeZone::isTimeZoneIdAvailable(id.toUtf8())) {
        zone = QTimeZone(id.toUtf8());
    } else if (!id.isEmpty() && qAbs(offset) <= MaxUtcOffsetSecs && country >= 0 && country <= QLocale::LastCountry) {
        zone = QTimeZone(id.toUtf8(), offset, name, abbreviation, QLocale::Country(country), comment);
    }
    return zone.isValid();
}

// The date and time of an entry, read field by field: Qt's own reading takes a time-basis
// byte (local, UTC, offset or zone) or a time zone it does not know without complaint, and writing such a
// value back crashes. False for a value that is not sound; the stream then stands where
// Qt's reading would have left it.
bool readDateTime(QDataStream& in, QDateTime& result)
{
    QDate date;
    QTime time;
    qint8 basis = 0;
    in >> date >> time >> basis;
    const bool null = date.isNull() && time.isNull();
    bool sound = null || (date.isValid() && time.isValid());
    switch (basis) {
    case Qt::LocalTime:
    case Qt::UTC:
        if (sound)
            result = QDateTime(date, time, Qt::TimeSpec(basis));
        break;
    case Qt::OffsetFromUTC: {
        qint32 offset = 0;
        in >> offset;
        sound = sound && !null && qAbs(offset) <= MaxUtcOffsetSecs;
        if (sound)
            result = QDateTime(date, time, Qt::OffsetFromUTC, offset);
        break;
    }
    case Qt::TimeZone: {
        QTimeZone zone;
        sound = readTimeZone(in, zone) && sound && !null;
        if (sound)
            result = QDateTime(date, time, zone);
        break;
    }
    default:
        sound = false;
        break;
    }
    return sound;
}

// False at the end of what the stream can give; an entry that is not sound is read
// past and left out (sound false).
bool readEntry(QDataStream& in, RecentFileEntry& entry, bool& sound)
{
    in >> entry.fileName >> entry.structure >> entry.guidRegenerated >> entry.currentXPath;
    sound = readDateTime(in, entry.lastOpened);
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
        bool sound = false;
        if (!readEntry(in, entry, sound))
            break;
        if (sound && !entry.fileName.isEmpty())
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
