#include "coordinatereader.h"

#include "boundedline.h"
#include "coordinatetablemodel.h"
#include "cutdrawing.h"
#include "dxfshapes.h"
#include "finitenumber.h"
#include "hatchboundary.h"
#include "midrecords.h"
#include "skippedmifobjects.h"
#include "pointrows.h"
#include "sameplace.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

const QChar sep = QLatin1Char(' ');

bool isKeyword(const QString& token, const char* keyword)
{
    return token.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

CoordinateReader::CoordinateReader(CoordinateTableModel* model)
    : model(model)
{ }

QString CoordinateReader::designation(int number) const
{
    return prefix ? QStringLiteral("н%1").arg(number) : QString::number(number);
}

bool CoordinateReader::readStreamLine(QTextStream& stream)
{
    // After a stop for size nothing more is read, and every reading loop ends.
    if (tooBig) {
        line.clear();
        return false;
    }
    ++lineNum;
    return readBoundedLine(stream, line);
}

bool CoordinateReader::countRow(qint64 length)
{
    resultLength += length;
    if (resultLength > resultLimit)
        tooBig = true;
    return !tooBig;
}

void CoordinateReader::appendPoint(double x, double y, bool repeat)
{
    if (!repeat)
        ++numPoints;
    const int row = model->rowCount();
    model->insertRows(row, 1);
    const bool swap = swapXY;
    // The prefix may be switched on later: the count takes the longer designation.
    countRow(pointRowLength(designation(numPoints) + (prefix ? QString() : QStringLiteral("н")), x, y));
    model->setData(model->index(row, nCol), designation(numPoints));
    model->setData(model->index(row, xCol), swap ? y : x);
    model->setData(model->index(row, yCol), swap ? x : y);
}

void CoordinateReader::dublicatePoint(int row)
{
    const int copy = model->rowCount();
    model->insertRows(copy, 1);
    const QString def = model->index(row, nCol).data(Qt::EditRole).toString();
    countRow(pointRowLength(def + (prefix ? QString() : QStringLiteral("н")),
        model->index(row, xCol).data(Qt::EditRole).toDouble(), model->index(row, yCol).data(Qt::EditRole).toDouble()));
    for (int column = 0; column < model->columnCount(); ++column) {
        const QVariant value = model->index(row, column).data(Qt::EditRole);
        if (value.isValid())
            model->setData(model->index(copy, column), value);
    }
}

void CoordinateReader::appendSeparator()
{
    countRow(separatorRowLength);
    model->insertRows(model->rowCount(), 1);
}

QString CoordinateReader::dropCutFile(const QString& fileName)
{
    const int stop = lineNum;
    dropFile(fileName);
    return cutDrawingLine(fileName, stop);
}

QString CoordinateReader::dropFile(const QString& fileName)
{
    model->removeRows(fileStartRow, model->rowCount() - fileStartRow);
    numPoints = fileStartPoints;
    numObjects = fileStartObjects;
    resultLength = fileStartLength;
    tooBig = false;
    return text("Ошибка. Результат импорта больше %1 млн символов: файл %2 не добавлен. Разделите чертёж на части.")
        .arg(resultLimit / 1000000)
        .arg(QDir::toNativeSeparators(fileName));
}

// MIF: a "Version" line, a header up to "Data", then objects. Lines, polylines and regions
// are read; everything else is passed over.
QString CoordinateReader::readMifFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return text("Ошибка открытия файла %1").arg(QDir::toNativeSeparators(fileName));
    startFile();
    lineEnded = endsWithLineEnd(file);
    linesRanOut = false;
    QTextStream stream(&file);
    const bool empty = stream.atEnd();
    readStreamLine(stream);
    tokens = line.simplified().split(sep, Qt::SkipEmptyParts);
    if (tokens.size() < 2 || !isKeyword(tokens.at(0), "Version")) {
        // A file that ends in its first line was cut there.
        if (empty || (stream.atEnd() && !lineEnded && mayBeCutKeywordLine(line, QStringLiteral("Version"))))
            return dropCutFile(fileName);
        return text("Ошибка. Файл %1 не соответствует формату MIF").arg(QDir::toNativeSeparators(fileName));
    }
    ok = true;
    bool inData = false;
    // Objects of every kind, each with its record in a MID file beside; the parts of a
    // collection are no objects of their own, so the count stops there.
    static const QStringList objectKeywords = { QStringLiteral("NONE"), QStringLiteral("POINT"), QStringLiteral("LINE"),
        QStringLiteral("PLINE"), QStringLiteral("REGION"), QStringLiteral("ARC"), QStringLiteral("TEXT"),
        QStringLiteral("RECT"), QStringLiteral("ROUNDRECT"), QStringLiteral("ELLIPSE"), QStringLiteral("MULTIPOINT"),
        QStringLiteral("COLLECTION") };
    qint64 objects = 0;
    // Objects of kinds no points are read of.
    SkippedMifObjects skippedObjects;
    bool collection = false;
    MidLayout layout;
    // Whether the file's last line, without its line end, is a whole style clause: the file
    // is whole only when a MID file's records show that no object is missing.
    bool styleLineUnended = false;
    while (ok && !stream.atEnd()) {
        readStreamLine(stream);
        // The unended last line of the data may hold anything cut short: a number, a keyword,
        // a style clause of the last object, unless it is a whole style clause.
        if (inData && stream.atEnd() && !lineEnded) {
            styleLineUnended = isWholeMifStyleLine(line);
            if (!styleLineUnended)
                return dropCutFile(fileName);
        }
        if (line.isEmpty())
            continue;
        const QString raw = line;
        line = line.simplified();
        if (!inData) {
            inData = isKeyword(line, "Data");
            // The objects after it were cut away with its line end.
            if (inData && stream.atEnd() && !lineEnded)
                return dropCutFile(fileName);
            layout.follow(raw);
            continue;
        }
        tokens = line.split(sep, Qt::SkipEmptyParts);
        if (!collection && !tokens.isEmpty() && objectKeywords.contains(tokens.first().toUpper())) {
            ++objects;
            collection = isKeyword(tokens.first(), "Collection");
            skippedObjects.count(tokens.first());
        }
        bool object = true;
        if (tokens.size() == 3 && isKeyword(tokens.at(0), "Pline") && isKeyword(tokens.at(1), "Multiple")) {
            ok = readPlineMultiple(stream, false);
        } else if (tokens.size() == 2 && isKeyword(tokens.at(0), "Pline")) {
            bool isNumber = false;
            const int count = tokens.at(1).toInt(&isNumber);
            if (!isNumber || count < 2) {
                ok = false;
            } else {
                ok = readSub(stream, count, false);
                ++numObjects;
            }
        } else if (tokens.size() == 2 && isKeyword(tokens.at(0), "Region")) {
            ok = readRegion(stream);
        } else if (tokens.size() == 5 && isKeyword(tokens.at(0), "Line")) {
            ok = readLineMif();
        } else {
            object = false;
        }
        ok = ok && !tooBig;
        // An object that runs into the end of the file, or whose last line lost its end.
        if (!tooBig && stream.atEnd() && (linesRanOut || (!lineEnded && object)))
            return dropCutFile(fileName);
    }
    if (tooBig)
        return dropFile(fileName);
    if (!ok)
        return text("Ошибка чтения MIF файла в строке: %1").arg(lineNum);
    // A drawing that ends before its data was cut in its header.
    if (!inData)
        return dropCutFile(fileName);
    QString stop;
    if (!collection)
        stop = checkMidRecords(fileName, objects, layout, styleLineUnended);
    else if (styleLineUnended)
        stop = dropCutFile(fileName);
    if (stop.isEmpty() && !skippedObjects.isEmpty())
        lastNotice = skippedObjects.statusLine(fileName);
    return stop;
}

