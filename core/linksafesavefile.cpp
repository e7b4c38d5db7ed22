#include "linksafesavefile.h"

#include <QFileInfo>

bool LinkSafeSaveFile::open(OpenMode mode)
{
    // Removing a link never touches what it points to. The link goes before
    // the new file is whole; it held none of the user's data.
    if (QFileInfo(fileName()).isSymLink() && !QFile::remove(fileName()))
        return false;
    return QSaveFile::open(mode);
}
