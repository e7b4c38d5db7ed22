#include "coordinatetablemodel.h"

#include "finitenumber.h"

#include <QLocale>
#include <QtMath>

QVariant CoordinateTableModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = storedValue(index);
    if (!value.isValid())
        return QVariant();
    if (role == Qt::EditRole)
        return value;
    if (role != Qt::DisplayRole)
        return QVariant();
    if (index.column() == 0)
        return value;
    double number = toFiniteDouble(value);
    // Rounding would otherwise show a tiny negative number as "-0.00".
    if (qAbs(number) < 0.005)
        number = 0.0;
    return QLocale().toString(number, 'f', 2);
}

bool CoordinateTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row > numRows)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // The cells below new rows in the middle move with their rows, so every view keeps its
    // data; rows added at the end touch no stored cell, so a table fills in linear time.
    if (row < numRows)
        shiftRows(row, count);
    numRows += count;
    endInsertRows();
    return true;
}

bool CoordinateTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row + count > numRows)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The removed rows' cells go with them, so a row added later at the end starts empty.
    if (row + count < numRows) {
        shiftRows(row, -count);
    } else {
        for (int r = row; r < numRows; ++r) {
            for (int column = 0; column < numColumns; ++column)
                cells.remove(createIndex(r, column));
        }
    }
    numRows -= count;
    endRemoveRows();
    return true;
}
