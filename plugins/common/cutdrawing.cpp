#include "cutdrawing.h"

#include <QDir>
#include <QFile>
#include <QString>

bool endsWithLineEnd(QFile& file)
{
    const qint64 size = file.size();
    if (size <= 0)
        return true;
    const qint64 position = file.pos();
    char last = 0;
    const bool read = file.seek(size - 1) && file.getChar(&last);
    file.seek(position);
    return read && (last == '\n' || last == '\r');
}

void followDxfSection(const QString& value, bool& inSection)
{
    if (value == QLatin1String("SECTION"))
        inSection = true;
    else if (value == QLatin1String("ENDSEC"))
        inSection = false;
}

QString cutDrawingLine(const QString& fileName, qint64 line)
{
    return QString::fromUtf8("Ошибка: файл обрезан, чтение остановлено в строке %1 файла %2. "
                             "Из этого файла ничего не импортировано.")
        .arg(line)
        .arg(QDir::toNativeSeparators(fileName));
}
