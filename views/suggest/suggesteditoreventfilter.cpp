#include "suggesteditoreventfilter.h"

#include "suggestcompletion.h"

#include <QKeyEvent>

SuggestEditorEventFilter::SuggestEditorEventFilter(SuggestCompletion* owner)
    : QObject(owner)
    , completion(owner)
{ }

bool SuggestEditorEventFilter::eventFilter(QObject* object, QEvent* event)
{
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
