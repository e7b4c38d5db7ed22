#include "dialog.h"

#include "coordinatedelegate.h"
#include "coordinatereader.h"
#include "coordinatetablemodel.h"
#include "fieldreturnfilter.h"
#include "filechooser.h"
#include "pointrows.h"
#include "storedswitch.h"
#include "ui_dialog.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QtDebug>

namespace {

const QString settingsGroup = QStringLiteral("pointfeed");
const int nCol = CoordinateReader::nCol;
const int xCol = CoordinateReader::xCol;
const int yCol = CoordinateReader::yCol;

} // namespace

Dialog::Dialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog)
{
    ui->setupUi(this);
    dxfMode = false;
    model = new CoordinateTableModel({ QStringLiteral("N"), QStringLiteral("X"), QStringLiteral("Y") }, this);
    reader = std::make_unique<CoordinateReader>(model);
    ui->tableView->setModel(model);
    // Coordinates are edited with all their digits, never through a two-decimal spin box.
    ui->tableView->setItemDelegateForColumn(1, new CoordinateDelegate(ui->tableView));
    ui->tableView->setItemDelegateForColumn(2, new CoordinateDelegate(ui->tableView));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return in the file field asks for the file instead of closing the dialog unread.
    (new FieldReturnFilter(this))->clickOnReturn(ui->fileLineEdit, ui->pushButton);
    ui->messageLabel->hide();
    readSettings();
}

Dialog::~Dialog()
{
    writeSettings();
    delete ui;
}

void Dialog::setDxfMode(bool dxf)
{
    dxfMode = dxf;
}

void Dialog::setResultLimit(int characters)
{
    resultLimit = characters;
    reader->resultLimit = characters;
}

void Dialog::showMessage(const QString& text)
{
    ui->messageLabel->setText(text);
    ui->messageLabel->show();
}

void Dialog::accept()
{
    // An empty table brought back would look to the user like an import that did nothing.
    if (model->rowCount() == 0) {
        showMessage(tr("Нечего импортировать: файл не выбран или в нём нет ни одной точки."));
        return;
    }
    // Built once here, so that a result too big to import is told while the user still sees it.
    bool fits = true;
    result = pointRowsXml(*model, resultLimit, &fits);
    if (!fits) {
        showMessage(tr("Ошибка. Результат импорта больше %1 млн символов: импорт остановлен, пакет не изменён. "
                       "Разделите чертёж на части.")
                        .arg(resultLimit / 1000000));
        return;
    }
    QDialog::accept();
}

void Dialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    resize(settings.value(QStringLiteral("size"), QSize(400, 600)).toSize());
    lastPath = settings.value(QStringLiteral("lastPath")).toString();
    ui->checkBoxPref->setChecked(storedSwitch(settings.value(QStringLiteral("pref")), true));
    ui->checkBoxSwapXY->setChecked(storedSwitch(settings.value(QStringLiteral("swapXY")), true));
    settings.endGroup();
}

void Dialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("lastPath"), lastPath);
    settings.setValue(QStringLiteral("pref"), int(ui->checkBoxPref->checkState()));
    settings.setValue(QStringLiteral("swapXY"), int(ui->checkBoxSwapXY->checkState()));
    settings.endGroup();
}

void Dialog::on_pushButton_clicked()
{
    const QString filter = dxfMode ? tr("Файлы dxf (*.dxf)") : tr("Файлы mif (*.mif)");
    const QString fileName = chooseOpenFile(this, tr("Выбрать файл"), lastPath, filter);
    if (fileName.isEmpty())
        return;
    lastPath = fileName;
    ui->messageLabel->hide();
    ui->fileLineEdit->setText(QDir::toNativeSeparators(fileName));
    // New points follow the boxes as they are now.
    reader->prefix = ui->checkBoxPref->isChecked();
    reader->swapXY = ui->checkBoxSwapXY->isChecked();
    // The file's ending decides how it is read, not the operation. The rows read before a
    // stop stay; the line tells where the reading stopped.
    const int rowsBefore = model->rowCount();
    const QString stop = fileName.endsWith(QLatin1String("mif"), Qt::CaseInsensitive) ? reader->readMifFile(fileName)
                                                                                      : reader->readDxfFile(fileName);
    if (!stop.isEmpty()) {
        showMessage(stop);
        return;
    }
    QStringList lines;
    if (!reader->notice().isEmpty())
        lines.append(reader->notice());
    // Among the rows of other files a file that adds none would pass unnoticed.
    if (model->rowCount() == rowsBefore)
        lines.append(tr("Из файла %1 ничего не добавлено: в нём нет ни одной линии, полилинии или области.")
                         .arg(QDir::toNativeSeparators(fileName)));
    if (!lines.isEmpty())
        showMessage(lines.join(QLatin1Char('\n')));
}

void Dialog::on_checkBoxPref_stateChanged(int arg1)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    static const QRegularExpression nonDigits(QStringLiteral("\\D+"));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, nCol);
        QString def = index.data(Qt::DisplayRole).toString();
        if (def.isEmpty())
            continue;
        if (arg1 != 0) {
            if (digitsOnly.match(def).hasMatch())
                def.prepend(QStringLiteral("н"));
        } else {
            def.remove(nonDigits);
        }
        model->setData(index, def);
    }
}

void Dialog::on_checkBoxSwapXY_stateChanged(int)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex xIndex = model->index(row, xCol);
        const QModelIndex yIndex = model->index(row, yCol);
        const QVariant x = xIndex.data(Qt::EditRole);
        const QVariant y = yIndex.data(Qt::EditRole);
        if (!x.isValid() && !y.isValid())
            continue;
        model->setData(xIndex, y);
        model->setData(yIndex, x);
    }
}

QString Dialog::stringResult()
{
    result = pointRowsXml(*model, resultLimit);
    return result;
}
