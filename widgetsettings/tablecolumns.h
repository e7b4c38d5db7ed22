#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

// Column widths that the user dragged, kept per view kind (key) and package
// structure (sub-group) under "TableColumns" in the settings store. The same
// code serves tree views and table views.

// The stored widths of key, or an empty list; touches the store only for a key.
QList<int> readStoredColumnWidths(const QString& key, const QString& subGroup);
void writeStoredColumnWidths(const QString& key, const QString& subGroup, const QList<int>& widths);

// Applies the stored widths: the first must be at least 1, the others apply up
// to the first missing one or the first below 1. False when not even the first
// applied; the caller then fits the columns to their contents.
template <typename View> bool tableColumnsRead(View* view, const QString& key, const QString& subGroup)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return false;
    const int count = model->columnCount();
    if (count <= 0 || key.isEmpty())
        return false;
    const QList<int> widths = readStoredColumnWidths(key, subGroup);
    if (widths.isEmpty() || widths.first() < 1)
        return false;
    for (int col = 0; col < count && col < widths.size() && widths.at(col) >= 1; ++col)
        view->setColumnWidth(col, widths.at(col));
    return true;
}

template <typename View> void tableColumnsWrite(View* view, const QString& key, const QString& subGroup)
{
    const QAbstractItemModel* model = view->model();
    if (!model || key.isEmpty())
        return;
    const int count = model->columnCount();
    if (count <= 0)
        return;
    QList<int> widths;
    widths.reserve(count);
    for (int col = 0; col < count; ++col)
        widths.append(view->columnWidth(col));
    writeStoredColumnWidths(key, subGroup, widths);
}

// Fits every column to its contents; a maximum above 0 caps the result.
template <typename View> void tableColumnsResizeToContents(View* view, int maxWidth)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const int count = model->columnCount();
    for (int col = 0; col < count; ++col) {
        view->resizeColumnToContents(col);
        if (maxWidth > 0 && view->columnWidth(col) > maxWidth)
            view->setColumnWidth(col, maxWidth);
    }
}
