#include "mylineedit.h"

#include "mytextvalidator.h"

#include <QEvent>

MyLineEdit::MyLineEdit(const QRegExp& rx, QWidget* parent)
    : QLineEdit(parent)
    , m_validator(rx.isEmpty() ? new MyTextValidator(this) : new MyTextValidator(rx, this))
{
    setValidator(m_validator);
}

bool MyLineEdit::event(QEvent* e)
{
    if (e->type() == QEvent::FocusAboutToChange)
        setValidator(nullptr);
    else if (e->type() == QEvent::FocusOut)
        setValidator(m_validator);
    return QLineEdit::event(e);
}
