#pragma once

#include "defpolygon.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>

// The list of object designations, edited in place; a designation that more than one
// object carries (letter case aside) is marked. Bound to the caller's vector, which it
// reads as it is now: whoever changes the vector's size or order binds the model again.
class DefMapTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DefMapTableModel(QObject* parent = nullptr);
    ~DefMapTableModel() override;

    // Shows `map` (not owned); null shows an empty list.
    void setMap(QVector<DefPolygon>* map);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isDuplicateDef(int row) const;

private:
    void countDefs();

    QVector<DefPolygon>* map = nullptr;
    QHash<QString, int> m_defCounts; // case-folded designation to the number of objects carrying it
};
