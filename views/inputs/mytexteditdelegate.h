/*
 * Declares the delegate for multi-line text inputs; writing back to the model is inherited from
 * InputDelegate unchanged.
 */
#pragma once

#include "inputdelegate.h"

class MyTextEditDelegate : public InputDelegate
{
    Q_OBJECT

public:
    explicit MyTextEditDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
