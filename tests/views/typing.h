/*
 * Helpers for widget tests: typeText sends each character of a string to a widget as a key press
 * and a key release, and editorText reads back the text shown by a line edit, spin box, plain text
 * edit or combo box.
 */
#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

// Types text key by key; QTest's own key clicks take ASCII letters only.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Key code 0 with the character as the event text lets the widget insert characters that
        // have no key code, non-ASCII ones included.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// What an editor shows.
inline QString editorText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        return spin->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    // Any other widget kind, or a null pointer, gives an empty string.
    return QString();
}
