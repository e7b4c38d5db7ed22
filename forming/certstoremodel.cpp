/*
 * Shows the certificate copies of a MyCertStoreInfo as a four-column table, one row per copy.
 * data() looks up the row's key problem first: a row with one gets the disabled text brush and the
 * problem as its tooltip, in place of the cell's text. Cells are selectable but not editable.
 */
#include "certstoremodel.h"

#include "mycertstoreinfo.h"

#include <QGuiApplication>
#include <QPalette>

CertStoreModel::CertStoreModel(MyCertStoreInfo* storeInfo, QObject* parent)
    : QAbstractTableModel(parent)
    , columnNames({ QStringLiteral("Субъект"), QStringLiteral("Издатель"), QStringLiteral("Начало действия"),
          QStringLiteral("Окончание действия") })
    , storeInfo(storeInfo)
{ }

int CertStoreModel::rowCount(const QModelIndex& parent) const
{
    // The copies, not the library's reported count: only they can be shown.
    return parent.isValid() || !storeInfo ? 0 : storeInfo->certs.size();
}

int CertStoreModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnNames.size();
}

QVariant CertStoreModel::data(const QModelIndex& index, int role) const
{
    // rowCount() is zero when storeInfo is null, so this check also guards the storeInfo uses
    // below.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // Empty for a row beyond keyProblems, since QStringList::value gives a default string there.
    const QString problem = storeInfo->keyProblem(index.row());
    // Listed all the same (a recipient needs no key of ours), but not as if it could sign.
    if (!problem.isEmpty() && role == Qt::ToolTipRole)
        return problem;
    if (!problem.isEmpty() && role == Qt::ForegroundRole)
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    // A tooltip on a row without a problem falls through and shows the cell's own text.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const MyCertInfo* cert = storeInfo->certInfo(index.row());
    switch (index.column()) {
    case 0:
        return cert->subject;
    case 1:
        return cert->issuer;
    case 2:
        // The two validity columns return QDateTime values, so the view formats them.
        return cert->validFrom;
    case 3:
        return cert->validTo;
    }
    return {};
}

QVariant CertStoreModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnNames.size() ? QVariant(columnNames.at(section)) : QVariant();
    // Rows are numbered from one: section 0 is shown as 1.
    return section + 1;
}

Qt::ItemFlags CertStoreModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // No ItemIsEditable, although data() answers EditRole.
    if (index.isValid())
        result |= Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return result;
}
