#pragma once

#include <QDialog>
#include <QString>

class CoordinateTableModel;
class QTextStream;

namespace Ui {
class Dialog;
}

// The coordinate import dialog: the vertices of the lines, polylines and polygons of MIF and
// DXF drawings become numbered points, objects apart by an empty row. Each chosen file adds
// to the table; stringResult() gives the table as a run of "Row" elements.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    void setDxfMode(bool dxf);
    QString stringResult();

private slots:
    void on_pushButton_clicked();
    void on_checkBoxPref_stateChanged(int arg1);
    void on_checkBoxSwapXY_stateChanged(int arg1);

private:
    void readSettings();
    void writeSettings();

    void readMifFile(const QString& fileName);
    void readDxfFile(const QString& fileName);
    void appendPoint(double x, double y, bool repeat);
    void dublicatePoint(int row);
    void appendSeparator();
    QString designation(int number) const;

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

    Ui::Dialog* ui;
    CoordinateTableModel* model;
    QString lastPath;
    QString result;
    bool dxfMode = false;
};
