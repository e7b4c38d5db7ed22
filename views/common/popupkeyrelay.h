#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;
class QWindow;

// Keys typed while a pop-up list was open but handled after it closed, as the
// keys of a burst are, still come to the pop-up's window: the window system
// sent them there. They belong to the widget that has the keyboard now, and go
// on to it; the key that closed the pop-up stays with it. The window system's
// word that the pop-up took the keyboard comes late in the same way: Qt would
// then make the closed pop-up the active window and move the keyboard. It stays
// where it is, and its window stays the active one.
class PopupKeyRelay : public QObject
{
    Q_OBJECT

public:
    // Watches the shown pop-up's window, once however often it is asked.
    static void watch(QWidget* popup);
    // Gives a key, as the window system sent it, to another receiver than the one it came to.
    static void handOn(QObject* receiver, const QKeyEvent* key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PopupKeyRelay(QWidget* popup, QWindow* window);
    // Focus came to the closed pop-up's window, and Qt is about to make it active.
    void lateActivation();
    void lateActivationHandled();

    struct LentProxy
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> proxy;
    };

    QWidget* m_popup;
    QList<LentProxy> m_proxies;
    QPointer<QWidget> m_activeBefore;
    int m_lastKey = 0;
    ulong m_lastKeyTime = 0;
};
