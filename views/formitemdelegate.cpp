#include "formitemdelegate.h"

#include "celleditor.h"
#include "delegatehelpers.h"
#include "myspinbox.h"

#include <QLineEdit>
#include <QPlainTextEdit>

FormItemDelegate::FormItemDelegate(QObject* parent)
    : QItemDelegate(parent)
{ }

void FormItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The value an editor wrote comes back with the model's change. Loaded
    // again, the same text would move the cursor, and the next key typed after
    // a command that committed the editor would not land where it was.
    if (index.isValid()) {
        const QString value = index.data(Qt::EditRole).toString();
        auto* text = qobject_cast<QPlainTextEdit*>(editor);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if ((text && text->toPlainText() == value) || (line && line->text() == value))
            return;
    }
    QItemDelegate::setEditorData(editor, index);
    if (auto* spin = qobject_cast<MySpinBox*>(editor))
        spin->markTextStored();
}

void FormItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Read as the grid's editors read them, not as raw text.
    commitTo(editor, model, index);
}

bool FormItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    return takeEditorKey(this, object, event, EditorPlace::Form) || QItemDelegate::eventFilter(object, event);
}
