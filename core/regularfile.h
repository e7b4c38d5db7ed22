#pragma once

class QFile;

// Opens the file's name read-only only when it names a regular file (a link to
// one included). A FIFO, device or folder is refused without waiting: opening a
// FIFO for reading would block until some writer came, which may be never.
bool openRegularFile(QFile& file);
