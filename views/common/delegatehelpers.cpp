#include "delegatehelpers.h"

#include "celleditor.h"
#include "mycombobox.h"

#include <QAbstractItemDelegate>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QModelIndex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QValidator>
#include <QVariant>

QFont cellFont(const QModelIndex& index)
{
    const QVariant font = index.data(Qt::FontRole);
    return font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : QFont();
}

namespace {

// As Qt's delegates do before they commit a line edit.
bool fixedUp(QWidget* editor)
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || edit->hasAcceptableInput())
        return true;
    if (const QValidator* validator = edit->validator()) {
        QString text = edit->text();
        validator->fixup(text);
        edit->setText(text);
    }
    return edit->hasAcceptableInput();
}

// Return (or Enter) lets the editor finish its text, then commits and closes
// it before the next key is read: keys typed ahead reach the view, not this
// editor. A line edit whose text stays unacceptable keeps the key and stays
// open. True when the key was taken.
bool commitOnReturn(QAbstractItemDelegate* delegate, QObject* object, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return false;
    // Qt's own way queues the commit behind the keys already waiting, which
    // then land in this editor. A plain-text editor's own answer to Return
    // would move the focus, so it only commits.
    if (!qobject_cast<QPlainTextEdit*>(editor)) {
        if (!fixedUp(editor)) {
            // The editor stays open, and hears the key: it may say why.
            static_cast<QObject*>(editor)->event(event);
            return true;
        }
        const QPointer<QWidget> alive(editor);
        static_cast<QObject*>(editor)->event(event);
        if (!alive)
            return true;
    }
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    return true;
}

// Text a line edit's validator leaves unfinished (no date, say) goes to the cell
// as typed on every road out but Return, which keeps the editor open over it:
// Tab and Shift+Tab commit and move on, and a focus that leaves the editor
// commits before it closes. Qt's own delegates would drop the text. True when
// the event was taken.
bool commitUnfinished(QAbstractItemDelegate* delegate, QObject* object, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusOut)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || edit->text().isEmpty() || edit->hasAcceptableInput())
        return false;
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return false;
        if (fixedUp(edit))
            return false;
        emit delegate->commitData(edit);
        emit delegate->closeEditor(
            edit, key == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem : QAbstractItemDelegate::EditPreviousItem);
        return true;
    }
    // As Qt's filter tells a focus leaving the editor from one moving inside it
    // (to its calendar, say); the editor is closed there after this commit.
    if (edit->isActiveWindow() && QApplication::focusWidget() == edit)
        return false;
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == edit)
            return false;
    }
    if (!fixedUp(edit))
        emit delegate->commitData(edit);
    return false;
}

} // namespace

bool isRowKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

bool takeEditorKey(QAbstractItemDelegate* delegate, QObject* object, QEvent* event, EditorPlace place)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!object->isWidgetType() || editorWantsKey(object, key))
            return false;
        if (place == EditorPlace::Grid && isRowKey(key->key()) && !(key->modifiers() & Qt::AltModifier)) {
            // An ignored key goes on to the editor's parents, the view among them.
            event->ignore();
            return true;
        }
        auto* combo = qobject_cast<MyComboBox*>(object);
        if (combo && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && combo->refuseUnmatchedText())
            return true;
    }
    // What is no date, GUID or pattern's text yet leaves the field as typed, but on Return.
    if (commitUnfinished(delegate, object, event))
        return true;
    // In a form a one-line text editor commits on Return by itself, keeping its cursor.
    if (place == EditorPlace::Form && qobject_cast<QPlainTextEdit*>(object))
        return false;
    return commitOnReturn(delegate, object, event);
}

void selectWholeText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        spin->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        text->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}
