#include "mifimport.h"

#include "boundedline.h"
#include "cutdrawing.h"
#include "finitenumber.h"
#include "midrecords.h"
#include "sameplace.h"

#include <QDir>
#include <QTextCodec>
#include <QtDebug>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A number of the drawing, written as the C locale writes it.
bool toCoordinate(const QString& token, double& value)
{
    bool ok = false;
    value = toFiniteDouble(token, &ok);
    return ok;
}

} // namespace

MifImport::MifImport()
{
    for (const char* keyword : { "NONE", "POINT", "LINE", "PLINE", "REGION", "ARC", "TEXT", "RECT", "ROUNDRECT",
             "ELLIPSE", "MULTIPOINT", "COLLECTION" })
        mifKeywords.insert(QLatin1String(keyword));
}

MifImport::~MifImport() = default;

bool MifImport::readTokenizeMifLine(bool tokenize)
{
    readInLine();
    rawLine = line;
    line = line.simplified();
    tokens = tokenize ? line.split(separator) : QStringList();
    return !line.isEmpty();
}

bool MifImport::failFormat()
{
    report(text("Ошибка. Файл %1 не соответствует формату MIF").arg(QDir::toNativeSeparators(inFile.fileName())));
    return false;
}

bool MifImport::checkHeadLine(const char* head)
{
    const bool missing = atInputEnd();
    readTokenizeMifLine(true);
    if (tokens.size() == 2 && tokens.first().toUpper() == QLatin1String(head))
        return true;
    qDebug() << "MIF reader: header line" << lineNum << "is not" << head;
    if (missing || (inStream.atEnd() && !inputLineEnded && mayBeCutKeywordLine(line, QLatin1String(head)))) {
        reportCut(inFile.fileName(), lineNum);
        return false;
    }
    return failFormat();
}

bool MifImport::checkMifFile()
{
    // The Charset line, which hand-written files may leave out, the Delimiter line and the
    // rest of the header, up to DATA, are followed as they come.
    midLayout = MidLayout();
    delimiter = midLayout.delimiter;
    fileCodec = codec;
    styleLineUnended = false;
    return checkHeadLine("VERSION");
}

void MifImport::takeCharset()
{
    // A codec the user chose wins; "Default" names none, and then the file's own Charset line
    // decides, before the system's codec.
    if (!QTextCodec::codecForName(encoding)) {
        if (QTextCodec* named = midLayout.charsetCodec())
            fileCodec = named;
    }
    // No record has been read yet: the header comes before them all.
    if (midFile.isOpen())
        midStream.setCodec(fileCodec);
}

bool MifImport::openMidFile()
{
    QStringList sameButCase;
    QString name = MidRecords::find(inFile.fileName(), &sameButCase);
    if (!sameButCase.isEmpty()) {
        report(MidRecords::sameButCaseLine(inFile.fileName(), sameButCase));
        return false;
    }
    if (name.isEmpty())
        name = MidRecords::nameOf(inFile.fileName());
    midFile.close();
    midFile.setFileName(name);
    if (!midFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "MIF reader: cannot open the MID file" << name << midFile.errorString();
        report(text("Ошибка открытия MID файла %1").arg(QDir::toNativeSeparators(name)));
        return false;
    }
    midLineEnded = endsWithLineEnd(midFile);
    midStream.setDevice(&midFile);
    midStream.setCodec(codec);
    midLineNum = 0;
    return true;
}

void MifImport::closeMidFile()
{
    midStream.setDevice(nullptr);
    midFile.close();
}

bool MifImport::readMidLine()
{
    qint32 taken = 0;
    // The line looked for past the end counts too: a missing record is told at it. A blank
    // record is a record: an empty value.
    const bool read = MidRecords(delimiter).read(midStream, midLine, taken);
    if (!read)
        taken = 1;
    while (taken-- > 0)
        stepCounter(midLineNum);
    midLine = midLine.trimmed();
    return read;
}

