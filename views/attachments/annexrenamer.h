#pragma once

#include "annexcopier.h"

#include <QFileInfo>
#include <QRegExp>
#include <QStringList>
#include <QVector>

// Brings the files chosen for a file cell into the package folder: a file from
// outside is copied in (into the attachment subfolder when so set), under its
// own name or a numbered name from the template; a file already inside keeps
// its place and at most gets a template name. One object serves one choice.
class AnnexRenamer
{
public:
    explicit AnnexRenamer(const QStringList& files);

    bool copyRenameFiles();
    static void resetAnnexCounter();

    static int s_annexCounter;

    QStringList resultFiles;

private:
    bool settingsAreSafe() const;
    void basePathCopyFlag(int i);
    bool exceptMatch(int i) const;
    bool templateMatch(int i) const;
    bool templateCopyRename(int i);
    bool checkCopy(int i);
    void rollback();

    bool moveToFolder;
    QString folderName;
    bool renameFiles;
    QString nameTemplate;
    bool useExceptions;
    QString exceptMask;
    QString templatePrefix;
    int digitCount = 0;
    QList<QRegExp> exceptPatterns;
    QString basePath;
    QStringList sourceFiles;
    QVector<bool> copyFlags;
    QString targetDir;
    QFileInfo currentFile;

    // Keeps what was done until every file is handled, so that a failure can undo it.
    AnnexCopier m_copier;
};
