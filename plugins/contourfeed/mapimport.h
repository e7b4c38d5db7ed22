#pragma once

#include "defpoint.h"
#include "defpolygon.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QTextStream>
#include <QVector>

class ObjectResultWriter;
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
    // When set, the writer's text of the objects is counted as they are read, and the reading
    // stops with the writer's status line as soon as it would pass the writer's limit.
    const ObjectResultWriter* resultWriter = nullptr;

    // Whether the reading stopped because its result would not fit.
    bool resultTooBig() const { return tooBig; }
    // Whether a drawing read ends before its data does; nothing read is then to be imported.
    bool fileCut() const { return cut; }
    // Whether the run sent a status line of its own.
    bool hasReported() const { return reported; }

protected:
    virtual bool loadPoints() = 0;
    virtual bool loadPolygons() = 0;
    // After the point pass: whether it found a point with a designation.
    virtual bool pointLabelsFound() const;
    // After the point pass: adds the point designations the drawing gives to `names`, those
    // of points that share a place with another too.
    virtual void collectPointLabels(QSet<QString>& names) const;

    void appendVert(double x, double y, bool closing);
    void setLastPolygonDef(const QString& def);
    // Gives the object at `index` of the result its designation, a new one when `def` is empty.
    void setPolygonDef(int index, const QString& def);
    void appendEmptyPolygon();
    void appendEmptyContour();
    void resetInFileStream();

    // Sorts the point list and keeps one point of each place, the first in sorted order.
    void sortAndThinPoints();
    // Puts the vertex positions met so far into the point list, which stays sorted.
    void mergeNewPoints();

    // Reads the next line of the drawing into `line` and counts it, also past the end. After a
    // stop for size nothing more is read.
    bool readInLine();
    // The end of the drawing, or a stop for size or for a cut file.
    bool atInputEnd() const { return tooBig || cut || inStream.atEnd(); }
    // Adds 1, stopping at the largest value rather than wrapping.
    static void stepCounter(qint32& counter);
    // Sends a status line, each one once a run; after a stop for size or for a cut file the
    // failures it causes are not told again.
    void report(const QString& statusLine);
    // Tells that `fileName` ends before its data does, at `line`, and stops the reading.
    void reportCut(const QString& fileName, qint64 line);
    // Counts a point or label a pass keeps as the point row it would name at least; false,
    // after the size line, once the kept ones alone would pass the writer's limit.
    bool countKept(const DefPoint& point);
    // Takes labels that are dropped back out of that count.
    void uncountKept(const QVector<DefPoint>& dropped);
    // Tells the labels of the point drawing that name no point, when there are any: their
    // points are named anew, which the user must know.
    void tellUnplacedLabels(int count);

    QTextStream inStream;
    QString line;
    qint32 lineNum = 0;
    QTextCodec* codec = nullptr;
    QFile inFile;
    QByteArray encoding;
    // Whether the drawing being read ends with a line end.
    bool inputLineEnded = true;

private:
    bool openInFile(const QString& fileName);
    // The drawing the point pass reads.
    QString pointDrawingName() const;
    // The known point nearest to (x, y), from the point list and the new positions.
    DefPoint* findKnownPoint(double x, double y);
    void addNewPoint(const DefPoint& point);
    // The next generated point designation that the drawing does not give a point itself.
    QString newPointName();
    void countResult(qint64 length);

    qint64 resultLength = 0;
    qint64 keptLength = 0;
    bool tooBig = false;
    bool cut = false;
    bool reported = false;
    // Objects given a new designation because the drawing had none for them, while it was
    // searched for.
    qint64 unnamedObjects = 0;
    QSet<QString> toldLines;
    // The designations the drawing gives its points, case-folded: those the point pass found,
    // and those the points carry when the first designation is made.
    QSet<QString> givenNames;
    bool givenNamesKnown = false;

    // Vertex positions met in the object pass wait in sorted runs, run i holding 2^i points or
    // none, and join the point list when the pass ends: inserting each one into the long
    // sorted list moved half the list every time, so a big drawing read in quadratic time.
    QVector<QVector<DefPoint>> newPointRuns;
};
