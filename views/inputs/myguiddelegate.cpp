/*
 * Edits GUID cells with a MyGuidEdit and leaves the model untouched when the text was not changed.
 */
#include "myguiddelegate.h"

#include "delegatehelpers.h"
#include "myguidedit.h"

namespace {

// Name of the dynamic property that holds the editor's text as loaded from the cell.
const char* const loadedProperty = "loadedGuid";

} // namespace

MyGuidDelegate::MyGuidDelegate(QObject* parent)
    : InputDelegate(parent)
{ }

QWidget* MyGuidDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MyGuidEdit(parent);
    editor->setFont(cellFont(index));
    return editor;
}

void MyGuidDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<MyGuidEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    // Read back after setText, so it is the brace-less text the editor shows, which setModelData
    // compares with.
    edit->setProperty(loadedProperty, edit->text());
}

void MyGuidDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // A GUID stored with braces shows without them; passing through the cell
    // must not rewrite it.
    auto* edit = static_cast<MyGuidEdit*>(editor);
    if (edit->text() == editor->property(loadedProperty).toString())
        return;
    InputDelegate::setModelData(editor, model, index);
}

void MyGuidDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
