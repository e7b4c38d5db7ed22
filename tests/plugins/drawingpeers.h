#pragma once

#include "hangceiling.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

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
// and its parts, each a list of points: the rings of a polygon, the lines of a multi-line; for
// a DXF block reference the "tag value" pairs of its attributes; its fields' values in order.
struct PeerObject
{
    QString kind;
    QVector<QVector<QPointF>> parts;
    QStringList attributes;
    QStringList values;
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
    // A DXF block reference is one point with its attributes, not the block's shapes inlined;
    // the blocks themselves come in a layer of their own, which is no object of the drawing.
    const QString failure = runPeer(ogrinfo,
        { QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), QStringLiteral("--config"),
            QStringLiteral("DXF_INLINE_BLOCKS"), QStringLiteral("FALSE"), path },
        QStringLiteral("/"), &output);
    if (!failure.isEmpty())
        return failure;
    static const QStringList kinds = { QStringLiteral("POINT"), QStringLiteral("LINESTRING"), QStringLiteral("POLYGON"),
        QStringLiteral("MULTIPOINT"), QStringLiteral("MULTILINESTRING"), QStringLiteral("MULTIPOLYGON") };
    bool blocks = false;
    QStringList attributes;
    // "  name (String) = ЗУ1", before the geometry of its object.
    static const QRegularExpression field(QStringLiteral("^  \\S+ \\(\\w+\\) = (.*)$"));
    QStringList values;
    for (const QByteArray& raw : output.split('\n')) {
        if (raw.startsWith("OGRFeature("))
            values.clear();
        const QRegularExpressionMatch value = field.match(QString::fromUtf8(raw));
        if (value.hasMatch())
            values.append(value.captured(1));
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("Layer name: ")))
            blocks = line == QLatin1String("Layer name: blocks");
        // "BlockAttributes (StringList) = (2:N 1,H 2.5)", before the point it belongs to.
        if (line.startsWith(QLatin1String("BlockAttributes (StringList) = ("))) {
            const QString list = line.section(QLatin1String(" = ("), 1).chopped(1);
            attributes = list.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
        }
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        if (blocks || !kinds.contains(kind))
            continue;
        PeerObject object;
        object.kind = kind;
        object.attributes = attributes;
        attributes.clear();
        object.values = values;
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

// The lines among the peer's objects, with the point it doubles where an arc starts taken out.
inline QVector<PeerObject> peerLines(const QVector<PeerObject>& objects)
{
    QVector<PeerObject> lines;
    for (const PeerObject& object : objects) {
        if (object.kind != QLatin1String("LINESTRING"))
            continue;
        lines.append(object);
        for (QVector<QPointF>& part : lines.last().parts)
            part.erase(std::unique(part.begin(), part.end()), part.end());
    }
    return lines;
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

// Writes `input` as `inputName` into `folder` and has ogr2ogr turn it into a drawing there:
// `arguments` name the format and the files. An empty result means it did.
inline QString ogr2ogrFrom(
    const QString& folder, const QString& inputName, const QByteArray& input, const QStringList& arguments)
{
    writeFile(folder + QLatin1Char('/') + inputName, input);
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr2ogr.isEmpty())
        return QStringLiteral("ogr2ogr (gdal-bin) is needed");
    return runPeer(ogr2ogr, arguments, folder);
}

// The same for a GeoJSON text, written as `stem`.geojson.
inline QString ogr2ogrFromGeoJson(
    const QString& folder, const QString& stem, const char* geoJson, const QStringList& arguments)
{
    return ogr2ogrFrom(folder, stem + QStringLiteral(".geojson"), geoJson, arguments);
}

// A MIF file `stem`.mif with its MID file, as MapInfo writes them, made of `input` written as
// `inputName`; `options` go after the files (a layer's name, its encoding).
inline QString mifFrom(const QString& folder, const QString& stem, const QString& inputName, const QByteArray& input,
    const QStringList& options = {})
{
    return ogr2ogrFrom(folder, inputName, input,
        QStringList({ QStringLiteral("-f"), QStringLiteral("MapInfo File"), stem + QStringLiteral(".mif"), inputName,
            QStringLiteral("-dsco"), QStringLiteral("FORMAT=MIF") })
            + options);
}

// The same made of a GeoJSON text.
inline QString mifFromGeoJson(
    const QString& folder, const QString& stem, const char* geoJson, const QStringList& options = {})
{
    return mifFrom(folder, stem, stem + QStringLiteral(".geojson"), geoJson, options);
}

// Three objects of a one-column table of numbers, the last without its value.
const char* const nullLastGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"n":1},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","properties":{"n":2},"geometry":{"type":"Polygon","coordinates":[[[10,0],[20,0],[20,10],[10,10],[10,0]]]}},
{"type":"Feature","properties":{"n":null},"geometry":{"type":"LineString","coordinates":[[0,20],[5,25],[7,26]]}}
]})";

