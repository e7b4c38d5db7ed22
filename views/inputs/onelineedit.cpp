/*
 * Implements a single-line editor on QPlainTextEdit with spell highlighting: no wrapping or scroll
 * bars, a line-edit sized hint, Return committing by a focus round trip, spaces kept single, Tab
 * selecting all, and pasted line breaks turned into spaces.
 */
#include "onelineedit.h"

#include "spellhighlighter.h"
#include "timerblockfilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>

OneLineEdit::OneLineEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::NoWrap);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new SpellHighlighter(this);
    installEventFilter(new TimerBlockFilter(this));
    document()->setDocumentMargin(1.0);
}

QSize OneLineEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    // Height is the font height, at least 14, plus 4 or 10 pixels by frame width; width follows
    // the text, and the style turns this into a line edit's size.
    const int h = qMax(fm.height(), 14) + (frameWidth() < 2 ? 4 : 10);
    const int w = fm.horizontalAdvance(toPlainText()) + 4;
    QStyleOptionFrame option;
    option.initFrom(this);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                     QSize(w, h).expandedTo(QApplication::globalStrut()), this);
}

QSize OneLineEdit::minimumSizeHint() const
{
    // An invalid size sets no minimum, so layouts may shrink the editor below its text width.
    return QSize();
}

void OneLineEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Losing the focus makes the delegate or the widget mapper commit. The
        // commit may load the text anew, so the cursor is kept by its positions.
        const int anchor = textCursor().anchor();
        const int position = textCursor().position();
        clearFocus();
        setFocus(Qt::OtherFocusReason);
        // characterCount includes the closing paragraph separator, so one less is the last
        // position; the saved positions are clamped to it in case the reloaded text is shorter.
        const int end = document()->characterCount() - 1;
        QTextCursor cursor = textCursor();
        cursor.setPosition(qMin(anchor, end));
        cursor.setPosition(qMin(position, end), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        // Ignored, the key event propagates to the parent widget.
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Space) {
        const QString text = toPlainText();
        QTextCursor cursor = textCursor();
        const int p = cursor.position();
        // A space at the start or after another space is swallowed, so neither a leading space nor
        // a run of spaces can be typed.
        if (p == 0 || text.at(p - 1) == QLatin1Char(' ')) {
            e->ignore();
            return;
        }
        // Typed just before an existing space that is not the last character, a space steps over
        // it instead of doubling it; e.g. "ab| cd" becomes "ab |cd".
        if (p < text.size() - 1 && text.at(p) == QLatin1Char(' ')) {
            cursor.setPosition(p + 1);
            setTextCursor(cursor);
            e->ignore();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void OneLineEdit::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(0);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
}

void OneLineEdit::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // A popup such as a context menu keeps the selection, so its actions still apply to it.
    if (e->reason() != Qt::PopupFocusReason) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    }
}

void OneLineEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText()) {
        QString text = source->text();
        if (text.contains(QLatin1Char('\n'))) {
            // Trailing line breaks are dropped and the rest become spaces, so "a\nb\n" inserts "a
            // b" as one line.
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            textCursor().insertText(text);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}
