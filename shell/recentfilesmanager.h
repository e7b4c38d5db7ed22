#pragma once

#include "recentfileentry.h"

#include <QString>
#include <QVector>

// The files the user worked on, oldest first, kept in memory for the whole
// run and written back to "recentfiles.dat" once, at the end, when changed.
class RecentFilesManager
{
public:
    RecentFilesManager() = default;
    ~RecentFilesManager();

    void loadRecentFiles(const QString& path);
    bool saveRecentFiles();

    void fileOpened(const QString& fileName, const QString& structure);
    void fileClosed(const QString& fileName, const QString& currentXPath);
    void fileRemoved(const QString& fileName);
    void setGuidRegenerated(const QString& fileName);
    bool isGuidRegenerated(const QString& fileName) const;

    RecentFileEntry getFileEntry(const QString& fileName) const;
    bool contains(const QString& fileName) const;
    int findFileIndex(const QString& fileName) const;
    void clear();

    bool isModified() const { return modified; }

    static constexpr qint32 magic = 0x52454346; // "RECF"
    static constexpr qint32 version = 1;
    static constexpr Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;

private:
    bool modified = false;
    QString storePath;

public:
    QVector<RecentFileEntry> entries; // oldest first
};
