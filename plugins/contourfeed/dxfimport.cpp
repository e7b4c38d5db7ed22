#include "dxfimport.h"

#include "cutdrawing.h"
#include "dxflabelbox.h"
#include "dxfshapes.h"
#include "dxftext.h"
#include "finitenumber.h"
#include "hatchboundary.h"
#include "nearestpoint.h"
#include "objectlabels.h"
#include "pointlabels.h"
#include "surveynumber.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Compared without making a string of it: pairs are compared by the million.
QLatin1String group(const char* name)
{
    return QLatin1String(name);
}

// The most characters of an MTEXT's pieces kept for its label.
constexpr int maxMtextPieces = 64 * 1024;

// Entities whose text is a label: the attribute of a block reference is one like a TEXT.
bool isLabel(const QString& entity)
{
    return entity == group("TEXT") || entity == group("MTEXT") || entity == group("ATTRIB");
}

// Circles whose centres are looked for among the corners; those past it are told as curves.
constexpr int maxMarkerCircles = 1 << 20;

// Entities whose vertices are the corners of an object.
bool isShape(const QString& entity)
{
    return entity == group("LINE") || entity == group("VERTEX") || entity == group("LWPOLYLINE");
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

bool DxfImport::checkDxfFile(bool& entities)
{
    inSection = false;
    entitiesSeen = false;
    // Comments may stand before the first section, and minimal writers leave the HEADER out.
    bool read = readCodeValue();
    while (read && code == group("999"))
        read = readCodeValue();
    const bool dxf = read && code == group("0") && value == group("SECTION") && readCodeValue()
        && code == group("2") && !value.isEmpty();
    entities = dxf && value == group("ENTITIES");
    entitiesSeen = entities;
    if (!dxf) {
        qDebug() << "DXF reader: no section at the start of" << inFile.fileName();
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

bool DxfImport::readEntityPairs(const std::function<bool()>& take)
{
    while (!atEndOfPairs()) {
        if (!readCodeValue())
            return false;
        if (code == group("0")) {
            pushedBack = true;
            return true;
        }
        if (!take())
            return false;
    }
    return true;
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
    appendShapeVertex(numbers.value(group("10")), numbers.value(group("20")));
    return true;
}

void DxfImport::appendPendingArc(double x, double y)
{
    const QVector<DefPoint>& contour = result->last().contours.last();
    if (!contour.isEmpty() && pendingBulge != 0.0) {
        const QPointF from(contour.last().x, contour.last().y);
        for (const QPointF& point : bulgeArcPoints(from, QPointF(x, y), pendingBulge))
            appendVert(point.x(), point.y(), false);
    }
    pendingBulge = 0.0;
}

void DxfImport::appendShapeVertex(double x, double y)
{
    appendPendingArc(x, y);
    appendVert(x, y, false);
}

void DxfImport::closeLastContour()
{
    const QVector<DefPoint>& contour = result->last().contours.last();
    // The closing vertex repeats the first one, name and place.
    if (contour.first().isSamePlace(contour.last()))
        return;
    const DefPoint first = contour.first();
    appendPendingArc(first.x, first.y);
    appendVert(first.x, first.y, true);
}

bool DxfImport::readPolyline()
{
    appendEmptyPolygon();
    appendEmptyContour();
    bool closed = false;
    pendingBulge = 0.0;
    if (atEndOfPairs())
        return false;
    for (;;) {
        if (!readCodeValue())
            return false;
        const bool vertexRead = !result->last().contours.last().isEmpty();
        if (code != group("0")) {
            // The polyline's own flags stand before its vertices; a vertex's 70 is its own
            // flags, and its 42 the bulge of the edge it starts.
            if (code == group("70") && !vertexRead)
                closed = isClosedPolylineFlag(value);
            else if (code == group("42") && vertexRead)
                pendingBulge = toFiniteDouble(value);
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
    pendingBulge = 0.0;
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
            closed = isClosedPolylineFlag(value);
        } else if (code == group("42")) {
            // The bulge of the vertex read last: the arc of the edge it starts.
            if (read > 0 && !seenX && !seenY)
                pendingBulge = toFiniteDouble(value);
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
        appendShapeVertex(x, y);
        seenX = seenY = false;
        first = false;
        if (++read == count)
            break;
    }
    // The last vertex's bulge, the arc that closes the contour, follows its coordinates.
    const bool rest = readEntityPairs([this] {
        if (code == group("42"))
            pendingBulge = toFiniteDouble(value);
        return true;
    });
    if (!rest)
        return false;
    if (closed)
        closeLastContour();
    return true;
}

bool DxfImport::readText()
{
    const QString entity = value;
    const bool mtext = entity == group("MTEXT");
    QMap<QString, QString> groups;
    // An MTEXT longer than a group holds comes in pieces of group 3 before its group 1. As a
    // label it names nothing sound past a line's length, and an endless run of pieces would
    // fill the memory: the pieces past that are passed over.
    QString pieces;
    const bool read = readEntityPairs([&] {
        if (mtext && code == group("3") && pieces.size() < maxMtextPieces)
            pieces += value;
        groups.insert(code, value);
        return true;
    });
    if (!read)
        return false;
    if (!groups.contains(group("10")) || !groups.contains(group("20")) || !groups.contains(group("1")))
        return false;
    bool okX = false;
    bool okY = false;
    double x = toFiniteDouble(groups.value(group("10")), &okX);
    double y = toFiniteDouble(groups.value(group("20")), &okY);
    if (!okX || !okY)
        return false;
    // An aligned TEXT or ATTRIB stands at its alignment point; an attribute's vertical
    // alignment is its group 74, and an MTEXT's 11 and 21 are a direction, not a place.
    const int h = groups.value(group("72")).toInt();
    const int v = groups.value(entity == group("ATTRIB") ? group("74") : group("73")).toInt();
    const bool aligned
        = !mtext && (h != 0 || v != 0) && groups.contains(group("11")) && groups.contains(group("21"));
    if (aligned) {
        x = toFiniteDouble(groups.value(group("11")), &okX);
        y = toFiniteDouble(groups.value(group("21")), &okY);
        if (!okX || !okY)
            return false;
    }
    DefPoint label;
    label.def = mtext ? mtextPlainText(pieces + groups.value(group("1")), codec) : decodeText(groups.value(group("1")));
    // A label without text names nothing: the point beside it is named anew.
    if (label.def.trimmed().isEmpty())
        return true;
    label.x = x;
    label.y = y;
    texts.append(label);
    if (isSurveyNumber(label.def)) {
        PointLabel number;
        number.def = label.def;
        number.anchor = QPointF(x, y);
        number.box = dxfLabelBox(entity, groups, number.anchor, aligned, label.def.size(), number.height);
        number.owned = insertOpen && entity == group("ATTRIB");
        number.owner = insertPlace;
        pointLabels.append(number);
    }
    return countKept(label);
}

QString DxfImport::decodeText(const QString& source) const
{
    return decodeDxfText(source, codec);
}

bool DxfImport::readCorners()
{
    const bool line = value == group("LINE");
    double x = 0.0;
    double y = 0.0;
    bool seenX = false;
    bool seenY = false;
    double endX = 0.0;
    double endY = 0.0;
    bool seenEndX = false;
    bool seenEndY = false;
    auto corner = [this](double cornerX, double cornerY) {
        DefPoint point;
        point.x = cornerX;
        point.y = cornerY;
        corners.append(point);
        return countKept(point);
    };
    return readEntityPairs([&] {
        const bool coordinate = code == group("10") || code == group("20")
            || (line && (code == group("11") || code == group("21")));
        bool ok = false;
        const double number = coordinate ? toFiniteDouble(value, &ok) : 0.0;
        if (!ok)
            return true;
        if (code == group("10")) {
            x = number;
            seenX = true;
        } else if (code == group("20")) {
            y = number;
            seenY = true;
        } else if (code == group("11")) {
            endX = number;
            seenEndX = true;
        } else {
            endY = number;
            seenEndY = true;
        }
        if (seenX && seenY) {
            seenX = seenY = false;
            if (!corner(x, y))
                return false;
        }
        if (seenEndX && seenEndY) {
            seenEndX = seenEndY = false;
            if (!corner(endX, endY))
                return false;
        }
        return true;
    });
}

bool DxfImport::readHatch(HatchBoundary& boundary)
{
    return readEntityPairs([&] {
        boundary.take(code, value);
        return true;
    });
}

bool DxfImport::readHatchCorners()
{
    HatchBoundary boundary;
    if (!readHatch(boundary))
        return false;
    for (const QVector<QPointF>& contour : boundary.contours()) {
        for (const QPointF& vertex : contour) {
            DefPoint point;
            point.x = vertex.x();
            point.y = vertex.y();
            corners.append(point);
            if (!countKept(point))
                return false;
        }
    }
    return true;
}

bool DxfImport::readHatchObject(bool& appended)
{
    appended = false;
    HatchBoundary boundary;
    if (!readHatch(boundary))
        return false;
    // A hatch whose every path is drawn by objects of the drawing would repeat those objects.
    if (boundary.drawnByObjects())
        return true;
    if (boundary.leftOut()) {
        ++hatchesLeftOut;
        return true;
    }
    const QVector<QVector<QPointF>> contours = boundary.contours();
    if (contours.isEmpty())
        return true;
    appendEmptyPolygon();
    for (const QVector<QPointF>& contour : contours) {
        appendEmptyContour();
        for (const QPointF& vertex : contour)
            appendVert(vertex.x(), vertex.y(), false);
        appendVert(contour.first().x(), contour.first().y(), true);
    }
    appended = true;
    return true;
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
    bool entities = false;
    if (!checkDxfFile(entities))
        return false;
    uncountKept(texts);
    texts.clear();
    pointLabels.clear();
    insertOpen = false;
    uncountKept(corners);
    corners.clear();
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
            // A block reference's attributes follow it, up to its SEQEND.
            const bool insert = value == group("INSERT");
            if (value != group("ATTRIB"))
                insertOpen = false;
            if (insert || value == group("POINT") || value == group("CIRCLE") || value == group("ELLIPSE")) {
                if (!readPoint())
                    return failRead();
                insertOpen = insert;
                insertPlace = QPointF(points.last().x, points.last().y);
            } else if (isLabel(value)) {
                if (!readText())
                    return failRead();
            } else if (isShape(value)) {
                if (!readCorners())
                    return failRead();
            } else if (value == group("HATCH")) {
                if (!readHatchCorners())
                    return failRead();
            }
        }
    }
    return endOfPairs();
}

bool DxfImport::pointLabelsFound() const
{
    // Only a label that looks like a point number names a point.
    const bool places = !points.isEmpty() || !corners.isEmpty();
    return places && std::any_of(texts.cbegin(), texts.cend(), [](const DefPoint& label) {
        return isSurveyNumber(label.def);
    });
}

void DxfImport::collectPointLabels(QSet<QString>& names) const
{
    MapImport::collectPointLabels(names);
    for (const DefPoint& label : texts) {
        if (!label.def.isEmpty())
            names.insert(label.def.toCaseFolded());
    }
}

bool DxfImport::loadTextsOnly(bool entities)
{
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
        } else if (entities && isLabel(value)) {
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
    QVector<DefPoint> named;
    for (const DefPoint& label : qAsConst(texts)) {
        if (!isSurveyNumber(label.def))
            named.append(label);
    }
    if (!named.isEmpty())
        texts = named;
}

void DxfImport::updatePointsDefs()
{
    // The corners are places a label may name: without a label to name them they would only
    // lengthen every look-up. The plot's name near a corner names the plot, not the corner. A
    // point drawing without a place has no point to name at all, which is told as such.
    if (pointLabels.isEmpty() || (points.isEmpty() && corners.isEmpty())) {
        uncountKept(corners);
        corners = QVector<DefPoint>();
        return;
    }
    // The markers, sorted and thinned already, are told from the bare corners by place.
    const QVector<DefPoint> markerPlaces = points;
    if (!corners.isEmpty()) {
        points += corners;
        corners.clear();
        sortAndThinPoints();
    }
    QVector<bool> markers(points.size(), false);
    for (int i = 0; i < points.size(); ++i) {
        const DefPoint* marker = findNearestPoint(markerPlaces, QPointF(points.at(i).x, points.at(i).y));
        markers[i] = marker && marker->isSamePlace(points.at(i));
    }
    tellUnplacedLabels(nameAfterLabels(points, markers, pointLabels));
    pointLabels = QVector<PointLabel>();
}

void DxfImport::nameObjects(int first, int end)
{
    // Named once all are read, since a label goes to the object nearest to it, whichever of
    // them comes first in the file.
    const QVector<int> labelOf = searchObjectDefs ? matchObjectLabels(*result, first, texts) : QVector<int>();
    for (int i = first; i < end; ++i) {
        const int label = labelOf.value(i - first, -1);
        setPolygonDef(i, label >= 0 ? texts.at(label).def : QString());
    }
}

bool DxfImport::readAttributeText(QString& text)
{
    text.clear();
    return readEntityPairs([&] {
        if (code == group("1"))
            text = decodeText(value);
        return true;
    });
}

bool DxfImport::readCircleCentre(DefPoint& centre)
{
    bool seenX = false;
    bool seenY = false;
    const bool read = readEntityPairs([&] {
        if (code == group("10"))
            centre.x = toFiniteDouble(value, &seenX);
        else if (code == group("20"))
            centre.y = toFiniteDouble(value, &seenY);
        return true;
    });
    // A circle without its centre is no marker: it is told.
    if (!seenX || !seenY)
        centre.x = std::numeric_limits<double>::quiet_NaN();
    return read;
}

qint64 DxfImport::circlesOffCorners(QVector<DefPoint>& circles) const
{
    QVector<DefPoint> corners;
    for (const DefPolygon& object : qAsConst(*result)) {
        for (const auto& contour : object.contours)
            corners += contour;
    }
    std::sort(corners.begin(), corners.end());
    qint64 off = 0;
    for (const DefPoint& centre : qAsConst(circles)) {
        const DefPoint* corner = findNearestPoint(corners, QPointF(centre.x, centre.y));
        if (!corner || !corner->isSamePlace(centre))
            ++off;
    }
    circles.clear();
    return off;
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
    const int first = result->size();
    objectsRead = first;
    const bool read = readObjects();
    // The objects read whole before a fault are kept, and named; the one it broke off is not.
    nameObjects(first, objectsRead);
    return read;
}

bool DxfImport::readObjects()
{
    bool entities = false;
    if (!checkDxfFile(entities))
        return false;
    updatePointsDefs();
    if (searchObjectDefs) {
        if (!searchPointDefs || !pointFileName.isEmpty()) {
            uncountKept(texts);
            texts.clear();
            if (!loadTextsOnly(entities))
                return false;
            // Read again from the start of the file.
            entities = false;
        }
        filterObjectDefs();
        std::sort(texts.begin(), texts.end());
    }
    // Block references and curves are not read: what their blocks hold and the curves are
    // told as left out. A reference numbered by its attribute and a circle on a corner are the
    // surveyor's point markers, which leave nothing out.
    qint64 blockReferences = 0;
    qint64 curves = 0;
    bool insertOpen = false;
    QVector<DefPoint> circles;
    hatchesLeftOut = 0;
    auto done = [&] {
        curves += circlesOffCorners(circles);
        if (blockReferences > 0)
            report(skippedBlocksLine(inFile.fileName(), blockReferences));
        if (curves > 0)
            report(skippedCurvesLine(inFile.fileName(), curves));
        if (hatchesLeftOut > 0)
            report(skippedHatchesLine(inFile.fileName(), hatchesLeftOut));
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
        if (value == group("ATTRIB")) {
            QString number;
            if (!readAttributeText(number))
                return failRead();
            if (insertOpen && isSurveyNumber(number)) {
                --blockReferences;
                insertOpen = false;
            }
            continue;
        }
        insertOpen = value == group("INSERT");
        if (insertOpen) {
            ++blockReferences;
            continue;
        }
        if (value == group("CIRCLE") && circles.size() < maxMarkerCircles) {
            DefPoint centre;
            if (!readCircleCentre(centre))
                return failRead();
            circles.append(centre);
            continue;
        }
        if (isSkippedDxfCurve(value)) {
            ++curves;
            continue;
        }
        if (value == group("LINE"))
            read = readLine();
        else if (value == group("POLYLINE"))
            read = readPolyline();
        else if (value == group("LWPOLYLINE"))
            read = readLwpolyline();
        else if (value == group("HATCH")) {
            bool appended = false;
            read = readHatchObject(appended);
            if (read && !appended)
                continue;
        } else
            continue;
        if (!read)
            return failRead();
        objectsRead = result->size();
    }
    return endOfPairs() && done();
}
