#pragma once

#include "resultlimit.h"

#include <QDialog>
#include <QString>

#include <memory>

class CoordinateReader;
class CoordinateTableModel;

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
    // The text built when the dialog was accepted.
    QString acceptedResult() const { return result; }
    // The most characters the result may hold.
    void setResultLimit(int characters);

public slots:
    void accept() override;

private slots:
    void on_pushButton_clicked();
    void on_checkBoxPref_stateChanged(int arg1);
    void on_checkBoxSwapXY_stateChanged(int arg1);

private:
    void readSettings();
    void writeSettings();
    void showMessage(const QString& text);

    Ui::Dialog* ui;
    CoordinateTableModel* model;
    std::unique_ptr<CoordinateReader> reader;
    QString lastPath;
    QString result;
    int resultLimit = importResultLimit;
    bool dxfMode = false;
};
