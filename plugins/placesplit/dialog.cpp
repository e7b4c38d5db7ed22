#include "dialog.h"

#include "filechooser.h"

#include "simpletablemodel.h"
#include "ui_dialog.h"
#include "xmlwithoutdtd.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QSettings>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

    nameMap = {
        {QStringLiteral("region"), QStringLiteral("Region")},
        {QStringLiteral("district"), QStringLiteral("District")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("urban_district"), QStringLiteral("UrbanDistrict")},
        {QStringLiteral("locality"), QStringLiteral("Locality")},
        {QStringLiteral("street"), QStringLiteral("Street")},
        {QStringLiteral("level1"), QStringLiteral("Level1")},
        {QStringLiteral("level2"), QStringLiteral("Level2")},
        {QStringLiteral("level3"), QStringLiteral("Level3")},
        {QStringLiteral("Other"), QStringLiteral("Other")},
        {QStringLiteral("readable_address"), QStringLiteral("Note")},
        {QStringLiteral("kladr"), QStringLiteral("KLADR")},
        {QStringLiteral("okato"), QStringLiteral("OKATO")},
        {QStringLiteral("oktmo"), QStringLiteral("OKTMO")},
    };

    regionModel = new SimpleTableModel(this);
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

    if (form->Region->model() != regionModel) {
        form->Region->setModel(regionModel);
        form->Region->setModelColumn(1);
        if (form->Region->currentIndex() < 0 && regionModel->rowCount() > 0)
            form->Region->setCurrentIndex(0);
    }
    const QList<QLineEdit*> edits = form->outGroupBox->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits)
        edit->clear();

    readExtract(fileName);
}

void Dialog::readExtract(const QString& fileName)
{
    showLine(QString());
    m_filled = false;
    QFile file(fileName);
    // The bytes as they are: text mode would drop the CR bytes out of a UTF-16 file.
    if (!file.open(QIODevice::ReadOnly)) {
        showLine(QStringLiteral("Файл выписки не открывается (%1): адрес не заполнен").arg(file.errorString()));
        return;
    }
    QXmlStreamReader reader;
    // A byte order mark tells the encoding, whatever the declaration says (an editor that saved
    // the file as UTF-16 leaves "UTF-8" in it). Qt's reader would follow the declaration, but
    // keeps to the encoding of text it is given as such.
    if (QTextCodec* codec = QTextCodec::codecForUtfText(file.peek(4), nullptr)) {
        if (file.size() > maxDecodedExtractSize) {
            showLine(QStringLiteral("Файл выписки больше %1 МБ: адрес не заполнен")
                         .arg(maxDecodedExtractSize / (1024 * 1024)));
            return;
        }
        QString text = codec->toUnicode(file.readAll());
        if (text.startsWith(QChar(QChar::ByteOrderMark)))
            text.remove(0, 1);
        reader.addData(text);
    } else {
        reader.setDevice(&file);
    }
    readAddress(reader);

    if (reader.hasError() && m_filled)
        showLine(QStringLiteral("Выписка прочитана только до ошибки в строке %1: проверьте поля адреса")
                     .arg(reader.lineNumber()));
    else if (reader.hasError())
        showLine(QStringLiteral("Файл не прочитан как XML (ошибка в строке %1): адрес не заполнен")
                     .arg(reader.lineNumber()));
    else if (!m_filled)
        showLine(QStringLiteral("В выписке не найден адрес: поля не заполнены"));
}

void Dialog::readAddress(QXmlStreamReader& reader)
{
    // The root element tells the generation; a malformed file stops the reading where it breaks.
    while (!reader.atEnd()) {
        if (readNextWithoutDtd(reader) != QXmlStreamReader::StartElement)
            continue;
        if (reader.name().startsWith(QLatin1String("extract")))
            processNewFormat(reader);
        else
            processOldFormat(reader);
    }
}

void Dialog::showLine(const QString& line)
{
    form->statusLine->setText(line);
    form->statusLine->setVisible(!line.isEmpty());
}

void Dialog::selectRegion(const QString& code)
{
    const int row = regionModel->rowByKey(code);
    if (row >= 0) {
        form->Region->setCurrentIndex(row);
        m_filled = true;
    }
}

