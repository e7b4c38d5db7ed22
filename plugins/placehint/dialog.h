#pragma once

#include "apikeykeeper.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>

class QDataWidgetMapper;
class SimpleTableModel;
class Ui_Dialog;

namespace placehint {

class CredentialStore;
class AddressCompletion;

// Fills the address components of the current row from the suggestion the user picks while
// typing an address.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    // Without a store of its own the dialog keeps the key in the desktop's credential store.
    explicit Dialog(QWidget* parent = nullptr, std::shared_ptr<CredentialStore> store = nullptr);
    ~Dialog() override;

    QString stringResult();

public slots:
    // OK closes only with an address to import; otherwise the dialog says so and stays.
    void accept() override;

protected slots:
    void doFill();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_inRegion_currentIndexChanged(int index);
    void on_inApiKey_editingFinished();

private:
    void readSettings();
    void writeSettings();
    void showStoredKey(const QString& key);
    void showLine(const QString& line);
    void showRow(int row);

    Ui_Dialog* ui;
    AddressCompletion* suggest;
    QHash<QString, QString> columnMatch;
    SimpleTableModel* resultModel;
    QStringList columns;
    QDataWidgetMapper* mapper;
    SimpleTableModel* regionsModel;
    QString result;
    ApiKeyKeeper m_keyKeeper;
};

} // namespace placehint
