#pragma once

#include <QDateTime>
#include <QString>

// One remembered package file and what the shell wants back when it is
// opened again.
struct RecentFileEntry
{
    QString fileName;
    QString structure;
    bool guidRegenerated = false;
    QString currentXPath;
    QDateTime lastOpened;
};
