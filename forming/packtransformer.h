#pragma once

#include "extprocpropsitem.h"
#include "mycertinfo.h"
#include "myindex.h"
#include "packagefolder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class NestTable;
class PackControl;
class PackHolder;
class TreeItem;

// One forming run over a saved package: checks it, turns the native file into
// the target file and carries that through the later steps. Lives on the stack
// of the forming command; afterwards the caller reads where the first error lies.
class PackTransformer
{
public:
    PackTransformer(PackHolder* holder, TreeItem* root);
    ~PackTransformer();

    static void loadExtProcLabelCommandList(QList<ExtProcPropsItem>& list);

    QString nativeFileName() const;
    QString targetFileName() const;
    void transform();

    // The error location as the shell navigates to it.
    MyIndex errorIndex() const;

    bool checkRequiredExclusive();
    bool queryRenameBase();
    bool postTransform();
    bool deleteOldXmlFiles();
    // Runs on the validation's worker thread just before the target is validated.
    using ValidationHook = std::function<void()>;
    static void setValidationHook(ValidationHook hook);

    bool validateTarget(int& line, int& column, QString& message);
    void detectValidateError(int line, int column, const QString& message);
    void constructSourceFileNames();
    bool signFiles(bool skipExisting);
    bool zipFiles(bool signedOk);
    bool deleteSigFiles();
    bool moveZip();
    // Runs between the hand-in's check of the archive and its move; tests swap it there.
    static std::function<void(const QString& zipFile)> handInHook;

    PackHolder* holder;
    PackControl* pack;
    TreeItem* root;
    QString baseName;
    QString folder;
    QString renameBase;
    QList<ExtProcPropsItem> extProcs;
    MyCertInfo cert;
    QStringList sourceFiles;
    QStringList filesWithExistingSigs;
    QString zipFileName;
    NestTable* errorTable = nullptr;
    qint32 errorRow = -1;
    qint32 errorColumn = -1;

private:
    // The query of a step along the resource folders; empty, the file looked for told, when none is there.
    QString queryFile(const QString& attribute) const;
    void setError(SingleTable* table, int row, int column);
    // The file opened beneath the package folder, or null with a line for the reason
    // why the run may neither read it nor write beside it; each reason is told once
    // per run. A missing file counts only when mustExist.
    const PackageFolder::HeldFile* checkPackageFile(const QString& file, bool mustExist);
    // The checked file opened again for a use, or nothing, with its reason told once.
    PackageFolder::Opened usePackageFile(const QString& file);
    // The package folder as this run opened it: every step reaches its files beneath it.
    PackageFolder& heldFolder();
    // The hand-in folder reached from the held package folder, made when missing, or -1
    // after its line was written.
    int openHandInFolder(const QString& name, const QString& failedLine);
    // Control characters would break the status line they are shown in.
    static QString printable(QString text);
    // The line of a step that cannot go on because the target is not this run's.
    void tellStaleTarget(const QString& consequence) const;

    // The transform ran in this run and failed: the target file on disk, if any,
    // is an earlier run's and is not the package.
    bool m_staleTarget = false;
    // The package folder held for this run, with what the check of each file saw.
    std::unique_ptr<PackageFolder> m_held;
    bool m_toldTooManyFiles = false;
    // The archive as this run committed it, open until the hand-in; -1 when none.
    int m_zipFd = -1;
};
