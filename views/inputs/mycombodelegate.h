#pragma once

#include <QPointer>
#include "inputdelegate.h"

// The grid's select cells: a combo box over the column's dictionary, with
// type-ahead suggestions for extended inputs.
class MyComboDelegate : public InputDelegate
{
    Q_OBJECT

public:
    explicit MyComboDelegate(QObject* parent = nullptr);
    MyComboDelegate(QAbstractItemModel* model, int keyColumn, int displayColumn, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The editor hears that it is closing, so that it does not look its text up for nothing.
    bool eventFilter(QObject* object, QEvent* event) override;

    // Guarded: the model of a nested table goes when its row is removed.
    QPointer<QAbstractItemModel> dictionaryModel;
    int keyColumn = 0;
    int displayColumn = 0;
    bool extended = false;
    int externalColumn = -1;
    int filterColumn = -1;
    QPointer<QAbstractItemModel> externalModel;
};
