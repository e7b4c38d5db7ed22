#include "popupkeyrelay.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

// Keys typed while a pop-up held the keyboard are sent to the pop-up's window. When the
// pop-up was deleted meanwhile with the editor it served, as a grid cell's is on Tab, Qt
// finds no window for them and drops them: they go to the active window instead.
class KeysForGoneWindows : public QObject, public QAbstractNativeEventFilter
{
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const int type = static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // A key release has the same layout.
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        const QWidget* active = QApplication::activeWindow();
        if (active && !QWidget::find(key->event))
            key->event = xcb_window_t(active->winId());
        return false;
    }
};

void readKeysForGoneWindows()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    auto* filter = new KeysForGoneWindows(qApp);
    qApp->installNativeEventFilter(filter);
    installed = filter;
}

} // namespace

PopupKeyRelay::PopupKeyRelay(QWidget* popup, QWindow* window)
    : QObject(popup)
    , m_popup(popup)
{
    connect(window, &QWindow::activeChanged, this, &PopupKeyRelay::lateActivationHandled);
}

void PopupKeyRelay::watch(QWidget* popup)
{
    readKeysForGoneWindows();
    QWindow* window = popup->windowHandle();
    if (!window || popup->findChild<PopupKeyRelay*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new PopupKeyRelay(popup, window));
}

bool PopupKeyRelay::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && !m_popup->isVisible()) {
        lateActivation();
        return false;
    }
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

void PopupKeyRelay::lateActivation()
{
    m_activeBefore = QApplication::activeWindow();
    QWidget* keyboard = QApplication::focusWidget();
    if (!keyboard || keyboard->window() == m_popup)
        return;
    // Qt gives the keyboard to the first widget of the pop-up that takes it, through its
    // focus proxy: each leads to the field that has the keyboard, which keeps it.
    QList<QWidget*> chain = m_popup->findChildren<QWidget*>();
    chain.prepend(m_popup);
    for (QWidget* widget : chain) {
        m_proxies.append(LentProxy { widget, widget->focusProxy() });
        widget->setFocusProxy(keyboard);
    }
}

void PopupKeyRelay::lateActivationHandled()
{
    for (const LentProxy& lent : qAsConst(m_proxies)) {
        if (lent.widget)
            lent.widget->setFocusProxy(lent.proxy);
    }
    m_proxies.clear();
    // The window the keyboard is in is active again, so that later focus changes are seen.
    if (m_activeBefore && QApplication::activeWindow() == m_popup)
        QApplication::setActiveWindow(m_activeBefore);
    m_activeBefore = nullptr;
}

void PopupKeyRelay::handOn(QObject* receiver, const QKeyEvent* key)
{
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
        key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    copy.setTimestamp(key->timestamp());
    QApplication::sendEvent(receiver, &copy);
}
