#pragma once

#include "defpoint.h"
#include "defpolygon.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QVector>

class QTextCodec;

// The common part of the drawing readers: the point pass and the object pass over the
// drawings, the point list that names every vertex, and the designations the drawing lacks.
// The caller sets the public fields, calls setEncoding and then importMap once.
class MapImport
{
public:
    MapImport();
    virtual ~MapImport();
    MapImport(const MapImport&) = delete;
    MapImport& operator=(const MapImport&) = delete;

    bool importMap();
    void setEncoding(const QByteArray& name);

    bool searchPointDefs = false;
    QString pointPref;
    qint32 pointStartNum = 0;
    bool searchObjectDefs = false;
    QString objectPref;
    qint32 objectStartNum = 0;
    QString objectFileName;
    QString pointFileName;
    QVector<DefPolygon>* result = nullptr;
    QVector<DefPoint> points;

protected:
    virtual bool loadPoints() = 0;
    virtual bool loadPolygons() = 0;

    void appendVert(double x, double y, bool closing);
    void setLastPolygonDef(const QString& def);
    void appendEmptyPolygon();
    void appendEmptyContour();
    void resetInFileStream();

    // Sorts the point list and keeps one point of each place, the first in sorted order.
    void sortAndThinPoints();
    // Puts the vertex positions met so far into the point list, which stays sorted.
    void mergeNewPoints();

    // Reads the next line of the drawing into `line` and counts it, also past the end.
    bool readInLine();
    // Adds 1, stopping at the largest value rather than wrapping.
    static void stepCounter(qint32& counter);
    static void report(const QString& statusLine);

    QTextStream inStream;
    QString line;
    qint32 lineNum = 0;
    QTextCodec* codec = nullptr;
    QFile inFile;
    QByteArray encoding;

private:
    bool openInFile(const QString& fileName);
    // The known point nearest to (x, y), from the point list and the new positions.
    const DefPoint* findKnownPoint(double x, double y) const;
    void addNewPoint(const DefPoint& point);

    // Vertex positions met in the object pass wait in sorted runs, run i holding 2^i points or
    // none, and join the point list when the pass ends: inserting each one into the long
    // sorted list moved half the list every time, so a big drawing read in quadratic time.
    QVector<QVector<DefPoint>> newPointRuns;
};
