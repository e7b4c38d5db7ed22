#pragma once

#include "mycertinfo.h"

#include <QAbstractItemView>
#include <QDialog>

#include <functional>

namespace Ui {
class SelectCertDialog;
}
class CertStoreModel;
class MyCertStoreInfo;
class QSortFilterProxyModel;
class QTableView;

// The modal choice of one or several certificates of a store.
class SelectCertDialog : public QDialog
{
    Q_OBJECT
public:
    SelectCertDialog(
        const MyCertInfo& current, CertStoreEnum store, QWidget* parent, QAbstractItemView::SelectionMode mode);
    ~SelectCertDialog() override;

    MyCertInfo selectedCertInfo() const;
    QList<MyCertInfo> selectedCertInfos() const;

    // Runs the dialog modally; a test replaces how, to drive it without a real modal loop.
    using RunHook = std::function<int(SelectCertDialog&)>;
    static void setRunHook(RunHook hook);
    static int run(SelectCertDialog& dialog);

    QTableView* tableView() const;

private slots:
    void on_resetFilterButton_clicked();
    void on_filterEdit_textChanged(const QString& text);
    void on_tableView_doubleClicked(const QModelIndex& index);
    void on_certInfoLabel_linkActivated(const QString& link);
    void on_sortButton_clicked();
    void tableViewColumnResized(int, int, int);

private:
    void readSettings();
    void writeSettings();
    const MyCertInfo* certAt(const QModelIndex& proxyIndex) const;

    Ui::SelectCertDialog* ui;
    MyCertStoreInfo* storeInfo;
    CertStoreModel* model;
    QSortFilterProxyModel* proxyModel;
    bool columnsChanged = false;
};
