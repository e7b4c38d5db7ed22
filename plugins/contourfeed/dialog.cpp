/*
 * Lets the user pick a DXF or MIF drawing, read it into `objects` with the matching reader, review
 * and sort the objects in a list view and a table view, and get the result text from an
 * ObjectResultWriter. setTarget must come before a run: it fixes the reader type, the table names
 * and the table model's columns. The extra field pairs (a spin box and a line edit) are kept in
 * fieldNumValueMap, keyed by zero-based column. readFields fills the map from the widgets;
 * writeFields rebuilds the widgets from it. Settings are loaded in the constructor and saved in
 * the destructor.
 */
#include "dialog.h"

#include "dxfimport.h"
#include "fieldmapsettings.h"
#include "fieldreturnfilter.h"
#include "filechooser.h"
#include "mifimport.h"
#include "objectordering.h"
#include "objectresultwriter.h"
#include "statusrelay.h"
#include "storedswitch.h"
#include "ui_dialog.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

#include <memory>

namespace {

// Pairs are found by object name, fieldSpin_N and fieldEdit_N, where N runs from 0 to
// maxFieldPairs - 1.
const int maxFieldPairs = 5;
const QString settingsGroup = QStringLiteral("contourfeed");

QString fieldSpinName(int pair)
{
    // on_plusToolButton_clicked copies its range from pair fieldCount - 1, so pair 0 must already
    // be a child before any further pair can be added.
    return QStringLiteral("fieldSpin_%1").arg(pair);
}

QString fieldEditName(int pair)
{
    return QStringLiteral("fieldEdit_%1").arg(pair);
}

} // namespace

Dialog::Dialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog)
{
    ui->setupUi(this);

    // pointSizeF() is -1 for a font set in pixels, so the one-step enlargement falls back to the
    // pixel size.
    QFont font = ui->plusToolButton->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    else
        font.setPixelSize(font.pixelSize() + 1);
    ui->plusToolButton->setFont(font);
    ui->minusToolButton->setFont(font);
    // The minus button takes the plus button's width so the two match.
    ui->minusToolButton->setFixedWidth(ui->plusToolButton->sizeHint().width());

    ui->listView->setModel(&mapModel);
    ui->tableView->setModel(&polygonModel);
    // selectionModel() exists only once a model is set, so this connect must follow setModel.
    connect(ui->listView->selectionModel(), &QItemSelectionModel::currentChanged, this, &Dialog::procCurrentChanged);

    // Set before readSettings, because writeFields adds pairs by counting up from fieldCount.
    fieldCount = 1;
    readSettings();

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return in a file field reads the drawing; in another field it never accepts the dialog.
    auto* returnFilter = new FieldReturnFilter(this);
    returnFilter->clickOnReturn(ui->objectFileNameEdit, ui->startButton);
    returnFilter->clickOnReturn(ui->pointFileNameEdit, ui->startButton);
}

Dialog::~Dialog()
{
    writeSettings();
    // The views go with the form; they must not outlive the models' data.
    ui->listView->setModel(nullptr);
    ui->tableView->setModel(nullptr);
    delete ui;
}

void Dialog::accept()
{
    // The result would be an empty table: the user is told instead of seeing nothing happen,
    // unless the reader already said why.
    if (objects.isEmpty() && !runReported)
        contourfeed::showStatus(
            tr("Ничего не импортировано: файл не обработан или в нём не найдено ни одного объекта."));
    // The dialog closes even after the message.
    QDialog::accept();
}

void Dialog::setTarget(bool dxf, const QString& packName, const QString& tableName, const QString& coordTableName,
    const GeometryInfo& info)
{
    isDxf = dxf;
    this->packName = packName;
    this->tableName = tableName;
    this->coordTableName = coordTableName;
    geometryInfo = info;
    // The table model is told which geometry columns hold the number, x and y.
    polygonModel.setNxyColNum(info.nCol, info.xCol, info.yCol);
}

void Dialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    // The 400x600 default applies on the first run, when nothing is stored yet.
    resize(settings.value(QStringLiteral("size"), QSize(400, 600)).toSize());
    const QByteArray splitterState = settings.value(QStringLiteral("splitterSizes")).toByteArray();
    // On the first run there is no stored state, so the splitter keeps the form's own layout.
    if (!splitterState.isEmpty())
        ui->splitter->restoreState(splitterState);
    lastPath = settings.value(QStringLiteral("lastPath")).toString();
    ui->searchPointDefsCheck->setChecked(storedSwitch(settings.value(QStringLiteral("searchPointDefs")), true));
    ui->pointPrefEdit->setText(settings.value(QStringLiteral("pointPref"), QStringLiteral("н")).toString());
    ui->pointStartNumSpin->setValue(settings.value(QStringLiteral("pointStartNum"), 1).toInt());
    ui->searchObjectDefsCheck->setChecked(storedSwitch(settings.value(QStringLiteral("searchObjectDefs")), true));
    ui->objectPrefEdit->setText(settings.value(QStringLiteral("objectPref"), QStringLiteral(":ЗУ")).toString());
    ui->objectStartNumSpin->setValue(settings.value(QStringLiteral("objectStartNum"), 1).toInt());
    ui->usePointFileCheck->setChecked(storedSwitch(settings.value(QStringLiteral("usePointFile")), false));
    ui->updateCheck->setChecked(storedSwitch(settings.value(QStringLiteral("update")), false));
    // A typed codec name comes back as typed.
    ui->encodingCombo->setCurrentText(settings.value(QStringLiteral("encoding"), QStringLiteral("Default")).toString());
    loadFieldMap(settings, fieldNumValueMap);
    settings.endGroup();
    // The pair widgets are rebuilt from the loaded map.
    writeFields();
}

void Dialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("splitterSizes"), ui->splitter->saveState());
    settings.setValue(QStringLiteral("lastPath"), lastPath);
    settings.setValue(QStringLiteral("searchPointDefs"), ui->searchPointDefsCheck->isChecked());
    settings.setValue(QStringLiteral("pointPref"), ui->pointPrefEdit->text());
    settings.setValue(QStringLiteral("pointStartNum"), ui->pointStartNumSpin->value());
    settings.setValue(QStringLiteral("searchObjectDefs"), ui->searchObjectDefsCheck->isChecked());
    settings.setValue(QStringLiteral("objectPref"), ui->objectPrefEdit->text());
    settings.setValue(QStringLiteral("objectStartNum"), ui->objectStartNumSpin->value());
    settings.setValue(QStringLiteral("usePointFile"), ui->usePointFileCheck->isChecked());
    settings.setValue(QStringLiteral("update"), ui->updateCheck->isChecked());
    settings.setValue(QStringLiteral("encoding"), ui->encodingCombo->currentText());
    // Refreshing the map first makes the saved fields match the widgets now, not as they stood at
    // the last run.
    readFields();
    saveFieldMap(settings, fieldNumValueMap);
    settings.endGroup();
}

void Dialog::readFields()
{
    // The map is cleared first, so a pair with an empty edit drops out. A spin value of 3 is
    // stored as key 2. When two spins show the same number, the later pair replaces the earlier
    // one.
    fieldNumValueMap.clear();
    for (int pair = 0; pair < maxFieldPairs; ++pair) {
        auto* spin = findChild<QSpinBox*>(fieldSpinName(pair));
        auto* edit = findChild<QLineEdit*>(fieldEditName(pair));
        // Pairs are numbered without gaps, so the first missing one ends the scan.
        if (!spin || !edit)
            break;
        if (!edit->text().isEmpty())
            fieldNumValueMap.insert(spin->value() - 1, edit->text());
    }
}

void Dialog::writeFields()
{
    int pair = 0;
    // QMap iterates in key order, so pairs come back sorted by column. Keys past the fifth are not
    // shown.
    for (auto it = fieldNumValueMap.cbegin(); it != fieldNumValueMap.cend() && pair < maxFieldPairs; ++it, ++pair) {
        // If a pair cannot be added, the findChild calls below find nothing and the loop stops.
        while (fieldCount <= pair && fieldCount < maxFieldPairs)
            on_plusToolButton_clicked();
        auto* spin = findChild<QSpinBox*>(fieldSpinName(pair));
        auto* edit = findChild<QLineEdit*>(fieldEditName(pair));
        if (!spin || !edit)
            break;
        // The spin box keeps the number within its range: column 25 shows as field 20.
        spin->setValue(it.key() >= spin->maximum() ? spin->maximum() : it.key() + 1);
        edit->setText(it.value());
    }
}

QString Dialog::chooseFile()
{
    const QString filter = isDxf ? tr("Файлы dxf (*.dxf)") : tr("Файлы mif (*.mif)");
    // lastPath is the full name of the last file picked, used as the dialog's starting place.
    return chooseOpenFile(this, tr("Выбрать файл"), lastPath, filter);
}

void Dialog::on_objectFileButton_clicked()
{
    const QString fileName = chooseFile();
    if (fileName.isEmpty())
        return;
    lastPath = fileName;
    ui->objectFileNameEdit->setText(QDir::toNativeSeparators(fileName));
}

void Dialog::on_pointFileButton_clicked()
{
    const QString fileName = chooseFile();
    if (fileName.isEmpty())
        return;
    lastPath = fileName;
    ui->pointFileNameEdit->setText(QDir::toNativeSeparators(fileName));
}

void Dialog::on_objectFileNameEdit_textChanged(const QString& arg1)
{
    // Start is enabled only while an object file is named. A disabled button ignores click(), so
    // Return in an empty field does nothing.
    ui->startButton->setEnabled(!arg1.isEmpty());
}

void Dialog::on_usePointFileCheck_toggled(bool checked)
{
    ui->pointFileLabel->setVisible(checked);
    ui->pointFileNameEdit->setVisible(checked);
    ui->pointFileButton->setVisible(checked);
    // The label says "objects file" only when a separate point file is in use.
    ui->objectFileLabel->setText(checked ? tr("Файл объектов:") : tr("Файл:"));
}

