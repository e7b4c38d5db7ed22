/*
 * An item delegate that edits a cell with MyFileRefEdit and passes on its single-file setting. It
 * forwards the editor's extra files through its own hasExtraFiles signal, and it keeps the
 * editor's focus loss from reaching InputDelegate while a choice is under way.
 */
#include "myfilerefeditdelegate.h"

#include "delegatehelpers.h"
#include "myfilerefedit.h"

#include <QEvent>

MyFileRefEditDelegate::MyFileRefEditDelegate(QObject* parent)
    : InputDelegate(parent)
{ }

QWidget* MyFileRefEditDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MyFileRefEdit(parent);
    editor->setFont(cellFont(index));
    editor->singleFile = singleFile;
    connect(editor, &MyFileRefEdit::hasExtraFiles, this, &MyFileRefEditDelegate::hasExtraFiles);
    return editor;
}

void MyFileRefEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<MyFileRefEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void MyFileRefEditDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor fills the whole cell; its button is placed inside on resize.
    editor->setGeometry(option.rect);
}

bool MyFileRefEditDelegate::eventFilter(QObject* object, QEvent* event)
{
    // While the file dialog or the copier's questions hold the focus, the cell
    // neither commits nor closes.
    if (event->type() == QEvent::FocusOut) {
        const auto* edit = qobject_cast<MyFileRefEdit*>(object);
        // Returning true swallows the event, so InputDelegate never sees this focus loss.
        if (edit && edit->isSelecting())
            return true;
    }
    return InputDelegate::eventFilter(object, event);
}