QString CoordinateReader::checkMidRecords(
    const QString& fileName, qint64 objects, const MidLayout& layout, bool styleLineUnended)
{
    // The MIF file is read alone, but a MID file beside it still holds one record per object:
    // counted only, it tells a cut between two objects or in the style lines after one.
    QStringList sameButCase;
    const QString midName = MidRecords::besideMif(fileName, &sameButCase);
    // Which of them holds the records is not known: the rows read stay, and the doubt is told.
    if (!sameButCase.isEmpty())
        return MidRecords::sameButCaseLine(fileName, sameButCase);
    qint64 midLines = 0;
    qint64 withBlank = 0;
    const qint64 records
        = midName.isEmpty() ? -1 : MidRecords(layout.delimiter).count(midName, nullptr, &midLines, &withBlank);
    // Without records to count an unended style line may have lost the objects after it.
    if (records < 0)
        return styleLineUnended ? dropCutFile(fileName) : QString();
    const int match = MidRecords::compareWithObjects(records, withBlank, objects, layout);
    if (match == 0)
        return QString();
    if (match > 0)
        return dropCutFile(fileName);
    dropFile(fileName);
    return cutDrawingLine(midName, midLines + 1);
}

void CoordinateReader::startFile()
{
    lastNotice.clear();
    lineNum = 0;
    fileStartRow = model->rowCount();
    fileStartPoints = numPoints;
    fileStartObjects = numObjects;
    fileStartLength = resultLength;
}

