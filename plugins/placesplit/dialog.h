#pragma once

#include <QDialog>
#include <QHash>
#include <QString>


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
    // An extract beyond this size with a byte order mark is refused rather than read whole.
    static constexpr qint64 maxDecodedExtractSize = 64 * 1024 * 1024;

    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    QString stringResult();

private slots:
    void on_pushButton_clicked();

private:
    void readExtract(const QString& fileName);
    void readAddress(QXmlStreamReader& reader);
    void showLine(const QString& line);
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
    // Whether the extract read last filled a field or chose the region.
    bool m_filled = false;
};

} // namespace placesplit
