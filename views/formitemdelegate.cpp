#include "formitemdelegate.h"

#include "myspinbox.h"

FormItemDelegate::FormItemDelegate(QObject* parent)
    : QItemDelegate(parent)
{ }

void FormItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QItemDelegate::setEditorData(editor, index);
    if (auto* spin = qobject_cast<MySpinBox*>(editor))
        spin->markTextStored();
}

void FormItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* spin = qobject_cast<MySpinBox*>(editor);
    if (spin && !spin->textChangedSinceStored())
        return;
    QItemDelegate::setModelData(editor, model, index);
    if (spin)
        spin->markTextStored();
}
