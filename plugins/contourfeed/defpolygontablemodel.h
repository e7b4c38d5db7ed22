#pragma once

#include "defpolygon.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QVector>

// The coordinate catalogue of one object: one row per vertex, a grey separator row between
// two contours. Point designations are edited in place; a designation that names points at
// different places is marked.
//
// The model is bound to an object by its position in the caller's vector, never by a
// pointer into it, and checks every read against the vector as it is now: whoever clears,
// refills or sorts the vector binds the model again, and a model left bound meanwhile shows
// nothing rather than memory that is gone.
class DefPolygonTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct RowInfo
    {
        int contour; // -1 for a separator row
        int point;   // -1 for a separator row
    };

    explicit DefPolygonTableModel(QObject* parent = nullptr);
    ~DefPolygonTableModel() override;

    // Shows object `index` of `objects` (not owned); null shows nothing.
    void setPolygon(QVector<DefPolygon>* objects, int index);
    void rebuildRows();
    void setNxyColNum(int nCol, int xCol, int yCol);
    void setFieldNumValueMap(const QMap<int, QString>& map);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A coordinate with the table's decimals, in the user's locale or as the C locale writes it.
    static QString formatCoord(double value, bool localized);
    // The characters of formatCoord(value, false) without formatting it: one more only when
    // the rounding may carry into a new digit.
    static int plainCoordLength(double value);
    bool isConflictingPoint(int row) const;

    static void setCoordPrecision(double precision);
    static double coordPrecision();

private:
    // The decimals of a coordinate, from the precision.
    static int coordDecimals();
    const DefPolygon* boundPolygon() const;
    const DefPoint* pointAt(int row) const;
    void findConflicts();
    void growColumns(int last);

    static double s_coordPrecision;

    QVector<DefPolygon>* m_objects = nullptr;
    int m_objectIndex = -1;
    int nCol = 0;
    int xCol = 1;
    int yCol = 2;
    int lastCol = 2;
    QVector<RowInfo> rows;
    QMap<int, QString> fieldNumValueMap;
    QVector<bool> m_conflicts; // per row, found once per binding and after each rename
};
Q_DECLARE_TYPEINFO(DefPolygonTableModel::RowInfo, Q_PRIMITIVE_TYPE);
