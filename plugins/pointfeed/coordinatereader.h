#pragma once

#include "resultlimit.h"

#include <QChar>
#include <QPointF>
#include <QString>
#include <QStringList>

class CoordinateTableModel;
struct MidLayout;
class QTextStream;

// Reads the vertices of the lines, polylines and polygons of MIF and DXF drawings into a point
// table: numbered points in the columns designation, X and Y, objects apart by an empty row.
// One reader serves one table: a second file goes on with the numbering after a separator.
class CoordinateReader
{
public:
    explicit CoordinateReader(CoordinateTableModel* model);

    // How new points are written; the dialog sets them from its check boxes before each file.
    bool prefix = true;
    bool swapXY = true;

    // The most characters the table's result may hold; a file that would pass it is taken
    // back out of the table as soon as its count passes.
    int resultLimit = importResultLimit;

    // Each reads one file into the table and returns the line that tells where the reading
    // stopped, or an empty string when the whole file was read.
    QString readMifFile(const QString& fileName);
    QString readDxfFile(const QString& fileName);
    // What the last file read whole left out, told to the user; empty when nothing was.
    QString notice() const { return lastNotice; }
    // The designation of point `number`, with the prefix when it is on.
    QString designation(int number) const;

    static const int nCol = 0;
    static const int xCol = 1;
    static const int yCol = 2;

private:
    void appendPoint(double x, double y, bool repeat);
    // Adds a row's characters to the count; false once the count passes the limit.
    bool countRow(qint64 length);
    // Remembers the table as it is before a file is read.
    void startFile();
    // Takes the file being read back out of the table, after a stop for size.
    QString dropFile(const QString& fileName);
    // Takes a file cut short back out of the table and tells where its reading stopped.
    QString dropCutFile(const QString& fileName);
    // After a MIF file read whole: the cut line, with the file taken back out, when a MID
    // file beside it holds another number of records than the MIF file had objects, or when
    // there is none to show that an unended style line was the file's end.
    QString checkMidRecords(const QString& fileName, qint64 objects, const MidLayout& layout, bool styleLineUnended);
    void dublicatePoint(int row);
    void appendSeparator();
    bool readStreamLine(QTextStream& stream);

    bool readSub(QTextStream& stream, int count, bool closed);
    // Reads the vertex line in `tokens`: false unless it holds two numbers.
    bool readVert(double& x, double& y);
    bool readPlineMultiple(QTextStream& stream, bool closed);
    bool readRegion(QTextStream& stream);
    bool readLineMif();

    bool readPair(QTextStream& stream);
    // Appends the points of the arc that the last vertex's bulge puts between it and `to`.
    void appendPendingArc(const QPointF& to);
    // Appends a drawn vertex of a polyline, after the arc that leads to it.
    void appendShapePoint(double x, double y);
    // Closes a polyline with a copy of its first vertex `firstRow`, at `first`, after the points
    // of the closing arc.
    void closeShape(int firstRow, const QPointF& first);
    bool readSectionName(QTextStream& stream);
    bool readPolyline(QTextStream& stream);
    bool readVertex(QTextStream& stream);
    bool readLine(QTextStream& stream);
    bool readLwpolyline(QTextStream& stream);
    // Each boundary path of a HATCH is a closed contour of its own; a hatch whose boundary does
    // not read adds 1 to `leftOut`.
    bool readHatch(QTextStream& stream, qint64& leftOut);

    CoordinateTableModel* model;
    // The line end after the last row, then the rows as they are read.
    qint64 resultLength = 1;
    bool tooBig = false;
    int lineNum = 0;
    // The table, numbering and count as they were before the file being read.
    int fileStartRow = 0;
    int fileStartPoints = 0;
    int fileStartObjects = 0;
    qint64 fileStartLength = 0;
    int numObjects = 0;
    int numPoints = 0;
    bool ok = false;
    QString line;
    QStringList tokens;
    int code = 0;
    QString codeStr;
    QString valueStr;
    // Whether the MIF file being read ends with a line end.
    bool lineEnded = true;
    // Whether a DXF section was opened and not yet closed.
    bool inSection = false;
    // Whether the next readPair delivers the current pair again.
    bool pairPushedBack = false;
    // The bulge of the last vertex of the polyline being read, and that vertex.
    double pendingBulge = 0.0;
    QPointF lastShapePoint;
    QString lastNotice;
    // Whether an object read needed lines past the end of the MIF file.
    bool linesRanOut = false;
};
