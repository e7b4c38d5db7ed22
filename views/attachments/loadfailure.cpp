/*
 * Turns a LoadFailure into the Russian text shown for it, and maps the errno left by a failed open
 * onto a LoadFailure; None gets an empty text.
 */
#include "loadfailure.h"

#include <cerrno>

QString loadFailureText(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::None:
        break;
    case LoadFailure::Missing:
        return QStringLiteral("Файл не найден");
    case LoadFailure::NoAccess:
        return QStringLiteral("Нет доступа к файлу");
    case LoadFailure::ReadError:
        return QStringLiteral("Ошибка чтения файла");
    case LoadFailure::NotAFile:
        return QStringLiteral("Это не обычный файл");
    case LoadFailure::Empty:
        return QStringLiteral("Файл пуст");
    case LoadFailure::TooLarge:
        return QStringLiteral("Файл слишком велик");
    case LoadFailure::UnknownFormat:
        return QStringLiteral("Формат не распознан");
    case LoadFailure::Damaged:
        return QStringLiteral("Изображение повреждено");
    case LoadFailure::NotPdf:
        return QStringLiteral("Файл не является PDF");
    case LoadFailure::DamagedPdf:
        return QStringLiteral("PDF повреждён");
    case LoadFailure::Encrypted:
        return QStringLiteral("PDF защищён паролем");
    case LoadFailure::NotRendered:
        return QStringLiteral("Страница PDF не отрисована");
    }
    // Reached for None, which breaks out of the switch, and for any value outside the enumeration:
    // both give an empty string.
    return QString();
}

LoadFailure openFailure(int error)
{
    switch (error) {
    // ENOTDIR counts as missing too: a path that runs through something other than a folder names
    // no file.
    case ENOENT:
    case ENOTDIR:
        return LoadFailure::Missing;
    case EINVAL:
        // What openRegularFile says of a folder, a FIFO or a device.
        return LoadFailure::NotAFile;
    // Any other errno, such as a permission error, reads as no access.
    default:
        return LoadFailure::NoAccess;
    }
}
