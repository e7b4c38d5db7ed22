/*
 * Helpers the drawing readers share to tell a cut file from a whole one and to word their Russian
 * status lines. Some test the file's end or an unended last line; the counted warnings go through
 * countedFileLine, which fills the file first and the count second.
 */
#include "cutdrawing.h"

#include "finitenumber.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

bool endsWithLineEnd(QFile& file)
{
    const qint64 size = file.size();
    if (size <= 0)
        return true;
    const qint64 position = file.pos();
    char last = 0;
    // A failed seek or read leaves read false, so the file counts as cut.
    const bool read = file.seek(size - 1) && file.getChar(&last);
    // The position is put back whatever happened, so the caller reads on from where it was.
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

QString countedFileLine(const char* utf8, const QString& fileName, qint64 count)
{
    return QString::fromUtf8(utf8).arg(QDir::toNativeSeparators(fileName)).arg(count);
}

QString cutDrawingLine(const QString& fileName, qint64 line)
{
    // Unlike countedFileLine, the line number fills %1 here and the file %2.
    return QString::fromUtf8("Ошибка: файл обрезан, чтение остановлено в строке %1 файла %2. "
                             "Из этого файла ничего не импортировано.")
        .arg(line)
        .arg(QDir::toNativeSeparators(fileName));
}

QString skippedBlocksLine(const QString& fileName, qint64 count)
{
    return countedFileLine("Внимание: в файле %1 пропущены вставки блоков (INSERT): %2. Объекты внутри блоков "
                           "не импортированы.",
        fileName, count);
}

QString skippedCurvesLine(const QString& fileName, qint64 count)
{
    return countedFileLine("Внимание: в файле %1 пропущены дуги, окружности, эллипсы и сплайны (ARC, CIRCLE, "
                           "ELLIPSE, SPLINE): %2. Они не импортированы.",
        fileName, count);
}

QString skippedHatchesLine(const QString& fileName, qint64 count)
{
    return countedFileLine("Внимание: в файле %1 пропущены штриховки (HATCH), границы которых не прочитаны "
                           "(эллипсы, сплайны или неверная запись): %2. Они не импортированы.",
        fileName, count);
}

QString unnamedObjectsLine(const QString& fileName, qint64 count)
{
    return countedFileLine(
        "Внимание: в файле %1 не найдены обозначения объектов: %2. Им даны новые обозначения.", fileName, count);
}

bool mayBeCutKeywordLine(const QString& line, const QString& keyword)
{
    // The line is simplified and its first word tested as a case-insensitive prefix: with keyword
    // Center, "  cen" and "CENTER 1" match, "Cx" does not; a blank line's empty first word matches
    // any keyword.
    return keyword.startsWith(line.simplified().section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive);
}

bool isWholeMifStyleLine(const QString& line)
{
    const QString clause = line.simplified();
    const QStringList words = clause.split(QLatin1Char(' '));
    // Smooth is whole only when it stands alone.
    if (words.first().compare(QLatin1String("Smooth"), Qt::CaseInsensitive) == 0)
        return words.size() == 1;
    if (words.first().compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0) {
        bool x = false;
        bool y = false;
        // Center needs exactly two finite numbers: "Center 1.5 2" is whole, "Center 1.5" is not.
        if (words.size() == 3) {
            toFiniteDouble(words.at(1), &x);
            toFiniteDouble(words.at(2), &y);
        }
        return x && y;
    }
    const int open = clause.indexOf(QLatin1Char('('));
    // A style clause needs its opening bracket and must end with the closing one.
    if (open < 0 || !clause.endsWith(QLatin1Char(')')))
        return false;
    const QString keyword = clause.left(open).trimmed().toUpper();
    // The argument counts the format allows each clause.
    QList<int> counts;
    if (keyword == QLatin1String("PEN"))
        counts = { 3 };
    else if (keyword == QLatin1String("BRUSH"))
        counts = { 2, 3 };
    else if (keyword == QLatin1String("FONT"))
        counts = { 4, 5 };
    else if (keyword == QLatin1String("SYMBOL"))
        counts = { 3, 4, 6 };
    else
        return false;
    // Arguments are whole numbers or quoted names, which may hold commas and brackets.
    QStringList arguments;
    QString argument;
    bool quoted = false;
    // The text between the brackets: for "Pen (1,2,0)" open is 4 and the size 11, so mid(5, 5)
    // gives "1,2,0".
    const QString inner = clause.mid(open + 1, clause.size() - open - 2);
    for (const QChar c : inner) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            arguments.append(argument.trimmed());
            argument.clear();
        } else {
            argument.append(c);
        }
    }
    // An unclosed quote means the line stopped inside a name.
    if (quoted)
        return false;
    arguments.append(argument.trimmed());
    if (!counts.contains(arguments.size()))
        return false;
    for (const QString& value : qAsConst(arguments)) {
        bool number = false;
        value.toLongLong(&number);
        // A name is quoted at both ends; a number must convert whole as an integer, so "1.5"
        // fails.
        const bool name = value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
        if (!number && !name)
            return false;
    }
    return true;
}
