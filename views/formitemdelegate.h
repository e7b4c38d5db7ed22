#pragma once

#include <QItemDelegate>

// The delegate of a form's widget mapper: Qt's own, except that a number box
// or a select the user left untouched writes nothing back, so that text a
// cell holds which is no number or no entry survives the form as it survives
// the grid.
class FormItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit FormItemDelegate(QObject* parent = nullptr);

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    // Return commits at once, so keys typed ahead are no part of the value;
    // over a select's typed text that names no entry it tells so instead.
    bool eventFilter(QObject* object, QEvent* event) override;
};
