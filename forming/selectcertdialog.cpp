/*
 * Lists the certificates of one store in a modal dialog. Its MyCertStoreInfo is owned by the
 * dialog and shown through a CertStoreModel behind a QSortFilterProxyModel, which does the
 * filtering and sorting. View indexes are proxy indexes, and certAt maps them back to rows of
 * storeInfo->certs. Construction preselects the current certificate, restores the saved size and
 * column layout, and then starts tracking column resizes. Destruction saves both, and it detaches
 * the model from the listing before freeing the listing. run goes through a replaceable static
 * hook, so a test can drive the dialog.
 */
#include "selectcertdialog.h"
#include "ui_selectcertdialog.h"

#include "certstoremodel.h"
#include "mycertstoreinfo.h"
#include "tablecolumns.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>

namespace {

SelectCertDialog::RunHook& runHook()
{
    static SelectCertDialog::RunHook hook;
    return hook;
}

const QString certDialogSizeKey = QStringLiteral("certDialogSize");
const QString certInfoColumnsKey = QStringLiteral("CertInfo");
const QString sortText = QStringLiteral("Сортировать");

} // namespace

SelectCertDialog::SelectCertDialog(
    const MyCertInfo& current, CertStoreEnum store, QWidget* parent, QAbstractItemView::SelectionMode mode)
    : QDialog(parent)
    , ui(new Ui::SelectCertDialog)
{
    ui->setupUi(this);
    columnsChanged = false;
    // The listing is not a QObject child and is freed only by the destructor.
    storeInfo = new MyCertStoreInfo(store);
    model = new CertStoreModel(storeInfo, this);
    proxyModel = new QSortFilterProxyModel(this);
    proxyModel->setSourceModel(model);
    ui->tableView->setModel(proxyModel);
    ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setSelectionMode(mode);

    // The preselection matches by hash and stops at the first match. The source row is mapped
    // through the proxy, because the view only knows proxy indexes.
    if (!current.subject.isEmpty()) {
        for (int row = 0; row < storeInfo->certs.size(); ++row) {
            if (storeInfo->certs.at(row).hash == current.hash) {
                const QModelIndex index = proxyModel->mapFromSource(model->index(row, 0));
                ui->tableView->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }

    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    readSettings();
    // When tableColumnsRead returns false, the columns are sized to their contents instead. Its
    // result also seeds columnsChanged, which decides whether the layout is written back on close.
    columnsChanged = tableColumnsRead(ui->tableView, certInfoColumnsKey, QString());
    if (!columnsChanged)
        ui->tableView->resizeColumnsToContents();
    // The connection comes after the automatic sizing, so that sizing alone does not mark the
    // layout as changed.
    connect(ui->tableView->horizontalHeader(), &QHeaderView::sectionResized, this,
        &SelectCertDialog::tableViewColumnResized);
    ui->certInfoLabel->hide();
}

SelectCertDialog::~SelectCertDialog()
{
    // Both writes happen before ui is deleted, because tableColumnsWrite reads ui->tableView.
    writeSettings();
    if (columnsChanged)
        tableColumnsWrite(ui->tableView, certInfoColumnsKey, QString());
    delete ui;
    // The model outlives this body as a child object; it must not see the listing after it is gone.
    model->storeInfo = nullptr;
    delete storeInfo;
}

void SelectCertDialog::setRunHook(RunHook hook)
{
    runHook() = std::move(hook);
}

int SelectCertDialog::run(SelectCertDialog& dialog)
{
    // An empty hook, the default, falls back to the normal modal exec().
    return runHook() ? runHook()(dialog) : dialog.exec();
}

QTableView* SelectCertDialog::tableView() const
{
    return ui->tableView;
}

const MyCertInfo* SelectCertDialog::certAt(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = proxyModel->mapToSource(proxyIndex);
    // An invalid index, or a row beyond the listing, gives null. Every caller checks for null
    // before using the result.
    if (!source.isValid() || source.row() >= storeInfo->certs.size())
        return nullptr;
    return storeInfo->certInfo(source.row());
}

MyCertInfo SelectCertDialog::selectedCertInfo() const
{
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows(0);
    // selectedRows(0) gives one index per fully selected row. In single mode only the first is
    // used, and with no selection an empty MyCertInfo is returned.
    if (rows.isEmpty())
        return MyCertInfo();
    const MyCertInfo* cert = certAt(rows.first());
    return cert ? *cert : MyCertInfo();
}

QList<MyCertInfo> SelectCertDialog::selectedCertInfos() const
{
    QList<MyCertInfo> result;
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows(0);
    for (const QModelIndex& index : rows) {
        if (const MyCertInfo* cert = certAt(index))
            result.append(*cert);
    }
    return result;
}

void SelectCertDialog::on_resetFilterButton_clicked()
{
    proxyModel->setFilterWildcard(QString());
    ui->filterEdit->clear();
}

void SelectCertDialog::on_filterEdit_textChanged(const QString& text)
{
    // An empty text clears the filter. Otherwise a '*' is appended, so a typed prefix such as
    // "Ива" becomes the wildcard "Ива*" on the proxy's filter column.
    proxyModel->setFilterWildcard(text.isEmpty() ? QString() : text + QLatin1Char('*'));
}

void SelectCertDialog::on_tableView_doubleClicked(const QModelIndex& index)
{
    if (const MyCertInfo* cert = certAt(index))
        cert->certDisplay(this);
}

void SelectCertDialog::on_certInfoLabel_linkActivated(const QString&)
{
    // The label shows the certificate at the view's current index, which may differ from the
    // selection in multi-select mode.
    if (const MyCertInfo* cert = certAt(ui->tableView->currentIndex()))
        cert->certDisplay(this);
}

void SelectCertDialog::on_sortButton_clicked()
{
    // The button's own text holds the state: while it reads sortText, sorting is off.
    if (ui->sortButton->text() == sortText) {
        ui->tableView->setSortingEnabled(true);
        ui->tableView->sortByColumn(0, Qt::AscendingOrder);
        ui->sortButton->setText(QStringLiteral("Не сортировать"));
    } else {
        ui->tableView->setSortingEnabled(false);
        // Sorting by column -1 returns the proxy to the source model's order.
        proxyModel->sort(-1);
        ui->sortButton->setText(sortText);
    }
}

void SelectCertDialog::tableViewColumnResized(int, int, int)
{
    // Any resize after construction, whether by the user or by code, marks the layout to be saved.
    columnsChanged = true;
}

void SelectCertDialog::readSettings()
{
    QSettings settings;
    // Without a saved size, the dialog opens at 800 by 600.
    resize(settings.value(certDialogSizeKey, QSize(800, 600)).toSize());
}

void SelectCertDialog::writeSettings()
{
    QSettings settings;
    settings.setValue(certDialogSizeKey, size());
}
