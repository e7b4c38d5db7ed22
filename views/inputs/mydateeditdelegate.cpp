/*
 * Creates, fills and places the editor of date cells. createEditor builds a MyDateEdit in the
 * cell's font, setEditorData hands it the cell's edit-role text unchanged, and
 * updateEditorGeometry lays it over the cell's whole rectangle.
 */
#include "mydateeditdelegate.h"

#include "delegatehelpers.h"
#include "mydateedit.h"

MyDateEditDelegate::MyDateEditDelegate(QObject* parent)
    : InputDelegate(parent)
{ }

QWidget* MyDateEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MyDateEdit(parent);
    editor->setFont(cellFont(index));
    return editor;
}

void MyDateEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The stored form; the validator turns an ISO date into the editor's format.
    static_cast<MyDateEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void MyDateEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
