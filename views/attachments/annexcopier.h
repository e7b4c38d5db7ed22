#pragma once

#include <QString>
#include <QVector>

// Copies files into a package folder as attaching does: a copy is made under a temporary
// name and takes its own only when whole, a link at the name is replaced and never written
// through, a different file already of that name goes only when the user agrees, and what
// was done can be undone until it is kept.
class AnnexCopier
{
public:
    enum Outcome {
        Copied,
        SameFile,   // the name already is the source itself (a hard link, the same folder by another path)
        Declined,   // a file of that name was there and the user kept it
        Outside,    // the name leads out of the package folder
        NativeFile, // the name is the open package file
        Failed,     // reading, writing or renaming failed; error() says why
    };

    // Asks whether an existing file may be replaced; the default shows the question box, a
    // test puts its own answer here.
    static bool (*s_askOverwrite)(const QString& question);

    ~AnnexCopier();

    // Copies source to target, which must lie inside packageFolder, asking before a file
    // already there is replaced.
    Outcome copy(const QString& source, const QString& target, const QString& packageFolder);
    // Copies source to a target that nothing takes yet.
    bool copyFresh(const QString& source, const QString& target);
    bool rename(const QString& from, const QString& to);

    // Puts back what the copies and renames did, newest first; false when nothing was done.
    bool undo();
    // Keeps what was done: the files replaced are gone for good.
    void keep();

    QString error() const { return m_error; }

    // Whether the two names lead to one file (the same path after links, or hard links).
    static bool sameFile(const QString& a, const QString& b);
    // Whether the two files hold the same bytes.
    static bool sameContent(const QString& a, const QString& b);
    // Whether something, a link that leads nowhere too, takes the name.
    static bool nameTaken(const QString& path);
    // Whether the name is that of the package file open in the program.
    static bool isNativeFile(const QString& path);

private:
    struct Step
    {
        enum Kind { Copied, Replaced, Renamed } kind;
        QString target;
        QString original; // the backup of a replaced file, the old name of a renamed one
    };

    bool copyInto(const QString& source, const QString& target, bool replace);

    QVector<Step> m_steps;
    QString m_error;
};
