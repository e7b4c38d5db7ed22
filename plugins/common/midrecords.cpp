#include "midrecords.h"

#include "boundedline.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTextCodec>
#include <QTextStream>

namespace {

// A record held for reading is cut here, like a line; the rest is still followed for quotes.
constexpr int maxRecordLength = 64 * 1024;

} // namespace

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
        name[name.size() - 1] = QLatin1Char('d');
    return name;
}

QString MidRecords::besideMif(const QString& mifFileName)
{
    if (mifFileName.isEmpty())
        return QString();
    const QString name = nameOf(mifFileName);
    const QFileInfo info(name);
    // A pipe or a device would never end; the MIF file is no record of itself.
    if (name == mifFileName || !info.isFile() || info.canonicalFilePath() == QFileInfo(mifFileName).canonicalFilePath())
        return QString();
    return name;
}

qint64 MidRecords::count(const QString& fileName, QTextCodec* codec, qint64* lines)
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
    return filled;
}
