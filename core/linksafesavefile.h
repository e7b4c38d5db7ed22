#pragma once

#include <QSaveFile>

// A save file that never writes through a symbolic link at its name. QSaveFile
// follows such a link and replaces the file it points to, or creates one where a
// dangling link points; a link planted beside the package data could so steer an
// output anywhere the user may write. Here the link itself goes and the new file
// takes its name, as for a file the program owns. Commit with commitWhole.
class LinkSafeSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    bool open(OpenMode mode) override;
};
