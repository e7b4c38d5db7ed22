#include "onelineeditdelegate.h"

#include "delegatehelpers.h"
#include "onelineedit.h"

#include <QKeyEvent>

OneLineEditDelegate::OneLineEditDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

QWidget* OneLineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new OneLineEdit(parent);
    editor->setFont(cellFont(index));
    // In a cell the editor fills the cell, whatever its own height.
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    editor->setMaximumHeight(QWIDGETSIZE_MAX);
    return editor;
}

void OneLineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<OneLineEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
}

void OneLineEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<OneLineEdit*>(editor)->toPlainText(), Qt::EditRole);
}

void OneLineEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool OneLineEditDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Qt leaves Return to a plain-text editor, whose own answer (dropping the
    // focus and taking it back) suits a form; in a cell it would take the focus
    // back into an editor the grid is closing. Return closes the cell as it
    // closes a line edit's, and the grid keeps the focus.
    auto* editor = qobject_cast<OneLineEdit*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
