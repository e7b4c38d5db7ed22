#include "mapimport.h"

#include "boundedline.h"
#include "cutdrawing.h"
#include "objectresultwriter.h"
#include "pointlabels.h"
#include "statusrelay.h"

#include <QDir>
#include <QPointF>
#include <QTextCodec>
#include <QtDebug>

#include <algorithm>
#include <iterator>
#include <limits>

MapImport::MapImport()
    : codec(QTextCodec::codecForLocale())
{ }

MapImport::~MapImport() = default;

void MapImport::setEncoding(const QByteArray& name)
{
    encoding = name;
    if (QTextCodec* named = QTextCodec::codecForName(name))
        codec = named;
}

bool MapImport::openInFile(const QString& fileName)
{
    inFile.close();
    inFile.setFileName(fileName);
    if (!inFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Drawing reader: cannot open" << fileName << inFile.errorString();
        report(QString::fromUtf8("Ошибка открытия файла %1").arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    inputLineEnded = endsWithLineEnd(inFile);
    inStream.setDevice(&inFile);
    inStream.setCodec(codec);
    lineNum = 0;
    return true;
}

bool MapImport::importMap()
{
    points.clear();
    if (searchPointDefs) {
        if (openInFile(pointDrawingName())) {
            const bool loaded = loadPoints();
            inStream.setDevice(nullptr);
            inFile.close();
            if (!loaded)
                return false;
            collectPointLabels(givenNames);
            // The user chose the point file for its names: one that gives none is said, or
            // every vertex would take a new name unnoticed.
            if (!pointFileName.isEmpty() && !pointLabelsFound())
                report(QString::fromUtf8("Внимание: в файле точек %1 не найдено ни одного обозначения точки, "
                                         "точкам даны новые обозначения.")
                           .arg(QDir::toNativeSeparators(pointFileName)));
        }
    }
    sortAndThinPoints();
    const int repeated = keepEachNameAtOnePlace(points);
    if (repeated > 0)
        report(repeatedPointNamesLine(pointDrawingName(), repeated));

    if (!openInFile(objectFileName))
        return false;
    if (resultWriter)
        countResult(resultWriter->tableLength());
    unnamedObjects = 0;
    const bool loaded = loadPolygons();
    mergeNewPoints();
    inStream.setDevice(nullptr);
    inFile.close();
    // A name made up where the user asked for the drawing's own is told, not slipped in.
    if (unnamedObjects > 0)
        report(unnamedObjectsLine(objectFileName, unnamedObjects));
    return loaded && !tooBig && !cut;
}

void MapImport::collectPointLabels(QSet<QString>& names) const
{
    for (const DefPoint& point : points) {
        if (!point.def.isEmpty())
            names.insert(point.def.toCaseFolded());
    }
}

bool MapImport::pointLabelsFound() const
{
    return std::any_of(points.cbegin(), points.cend(), [](const DefPoint& point) { return !point.def.isEmpty(); });
}

QString MapImport::pointDrawingName() const
{
    return pointFileName.isEmpty() ? objectFileName : pointFileName;
}

void MapImport::tellUnplacedLabels(int count)
{
    if (count <= 0)
        return;
    report(unplacedLabelsLine(pointDrawingName(), count));
}

void MapImport::countResult(qint64 length)
{
    if (!resultWriter || tooBig)
        return;
    resultLength += length;
    if (resultLength > resultWriter->limit) {
        qDebug() << "Drawing reader: the result passes its limit at line" << lineNum;
        report(resultWriter->tooBigLine());
        tooBig = true;
    }
}

bool MapImport::countKept(const DefPoint& point)
{
    if (!resultWriter || tooBig)
        return !tooBig;
    // A kept point or label is worth keeping only for a vertex it names, which is a row.
    keptLength += resultWriter->pointLength(point);
    if (keptLength > resultWriter->limit) {
        qDebug() << "Drawing reader: the kept points and labels pass the limit at line" << lineNum;
        report(resultWriter->tooBigLine());
        tooBig = true;
    }
    return !tooBig;
}

void MapImport::uncountKept(const QVector<DefPoint>& dropped)
{
    if (!resultWriter || tooBig)
        return;
    for (const DefPoint& point : dropped)
        keptLength -= resultWriter->pointLength(point);
}

void MapImport::sortAndThinPoints()
{
    if (points.isEmpty())
        return;
    std::sort(points.begin(), points.end());
    // A point goes when it lies together with any point kept before it, not only with the last
    // one: (10, 0), (10, 10) and (10.005, 0.005) come in that order. Only the columns of kept
    // points within the tolerance to its left are looked at, each by a bisection on Y.
    auto byX = [](const DefPoint& p, double x) { return p.x < x; };
    auto byY = [](const DefPoint& p, double y) { return p.y < y; };
    auto liesWithKept = [&](int keptEnd, const DefPoint& point) {
        const auto end = points.cbegin() + keptEnd;
        for (auto column = std::lower_bound(points.cbegin(), end, point.x - DefPoint::epsilon, byX); column != end;) {
            const double x = column->x;
            const auto columnEnd = std::upper_bound(column, end, x, [](double value, const DefPoint& p) {
                return value < p.x;
            });
            const auto near = std::lower_bound(column, columnEnd, point.y - DefPoint::epsilon, byY);
            if (near != columnEnd && near->isSamePlace(point))
                return true;
            column = columnEnd;
        }
        return false;
    };
    int kept = 0;
    for (int i = 1; i < points.size(); ++i) {
        if (!liesWithKept(kept + 1, points.at(i)))
            points[++kept] = points.at(i);
    }
    points.resize(kept + 1);
}

void MapImport::appendVert(double x, double y, bool closing)
{
    QVector<DefPoint>& contour = result->last().contours.last();
    DefPoint vertex;
    vertex.x = x;
    vertex.y = y;
    if (closing && !contour.isEmpty()) {
        vertex.def = contour.first().def;
    } else {
        DefPoint* known = findKnownPoint(x, y);
        if (known && known->isSamePlace(vertex)) {
            // A marker or a corner the drawing leaves unnamed is named where a vertex first
            // meets it, and every later vertex there takes the same name.
            if (known->def.isEmpty())
                known->def = newPointName();
            vertex.def = known->def;
        } else {
            vertex.def = newPointName();
            addNewPoint(vertex);
        }
    }
    contour.append(vertex);
    if (resultWriter)
        countResult(resultWriter->pointLength(vertex));
}

QString MapImport::newPointName()
{
    // The points' own designations only: texts read for the objects name no point.
    if (!givenNamesKnown) {
        MapImport::collectPointLabels(givenNames);
        givenNamesKnown = true;
    }
    // A drawing's own "н1" elsewhere would put two places under one name: its number is skipped,
    // in either letter case, which the coordinate table marks as the same name.
    for (;;) {
        const QString name = QStringLiteral("%1%2").arg(pointPref).arg(pointStartNum);
        const bool last = pointStartNum == std::numeric_limits<qint32>::max();
        stepCounter(pointStartNum);
        if (last || !givenNames.contains(name.toCaseFolded()))
            return name;
    }
}

DefPoint* MapImport::findKnownPoint(double x, double y)
{
    // Only a point this near can lie within the tolerance in x and in y (the reach is a little
    // more than the corner's distance, rounding aside), so the nearest point of all names the
    // vertex exactly when the nearest within reach does.
    const double reach = DefPoint::epsilon * 1.5;
    // The nearest at or past the vertex's x, the first in list order among equals, and the
    // nearest before it, the last in list order among equals.
    DefPoint* after = nullptr;
    double afterDistance = 0.0;
    DefPoint* before = nullptr;
    double beforeDistance = 0.0;
    auto byX = [](const DefPoint& p, double value) { return p.x < value; };
    auto search = [&](QVector<DefPoint>& list) {
        auto byPlace = [](const DefPoint& p, const QPointF& place) {
            return p.x < place.x() || (p.x == place.x() && p.y < place.y());
        };
        auto beforeX = [](double value, const DefPoint& p) { return value < p.x; };
        const auto end = list.end();
        auto it = std::lower_bound(list.begin(), end, x - reach, byX);
        // Column by column (points of one x), only the rows within reach of y.
        while (it != end && it->x <= x + reach) {
            const double column = it->x;
            for (it = std::lower_bound(it, end, QPointF(column, y - reach), byPlace);
                 it != end && it->x == column && it->y <= y + reach; ++it) {
                const double dx = it->x - x;
                const double dy = it->y - y;
                const double distance = dx * dx + dy * dy;
                if (distance > reach * reach)
                    continue;
                if (it->x >= x) {
                    if (!after || distance < afterDistance || (distance == afterDistance && *it < *after)) {
                        after = &*it;
                        afterDistance = distance;
                    }
                } else if (!before || distance < beforeDistance || (distance == beforeDistance && *before < *it)) {
                    before = &*it;
                    beforeDistance = distance;
                }
            }
            it = std::upper_bound(it, end, column, beforeX);
        }
    };
    search(points);
    for (QVector<DefPoint>& run : newPointRuns)
        search(run);
    if (!after || !before)
        return after ? after : before;
    if (afterDistance != beforeDistance)
        return afterDistance < beforeDistance ? after : before;

    // An exact tie goes as a walk out from the lower bound (the first point whose x is not less
    // than the vertex's) would find it: that point, then the one just before it, then the rest
    // past it, then the rest before. Only the first two can beat the side they are not on.
    bool afterIsLowerBound = true;
    bool beforeIsJustBefore = true;
    auto place = [&](const QVector<DefPoint>& list) {
        const auto lower = std::lower_bound(list.cbegin(), list.cend(), x, byX);
        if (lower != list.cend() && *lower < *after)
            afterIsLowerBound = false;
        if (lower != list.cbegin() && *before < *(lower - 1))
            beforeIsJustBefore = false;
    };
    place(points);
    for (const QVector<DefPoint>& run : newPointRuns)
        place(run);
    return afterIsLowerBound || !beforeIsJustBefore ? after : before;
}

void MapImport::addNewPoint(const DefPoint& point)
{
    // Like adding one to a binary number: full runs merge into the next empty one.
    QVector<DefPoint> carry { point };
    for (QVector<DefPoint>& run : newPointRuns) {
        if (run.isEmpty()) {
            run.swap(carry);
            return;
        }
        QVector<DefPoint> merged;
        merged.reserve(run.size() + carry.size());
        std::merge(run.cbegin(), run.cend(), carry.cbegin(), carry.cend(), std::back_inserter(merged));
        carry.swap(merged);
        run.clear();
    }
    newPointRuns.append(carry);
}

void MapImport::mergeNewPoints()
{
    for (const QVector<DefPoint>& run : qAsConst(newPointRuns)) {
        QVector<DefPoint> merged;
        merged.reserve(points.size() + run.size());
        std::merge(points.cbegin(), points.cend(), run.cbegin(), run.cend(), std::back_inserter(merged));
        points.swap(merged);
    }
    newPointRuns.clear();
}

void MapImport::setLastPolygonDef(const QString& def)
{
    setPolygonDef(result->size() - 1, def);
}

void MapImport::setPolygonDef(int index, const QString& def)
{
    QString designation = def;
    if (designation.isEmpty()) {
        designation = QStringLiteral("%1%2").arg(objectPref).arg(objectStartNum);
        stepCounter(objectStartNum);
        if (searchObjectDefs)
            ++unnamedObjects;
    }
    (*result)[index].def = designation;
    if (resultWriter)
        countResult(resultWriter->objectLength(designation) - resultWriter->objectLength(QString()));
}

void MapImport::appendEmptyPolygon()
{
    result->append(DefPolygon());
    // The row without its designation, which is counted when it is given.
    if (resultWriter)
        countResult(resultWriter->objectLength(QString()));
}

void MapImport::appendEmptyContour()
{
    // The empty row stands between contours only.
    if (resultWriter && !result->last().contours.isEmpty())
        countResult(ObjectResultWriter::separatorLength);
    result->last().contours.append(QVector<DefPoint>());
}

void MapImport::resetInFileStream()
{
    inStream.seek(0);
    inStream.setCodec(codec);
    lineNum = 0;
}

bool MapImport::readInLine()
{
    if (tooBig || cut) {
        line.clear();
        return false;
    }
    stepCounter(lineNum);
    return readBoundedLine(inStream, line);
}

void MapImport::stepCounter(qint32& counter)
{
    // A file of more lines than the counter holds keeps its last number rather than wrapping.
    if (counter < std::numeric_limits<qint32>::max())
        ++counter;
}

void MapImport::report(const QString& statusLine)
{
    // Both passes may meet the same fault, a missing file or a collection.
    if (tooBig || cut || toldLines.contains(statusLine))
        return;
    toldLines.insert(statusLine);
    reported = true;
    contourfeed::showStatus(statusLine);
}

void MapImport::reportCut(const QString& fileName, qint64 line)
{
    if (tooBig || cut)
        return;
    qDebug() << "Drawing reader:" << fileName << "ends inside its data at line" << line;
    report(cutDrawingLine(fileName, line));
    cut = true;
}
