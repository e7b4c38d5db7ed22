#pragma once

#include <QByteArray>
#include <QString>

// A fresh folder for one run of an outside program, made beneath a folder of the user's
// that nobody else may enter (mode 0700, owned by the user, checked on the descriptor
// held). Nobody else can plant or swap anything in it while the program runs. When it
// goes, it removes what lies in it beneath the descriptors held, never by a path: a
// folder or link put at its name meanwhile is left alone. It is claimed while it lives
// (a lock on its descriptor); the folders of killed runs, claimed by nobody, are removed
// when the next one is made, once what those runs left running has been ended.
// A new package keeps the files attached to it in such a folder until its first save.
enum class WorkFolderUse { QueryRun, NewPackage };

class PrivateWorkFolder
{
public:
    explicit PrivateWorkFolder(WorkFolderUse use = WorkFolderUse::QueryRun);
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

    bool isValid() const { return m_fd >= 0; }
    // The folder made for this run, held open; -1 when it could not be made.
    int descriptor() const { return m_fd; }
    // Its path, as it is shown; everything of ours goes through descriptor().
    QString path() const { return m_path; }
    // The path the outside program is given: the folder's own path where nobody else can
    // change a folder on it; elsewhere through the folder held itself, a descriptor the
    // program must inherit (childDescriptor()) named in /proc, so that no folder on the way
    // can be swapped for a link.
    QString childPath() const { return m_childPath; }
    // The descriptor the program must inherit for childPath(); -1 when it needs none.
    int childDescriptor() const { return m_childFd; }
    // Why it could not be made, for the user.
    QString errorText() const { return m_errorText; }

    // The run's processes: the program started for it leads a process group of its own,
    // carries markEntry() ("NAME=value") in its environment and writes its group's id to
    // recordDescriptor() before it runs (enterOwnProcessGroup). The record lies beside the
    // folder, so that the next run ends what a killed run left running before it removes
    // its folder; the mark tells that run's group from one that took its id later.
    QByteArray markEntry() const { return m_markEntry; }
    int recordDescriptor() const { return m_recordFd; }
    // Ends all that is left of the run's process group, whatever environment its members gave
    // themselves; false when some of it would not end.
    bool endProcesses() const;

    // The folder of the user's the run folders are made in; with fallback, the one used
    // where that one cannot be.
    static QString parentPath(bool fallback = false, WorkFolderUse use = WorkFolderUse::QueryRun);
    // Tests take the road of a system without /proc.
    static bool withoutProc;

private:
    // refused: a folder lies there that must not be used.
    bool holdParent(bool* refused);
    bool makeRunFolder();
    // false with the refusal told when the program can be given no safe path.
    bool makeChildPath(QString* refusal);
    // The record of the run's process group; 0 or the errno of the failure.
    int makeRecord();

    WorkFolderUse m_use;
    QString m_parent;
    QString m_path;
    QString m_errorText;
    int m_parentFd = -1;
    int m_fd = -1;
    int m_childFd = -1;
    QString m_childPath;
    QByteArray m_leaf;
    int m_recordFd = -1;
    QByteArray m_markEntry;
};
