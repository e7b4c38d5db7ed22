#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Keys typed while a pop-up list was open but handled after it closed, as the
// keys of a burst are, still come to the pop-up's window: the window system
// sent them there. They belong to the widget that has the keyboard now, and go
// on to it; the key that closed the pop-up stays with it.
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
    explicit PopupKeyRelay(QWidget* popup);

    QWidget* m_popup;
    int m_lastKey = 0;
    ulong m_lastKeyTime = 0;
};