// A plot with a hole, which ogr2ogr writes to DXF as a HATCH.
const char* const holedPlotGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[4,2],[4,4],[2,2]]]}}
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

// Has ezdxf write the drawing `path` by `script` (its arguments: the file, then `version`
// when one is given), the script kept beside it; an empty result means it did.
inline QString writeWithEzdxf(const char* script, const QString& path, const QString& version = QString())
{
    const QString python = ezdxfPython();
    if (python.isEmpty())
        return QStringLiteral("python3-ezdxf is needed");
    const QString scriptPath = path + QStringLiteral(".py");
    writeFile(scriptPath, script);
    QStringList arguments { scriptPath, path };
    if (!version.isEmpty())
        arguments.append(version);
    return runPeer(python, arguments, QFileInfo(path).absolutePath());
}

// One row per DXF version the tests have ezdxf write: R12 (no LWPOLYLINE, no MTEXT, a
// Western code page), R2000, R2010 and R2018 (UTF-8).
inline void addEzdxfVersionRows()
{
    QTest::addColumn<QString>("version");
    for (const char* version : { "R12", "R2000", "R2010", "R2018" })
        QTest::newRow(version) << QString::fromLatin1(version);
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

// A survey drawing as ezdxf writes it in the version given (argument 2): plot ЗУ1 a closed 3D
// POLYLINE (flags 9) with marker blocks whose attributes number its corners and its name in the
// middle; plot ЗУ2 beside it, a closed polyline with linetype generation (flags 129) whose
// outer edge is an arc, its own corners labelled by texts and no markers, its name an MTEXT
// with formatting codes (a TEXT in R12, which has none); an ARC and a CIRCLE last. R12 is
// written in its default code page, Windows-1252, so its Cyrillic texts are \U+ escapes.
const char* const surveyScript = R"(import sys, ezdxf
version = sys.argv[2]
doc = ezdxf.new(version)
msp = doc.modelspace()
mark = doc.blocks.new(name='MARK')
mark.add_circle((0, 0), 0.2)
mark.add_attdef('N', (0.3, 0.3), dxfattribs={'height': 0.5})
for number, corner in enumerate([(0, 0), (10, 0), (10, 10), (0, 10)], 1):
    msp.add_blockref('MARK', corner).add_auto_attribs({'N': str(number)})
msp.add_polyline3d([(0, 0, 1), (10, 0, 1), (10, 10, 1), (0, 10, 1)], close=True)
msp.add_text('ЗУ1', dxfattribs={'insert': (4, 5)})
plot = [(10, 0, 0), (20, 0, 0.5), (20, 10, 0), (10, 10, 0)]
if version == 'R12':
    second = msp.add_polyline2d([(x, y) for x, y, b in plot], close=True)
    for vertex, (x, y, b) in zip(second.vertices, plot):
        vertex.dxf.bulge = b
    msp.add_text('ЗУ2', dxfattribs={'insert': (14, 5)})
else:
    second = msp.add_lwpolyline(plot, format='xyb', close=True)
    msp.add_mtext('{\\H1.5x;\\fArial|b1;ЗУ}2', dxfattribs={'insert': (14, 5)})
second.dxf.flags = second.dxf.flags | 128
msp.add_text('н5', dxfattribs={'insert': (20.4, -0.6)})
msp.add_text('н6', dxfattribs={'insert': (20.4, 10.4)})
msp.add_arc((50, 50), 5, 0, 90)
msp.add_circle((70, 70), 3)
doc.saveas(sys.argv[1])
)";

// Arcs as bulges of polylines, in the version given (argument 2): an open polyline of a
// counter-clockwise arc and a clockwise one, a closed one whose closing edge is a half circle,
// and two arcs of more than half a turn, clockwise and counter-clockwise. R12 writes them as
// POLYLINE vertices.
const char* const bulgeScript = R"(import sys, ezdxf
version = sys.argv[2]
doc = ezdxf.new(version)
msp = doc.modelspace()
shapes = [([(0, 20, 0.5), (10, 20, -0.25), (20, 20, 0)], False),
          ([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 1)], True),
          ([(30, 0, -2), (40, 0, 0)], False),
          ([(50, 0, 2), (60, 0, 0)], False)]
for points, closed in shapes:
    if version == 'R12':
        line = msp.add_polyline2d([(x, y) for x, y, b in points], close=closed)
        for vertex, (x, y, b) in zip(line.vertices, points):
            vertex.dxf.bulge = b
    else:
        msp.add_lwpolyline(points, format='xyb', close=closed)
doc.saveas(sys.argv[1])
)";
