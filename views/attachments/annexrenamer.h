#pragma once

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

    // Asks whether an existing file may be replaced; the default shows the
    // question box, a test puts its own answer here.
    static bool (*s_askOverwrite)(const QString& question);

    static int s_annexCounter;

    QStringList resultFiles;

private:
    // What one call did, so that a failure later in the list can undo it.
    struct Step
    {
        enum Kind { Copied, Replaced, Renamed } kind;
        QString target;
        QString original; // the backup of a replaced file, the old name of a renamed one
    };

    bool settingsAreSafe() const;
    void basePathCopyFlag(int i);
    bool exceptMatch(int i) const;
    bool templateMatch(int i) const;
    bool templateCopyRename(int i);
    bool checkCopy(int i);
    bool copyInto(const QString& source, const QString& target, bool replace);
    bool isNativeFile(const QString& path) const;
    void rollback();
    void dropBackups();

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

    QVector<Step> m_steps;
};
