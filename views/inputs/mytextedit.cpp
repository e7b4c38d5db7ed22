/*
 * Implements the multi-line cell editor: its height from the configured line count, the keys it
 * keeps from the view, and selecting all when reached by Tab.
 */
#include "mytextedit.h"

#include "globalsettings.h"
#include "names.h"
#include "spellhighlighter.h"

#include <QFocusEvent>
#include <QKeyEvent>

MyTextEdit::MyTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    new SpellHighlighter(this);
}

QSize MyTextEdit::minimumSizeHint() const
{
    const int lines = gst[Key::sizeMultiLines].toInt();
    // Height is the line count times the line spacing plus 8 or 10 pixels by frame width; e.g. 3
    // lines at spacing 16 with a thin frame give 56.
    return QSize(100, lines * fontMetrics().lineSpacing() + (frameWidth() < 2 ? 8 : 10));
}

bool MyTextEdit::wantsKey(const QKeyEvent* e) const
{
    QTextCursor cursor = textCursor();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        // Moving a copy of the cursor tests for a line above; on the first line the key is left to
        // the view.
        return cursor.movePosition(QTextCursor::Up);
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        return cursor.movePosition(QTextCursor::Down);
    default:
        return false;
    }
}

void MyTextEdit::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
        selectAll();
}
