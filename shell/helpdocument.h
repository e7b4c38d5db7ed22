#pragma once

#include <QUrl>

// The help document beside the executable: its name up to the first '.', with
// ".pdf". Built as a local-file URL, so folders with "#", "?", "%" or spaces
// stay part of the path.
QUrl helpDocumentUrl(const QString& executablePath);
