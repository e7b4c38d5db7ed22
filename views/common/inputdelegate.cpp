/*
 * Routes the grid editors' commits and key handling through the helpers shared with the form.
 */
#include "inputdelegate.h"

#include "celleditor.h"
#include "delegatehelpers.h"

void InputDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    commitTo(editor, model, index);
}

bool InputDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The shared keys are tried first; only the keys they leave go on to Qt's own filter.
    return takeEditorKey(this, object, event, EditorPlace::Grid) || QStyledItemDelegate::eventFilter(object, event);
}
