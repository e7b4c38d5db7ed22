#pragma once

#include "hangceiling.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs a drawing-writing peer; an empty result means it ran and succeeded.
inline QString runPeer(const QString& program, const QStringList& arguments, const QString& workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(hangCeilingMs))
        return QStringLiteral("%1 does not start: %2").arg(program, process.errorString());
    if (!process.waitForFinished(hangCeilingMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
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
