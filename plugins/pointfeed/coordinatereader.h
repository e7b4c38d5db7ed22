#pragma once

#include <QString>
#include <QStringList>

class CoordinateTableModel;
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

    void readMifFile(const QString& fileName);
    void readDxfFile(const QString& fileName);
    // The designation of point `number`, with the prefix when it is on.
    QString designation(int number) const;

    static const int nCol = 0;
    static const int xCol = 1;
    static const int yCol = 2;

private:
    void appendPoint(double x, double y, bool repeat);
    void dublicatePoint(int row);
    void appendSeparator();
    bool readStreamLine(QTextStream& stream);

    bool readSub(QTextStream& stream, int count, bool closed);
    bool readVert(bool repeat);
    bool readPlineMultiple(QTextStream& stream, bool closed);
    bool readRegion(QTextStream& stream);
    bool readLineMif();

    bool readPair(QTextStream& stream);
    bool readSectionName(QTextStream& stream);
    bool readPolyline(QTextStream& stream);
    bool readVertex(QTextStream& stream);
    bool readLine(QTextStream& stream);
    bool readLwpolyline(QTextStream& stream);

    CoordinateTableModel* model;
    int numObjects = 0;
    int numPoints = 0;
    bool ok = false;
    QString line;
    QStringList tokens;
    int code = 0;
    QString codeStr;
    QString valueStr;
};
