/*
 * Declares the delegate of date cells, an InputDelegate whose editor is a MyDateEdit.
 */
#pragma once

#include "inputdelegate.h"

class MyDateEditDelegate : public InputDelegate
{
    Q_OBJECT

public:
    explicit MyDateEditDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Overridden, so a committed date passes through this class before the model gets it.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The arrow keys move along the grid instead of stepping a section.
    bool eventFilter(QObject* object, QEvent* event) override;
};