bool MifImport::readMidDef(QString* def)
{
    if (!midFile.isOpen())
        return true;
    if (!readMidLine())
        return false;
    if (def)
        *def = extractDef(midLine);
    return true;
}

QString MifImport::extractDef(const QString& record) const
{
    QString result;
    bool skipping = true;
    bool quoted = false;
    const int size = record.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = record.at(i);
        if (skipping && c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote stands for one.
            if (quoted && ++i < size && record.at(i) == QLatin1Char('"')) {
                result.append(c);
                continue;
            }
            if (quoted)
                break;
            quoted = true;
            skipping = true;
            continue;
        }
        if (c == delimiter && !quoted)
            break;
        result.append(c);
        skipping = false;
    }
    int end = result.size();
    while (end > 0 && result.at(end - 1) == QLatin1Char(' '))
        --end;
    result.truncate(end);
    return result;
}

bool MifImport::readPoint()
{
    double x = 0.0;
    double y = 0.0;
    if (tokens.size() < 3 || !toCoordinate(tokens.at(1), x) || !toCoordinate(tokens.at(2), y))
        return false;
    DefPoint point;
    point.x = x;
    point.y = y;
    points.append(point);
    return true;
}

bool MifImport::readLine()
{
    double c[4];
    if (tokens.size() < 5)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!toCoordinate(tokens.at(i + 1), c[i]))
            return false;
    }
    appendEmptyPolygon();
    appendEmptyContour();
    appendVert(c[0], c[1], false);
    appendVert(c[2], c[3], false);
    return true;
}

bool MifImport::readVert(double& x, double& y)
{
    readTokenizeMifLine(true);
    return tokens.size() == 2 && toCoordinate(tokens.at(0), x) && toCoordinate(tokens.at(1), y);
}

// Counts come from the file and are never trusted to size anything: the loop ends with the
// stream, so a count of billions over a short file costs nothing.
bool MifImport::readSub(int count, bool closed)
{
    appendEmptyContour();
    if (count < 1)
        return count == 0;
    for (int k = 1; k <= count; ++k) {
        if (atInputEnd()) {
            linesRanOut = true;
            return false;
        }
        double x = 0.0;
        double y = 0.0;
        if (!readVert(x, y))
            return false;
        const DefPoint first = result->last().contours.last().value(0);
        if (!closed || k < count || k == 1) {
            appendVert(x, y, false);
        } else if (isSamePlace(x, y, first.x, first.y)) {
            appendVert(x, y, true);
        } else {
            // The format does not make a ring repeat its first corner: its last corner is a
            // corner of its own, and a copy of the first closes the ring.
            appendVert(x, y, false);
            appendVert(first.x, first.y, true);
        }
    }
    return true;
}

bool MifImport::readPline()
{
    appendEmptyPolygon();
    bool ok = false;
    const int count = tokens.size() > 1 ? tokens.at(1).toInt(&ok) : 0;
    if (!ok || count < 2)
        return false;
    return readSub(count, false);
}

bool MifImport::readPlineMultiple()
{
    appendEmptyPolygon();
    bool ok = false;
    const int sections = tokens.size() > 2 ? tokens.at(2).toInt(&ok) : 0;
    // ogr2ogr writes a multi-line of one part so.
    if (!ok || sections < 1)
        return false;
    for (int s = 0; s < sections; ++s) {
        if (atInputEnd()) {
            linesRanOut = true;
            return false;
        }
        readTokenizeMifLine(false);
        const int count = line.toInt(&ok);
        if (!ok || count < 2 || !readSub(count, false))
            return false;
    }
    return true;
}

