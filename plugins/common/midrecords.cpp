#include "midrecords.h"

#include "boundedline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

namespace {

// A record held for reading is cut here, like a line; the rest is still followed for quotes.
constexpr int maxRecordLength = 64 * 1024;

} // namespace

bool MidLayout::follow(const QString& headerLine)
{
    const QString line = headerLine.trimmed();
    if (definitionsLeft > 0 && !line.isEmpty()) {
        --definitionsLeft;
        return true;
    }
    int end = 0;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    const QString keyword = line.left(end);
    if (keyword.compare(QLatin1String("Delimiter"), Qt::CaseInsensitive) == 0) {
        QString mark = line.mid(end).trimmed();
        mark.remove(QLatin1Char('"'));
        if (mark.isEmpty())
            return false;
        delimiter = mark.at(0);
    } else if (keyword.compare(QLatin1String("Charset"), Qt::CaseInsensitive) == 0) {
        charset = line.mid(end).trimmed().remove(QLatin1Char('"'));
    } else if (keyword.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int count = line.mid(end).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok && count >= 0) {
            definitionsLeft = count;
            columns = count;
        }
    }
    return true;
}

QTextCodec* MidLayout::charsetCodec() const
{
    // MapInfo's names of the Windows code pages; the DOS and ISO ones follow a pattern.
    static const struct
    {
        const char* charset;
        const char* codec;
    } windows[] = { { "WindowsLatin1", "windows-1252" }, { "WindowsLatin2", "windows-1250" },
        { "WindowsCyrillic", "windows-1251" }, { "WindowsGreek", "windows-1253" }, { "WindowsTurkish", "windows-1254" },
        { "WindowsHebrew", "windows-1255" }, { "WindowsArabic", "windows-1256" },
        { "WindowsBalticRim", "windows-1257" }, { "WindowsVietnamese", "windows-1258" },
        { "WindowsThai", "windows-874" }, { "WindowsJapanese", "Shift_JIS" }, { "WindowsSimpChinese", "GBK" },
        { "WindowsTradChinese", "Big5" }, { "WindowsKorean", "windows-949" }, { "UTF-8", "UTF-8" } };
    for (const auto& name : windows) {
        if (charset.compare(QLatin1String(name.charset), Qt::CaseInsensitive) == 0)
            return QTextCodec::codecForName(name.codec);
    }
    static const QRegularExpression dos(QStringLiteral("^CodePage(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression iso(QStringLiteral("^ISO8859_(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch dosMatch = dos.match(charset);
    if (dosMatch.hasMatch())
        return QTextCodec::codecForName("IBM" + dosMatch.captured(1).toLatin1());
    const QRegularExpressionMatch isoMatch = iso.match(charset);
    if (isoMatch.hasMatch())
        return QTextCodec::codecForName("ISO-8859-" + isoMatch.captured(1).toLatin1());
    return nullptr;
}

MidRecords::MidRecords(QChar delimiter)
    : m_delimiter(delimiter)
{ }

bool MidRecords::openAfter(const QString& line)
{
    bool quoted = false;
    bool fieldStart = true;
    const int size = line.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < size && line.at(i + 1) == QLatin1Char('"'))
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == m_delimiter) {
            fieldStart = true;
        } else if (fieldStart && c == QLatin1Char(' ')) {
            continue;
        } else {
            quoted = fieldStart && c == QLatin1Char('"');
            fieldStart = false;
        }
    }
    return quoted;
}

bool MidRecords::read(QTextStream& stream, QString& record, qint32& lines)
{
    if (!readBoundedLine(stream, record))
        return false;
    ++lines;
    QString pending = record;
    QString next;
    // The quote state of the record so far: a field that stays open takes the next line in.
    while (openAfter(pending) && readBoundedLine(stream, next)) {
        ++lines;
        // A quote closing at the start of the next line ends the field: the line end is its text.
        pending = QStringLiteral("\"") + next;
        if (record.size() < maxRecordLength)
            record.append(QLatin1Char('\n')).append(next.left(maxRecordLength - record.size()));
    }
    return true;
}

QString MidRecords::nameOf(const QString& mifFileName)
{
    QString name = mifFileName;
    if (!name.isEmpty())
        name[name.size() - 1] = name.at(name.size() - 1).isUpper() ? QLatin1Char('D') : QLatin1Char('d');
    return name;
}

QString MidRecords::find(const QString& mifFileName, QStringList* sameButCase)
{
    if (sameButCase)
        sameButCase->clear();
    const QString mirror = nameOf(mifFileName);
    const QFileInfo mirrorInfo(mirror);
    if (mifFileName.isEmpty() || mirrorInfo.exists())
        return mirror;
    // Pairs copied from another system or out of an archive keep whatever case they had: the
    // extension, or the last letter of a name without one, is matched in any case.
    const QString fileName = mirrorInfo.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int stem = dot > 0 ? dot + 1 : fileName.size() - 1;
    const QDir folder = mirrorInfo.dir();
    QStringList found;
    const QStringList entries
        = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.size() == fileName.size() && entry.leftRef(stem) == fileName.leftRef(stem)
            && entry.midRef(stem).compare(fileName.midRef(stem), Qt::CaseInsensitive) == 0)
            found.append(folder.filePath(entry));
    }
    if (found.size() == 1)
        return found.first();
    if (sameButCase && found.size() > 1)
        *sameButCase = found;
    return QString();
}

QString MidRecords::sameButCaseLine(const QString& mifFileName, const QStringList& names)
{
    QStringList shown;
    for (const QString& name : names)
        shown.append(QFileInfo(name).fileName());
    return QString::fromUtf8("Ошибка: рядом с файлом %1 несколько MID файлов, имена которых различаются только "
                             "регистром букв (%2). Оставьте один из них.")
        .arg(QDir::toNativeSeparators(mifFileName), shown.join(QStringLiteral(", ")));
}

QString MidRecords::besideMif(const QString& mifFileName, QStringList* sameButCase)
{
    if (mifFileName.isEmpty())
        return QString();
    const QString name = find(mifFileName, sameButCase);
    if (name.isEmpty())
        return QString();
    const QFileInfo info(name);
    // A pipe or a device would never end; the MIF file is no record of itself.
    if (name == mifFileName || !info.isFile() || info.canonicalFilePath() == QFileInfo(mifFileName).canonicalFilePath())
        return QString();
    return name;
}

qint64 MidRecords::count(const QString& fileName, QTextCodec* codec, qint64* lines, qint64* withBlank)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QTextStream stream(&file);
    if (codec)
        stream.setCodec(codec);
    qint64 records = 0;
    qint64 filled = 0;
    qint32 taken = 0;
    qint64 allLines = 0;
    QString record;
    while (read(stream, record, taken)) {
        ++records;
        allLines += taken;
        taken = 0;
        if (!record.trimmed().isEmpty())
            filled = records;
    }
    if (lines)
        *lines = allLines;
    if (withBlank)
        *withBlank = records;
    return filled;
}

int MidRecords::compareWithObjects(qint64 records, qint64 withBlank, qint64 objects, const MidLayout& layout)
{
    // A blank last record of one column is a null value even with no object left for it: a MIF
    // file cut just before that object would read as whole otherwise.
    const qint64 least = layout.blankLineIsRecord() ? withBlank : records;
    if (least > objects)
        return 1;
    return objects <= withBlank ? 0 : -1;
}
