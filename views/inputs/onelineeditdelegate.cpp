/*
 * Edits a grid cell with a OneLineEdit: the editor takes the cell's font, is filled with the
 * cell's edit-role text, and is placed exactly over the cell rectangle.
 */
#include "onelineeditdelegate.h"

#include "delegatehelpers.h"
#include "onelineedit.h"


OneLineEditDelegate::OneLineEditDelegate(QObject* parent)
    : InputDelegate(parent)
{ }

QWidget* OneLineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new OneLineEdit(parent);
    editor->setFont(cellFont(index));
    // In a cell the editor fills the cell, whatever its own height.
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lifts any height cap the editor may carry, so the full cell rectangle set in
    // updateEditorGeometry can apply.
    editor->setMaximumHeight(QWIDGETSIZE_MAX);
    return editor;
}

void OneLineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<OneLineEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
}

void OneLineEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
