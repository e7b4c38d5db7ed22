/*
 * Lets the user choose an XML extract and fills the region list and the output line edits from it
 * through ExtractReader. A status line appears when a read fails or finds nothing. stringResult
 * builds the Cell list from whatever the form holds at that moment. The window size and the last
 * path chosen are kept in settings between sessions.
 */
#include "dialog.h"

#include "filechooser.h"

#include "extractreader.h"
#include "simpletablemodel.h"
#include "ui_dialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>

namespace placesplit {

namespace {
const QString settingsGroup = QStringLiteral("placesplit");
const QString regionField = QStringLiteral("Region");
} // namespace

Dialog::Dialog(QWidget* parent)
    : QDialog(parent)
    , form(new Ui_Dialog)
{
    form->setupUi(this);
    form->statusLine->hide();
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    regionModel = new SimpleTableModel(this);
    // Column 0 is read back as the region code, and column 1 is the name the combo box shows.
    regionModel->load(QStringLiteral(":/regions.txt"), true);
    regionModel->prepKeyRow();

    readSettings();
}

Dialog::~Dialog()
{
    writeSettings();
    delete form;
}

void Dialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    // 400 by 600 applies only when no size has been saved yet.
    resize(settings.value(QStringLiteral("size"), QSize(400, 600)).toSize());
    lastPath = settings.value(QStringLiteral("lastPath")).toString();
}

void Dialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("lastPath"), lastPath);
}

void Dialog::on_pushButton_clicked()
{
    const QString fileName
        = chooseOpenFile(this, QStringLiteral("Выбрать файл"), lastPath, QStringLiteral("Файлы XML (*.xml)"));
    if (fileName.isEmpty())
        return;
    lastPath = fileName;
    form->fileLineEdit->setText(QDir::toNativeSeparators(fileName));

    // The region model is attached on the first file chosen. Until then stringResult gives an
    // empty region code.
    if (form->Region->model() != regionModel) {
        form->Region->setModel(regionModel);
        form->Region->setModelColumn(1);
        if (form->Region->currentIndex() < 0 && regionModel->rowCount() > 0)
            form->Region->setCurrentIndex(0);
    }
    const QList<QLineEdit*> edits = form->outGroupBox->findChildren<QLineEdit*>();
    // Clears the values left from an earlier extract, so a file that fills fewer fields leaves
    // nothing stale behind.
    for (QLineEdit* edit : edits)
        edit->clear();

    readExtract(fileName);
}

void Dialog::readExtract(const QString& fileName)
{
    showLine(QString());
    // Reset before each read. The reader's callbacks set it only when a field or the region is
    // actually filled, and the messages below depend on it.
    m_filled = false;
    QFile file(fileName);
    // The bytes as they are: text mode would drop the CR bytes out of a UTF-16 file.
    if (!file.open(QIODevice::ReadOnly)) {
        showLine(QStringLiteral("Файл выписки не открывается (%1): адрес не заполнен").arg(file.errorString()));
        return;
    }
    ExtractReader reader([this](const QString& field, const QString& text) {
        // The region arrives as a code to select in the combo box. Any other name is the object
        // name of a line edit in the output group.
        if (field == regionField)
            selectRegion(text);
        else
            setField(field, text);
    });
    switch (reader.read(file)) {
    case ExtractReader::TooLarge:
        showLine(QStringLiteral("Файл выписки больше %1 МБ: адрес не заполнен")
                     .arg(ExtractReader::maxDecodedExtractSize / (1024 * 1024)));
        break;
    case ExtractReader::XmlError:
        // After an error, values filled before it stay, and the user is asked to check them rather
        // than told nothing was read.
        if (m_filled)
            showLine(QStringLiteral("Выписка прочитана только до ошибки в строке %1: проверьте поля адреса")
                         .arg(reader.errorLine()));
        else
            showLine(QStringLiteral("Файл не прочитан как XML (ошибка в строке %1): адрес не заполнен")
                         .arg(reader.errorLine()));
        break;
    case ExtractReader::Read:
        if (!m_filled)
            showLine(QStringLiteral("В выписке не найден адрес: поля не заполнены"));
        break;
    }
}

void Dialog::showLine(const QString& line)
{
    form->statusLine->setText(line);
    form->statusLine->setVisible(!line.isEmpty());
}

void Dialog::selectRegion(const QString& code)
{
    // An unknown code leaves the current region and m_filled as they were.
    const int row = regionModel->rowByKey(code);
    if (row >= 0) {
        form->Region->setCurrentIndex(row);
        m_filled = true;
    }
}

void Dialog::setField(const QString& objectName, const QString& text)
{
    // A field name with no line edit of that object name is ignored.
    if (auto* edit = form->outGroupBox->findChild<QLineEdit*>(objectName)) {
        edit->setText(text);
        m_filled = true;
    }
}

QString Dialog::stringResult()
{
    const int regionRow = form->Region->currentIndex();
    QString code;
    // Before any file is chosen, or with no row selected, the region code stays empty.
    if (form->Region->model() == regionModel && regionRow >= 0)
        code = regionModel->data(regionModel->index(regionRow, 0)).toString();
    QList<QPair<QString, QString>> fields{{regionField, code}};
    // findChildren keeps creation order, which is the order of the fields in the form.
    const QList<QLineEdit*> edits = form->outGroupBox->findChildren<QLineEdit*>();
    for (const QLineEdit* edit : edits)
        fields.append({edit->objectName(), edit->text()});
    // The result is kept in a member as well as returned.
    result = addressCells(fields);
    return result;
}

} // namespace placesplit
