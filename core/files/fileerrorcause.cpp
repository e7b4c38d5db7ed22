/*
 * Turns errno values, plus the held-copy mismatch code from heldmove.h, into Russian causes for
 * the user, and builds the line a query prints when its output file cannot be opened.
 */
#include "fileerrorcause.h"

#include "heldmove.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

// Some errno values share one text, such as EACCES with EPERM and EMFILE with ENFILE; any value
// not listed falls back to strerror, decoded in the local encoding.
QString fileErrorCause(int error)
{
    switch (error) {
    case ENAMETOOLONG:
        return QStringLiteral("имя файла слишком длинное для файловой системы");
    case ENOSPC:
        return QStringLiteral("нет места на диске");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("превышен допустимый размер файла");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EROFS:
        return QStringLiteral("файловая система доступна только для чтения");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папка не существует");
    case EISDIR:
        return QStringLiteral("на месте файла находится папка");
    case ELOOP:
        return QStringLiteral("на месте файла находится символическая ссылка");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    // HeldCopyDiffers shares this switch with errno values, so it must differ from every errno
    // listed here or the duplicate case would not compile.
    case HeldCopyDiffers:
        return QStringLiteral("копия не совпала с исходным файлом");
    case ESTALE:
        return QStringLiteral("файл подменён во время записи");
    // Zero means no errno was recorded, so it gets its own text instead of going to strerror.
    case 0:
        return QStringLiteral("причина неизвестна");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString outputOpenFailedLine(const QString& path, int error)
{
    // Qt refuses to save over a folder before any system call could say why.
    if (error == 0 && QFileInfo(path).isDir())
        error = EISDIR;
    // For example, a folder at the path with error 0 becomes EISDIR, so the line ends with "на
    // месте файла находится папка".
    return QStringLiteral("Ошибка открытия конечного файла: %1 - %2")
        .arg(QDir::toNativeSeparators(path), fileErrorCause(error));
}