bool CoordinateReader::readSub(QTextStream& stream, int count, bool closed)
{
    if (numObjects >= 1)
        appendSeparator();
    ok = true;
    const int firstRow = model->rowCount();
    const int firstNumber = numPoints + 1;
    double firstX = 0.0;
    double firstY = 0.0;
    int read = 0;
    linesRanOut = linesRanOut || (count > 0 && stream.atEnd());
    while (read < count && ok && !stream.atEnd()) {
        readStreamLine(stream);
        // Hand-written files put tabs between the numbers as often as blanks.
        tokens = line.simplified().split(sep, Qt::SkipEmptyParts);
        double x = 0.0;
        double y = 0.0;
        ok = readVert(x, y);
        if (!ok)
            break;
        if (read == 0) {
            firstX = x;
            firstY = y;
        }
        const bool last = closed && read > 0 && read == count - 1;
        if (last && isSamePlace(x, y, firstX, firstY)) {
            appendPoint(x, y, true);
            model->setData(model->index(model->rowCount() - 1, nCol), designation(firstNumber));
        } else {
            appendPoint(x, y, false);
            // The format does not make a ring repeat its first corner: its last corner is a
            // corner of its own, and a copy of the first closes the ring.
            if (last)
                dublicatePoint(firstRow);
        }
        ++read;
        linesRanOut = read < count && stream.atEnd();
    }
    return ok && read == count;
}

bool CoordinateReader::readVert(double& x, double& y)
{
    if (tokens.size() != 2)
        return false;
    bool xOk = false;
    bool yOk = false;
    x = toFiniteDouble(tokens.at(0), &xOk);
    y = toFiniteDouble(tokens.at(1), &yOk);
    return xOk && yOk;
}

// "Pline Multiple m" and "Region m": m sections, each a vertex count line and its vertices.
bool CoordinateReader::readPlineMultiple(QTextStream& stream, bool closed)
{
    bool isNumber = false;
    const int sections = tokens.last().toInt(&isNumber);
    if (!isNumber || sections < 0)
        return false;
    const int minimum = closed ? 3 : 2;
    for (int section = 0; section < sections; ++section) {
        if (stream.atEnd()) {
            linesRanOut = true;
            return false;
        }
        readStreamLine(stream);
        const int count = line.trimmed().toInt(&isNumber);
        if (!isNumber || count < minimum)
            return false;
        const bool read = readSub(stream, count, closed);
        ++numObjects;
        if (!read)
            return false;
    }
    return true;
}

bool CoordinateReader::readRegion(QTextStream& stream)
{
    return readPlineMultiple(stream, true);
}

bool CoordinateReader::readLineMif()
{
    if (numObjects >= 1)
        appendSeparator();
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool converted = false;
        numbers[i] = toFiniteDouble(tokens.at(i + 1), &converted);
        if (!converted)
            return false;
    }
    appendPoint(numbers[0], numbers[1], false);
    appendPoint(numbers[2], numbers[3], false);
    ++numObjects;
    return true;
}

