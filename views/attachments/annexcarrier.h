#pragma once

#include <QString>
#include <QStringList>

class PackHolder;

// Brings the attached files of a package that was saved into another folder along with
// it: every file that a cell names relative to the old folder is copied to the same name
// beside the new package file, as attaching copies a file, so that the cells find their
// files there. Files already there as they are stay without a question.
class AnnexCarrier
{
public:
    struct Result
    {
        int files = 0;   // the distinct files the cells name relative to the package folder
        int copied = 0;
        int present = 0; // already in the new folder, the same file or the same bytes
        QStringList notCopied; // one line per file that is not there now, with the reason
    };

    // fromFolder: the folder the cells' names were relative to; the package file is already
    // saved in its new folder, the current directory.
    static Result carry(PackHolder* holder, const QString& fromFolder);

    // What the status line tells of a carrying into folder; nothing when there was nothing to carry.
    static QStringList statusLines(const Result& result, const QString& folder);
};