bool MifImport::readRegion()
{
    appendEmptyPolygon();
    bool ok = false;
    const int polygons = tokens.size() > 1 ? tokens.at(1).toInt(&ok) : 0;
    if (!ok || polygons < 1)
        return ok && polygons == 0;
    for (int p = 0; p < polygons; ++p) {
        if (atInputEnd()) {
            linesRanOut = true;
            return false;
        }
        readTokenizeMifLine(false);
        const int count = line.toInt(&ok);
        if (!ok || count < 3 || !readSub(count, true))
            return false;
    }
    return true;
}

bool MifImport::loadPoints()
{
    if (!checkMifFile() || !openMidFile())
        return false;
    const bool read = readData(false);
    closeMidFile();
    return read;
}

bool MifImport::loadPolygons()
{
    if (!checkMifFile())
        return false;
    if (searchObjectDefs && !openMidFile())
        return false;
    const bool read = readData(true);
    closeMidFile();
    return read;
}

bool MifImport::failRecord(const QString& statusLine)
{
    // Fewer records than objects: the MID file was cut, or the MIF file lost its end.
    if (midStream.atEnd()) {
        reportCut(midFile.fileName(), midLineNum);
        return false;
    }
    return failLine(statusLine);
}

bool MifImport::objectWhole()
{
    if (inStream.atEnd() && !inputLineEnded) {
        reportCut(inFile.fileName(), lineNum);
        return false;
    }
    if (midFile.isOpen() && midStream.atEnd() && !midLineEnded) {
        reportCut(midFile.fileName(), midLineNum);
        return false;
    }
    return true;
}

bool MifImport::noRecordsLeft()
{
    if (!midFile.isOpen())
        return true;
    // With no object left, blank lines after the last record are line ends an editor left,
    // unless a blank line is a record of its own.
    while (!midStream.atEnd()) {
        if (readMidLine() && (!midLine.isEmpty() || midLayout.blankLineIsRecord())) {
            reportCut(inFile.fileName(), lineNum);
            return false;
        }
    }
    return true;
}

bool MifImport::recordsMatch()
{
    // Counted only: the records' fields are not wanted, but a cut between two objects, or in
    // the style lines after one, leaves the MIF file with fewer objects than records.
    QStringList sameButCase;
    const QString midName = MidRecords::besideMif(inFile.fileName(), &sameButCase);
    // Which of them holds the records is not known: the objects read are kept, and the doubt
    // is told.
    if (!sameButCase.isEmpty()) {
        report(MidRecords::sameButCaseLine(inFile.fileName(), sameButCase));
        return false;
    }
    qint64 midLines = 0;
    qint64 withBlank = 0;
    const qint64 records
        = midName.isEmpty() ? -1 : MidRecords(delimiter).count(midName, fileCodec, &midLines, &withBlank);
    // Without records to count an unended style line may have lost the objects after it.
    if (records < 0 && styleLineUnended) {
        reportCut(inFile.fileName(), lineNum);
        return false;
    }
    if (records < 0)
        return true;
    const int match = MidRecords::compareWithObjects(records, withBlank, mifObjects, midLayout);
    if (match == 0)
        return true;
    qDebug() << "MIF reader:" << mifObjects << "objects," << records << "MID records";
    if (match > 0)
        reportCut(inFile.fileName(), lineNum);
    else
        reportCut(midName, midLines + 1);
    return false;
}

bool MifImport::failObjects(const QString& statusLine)
{
    // An object that ends with the file before its points or parts do was cut there, and so
    // was one whose last line has lost its end.
    if (inStream.atEnd() && (linesRanOut || !inputLineEnded)) {
        reportCut(inFile.fileName(), lineNum);
        return false;
    }
    return failLine(statusLine);
}

bool MifImport::failLine(const QString& statusLine)
{
    qDebug() << "MIF reader: stopped at MIF line" << lineNum << "MID line" << midLineNum;
    report(statusLine);
    return false;
}

