#pragma once

#include <QStyledItemDelegate>

// The common grid delegate of every input kind: the keys are answered in one
// place for all of them (takeEditorKey), and the value goes to the cell in one
// way (commitTo).
class InputDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
