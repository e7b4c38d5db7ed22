// Reading drawings through the two drawing import plug-ins against GDAL: 50,000 labelled
// plots in a grid (neighbours share their corners, coordinates with every digit), written as
// DXF and as MIF/MID, read by
// the object import's readers (points and designations searched, as the dialog starts) and by
// the coordinate import's reader (into its table with a view on it), each against
// `ogr2ogr -f CSV` with the geometry as WKT over the same file. Goals: reading at most twice
// ogr2ogr's time, reading and the result XML at most three times. Also the object reader's
// peak memory against the drawing's size. Each time is the best of `runs`.
// Run by hand on a release build without sanitizers: bench_drawingimport [plots] [runs]

#include "coordinatereader.h"
#include "coordinatetablemodel.h"
#include "dxfimport.h"
#include "mifimport.h"
#include "objectresultwriter.h"
#include "pointrows.h"
#include "procstatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const int columns = 250;
const double width = 20.0;
const double depth = 30.0;
const double left = 412000.0;
const double bottom = 1203000.0;

// The grid's lines carry every digit a survey gives (no two decimals of a rounded drawing);
// one line's value is the same for both plots on it, so neighbours share their corners.
double columnX(int column)
{
    return left + column * width + 0.123456789 * ((column * 7919) % 1000) / 1000.0;
}

double rowY(int row)
{
    return bottom + row * depth + 0.987654321 * ((row * 104729) % 1000) / 1000.0;
}

// The corners of plot i, counter-clockwise from the lower left.
void plotCorners(int i, double xs[4], double ys[4])
{
    const int column = i % columns;
    const int row = i / columns;
    xs[0] = columnX(column);
    ys[0] = rowY(row);
    xs[1] = columnX(column + 1);
    ys[1] = ys[0];
    xs[2] = xs[1];
    ys[2] = rowY(row + 1);
    xs[3] = xs[0];
    ys[3] = ys[2];
}

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

void writeDxf(const QString& path, int plots)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream out(&file);
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < plots; ++i) {
        double xs[4], ys[4];
        plotCorners(i, xs, ys);
        out << "0\nLWPOLYLINE\n5\n"
            << QString::number(2 * i + 100, 16).toUpper()
            << "\n100\nAcDbEntity\n8\nPlots\n100\nAcDbPolyline\n90\n4\n70\n1\n";
        for (int k = 0; k < 4; ++k)
            out << "10\n" << number(xs[k]) << "\n20\n" << number(ys[k]) << '\n';
        out << "0\nTEXT\n5\n"
            << QString::number(2 * i + 101, 16).toUpper() << "\n100\nAcDbEntity\n8\nLabels\n100\nAcDbText\n10\n"
            << number(xs[0] + width / 2) << "\n20\n"
            << number(ys[0] + depth / 2) << "\n40\n2.5\n1\nZU" << i + 1 << '\n';
    }
    out << "0\nENDSEC\n0\nEOF\n";
}

void writeMif(const QString& path, int plots)
{
    QFile mif(path);
    mif.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream out(&mif);
    QString midPath = path;
    midPath[midPath.size() - 1] = QLatin1Char('d');
    QFile mid(midPath);
    mid.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream records(&mid);
    out << "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" Bounds (0, 0) "
           "(10000000, 10000000)\nColumns 1\n  name Char(20)\nData\n\n";
    for (int i = 0; i < plots; ++i) {
        double xs[4], ys[4];
        plotCorners(i, xs, ys);
        out << "Region 1\n  5\n";
        for (int k = 0; k <= 4; ++k)
            out << number(xs[k % 4]) << ' ' << number(ys[k % 4]) << '\n';
        out << "    Pen (1,2,0)\n    Brush (1,0,16777215)\n    Center " << number(xs[0] + width / 2) << ' '
            << number(ys[0] + depth / 2) << '\n';
        records << "\"ZU" << i + 1 << "\"\n";
    }
}

// Seconds, the best of `runs` calls.
double best(int runs, const std::function<void()>& call)
{
    double result = 1e300;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        call();
        result = std::min(result, timer.nsecsElapsed() / 1e9);
    }
    return result;
}

double ogr2ogrTime(const QString& drawing, const QString& folder, int runs)
{
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    return best(runs, [&] {
        const QString csv = folder + QStringLiteral("/out.csv");
        QFile::remove(csv);
        QProcess process;
        process.start(ogr2ogr,
            { QStringLiteral("-f"), QStringLiteral("CSV"), csv, drawing, QStringLiteral("-lco"),
                QStringLiteral("GEOMETRY=AS_WKT") });
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            std::fprintf(stderr, "ogr2ogr failed: %s\n", process.readAllStandardError().constData());
    });
}

struct Timing
{
    double read = 0.0;
    double withXml = 0.0;
    int rows = 0;
};

