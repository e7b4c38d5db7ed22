#include "dxfimport.h"

#include "cutdrawing.h"
#include "finitenumber.h"
#include "nearestpoint.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtDebug>

#include <algorithm>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString group(const char* name)
{
    return QLatin1String(name);
}

} // namespace

DxfImport::DxfImport() = default;

DxfImport::~DxfImport() = default;

bool DxfImport::atEndOfPairs() const
{
    return !pushedBack && atInputEnd();
}

bool DxfImport::readCodeValue()
{
    if (pushedBack) {
        pushedBack = false;
        return true;
    }
    readInLine();
    code = line.trimmed();
    if (code.isEmpty()) {
        value.clear();
        return false;
    }
    readInLine();
    value = line.trimmed();
    // Followed here, since an entity read may pass over a section's start or end.
    if (code == group("0"))
        followDxfSection(value, inSection);
    return true;
}

bool DxfImport::checkDxfFile()
{
    inSection = false;
    entitiesSeen = false;
    const bool dxf = readCodeValue() && code == group("0") && value == group("SECTION") && readCodeValue()
        && code == group("2") && value == group("HEADER");
    if (!dxf) {
        qDebug() << "DXF reader: no header section at the start of" << inFile.fileName();
        report(text("Ошибка. Файл %1 не соответствует формату DXF").arg(QDir::toNativeSeparators(inFile.fileName())));
    }
    return dxf;
}

bool DxfImport::failRead()
{
    // A file that ends inside a section was cut there, and what was read of it may be wrong
    // too: "10" cut to "1" still reads as a number.
    if (atEndOfPairs() && inSection) {
        reportCut(inFile.fileName(), lineNum);
        return false;
    }
    qDebug() << "DXF reader: cannot read the drawing at line" << lineNum;
    report(text("Ошибка чтения DXF файла в строке: %1").arg(lineNum));
    return false;
}

bool DxfImport::endOfPairs()
{
    // Some writers leave out the final "0" / "EOF" pair; one that closed every section after
    // its entities is whole. Without both the entities and the end it was cut between sections.
    if (!inSection && entitiesSeen)
        return true;
    reportCut(inFile.fileName(), lineNum);
    return false;
}

bool DxfImport::readCoordinates(QSet<QString> needed, QHash<QString, double>& numbers)
{
    while (!needed.isEmpty()) {
        if (atEndOfPairs() || !readCodeValue())
            return false;
        if (!numbers.contains(code) && !needed.contains(code))
            continue;
        bool ok = false;
        const double number = toFiniteDouble(value, &ok);
        if (!ok)
            return false;
        numbers.insert(code, number);
        needed.remove(code);
    }
    return true;
}

bool DxfImport::readPoint()
{
    QHash<QString, double> numbers;
    if (!readCoordinates({ group("10"), group("20") }, numbers))
        return false;
    DefPoint point;
    point.x = numbers.value(group("10"));
    point.y = numbers.value(group("20"));
    points.append(point);
    return countKept(point);
}

bool DxfImport::readLine()
{
    QHash<QString, double> numbers;
    if (!readCoordinates({ group("10"), group("20"), group("11"), group("21") }, numbers))
        return false;
    appendEmptyPolygon();
    appendEmptyContour();
    appendVert(numbers.value(group("10")), numbers.value(group("20")), false);
    appendVert(numbers.value(group("11")), numbers.value(group("21")), false);
    return true;
}

bool DxfImport::readVertex()
{
    QHash<QString, double> numbers;
    if (!readCoordinates({ group("10"), group("20") }, numbers))
        return false;
    appendVert(numbers.value(group("10")), numbers.value(group("20")), false);
    return true;
}

void DxfImport::closeLastContour()
{
    const QVector<DefPoint>& contour = result->last().contours.last();
    // The closing vertex repeats the first one, name and place.
    if (!contour.first().isSamePlace(contour.last()))
        appendVert(contour.first().x, contour.first().y, true);
}

bool DxfImport::readPolyline()
{
    appendEmptyPolygon();
    appendEmptyContour();
    bool closed = false;
    if (atEndOfPairs())
        return false;
    for (;;) {
        if (!readCodeValue())
            return false;
        if (code != group("0")) {
            if (code == group("70") && value == group("1"))
                closed = true;
        } else if (value == group("VERTEX")) {
            if (!readVertex())
                return false;
        } else {
            break;
        }
        if (atEndOfPairs())
            return false;
    }
    if (value != group("SEQEND") || result->last().contours.last().size() < 2)
        return false;
    if (closed)
        closeLastContour();
    return true;
}

