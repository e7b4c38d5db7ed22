#include "mapimport.h"

#include "boundedline.h"
#include "nearestpoint.h"
#include "statusrelay.h"

#include <QDir>
#include <QTextCodec>
#include <QtDebug>

#include <algorithm>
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
    inStream.setDevice(&inFile);
    inStream.setCodec(codec);
    lineNum = 0;
    return true;
}

bool MapImport::importMap()
{
    points.clear();
    if (searchPointDefs) {
        if (openInFile(pointFileName.isEmpty() ? objectFileName : pointFileName)) {
            const bool loaded = loadPoints();
            inStream.setDevice(nullptr);
            inFile.close();
            if (!loaded)
                return false;
        }
    }
    sortAndThinPoints();

    if (!openInFile(objectFileName))
        return false;
    const bool loaded = loadPolygons();
    inStream.setDevice(nullptr);
    inFile.close();
    return loaded;
}

void MapImport::sortAndThinPoints()
{
    if (points.isEmpty())
        return;
    std::sort(points.begin(), points.end());
    int kept = 0;
    for (int i = 1; i < points.size(); ++i) {
        if (!points.at(kept).isSamePlace(points.at(i)))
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
        const DefPoint* known = findNearestPoint(points, QPointF(x, y));
        if (known && known->isSamePlace(vertex)) {
            vertex.def = known->def;
        } else {
            vertex.def = QStringLiteral("%1%2").arg(pointPref).arg(pointStartNum);
            stepCounter(pointStartNum);
            points.insert(std::lower_bound(points.begin(), points.end(), vertex), vertex);
        }
    }
    contour.append(vertex);
}

void MapImport::setLastPolygonDef(const QString& def)
{
    QString designation = def;
    if (designation.isEmpty()) {
        designation = QStringLiteral("%1%2").arg(objectPref).arg(objectStartNum);
        stepCounter(objectStartNum);
    }
    result->last().def = designation;
}

void MapImport::appendEmptyPolygon()
{
    result->append(DefPolygon());
}

void MapImport::appendEmptyContour()
{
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
    contourfeed::showStatus(statusLine);
}