// The result writer as the dialog sets it up for a plain object table.
ObjectResultWriter plainWriter()
{
    ObjectResultWriter writer;
    writer.geometryInfo = GeometryInfo { 0, 1, 2, 0 };
    writer.tableName = QStringLiteral("Objects");
    writer.coordTableName = QStringLiteral("Coords");
    return writer;
}

// Reads a drawing as the object import's dialog does when it first opens, counting the
// result's size as it goes.
void readObjects(const QString& drawing, bool dxf, QVector<DefPolygon>& objects)
{
    const ObjectResultWriter writer = plainWriter();
    std::unique_ptr<MapImport> reader;
    if (dxf)
        reader = std::make_unique<DxfImport>();
    else
        reader = std::make_unique<MifImport>();
    reader->objectFileName = drawing;
    reader->searchPointDefs = true;
    reader->pointPref = QStringLiteral("н");
    reader->pointStartNum = 1;
    reader->searchObjectDefs = true;
    reader->objectPref = QStringLiteral(":ЗУ");
    reader->objectStartNum = 1;
    reader->setEncoding("Default");
    reader->result = &objects;
    reader->resultWriter = &writer;
    if (!reader->importMap())
        std::fprintf(stderr, "the drawing did not read\n");
}

Timing objectImport(const QString& drawing, bool dxf, int runs)
{
    Timing timing;
    timing.read = best(runs, [&] {
        QVector<DefPolygon> objects;
        readObjects(drawing, dxf, objects);
        timing.rows = objects.size();
    });
    timing.withXml = best(runs, [&] {
        QVector<DefPolygon> objects;
        readObjects(drawing, dxf, objects);
        if (plainWriter().write(objects).isEmpty())
            std::fprintf(stderr, "no result text\n");
    });
    return timing;
}

Timing coordinateImport(const QString& drawing, bool dxf, int runs)
{
    Timing timing;
    auto read = [&](bool xml) {
        CoordinateTableModel model({ QStringLiteral("N"), QStringLiteral("X"), QStringLiteral("Y") }, nullptr);
        // The dialog's table watches the model as it fills.
        QTableView view;
        view.setModel(&model);
        CoordinateReader reader(&model);
        const QString stop = dxf ? reader.readDxfFile(drawing) : reader.readMifFile(drawing);
        if (!stop.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(stop));
        timing.rows = model.rowCount();
        if (xml && pointRowsXml(model).isEmpty())
            std::fprintf(stderr, "no result text\n");
    };
    timing.read = best(runs, [&] { read(false); });
    timing.withXml = best(runs, [&] { read(true); });
    return timing;
}

void report(const char* what, const Timing& timing, double floor)
{
    std::printf("%-34s %8.3f s  %5.2fx   with XML %8.3f s  %5.2fx   (%d rows)\n", what, timing.read,
        timing.read / floor, timing.withXml, timing.withXml / floor, timing.rows);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_drawingimport: ms to read a drawing of labelled plots as DXF and as MIF/MID through both "
                "drawing imports, against ogr2ogr over the same file, and the object reader's peak memory\n");
    std::fflush(stdout);
    const int plots = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("plots.dxf"));
    const QString mif = dir.filePath(QStringLiteral("plots.mif"));
    writeDxf(dxf, plots);
    writeMif(mif, plots);
    const qint64 dxfBytes = QFileInfo(dxf).size();
    std::printf(
        "%d plots: DXF %.1f MB, MIF %.1f MB, best of %d\n", plots, dxfBytes / 1e6, QFileInfo(mif).size() / 1e6, runs);

    // Memory first, while nothing else has raised the process's peak.
    const qint64 before = statusKb("VmRSS:");
    {
        QVector<DefPolygon> objects;
        readObjects(dxf, true, objects);
    }
    const qint64 peak = statusKb("VmHWM:");
    std::printf("object reader's peak memory over the DXF: %.1f MB, %.2fx the drawing\n", (peak - before) / 1024.0,
        (peak - before) * 1024.0 / dxfBytes);

    const double ogrDxf = ogr2ogrTime(dxf, dir.path(), runs);
    const double ogrMif = ogr2ogrTime(mif, dir.path(), runs);
    std::printf("%-34s %8.3f s\n%-34s %8.3f s\n", "ogr2ogr -f CSV, DXF", ogrDxf, "ogr2ogr -f CSV, MIF", ogrMif);
    report("object import, DXF", objectImport(dxf, true, runs), ogrDxf);
    report("object import, MIF", objectImport(mif, false, runs), ogrMif);
    report("coordinate import, DXF", coordinateImport(dxf, true, runs), ogrDxf);
    report("coordinate import, MIF", coordinateImport(mif, false, runs), ogrMif);
    return 0;
}