bool DxfImport::readLwpolyline()
{
    appendEmptyPolygon();
    appendEmptyContour();
    int count = 0;
    int read = 0;
    bool closed = false;
    bool first = true;
    bool seenX = false;
    bool seenY = false;
    double x = 0.0;
    double y = 0.0;
    for (;;) {
        if (atEndOfPairs() || !readCodeValue())
            return false;
        bool ok = false;
        if (code == group("70")) {
            closed = (value.toInt() & 1) != 0;
        } else if (code == group("90")) {
            count = value.toInt(&ok);
            if (!ok)
                return false;
        } else if (code == group("10")) {
            x = toFiniteDouble(value, &ok);
            if (!ok)
                return false;
            seenX = true;
        } else if (code == group("20")) {
            y = toFiniteDouble(value, &ok);
            if (!ok)
                return false;
            seenY = true;
        } else if (code == group("0")) {
            return false;
        }
        if (!seenX || !seenY)
            continue;
        if (first && count < 2)
            return false;
        appendVert(x, y, false);
        if (++read == count)
            break;
        seenX = seenY = false;
        first = false;
    }
    if (closed)
        closeLastContour();
    return true;
}

bool DxfImport::readText()
{
    QMap<QString, QString> groups;
    while (!atEndOfPairs()) {
        if (!readCodeValue())
            return false;
        if (code == group("0")) {
            pushedBack = true;
            break;
        }
        groups.insert(code, value);
    }
    if (!groups.contains(group("10")) || !groups.contains(group("20")) || !groups.contains(group("1")))
        return false;
    bool okX = false;
    bool okY = false;
    double x = toFiniteDouble(groups.value(group("10")), &okX);
    double y = toFiniteDouble(groups.value(group("20")), &okY);
    if (!okX || !okY)
        return false;
    const int h = groups.value(group("72")).toInt();
    const int v = groups.value(group("73")).toInt();
    if ((h != 0 || v != 0) && groups.contains(group("11")) && groups.contains(group("21"))) {
        x = toFiniteDouble(groups.value(group("11")), &okX);
        y = toFiniteDouble(groups.value(group("21")), &okY);
        if (!okX || !okY)
            return false;
    }
    DefPoint label;
    label.def = decodeText(groups.value(group("1")));
    label.x = x;
    label.y = y;
    texts.append(label);
    return countKept(label);
}

QString DxfImport::decodeText(const QString& source) const
{
    static const QRegularExpression re(QStringLiteral("%%(\\d{3})"));
    QString decoded = source;
    decoded.replace(QLatin1String("%%d"), QString(QChar(0x00B0)));
    decoded.replace(QLatin1String("%%p"), QString(QChar(0x00B1)));
    decoded.replace(QLatin1String("%%c"), QString(QChar(0x00D8)));

    QVector<QRegularExpressionMatch> matches;
    auto it = re.globalMatch(decoded);
    while (it.hasNext())
        matches.append(it.next());
    for (int i = matches.size() - 1; i >= 0; --i) {
        const int n = matches.at(i).captured(1).toInt();
        if (n > 255)
            continue;
        const char byte = char(n);
        decoded.replace(matches.at(i).capturedStart(), matches.at(i).capturedLength(), codec->toUnicode(&byte, 1));
    }
    return decoded;
}

bool DxfImport::readSectionName(bool& entities)
{
    if (!readCodeValue())
        return false;
    entities = value == group("ENTITIES");
    entitiesSeen = entitiesSeen || entities;
    return true;
}

bool DxfImport::loadPoints()
{
    if (!checkDxfFile())
        return false;
    uncountKept(texts);
    texts.clear();
    bool entities = false;
    while (!atEndOfPairs()) {
        if (!readCodeValue())
            return atEndOfPairs() ? endOfPairs() : failRead();
        while (code != group("0")) {
            if (atEndOfPairs())
                return endOfPairs();
            if (!readCodeValue())
                return atEndOfPairs() ? endOfPairs() : failRead();
        }
        if (value == group("SECTION")) {
            if (!readSectionName(entities))
                return failRead();
        } else if (value == group("EOF")) {
            // What follows the end of the drawing, blank lines most often, is not read.
            return true;
        } else if (entities) {
            if (value == group("INSERT") || value == group("POINT") || value == group("CIRCLE")
                || value == group("ELLIPSE")) {
                if (!readPoint())
                    return failRead();
            } else if (value == group("TEXT")) {
                if (!readText())
                    return failRead();
            }
        }
    }
    return endOfPairs();
}

