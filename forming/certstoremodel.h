/*
 * Table model of one certificate store: subject, issuer and validity start and end per
 * certificate, with rows whose key was refused greyed out.
 */
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class MyCertStoreInfo;

// The certificates of a store: subject, issuer, start and end of validity.
class CertStoreModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    CertStoreModel(MyCertStoreInfo* storeInfo, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList columnNames;
    // The model never deletes it; null gives an empty table.
    MyCertStoreInfo* storeInfo;
};
