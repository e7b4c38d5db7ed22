#pragma once

#include <QStyledItemDelegate>

// Edits a stored coordinate as text with every digit it has. Qt's default editor for a
// double is a spin box with two decimals, which would round the coordinate on every commit.
class CoordinateDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Stores a finite number (point or comma as decimal sign), nothing for an empty text;
    // any other text leaves the cell as it was.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
