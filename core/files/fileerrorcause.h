#pragma once

#include <QString>

// Why a file could not be opened, created or written, told to the user from an errno value.
QString fileErrorCause(int error);

// "Ошибка открытия конечного файла" with the file and the cause, for a query's output.
QString outputOpenFailedLine(const QString& path, int error);