bool MifImport::readData(bool objects)
{
    bool data = false;
    mifObjects = 0;
    skippedObjects = SkippedMifObjects();
    while (!atInputEnd()) {
        const bool filled = readTokenizeMifLine(data);
        // The unended last line of the data may hold anything cut short: a number, a keyword,
        // a style clause of the last object. A whole style clause may be the true end, which
        // the MID records then confirm.
        if (data && inStream.atEnd() && !inputLineEnded) {
            styleLineUnended = isWholeMifStyleLine(line);
            if (!styleLineUnended) {
                reportCut(inFile.fileName(), lineNum);
                return false;
            }
        }
        if (!filled)
            continue;
        if (!data) {
            data = line.compare(QLatin1String("DATA"), Qt::CaseInsensitive) == 0;
            if (data) {
                tokens.clear();
                takeCharset();
                // The objects after it were cut away with its line end.
                if (inStream.atEnd() && !inputLineEnded) {
                    reportCut(inFile.fileName(), lineNum);
                    return false;
                }
            } else if (!midLayout.follow(rawLine)) {
                // Ending there, the file was cut before its data.
                if (inStream.atEnd()) {
                    reportCut(inFile.fileName(), lineNum);
                    return false;
                }
                return failFormat();
            }
            delimiter = midLayout.delimiter;
            continue;
        }
        const QString keyword = tokens.first().toUpper();
        if (!mifKeywords.contains(keyword))
            continue;
        ++mifObjects;
        if (keyword == QLatin1String("COLLECTION")) {
            qDebug() << "MIF reader: a collection at line" << lineNum << "ends the reading";
            report(text("Ошибка в стоке %1. Коллекции в MIF файлах не поддерживаются.").arg(lineNum));
            return tellSkippedObjects();
        }
        if (!objects) {
            if (keyword == QLatin1String("POINT")) {
                if (!readPoint())
                    return failObjects(text("Ошибка чтения координат точки из строки: %1").arg(lineNum));
                if (!readMidLine())
                    return failRecord(text("Ошибка чтения обозначения точки из строки: %1").arg(midLineNum));
                points.last().def = extractDef(midLine);
                if (!countKept(points.last()))
                    return false;
            } else if (!readMidLine()) {
                return failRecord(text("Ошибка чтения данных объекта из строки: %1").arg(midLineNum));
            }
            if (!objectWhole())
                return false;
            continue;
        }

        if (keyword == QLatin1String("LINE")) {
            if (!readLine())
                return failObjects(text("Ошибка чтения линии из строки: %1").arg(lineNum));
        } else if (keyword == QLatin1String("PLINE")) {
            const bool multiple = tokens.size() > 1 && tokens.at(1).toUpper() == QLatin1String("MULTIPLE");
            if (!(multiple ? readPlineMultiple() : readPline()))
                return failObjects(text("Ошибка чтения полилинии из строки: %1").arg(lineNum));
        } else if (keyword == QLatin1String("REGION")) {
            if (!readRegion())
                return failObjects(text("Ошибка чтения области из строки: %1").arg(lineNum));
        } else {
            skippedObjects.count(keyword);
            if (!readMidDef(nullptr))
                return failRecord(text("Ошибка чтения данных объекта из строки: %1").arg(midLineNum));
            if (!objectWhole())
                return false;
            continue;
        }
        QString designation;
        if (!readMidDef(&designation))
            return failRecord(text("Ошибка чтения обозначения объекта из строки: %1").arg(midLineNum));
        if (!objectWhole())
            return false;
        setLastPolygonDef(designation);
    }
    if (resultTooBig())
        return false;
    // A drawing that ends before its data was cut in its header.
    if (!data) {
        reportCut(inFile.fileName(), lineNum);
        return false;
    }
    return (midFile.isOpen() ? noRecordsLeft() : recordsMatch()) && tellSkippedObjects();
}

bool MifImport::tellSkippedObjects()
{
    if (!skippedObjects.isEmpty())
        report(skippedObjects.statusLine(inFile.fileName()));
    return true;
}
