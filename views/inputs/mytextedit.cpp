#include "mytextedit.h"

#include "globalsettings.h"
#include "names.h"
#include "spellhighlighter.h"

#include <QFocusEvent>

MyTextEdit::MyTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    new SpellHighlighter(this);
}

QSize MyTextEdit::minimumSizeHint() const
{
    const int lines = gst[Key::sizeMultiLines].toInt();
    return QSize(100, lines * fontMetrics().lineSpacing() + (frameWidth() < 2 ? 8 : 10));
}

void MyTextEdit::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
        selectAll();
}