void Dialog::on_plusToolButton_clicked()
{
    if (fieldCount >= maxFieldPairs)
        return;
    // The new spin box takes the previous one's range, and its value is one higher: 3 gives 4,
    // clamped at the maximum.
    auto* previous = findChild<QSpinBox*>(fieldSpinName(fieldCount - 1));
    if (!previous)
        return;
    auto* spin = new QSpinBox(this);
    spin->setObjectName(fieldSpinName(fieldCount));
    spin->setRange(previous->minimum(), previous->maximum());
    spin->setValue(previous->value() + 1);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(fieldEditName(fieldCount));
    ui->horizontalLayout_7->addWidget(spin);
    ui->horizontalLayout_7->addWidget(edit);
    ++fieldCount;
}

void Dialog::on_minusToolButton_clicked()
{
    // Pair 0 is never removed.
    if (fieldCount == 1)
        return;
    --fieldCount;
    // Deleting the widgets also takes them out of the layout, and findChild stops finding them.
    delete findChild<QSpinBox*>(fieldSpinName(fieldCount));
    delete findChild<QLineEdit*>(fieldEditName(fieldCount));
}

void Dialog::unbindModels()
{
    polygonModel.setPolygon(nullptr, -1);
    mapModel.setMap(nullptr);
}

void Dialog::bindModels(int row)
{
    // The map is passed again on each bind, so the table shows the fields read by the latest run.
    polygonModel.setFieldNumValueMap(fieldNumValueMap);
    polygonModel.setPolygon(&objects, row);
    mapModel.setMap(&objects);
    // The list's current row names the object the table shows.
    const QSignalBlocker blocker(ui->listView->selectionModel());
    // With signals blocked, setting the current index does not fire procCurrentChanged; the table
    // is already set to `row`.
    ui->listView->setCurrentIndex(mapModel.index(row, 0));
}

void Dialog::on_startButton_clicked()
{
    // The views are detached before `objects` is cleared and refilled by the reader.
    unbindModels();
    objects.clear();
    // The extra fields are part of each row's text, which the reader counts as it goes.
    readFields();

    std::unique_ptr<MapImport> reader;
    if (isDxf)
        reader = std::make_unique<DxfImport>();
    else
        reader = std::make_unique<MifImport>();
    reader->objectFileName = ui->objectFileNameEdit->text();
    reader->pointFileName = ui->usePointFileCheck->isChecked() ? ui->pointFileNameEdit->text() : QString();
    reader->searchPointDefs = ui->searchPointDefsCheck->isChecked();
    reader->pointPref = ui->pointPrefEdit->text();
    reader->pointStartNum = ui->pointStartNumSpin->value();
    reader->searchObjectDefs = ui->searchObjectDefsCheck->isChecked();
    reader->objectPref = ui->objectPrefEdit->text();
    reader->objectStartNum = ui->objectStartNumSpin->value();
    // Codec names are taken as Latin-1 bytes.
    reader->setEncoding(ui->encodingCombo->currentText().toLatin1());
    reader->result = &objects;
    // The reader keeps only the writer's address. It is reset below while the writer is still
    // alive; declared earlier, it would otherwise be destroyed after the writer.
    const ObjectResultWriter writer = resultWriter();
    reader->resultWriter = &writer;
    // The reader reports its own errors; the run is judged by the objects it delivered.
    reader->importMap();
    // accept() checks this to avoid a second message for the same run.
    runReported = reader->hasReported();
    // Objects read up to a stop for size, or from a cut drawing, are no part of the drawing
    // the user can import.
    if (reader->resultTooBig() || reader->fileCut())
        objects.clear();
    reader.reset();

    // When nothing was read, the views stay detached and show nothing.
    if (objects.isEmpty())
        return;
    bindModels(0);
}

void Dialog::procCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    // The index is invalid when the current item is cleared.
    if (!current.isValid())
        return;
    polygonModel.setFieldNumValueMap(fieldNumValueMap);
    polygonModel.setPolygon(&objects, current.row());
}

void Dialog::on_sortButton_clicked()
{
    if (objects.isEmpty())
        return;
    unbindModels();
    // sortObjects reorders `objects` in place, which is why the views were detached first.
    sortObjects(objects);
    // After a sort the table shows the first object, the one the list marks as current.
    bindModels(0);
}

ObjectResultWriter Dialog::resultWriter() const
{
    ObjectResultWriter writer;
    writer.tableName = tableName;
    writer.coordTableName = coordTableName;
    writer.update = ui->updateCheck->isChecked();
    writer.geometryInfo = geometryInfo;
    writer.fieldNumValueMap = fieldNumValueMap;
    // resultLimit comes from setResultLimit, or the writer's default if that was never called.
    writer.limit = resultLimit;
    return writer;
}

QString Dialog::stringResult()
{
    // The writer uses the update check as it stands now, and fieldNumValueMap as last read. Field
    // edits made since the last run are not read here.
    return resultWriter().write(objects);
}
