#include "popupkeyrelay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

PopupKeyRelay::PopupKeyRelay(QWidget* popup)
    : QObject(popup)
    , m_popup(popup)
{ }

void PopupKeyRelay::watch(QWidget* popup)
{
    QWindow* window = popup->windowHandle();
    if (!window || popup->findChild<PopupKeyRelay*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new PopupKeyRelay(popup));
}

bool PopupKeyRelay::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (m_popup->isVisible()) {
        m_lastKey = key->key();
        m_lastKeyTime = key->timestamp();
        return false;
    }
    if (key->key() == m_lastKey && key->timestamp() == m_lastKeyTime)
        return false;
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() == m_popup)
        return false;
    // Offered first as Qt offers every key, then given.
    handOn(target, key);
    return true;
}

void PopupKeyRelay::handOn(QObject* receiver, const QKeyEvent* key)
{
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
        key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    copy.setTimestamp(key->timestamp());
    QApplication::sendEvent(receiver, &copy);
}