// DXF in its text form: pairs of a group code line and a value line. Only the entities
// section is read, and of it the lines and polylines.
QString CoordinateReader::readDxfFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return text("Ошибка открытия файла %1").arg(QDir::toNativeSeparators(fileName));
    startFile();
    inSection = false;
    QTextStream stream(&file);
    // Block references and curves are not read: what their blocks hold and the curves are told
    // as left out.
    qint64 blockReferences = 0;
    qint64 curves = 0;
    qint64 hatchesLeftOut = 0;
    ok = true;
    // Comments may stand before the first section, and minimal writers leave the HEADER out.
    bool started = readPair(stream);
    while (started && code == 999)
        started = readPair(stream);
    if (!started || code != 0 || valueStr != QLatin1String("SECTION") || !readSectionName(stream))
        return text("Ошибка. Файл %1 не соответствует формату DXF").arg(QDir::toNativeSeparators(fileName));
    bool inEntities = valueStr == QLatin1String("ENTITIES");
    bool entitiesSeen = inEntities;
    bool endSeen = false;
    while (ok && (pairPushedBack || !stream.atEnd())) {
        ok = readPair(stream);
        if (!ok || code != 0)
            continue;
        if (valueStr == QLatin1String("EOF")) {
            endSeen = true;
        } else if (valueStr == QLatin1String("SECTION")) {
            ok = readSectionName(stream);
            inEntities = ok && valueStr == QLatin1String("ENTITIES");
            entitiesSeen = entitiesSeen || inEntities;
        } else if (inEntities) {
            if (valueStr == QLatin1String("INSERT"))
                ++blockReferences;
            else if (isSkippedDxfCurve(valueStr))
                ++curves;
            else if (valueStr == QLatin1String("POLYLINE"))
                ok = readPolyline(stream);
            else if (valueStr == QLatin1String("LINE"))
                ok = readLine(stream);
            else if (valueStr == QLatin1String("LWPOLYLINE"))
                ok = readLwpolyline(stream);
            else if (valueStr == QLatin1String("HATCH"))
                ok = readHatch(stream, hatchesLeftOut);
        }
        ok = ok && !tooBig;
    }
    if (tooBig)
        return dropFile(fileName);
    // A file that ends inside a section was cut there: "10" cut to "1" still reads as a
    // number. Some writers leave out the end marker after closing every section, but not
    // before the entities: a file without both was cut between its sections.
    if (stream.atEnd() && !endSeen && (inSection || !entitiesSeen))
        return dropCutFile(fileName);
    // What follows the end of the drawing, blank lines most often, is no fault to tell, and
    // neither is a pair cut short after the last section.
    if (!ok && !endSeen && !(stream.atEnd() && !inSection))
        return text("Ошибка чтения DXF файла в строке: %1").arg(lineNum);
    QStringList notices;
    if (blockReferences > 0)
        notices.append(skippedBlocksLine(fileName, blockReferences));
    if (curves > 0)
        notices.append(skippedCurvesLine(fileName, curves));
    if (hatchesLeftOut > 0)
        notices.append(skippedHatchesLine(fileName, hatchesLeftOut));
    lastNotice = notices.join(QLatin1Char('\n'));
    return QString();
}

bool CoordinateReader::readPair(QTextStream& stream)
{
    if (pairPushedBack) {
        pairPushedBack = false;
        return true;
    }
    if (tooBig || stream.atEnd())
        return false;
    ++lineNum;
    readBoundedLine(stream, codeStr);
    codeStr = codeStr.simplified();
    bool isNumber = false;
    code = codeStr.toInt(&isNumber);
    if (!isNumber || stream.atEnd())
        return false;
    ++lineNum;
    readBoundedLine(stream, valueStr);
    // Followed here, since an entity read may pass over a section's start or end.
    if (code == 0)
        followDxfSection(valueStr, inSection);
    return true;
}

bool CoordinateReader::readSectionName(QTextStream& stream)
{
    return readPair(stream) && code == 2 && !valueStr.isEmpty();
}

bool CoordinateReader::readPolyline(QTextStream& stream)
{
    if (numObjects >= 1)
        appendSeparator();
    bool closed = false;
    int firstRow = -1;
    QPointF first;
    pendingBulge = 0.0;
    for (;;) {
        if (!readPair(stream))
            return false;
        // The polyline's own flags stand before its vertices; a vertex's 70 is its own flags,
        // and its 42 the bulge of the edge it starts.
        if (code == 70 && firstRow < 0) {
            closed = isClosedPolylineFlag(valueStr);
        } else if (code == 42 && firstRow >= 0) {
            pendingBulge = toFiniteDouble(valueStr.trimmed());
        } else if (code == 0) {
            if (valueStr != QLatin1String("VERTEX"))
                break;
            const int row = model->rowCount();
            if (!readVertex(stream))
                return false;
            if (firstRow < 0) {
                firstRow = row;
                first = lastShapePoint;
            }
        }
    }
    if (valueStr != QLatin1String("SEQEND") || firstRow < 0)
        return false;
    if (closed)
        closeShape(firstRow, first);
    ++numObjects;
    return true;
}

void CoordinateReader::appendPendingArc(const QPointF& to)
{
    if (pendingBulge != 0.0) {
        for (const QPointF& point : bulgeArcPoints(lastShapePoint, to, pendingBulge))
            appendPoint(point.x(), point.y(), false);
    }
    pendingBulge = 0.0;
}

void CoordinateReader::appendShapePoint(double x, double y)
{
    appendPendingArc(QPointF(x, y));
    lastShapePoint = QPointF(x, y);
    appendPoint(x, y, false);
}

void CoordinateReader::closeShape(int firstRow, const QPointF& first)
{
    // A polyline drawn back onto its first vertex is closed already: its last vertex is the
    // first one again, under the first one's name, as a ring of a MIF region is.
    const int lastRow = model->rowCount() - 1;
    if (lastRow > firstRow && isSamePlace(lastShapePoint.x(), lastShapePoint.y(), first.x(), first.y())) {
        model->setData(model->index(lastRow, nCol), model->index(firstRow, nCol).data(Qt::EditRole));
        --numPoints;
        pendingBulge = 0.0;
        return;
    }
    appendPendingArc(first);
    dublicatePoint(firstRow);
}

