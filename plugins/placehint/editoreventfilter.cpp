/*
 * Intercepts key presses in the watched editor. The arrow and page keys reopen the address
 * completion and are consumed; every other event passes on unchanged.
 */
#include "editoreventfilter.h"

#include "addresscompletion.h"

#include <QKeyEvent>

namespace placehint {

EditorEventFilter::EditorEventFilter(AddressCompletion* completion)
    : QObject(completion)
    , completion(completion)
{
}

bool EditorEventFilter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        completion->showCompletion();
        return true;
    default:
        return false;
    }
}

} // namespace placehint
