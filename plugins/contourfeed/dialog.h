#pragma once

#include "defmaptablemodel.h"
#include "defpolygon.h"
#include "defpolygontablemodel.h"
#include "geometryinfo.h"
#include "objectresultwriter.h"

#include <QDialog>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QVector>

namespace Ui {
class Dialog;
}

// The object import dialog: the user picks the drawings, runs the reader, reviews, renames
// and sorts the objects and accepts; stringResult() then gives the "FormTable" fragment.
// Its choices persist in the settings group "contourfeed".
class Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // What the host asked for: the operation's kind and the tables the result is for.
    void setTarget(bool dxf, const QString& packName, const QString& tableName, const QString& coordTableName,
        const GeometryInfo& info);

    QString stringResult();
    // The most characters the result may hold; a drawing past it stops while it is read.
    void setResultLimit(int characters) { resultLimit = characters; }

public slots:
    void accept() override;

private slots:
    void on_objectFileButton_clicked();
    void on_pointFileButton_clicked();
    void on_startButton_clicked();
    void on_usePointFileCheck_toggled(bool checked);
    void on_plusToolButton_clicked();
    void on_minusToolButton_clicked();
    void procCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void on_sortButton_clicked();
    void on_objectFileNameEdit_textChanged(const QString& arg1);

private:
    void readSettings();
    void writeSettings();
    void readFields();
    void writeFields();
    QString chooseFile();
    // Unbinds both views from `objects`, before it is cleared, refilled or reordered.
    void unbindModels();
    // Binds both views to `objects` and shows object `row` in the table.
    void bindModels(int row);
    // A writer of the result as the dialog is set now.
    ObjectResultWriter resultWriter() const;

    Ui::Dialog* ui;
    QString lastPath;
    QVector<DefPolygon> objects;
    DefPolygonTableModel polygonModel;
    DefMapTableModel mapModel;
    bool isDxf = false;
    GeometryInfo geometryInfo;
    QString packName;
    QString tableName;
    QString coordTableName;
    QMap<int, QString> fieldNumValueMap;
    int fieldCount = 1;
    int resultLimit = ObjectResultWriter::defaultLimit;
    // Whether the last processing run told the user something itself.
    bool runReported = false;
};