bool CoordinateReader::readVertex(QTextStream& stream)
{
    bool hasX = false;
    bool hasY = false;
    double x = 0.0;
    double y = 0.0;
    while (!hasX || !hasY) {
        if (!readPair(stream) || code == 0)
            return false;
        bool converted = true;
        if (code == 10) {
            x = toFiniteDouble(valueStr, &converted);
            hasX = true;
        } else if (code == 20) {
            y = toFiniteDouble(valueStr, &converted);
            hasY = true;
        }
        if (!converted)
            return false;
    }
    appendShapePoint(x, y);
    return true;
}

bool CoordinateReader::readLine(QTextStream& stream)
{
    if (numObjects >= 1)
        appendSeparator();
    // Start X and Y, end X and Y, by the group codes 10, 20, 11, 21.
    double numbers[4] = { 0.0, 0.0, 0.0, 0.0 };
    bool seen[4] = { false, false, false, false };
    while (!(seen[0] && seen[1] && seen[2] && seen[3])) {
        if (!readPair(stream) || code == 0)
            return false;
        int slot = -1;
        switch (code) {
        case 10:
            slot = 0;
            break;
        case 20:
            slot = 1;
            break;
        case 11:
            slot = 2;
            break;
        case 21:
            slot = 3;
            break;
        default:
            break;
        }
        if (slot < 0)
            continue;
        bool converted = false;
        numbers[slot] = toFiniteDouble(valueStr, &converted);
        if (!converted)
            return false;
        seen[slot] = true;
    }
    appendPoint(numbers[0], numbers[1], false);
    appendPoint(numbers[2], numbers[3], false);
    ++numObjects;
    return true;
}

bool CoordinateReader::readLwpolyline(QTextStream& stream)
{
    if (numObjects >= 1)
        appendSeparator();
    int count = 0;
    bool closed = false;
    bool hasX = false;
    bool hasY = false;
    double x = 0.0;
    double y = 0.0;
    int done = 0;
    int firstRow = -1;
    QPointF first;
    pendingBulge = 0.0;
    for (;;) {
        if (!readPair(stream) || code == 0)
            return false;
        bool converted = true;
        switch (code) {
        case 90:
            count = valueStr.simplified().toInt();
            break;
        case 70:
            closed = isClosedPolylineFlag(valueStr);
            break;
        case 42:
            // The bulge of the vertex read last: the arc of the edge it starts.
            if (done > 0 && !hasX && !hasY)
                pendingBulge = toFiniteDouble(valueStr.trimmed());
            break;
        case 10:
            x = toFiniteDouble(valueStr, &converted);
            hasX = true;
            break;
        case 20:
            y = toFiniteDouble(valueStr, &converted);
            hasY = true;
            break;
        default:
            break;
        }
        if (!converted)
            return false;
        if (!hasX || !hasY)
            continue;
        if (done == 0) {
            if (count < 2)
                return false;
            firstRow = model->rowCount();
            first = QPointF(x, y);
        }
        appendShapePoint(x, y);
        hasX = false;
        hasY = false;
        if (++done == count)
            break;
    }
    // The last vertex's bulge, the arc that closes the contour, follows its coordinates; the
    // pair that ends the entity is left for the reading loop.
    while (pairPushedBack || !stream.atEnd()) {
        if (!readPair(stream))
            return false;
        if (code == 0) {
            pairPushedBack = true;
            break;
        }
        if (code == 42)
            pendingBulge = toFiniteDouble(valueStr.trimmed());
    }
    if (closed)
        closeShape(firstRow, first);
    ++numObjects;
    return true;
}

bool CoordinateReader::readHatch(QTextStream& stream, qint64& leftOut)
{
    HatchBoundary boundary;
    while (pairPushedBack || !stream.atEnd()) {
        if (!readPair(stream))
            return false;
        if (code == 0) {
            pairPushedBack = true;
            break;
        }
        boundary.take(codeStr, valueStr.trimmed());
    }
    if (boundary.leftOut()) {
        ++leftOut;
        return true;
    }
    // A hatch whose every path is drawn by objects of the drawing would repeat their points.
    if (boundary.drawnByObjects())
        return true;
    for (const QVector<QPointF>& contour : boundary.contours()) {
        if (numObjects >= 1)
            appendSeparator();
        const int firstRow = model->rowCount();
        for (const QPointF& point : contour)
            appendPoint(point.x(), point.y(), false);
        dublicatePoint(firstRow);
        ++numObjects;
        if (tooBig)
            return false;
    }
    return true;
}
