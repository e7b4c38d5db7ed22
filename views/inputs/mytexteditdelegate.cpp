/*
 * Creates the multi-line editor in the cell's font, loads it with the cell's edit value as plain
 * text and fits it to the cell's rect.
 */
#include "mytexteditdelegate.h"

#include "delegatehelpers.h"
#include "mytextedit.h"

MyTextEditDelegate::MyTextEditDelegate(QObject* parent)
    : InputDelegate(parent)
{ }

QWidget* MyTextEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MyTextEdit(parent);
    editor->setFont(cellFont(index));
    return editor;
}

void MyTextEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A null value converts to an empty string, so the editor starts empty.
    static_cast<MyTextEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
}

void MyTextEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
