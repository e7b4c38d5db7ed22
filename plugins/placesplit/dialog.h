#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>

class QXmlStreamReader;
class SimpleTableModel;
class Ui_Dialog;

namespace placesplit {

// Takes the address block of a register extract apart into one field per component and
// lets the user correct them before they go into the current row.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    // Asks for the extract to read; an empty name means the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                                              const QString& filter)>;

    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    QString stringResult();
    void setFileChooser(FileChooser chooser);

private slots:
    void on_pushButton_clicked();

private:
    void readExtract(const QString& fileName);
    void processNewFormat(QXmlStreamReader& reader);
    void processOldFormat(QXmlStreamReader& reader);
    void selectRegion(const QString& code);
    void setField(const QString& objectName, const QString& text);
    void readSettings();
    void writeSettings();

    Ui_Dialog* form;
    QHash<QString, QString> nameMap;
    SimpleTableModel* regionModel;
    QString result;
    QString lastPath;
    FileChooser m_fileChooser;
};

} // namespace placesplit
