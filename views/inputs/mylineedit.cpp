/*
 * A free-text line edit whose MyTextValidator shapes typing; refused keys and Return over
 * unfinished text become status messages, worded with the field's hint when one is set.
 */
#include "mylineedit.h"

#include "helpers.h"
#include "mytextvalidator.h"

#include <QEvent>
#include <QKeyEvent>

MyLineEdit::MyLineEdit(const QRegExp& rx, QWidget* parent)
    : QLineEdit(parent)
    , m_validator(rx.isEmpty() ? new MyTextValidator(this) : new MyTextValidator(rx, this))
{
    setValidator(m_validator);
}

QString MyLineEdit::keptReason(const QString& held) const
{
    QRegExp rx(m_validator->pattern());
    // No pattern, or held text that matches it, gives an empty string: nothing to report.
    if (rx.isEmpty() || rx.exactMatch(held))
        return QString();
    return tr("«%1» %2").arg(held, mismatch(rx.pattern()));
}

QString MyLineEdit::takeRefusal()
{
    if (!m_validator->takeRefused())
        return QString();
    return m_hint.isEmpty() ? tr("Шаблон поля: %1").arg(m_validator->pattern()) : m_hint;
}

QString MyLineEdit::mismatch(const QString& pattern) const
{
    if (m_hint.isEmpty())
        return tr("не соответствует шаблону %1").arg(pattern);
    return tr("не соответствует полю (%1)").arg(m_hint);
}

void MyLineEdit::keyPressEvent(QKeyEvent* e)
{
    typeKey(this, e, [](QWidget* w, QKeyEvent* k) { static_cast<MyLineEdit*>(w)->QLineEdit::keyPressEvent(k); });
    const QString pattern = m_validator->pattern();
    // The field stays open over what the pattern does not take yet: the user learns why.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // validator() is tested because event() removes it while the focus changes.
    if (enter && !pattern.isEmpty() && validator() && !text().isEmpty() && !hasAcceptableInput())
        showStatus(tr("«%1» %2: допишите или исправьте").arg(text(), mismatch(pattern)));
}

bool MyLineEdit::event(QEvent* e)
{
    // Off from FocusAboutToChange until FocusOut, each switch made before QLineEdit handles the
    // event.
    if (e->type() == QEvent::FocusAboutToChange)
        setValidator(nullptr);
    else if (e->type() == QEvent::FocusOut)
        setValidator(m_validator);
    return QLineEdit::event(e);
}
