#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>

// Keys that arrive together while the program is busy: every one is queued
// before the first is handled, and each goes, when its turn comes, to
// whatever holds the focus then, as the window system delivers keys.
class KeyStream : public QObject
{
public:
    KeyStream& text(const QString& text)
    {
        for (const QChar c : text)
            key(0, QString(c));
        return *this;
    }
    KeyStream& key(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        m_keys.append({ key, text, modifiers });
        return *this;
    }

    // Queues the whole stream, then handles it with whatever it queues in turn.
    void send()
    {
        for (const Key& k : qAsConst(m_keys)) {
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, k.key, k.modifiers, k.text));
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, k.key, k.modifiers, k.text));
        }
        m_keys.clear();
        m_window = QApplication::activeWindow();
        QCoreApplication::sendPostedEvents();
    }

    // An open pop-up takes the keys first.
    static QWidget* target()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return QObject::event(e);
        const auto* k = static_cast<QKeyEvent*>(e);
        QWidget* widget = target();
        // A key with Ctrl or Alt may be a shortcut, which the window system
        // offers the window's actions first.
        const bool shortcut = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (widget && shortcut && k->type() == QEvent::KeyPress) {
            QTest::keyPress(widget, Qt::Key(k->key()), k->modifiers());
        } else if (widget && shortcut) {
            QTest::keyRelease(widget, Qt::Key(k->key()), k->modifiers());
        } else if (widget) {
            QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
            QApplication::sendEvent(widget, &copy);
        }
        // A window system gives the activation back to the window under a
        // pop-up that closes, and never to a pop-up; the offscreen platform
        // leaves none active, or one of its pop-ups.
        QWidget* active = QApplication::activeWindow();
        if (m_window && active != m_window && active != QApplication::activePopupWidget())
            QApplication::setActiveWindow(m_window);
        return true;
    }

private:
    struct Key
    {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    QList<Key> m_keys;
    QPointer<QWidget> m_window;
};
