#pragma once

#include "hangceiling.h"
#include "testfiles.h"

#include <QFile>
#include <QPointF>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

// Runs a drawing peer; an empty result means it ran and succeeded. `output` gets what it wrote.
inline QString runPeer(
    const QString& program, const QStringList& arguments, const QString& workDir, QByteArray* output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(hangCeilingMs))
        return QStringLiteral("%1 does not start: %2").arg(program, process.errorString());
    if (!process.waitForFinished(hangCeilingMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
    if (output)
        *output = process.readAll();
    return QString();
}

// One object of a drawing as ogrinfo reads it: its geometry's kind (POLYGON, LINESTRING, ...)
// and its parts, each a list of points: the rings of a polygon, the lines of a multi-line.
struct PeerObject
{
    QString kind;
    QVector<QVector<QPointF>> parts;
};

// The objects of the drawing `path` as ogrinfo reads them, in the drawing's order; an empty
// result means it did.
inline QString ogrinfoObjects(const QString& path, QVector<PeerObject>& objects)
{
    objects.clear();
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (ogrinfo.isEmpty())
        return QStringLiteral("ogrinfo (gdal-bin) is needed");
    QByteArray output;
    const QString failure = runPeer(ogrinfo,
        { QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), path }, QStringLiteral("/"), &output);
    if (!failure.isEmpty())
        return failure;
    static const QStringList kinds = { QStringLiteral("POINT"), QStringLiteral("LINESTRING"), QStringLiteral("POLYGON"),
        QStringLiteral("MULTIPOINT"), QStringLiteral("MULTILINESTRING"), QStringLiteral("MULTIPOLYGON") };
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        if (!kinds.contains(kind))
            continue;
        PeerObject object;
        object.kind = kind;
        // The innermost brackets hold the points of one part.
        QString part;
        bool inPart = false;
        for (const QChar c : line.mid(kind.size())) {
            if (c == QLatin1Char('(')) {
                inPart = true;
                part.clear();
            } else if (c == QLatin1Char(')') && inPart) {
                inPart = false;
                QVector<QPointF> points;
                for (const QString& pair : part.split(QLatin1Char(','))) {
                    const QStringList xy = pair.simplified().split(QLatin1Char(' '));
                    points.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
                }
                object.parts.append(points);
            } else if (inPart) {
                part.append(c);
            }
        }
        objects.append(object);
    }
    return QString();
}

// How `parts`, an import's contours, differ from the peer's reading of the same object:
// their count, each one's points and so whether it is closed. Empty when they agree.
inline QString differenceFromPeer(const QVector<QVector<QPointF>>& parts, const PeerObject& peer)
{
    if (parts.size() != peer.parts.size())
        return QStringLiteral("%1 parts, the peer reads %2").arg(parts.size()).arg(peer.parts.size());
    for (int p = 0; p < parts.size(); ++p) {
        const QVector<QPointF>& ours = parts.at(p);
        const QVector<QPointF>& theirs = peer.parts.at(p);
        if (ours.size() != theirs.size())
            return QStringLiteral("part %1: %2 points, the peer reads %3").arg(p).arg(ours.size()).arg(theirs.size());
        for (int i = 0; i < ours.size(); ++i) {
            // The peer writes fifteen digits at most.
            const QPointF d = ours.at(i) - theirs.at(i);
            if (qAbs(d.x()) > 1e-9 * qMax(1.0, qAbs(theirs.at(i).x()))
                || qAbs(d.y()) > 1e-9 * qMax(1.0, qAbs(theirs.at(i).y())))
                return QStringLiteral("part %1, point %2: (%3 %4), the peer reads (%5 %6)")
                    .arg(p)
                    .arg(i)
                    .arg(ours.at(i).x())
                    .arg(ours.at(i).y())
                    .arg(theirs.at(i).x())
                    .arg(theirs.at(i).y());
        }
    }
    return QString();
}

// Writes `geoJson` as `stem`.geojson into `folder` and has ogr2ogr turn it into a drawing there:
// `arguments` name the format and the files. An empty result means it did.
inline QString ogr2ogrFromGeoJson(
    const QString& folder, const QString& stem, const char* geoJson, const QStringList& arguments)
{
    writeFile(folder + QLatin1Char('/') + stem + QStringLiteral(".geojson"), geoJson);
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr2ogr.isEmpty())
        return QStringLiteral("ogr2ogr (gdal-bin) is needed");
    return runPeer(ogr2ogr, arguments, folder);
}

// The same for a MIF file `stem`.mif with its MID file, as MapInfo writes them.
inline QString mifFromGeoJson(
    const QString& folder, const QString& stem, const char* geoJson, const QStringList& options = {})
{
    return ogr2ogrFromGeoJson(folder, stem, geoJson,
        QStringList({ QStringLiteral("-f"), QStringLiteral("MapInfo File"), stem + QStringLiteral(".mif"),
            stem + QStringLiteral(".geojson"), QStringLiteral("-dsco"), QStringLiteral("FORMAT=MIF") })
            + options);
}

// Three objects of a one-column table of numbers, the last without its value.
const char* const nullLastGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"n":1},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","properties":{"n":2},"geometry":{"type":"Polygon","coordinates":[[[10,0],[20,0],[20,10],[10,10],[10,0]]]}},
{"type":"Feature","properties":{"n":null},"geometry":{"type":"LineString","coordinates":[[0,20],[5,25],[7,26]]}}
]})";

// The Python that has ezdxf: Debian's, which a Python of the user's may shadow on the path.
inline QString ezdxfPython()
{
    QStringList candidates { QStringLiteral("/usr/bin/python3") };
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates.append(onPath);
    for (const QString& python : candidates) {
        if (QFile::exists(python)
            && runPeer(python, { QStringLiteral("-c"), QStringLiteral("import ezdxf") }, QStringLiteral("/")).isEmpty())
            return python;
    }
    return QString();
}

// Writes two plots with ezdxf: a closed square ":ЗУ7" and a line ":ЗУ8" (argument: the file).
const char* const plotsDxfScript = R"(import sys, ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
msp.add_text(':ЗУ7', dxfattribs={'insert': (5, 5)})
msp.add_line((0, 20), (5.5, 25))
msp.add_text(':ЗУ8', dxfattribs={'insert': (3, 23)})
doc.saveas(sys.argv[1])
)";