void Dialog::setField(const QString& objectName, const QString& text)
{
    if (auto* edit = form->outGroupBox->findChild<QLineEdit*>(objectName)) {
        edit->setText(text);
        m_filled = true;
    }
}

void Dialog::processNewFormat(QXmlStreamReader& reader)
{
    static const QSet<QString> levels = {
        QStringLiteral("district"), QStringLiteral("city"),   QStringLiteral("urban_district"),
        QStringLiteral("locality"), QStringLiteral("street"), QStringLiteral("level1"),
        QStringLiteral("level2"),   QStringLiteral("level3"),
    };
    const QString address = QStringLiteral("address");
    QString value;
    QString type;
    QString name;
    QString code;
    bool inAddress = false;
    while (!reader.atEnd()) {
        switch (readNextWithoutDtd(reader)) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == address)
                inAddress = true;
            value.clear();
            break;
        case QXmlStreamReader::Characters:
            if (inAddress && !reader.text().isEmpty())
                value = reader.text().toString();
            break;
        case QXmlStreamReader::EndElement: {
            if (!inAddress)
                break;
            const QString element = reader.name().toString();
            if (element == address)
                return;
            if (element.contains(QLatin1String("code"))) {
                code = value;
            } else if (element.contains(QLatin1String("type"))) {
                type = value;
            } else if (element.contains(QLatin1String("name"))) {
                name = value;
            } else if (levels.contains(element)) {
                value = type + QLatin1Char(' ') + name;
                type.clear();
                name.clear();
            }
            const QString field = nameMap.value(element);
            if (field == regionField)
                selectRegion(code);
            else if (!field.isEmpty() && !value.isEmpty())
                setField(field, value);
            break;
        }
        default:
            break;
        }
    }
}

void Dialog::processOldFormat(QXmlStreamReader& reader)
{
    static const QSet<QString> named = {
        QStringLiteral("District"), QStringLiteral("City"),   QStringLiteral("UrbanDistrict"),
        QStringLiteral("Locality"), QStringLiteral("Street"),
    };
    static const QSet<QString> numbered = {QStringLiteral("Level1"), QStringLiteral("Level2"),
                                           QStringLiteral("Level3")};
    const QString address = QStringLiteral("Address");
    const QString typeAttribute = QStringLiteral("Type");
    QString value;
    bool inAddress = false;
    while (!reader.atEnd()) {
        switch (readNextWithoutDtd(reader)) {
        case QXmlStreamReader::StartElement: {
            const QString element = reader.name().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (element == address) {
                inAddress = true;
            } else if (inAddress && named.contains(element)) {
                value = attributes.value(typeAttribute) + QLatin1Char(' ')
                    + attributes.value(QLatin1String("Name"));
            } else if (inAddress && numbered.contains(element)) {
                value = attributes.value(typeAttribute) + QLatin1Char(' ')
                    + attributes.value(QLatin1String("Value"));
            } else {
                value.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inAddress && !reader.text().isEmpty())
                value = reader.text().toString();
            break;
        case QXmlStreamReader::EndElement: {
            const QString element = reader.name().toString();
            if (element == address)
                return;
            if (!inAddress || value.isEmpty())
                break;
            if (element == regionField)
                selectRegion(value);
            else
                setField(element, value);
            break;
        }
        default:
            break;
        }
    }
}

QString Dialog::stringResult()
{
    result.clear();
    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(true);

    const int regionRow = form->Region->currentIndex();
    QString code;
    if (form->Region->model() == regionModel && regionRow >= 0)
        code = regionModel->data(regionModel->index(regionRow, 0)).toString();
    writer.writeStartElement(QStringLiteral("Cell"));
    writer.writeAttribute(QStringLiteral("Name"), regionField);
    if (!code.isEmpty())
        writer.writeCharacters(code);
    writer.writeEndElement();

    // findChildren keeps creation order, which is the order of the fields in the form.
    const QList<QLineEdit*> edits = form->outGroupBox->findChildren<QLineEdit*>();
    for (const QLineEdit* edit : edits) {
        writer.writeStartElement(QStringLiteral("Cell"));
        writer.writeAttribute(QStringLiteral("Name"), edit->objectName());
        if (!edit->text().isEmpty())
            writer.writeCharacters(edit->text());
        writer.writeEndElement();
    }
    return result;
}

} // namespace placesplit
