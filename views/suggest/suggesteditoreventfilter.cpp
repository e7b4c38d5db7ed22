#include "suggesteditoreventfilter.h"

#include "suggestcompletion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeView>

SuggestEditorEventFilter::SuggestEditorEventFilter(SuggestCompletion* owner)
    : QObject(owner)
    , completion(owner)
{ }

bool SuggestEditorEventFilter::eventFilter(QObject* object, QEvent* event)
{
    // Left open over an editor that closed or gave the keyboard to another
    // field, the pop-up would take the keys typed there.
    const bool left = event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && QApplication::focusWidget()
        && QApplication::focusWidget() != object;
    if (event->type() == QEvent::Hide || left)
        completion->popupView()->hide();
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            completion->showCompletion();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(object, event);
}
