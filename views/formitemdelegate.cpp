#include "formitemdelegate.h"

#include "mycombobox.h"
#include "myspinbox.h"

#include <QKeyEvent>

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

bool FormItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* combo = qobject_cast<MyComboBox*>(object);
        if (combo && (key == Qt::Key_Return || key == Qt::Key_Enter) && combo->refuseUnmatchedText())
            return true;
    }
    return QItemDelegate::eventFilter(object, event);
}
