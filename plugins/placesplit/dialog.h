#pragma once

#include <QDialog>
#include <QString>

class SimpleTableModel;
class Ui_Dialog;

namespace placesplit {

// Takes the address block of a register extract apart into one field per component and
// lets the user correct them before they go into the current row.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    QString stringResult();

private slots:
    void on_pushButton_clicked();

private:
    void readExtract(const QString& fileName);
    void showLine(const QString& line);
    void selectRegion(const QString& code);
    void setField(const QString& objectName, const QString& text);
    void readSettings();
    void writeSettings();

    Ui_Dialog* form;
    SimpleTableModel* regionModel;
    QString result;
    QString lastPath;
    // Whether the extract read last filled a field or chose the region.
    bool m_filled = false;
};

} // namespace placesplit
