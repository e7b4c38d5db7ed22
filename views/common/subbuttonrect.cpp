/*
 * Computes the sub-button's rectangle from the editor's font and size, and places a button there,
 * widening the editor's right text margin to match.
 */
#include "subbuttonrect.h"

#include <QFontMetrics>
#include <QLineEdit>

QRect subButtonRect(QWidget* editor)
{
    const int letter = QFontMetrics(editor->font()).horizontalAdvance(QLatin1Char('W'));
    const int w = editor->width();
    const int h = editor->height();
    // With width 100, height 20 and a W 10 pixels wide, the rectangle runs from (73,-2) to
    // (102,17).
    return QRect(QPoint(w - 1 - 3 * letter + 4, -2), QPoint(w - 1 + 3, h - 1 - 2));
}

void placeSubButton(QLineEdit* editor, QWidget* button)
{
    const QRect rect = subButtonRect(editor);
    button->resize(rect.size());
    button->move(rect.topLeft());
    const QMargins margins = editor->textMargins();
    editor->setTextMargins(margins.left(), margins.top(), rect.width(), margins.bottom());
}