bool DxfImport::pointLabelsFound() const
{
    return !points.isEmpty()
        && std::any_of(texts.cbegin(), texts.cend(), [](const DefPoint& label) { return !label.def.isEmpty(); });
}

void DxfImport::collectPointLabels(QSet<QString>& names) const
{
    MapImport::collectPointLabels(names);
    for (const DefPoint& label : texts) {
        if (!label.def.isEmpty())
            names.insert(label.def);
    }
}

bool DxfImport::loadTextsOnly()
{
    bool entities = false;
    bool endSeen = false;
    while (!endSeen && !atEndOfPairs()) {
        if (!readCodeValue()) {
            if (atEndOfPairs())
                break;
            return failRead();
        }
        if (code != group("0"))
            continue;
        if (value == group("SECTION")) {
            if (!readSectionName(entities))
                return failRead();
        } else if (value == group("EOF")) {
            endSeen = true;
        } else if (entities && value == group("TEXT")) {
            if (!readText())
                return failRead();
        }
    }
    if (!endSeen && !endOfPairs())
        return false;
    std::sort(texts.begin(), texts.end());
    pushedBack = false;
    inSection = false;
    entitiesSeen = false;
    resetInFileStream();
    return true;
}

void DxfImport::filterObjectDefs()
{
    static const QRegularExpression pointDefRegExp(QString::fromUtf8("^[A-Za-zА-Яа-яЁё]?\\d+$"));
    QVector<DefPoint> named;
    for (const DefPoint& label : qAsConst(texts)) {
        if (!pointDefRegExp.match(label.def).hasMatch())
            named.append(label);
    }
    if (!named.isEmpty())
        texts = named;
}

void DxfImport::updatePointsDefs()
{
    if (points.isEmpty() || texts.isEmpty())
        return;
    std::sort(texts.begin(), texts.end());
    for (DefPoint& point : points) {
        if (const DefPoint* label = findNearestPoint(texts, QPointF(point.x, point.y)))
            point.def = label->def;
    }
}

void DxfImport::updateLastPolygonDef()
{
    QString designation;
    if (searchObjectDefs) {
        if (const DefPoint* label = findNearestPoint(texts, result->last().centroid()))
            designation = label->def;
    }
    setLastPolygonDef(designation);
}

void DxfImport::pointsFromPolygons()
{
    for (const DefPolygon& object : qAsConst(*result)) {
        for (const auto& contour : object.contours)
            points += contour;
    }
    sortAndThinPoints();
}

bool DxfImport::loadPolygons()
{
    if (!checkDxfFile())
        return false;
    updatePointsDefs();
    if (searchObjectDefs) {
        if (!searchPointDefs || !pointFileName.isEmpty()) {
            uncountKept(texts);
            texts.clear();
            if (!loadTextsOnly())
                return false;
        }
        filterObjectDefs();
        std::sort(texts.begin(), texts.end());
    }
    bool entities = false;
    // Block references are not read: what their blocks hold is told as left out.
    qint64 blockReferences = 0;
    auto done = [&] {
        if (blockReferences > 0)
            report(skippedBlocksLine(inFile.fileName(), blockReferences));
        return true;
    };
    while (!atEndOfPairs()) {
        if (!readCodeValue())
            return atEndOfPairs() ? endOfPairs() && done() : failRead();
        if (code != group("0"))
            continue;
        if (value == group("SECTION")) {
            if (!readSectionName(entities))
                return failRead();
            continue;
        }
        if (value == group("EOF"))
            return done();
        if (!entities)
            continue;
        bool read = true;
        if (value == group("INSERT")) {
            ++blockReferences;
            continue;
        }
        if (value == group("LINE"))
            read = readLine();
        else if (value == group("POLYLINE"))
            read = readPolyline();
        else if (value == group("LWPOLYLINE"))
            read = readLwpolyline();
        else
            continue;
        if (!read)
            return failRead();
        updateLastPolygonDef();
    }
    return endOfPairs() && done();
}
