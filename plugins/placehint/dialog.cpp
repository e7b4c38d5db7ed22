#include "dialog.h"

#include "addresscompletion.h"
#include "keychaincredentialstore.h"
#include "simpletablemodel.h"
#include "suggestionurl.h"
#include "ui_dialog.h"

#include <QDataWidgetMapper>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QXmlStreamWriter>

namespace placehint {

namespace {

const QString settingsGroup = QStringLiteral("placehint");

std::shared_ptr<CredentialStore> storeOrKeychain(std::shared_ptr<CredentialStore> store)
{
    if (store)
        return store;
    return std::make_shared<KeychainCredentialStore>();
}

} // namespace

Dialog::Dialog(QWidget* parent, std::shared_ptr<CredentialStore> store)
    : QDialog(parent)
    , ui(new Ui_Dialog)
    , m_keyKeeper(storeOrKeychain(std::move(store)))
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    suggest = new AddressCompletion(ui->inAddress);
    connect(ui->inAddress, &QLineEdit::returnPressed, this, &Dialog::doFill);
    connect(suggest, &AddressCompletion::serviceProblem, this, &Dialog::showLine);
    ui->statusLine->hide();

    const QList<QPair<QString, QString>> match = {
        {QStringLiteral("District"), QStringLiteral("area_type area")},
        {QStringLiteral("City"), QStringLiteral("city_type city")},
        {QStringLiteral("UrbanDistrict"), QStringLiteral("city_district_type city_district")},
        {QStringLiteral("Locality"), QStringLiteral("settlement_type settlement")},
        {QStringLiteral("Street"), QStringLiteral("street_type street")},
        {QStringLiteral("Level1"), QStringLiteral("house_type house")},
        {QStringLiteral("Level2"), QStringLiteral("block_type block")},
        {QStringLiteral("FIAS"), QStringLiteral("fias_id")},
        {QStringLiteral("KLADR"), QStringLiteral("kladr_id")},
        {QStringLiteral("OKATO"), QStringLiteral("okato")},
        {QStringLiteral("OKTMO"), QStringLiteral("oktmo")},
        {QStringLiteral("PostalCode"), QStringLiteral("postal_code")},
    };
    for (const auto& entry : match) {
        columns.append(entry.first);
        columnMatch.insert(entry.first, entry.second);
    }
    resultModel = new SimpleTableModel(columns, this);
    // The suggestions' columns are every field read from them, the shown text first: taken
    // from the first suggestion, a reply whose first one lacks the rest would empty them all.
    QStringList suggestionFields = { QStringLiteral("value"), QStringLiteral("unrestricted_value") };
    for (const auto& entry : match)
        suggestionFields += entry.second.split(QLatin1Char(' '));
    suggest->suggestionModel()->initialize(suggestionFields);

    mapper = new QDataWidgetMapper(this);
    mapper->setModel(resultModel);
    for (int i = 0; i < columns.size(); ++i) {
        if (auto* field = ui->outGroupBox->findChild<QWidget*>(columns.at(i)))
            mapper->addMapping(field, i);
    }

    showRow(-1);

    regionsModel = new SimpleTableModel(this);
    regionsModel->load(QStringLiteral(":/regions.txt"), true);
    ui->inRegion->setModel(regionsModel);
    ui->inRegion->setModelColumn(1);

    readSettings();
}

Dialog::~Dialog()
{
    writeSettings();
    delete ui;
}

void Dialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    resize(settings.value(QStringLiteral("size"), QSize(400, 600)).toSize());
    const int last = qMax(0, regionsModel->rowCount() - 1);
    ui->inRegion->setCurrentIndex(qBound(0, settings.value(QStringLiteral("regionIndex"), 0).toInt(), last));
    suggest->setServiceAddress(
        settings.value(QStringLiteral("serviceAddress"), defaultServiceAddress).toString());
    // The store answers later; `this` guards the answer against a dialog already closed.
    m_keyKeeper.read(this, [this](const QString& key) { showStoredKey(key); });
}

void Dialog::showStoredKey(const QString& key)
{
    // A key typed before the store answered wins.
    if (key.isEmpty() || !ui->inApiKey->text().isEmpty())
        return;
    ui->inApiKey->setText(key);
    suggest->setApiKey(ui->inApiKey->text());
    ui->inAddress->setFocus();
}

void Dialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("regionIndex"), ui->inRegion->currentIndex());
    m_keyKeeper.write(ui->inApiKey->text());
}

void Dialog::on_inRegion_currentIndexChanged(int index)
{
    suggest->setRegion(regionsModel->columnData(index, QStringLiteral("ShortName")).toString());
}

void Dialog::on_inApiKey_editingFinished()
{
    suggest->setApiKey(ui->inApiKey->text());
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    // Return in the address field fills the fields from the suggestions; closing there would
    // import an address the user has not seen.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == ui->inAddress) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::doFill()
{
    suggest->preventSuggest();
    resultModel->clear();
    resultModel->load(*suggest->suggestionModel(), columnMatch);
    const int row = suggest->chosenRow();
    showRow(row >= 0 && row < resultModel->rowCount() ? row : -1);
}

// The output fields show the mapper's row and nothing else: without a row they are empty and
// closed to typing, since there is nothing OK could import their text into.
void Dialog::showRow(int row)
{
    if (row >= 0) {
        mapper->setCurrentIndex(row);
    } else {
        // A reset model leaves the mapper without a row but the fields with their old text.
        const QList<QLineEdit*> fields = ui->outGroupBox->findChildren<QLineEdit*>();
        for (QLineEdit* field : fields)
            field->clear();
    }
    ui->outGroupBox->setEnabled(row >= 0);
}

void Dialog::showLine(const QString& line)
{
    ui->statusLine->setText(line);
    ui->statusLine->setVisible(!line.isEmpty());
}

void Dialog::accept()
{
    if (mapper->currentIndex() < 0) {
        showLine(QStringLiteral("Адрес не выбран: выберите подсказку из списка или нажмите «Отмена»"));
        return;
    }
    QDialog::accept();
}

QString Dialog::stringResult()
{
    result.clear();
    // Enter in an output field presses OK while the edit is still in the field.
    mapper->submit();
    const int row = mapper->currentIndex();
    if (row < 0)
        return result;

    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(true);
    auto writeCell = [&writer](const QString& name, const QString& text) {
        writer.writeStartElement(QStringLiteral("Cell"));
        writer.writeAttribute(QStringLiteral("Name"), name);
        if (!text.isEmpty())
            writer.writeCharacters(text);
        writer.writeEndElement();
    };
    writeCell(QStringLiteral("Region"),
              regionsModel->data(regionsModel->index(ui->inRegion->currentIndex(), 0)).toString());
    for (int i = 0; i < columns.size(); ++i)
        writeCell(columns.at(i), resultModel->data(resultModel->index(row, i)).toString());
    return result;
}

} // namespace placehint
