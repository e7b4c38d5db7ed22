#include "formitemdelegate.h"

#include "delegatehelpers.h"
#include "mycombobox.h"
#include "mydateedit.h"
#include "myguidedit.h"
#include "mylineedit.h"
#include "myspinbox.h"

#include <QKeyEvent>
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
    if (auto* combo = qobject_cast<MyComboBox*>(editor)) {
        combo->commitTo(model, index);
        return;
    }
    // Read as the grid's editors read them, not as raw text.
    if (auto* spin = qobject_cast<MySpinBox*>(editor)) {
        spin->commitTo(model, index);
        return;
    }
    if (auto* date = qobject_cast<MyDateEdit*>(editor)) {
        date->commitTo(model, index);
        return;
    }
    // Text a pattern does not take, and what is no GUID, are told as they are kept.
    if (auto* line = qobject_cast<MyLineEdit*>(editor)) {
        line->commitTo(model, index);
        return;
    }
    if (auto* guid = qobject_cast<MyGuidEdit*>(editor)) {
        guid->commitTo(model, index);
        return;
    }
    QItemDelegate::setModelData(editor, model, index);
}

bool FormItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* combo = qobject_cast<MyComboBox*>(object);
        if (combo && (key == Qt::Key_Return || key == Qt::Key_Enter) && combo->refuseUnmatchedText())
            return true;
    }
    // What is no date, GUID or pattern's text yet leaves the field as typed, but on Return.
    if (commitUnfinished(this, object, event))
        return true;
    // A one-line text editor commits on Return by itself, keeping its cursor;
    // a multi-line one takes Return as a line break.
    if (!qobject_cast<QPlainTextEdit*>(object) && commitOnReturn(this, object, event))
        return true;
    return QItemDelegate::eventFilter(object, event);
}
