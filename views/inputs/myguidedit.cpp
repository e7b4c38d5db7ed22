/*
 * A line edit for GUIDs: typing goes through MyGuidValidator, the G button or Up/Down in an empty
 * field put in a new GUID, and Return over an unfinished one explains the form on the status line.
 * Refusals and kept text become messages through the CellEditor overrides.
 */
#include "myguidedit.h"

#include "helpers.h"
#include "myguidvalidator.h"
#include "subbuttonrect.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QUuid>

MyGuidEdit::MyGuidEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_validator(new MyGuidValidator(this))
    , m_button(new QPushButton(QStringLiteral("G"), this))
{
    setValidator(m_validator);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QPushButton::clicked, this, &MyGuidEdit::generateGuid);
}

void MyGuidEdit::setText(const QString& text)
{
    // Stored GUIDs may carry braces; typing never does.
    QString bare = text;
    // Only one leading and one trailing brace are dropped, each on its own: "{abc}" and "{abc"
    // both give "abc".
    if (bare.startsWith(QLatin1Char('{')))
        bare.remove(0, 1);
    if (bare.endsWith(QLatin1Char('}')))
        bare.chop(1);
    QLineEdit::setText(bare);
}

void MyGuidEdit::generateGuid()
{
    // Lowered to match the validator's lower-case pattern.
    setText(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
}

QString MyGuidEdit::keptReason(const QString& held) const
{
    return tr("«%1» не GUID вида %2").arg(held, guidForm());
}

QString MyGuidEdit::takeRefusal()
{
    return m_validator->takeRefused()
        ? tr("GUID имеет вид %1, где x - цифра или латинская буква от a до f").arg(guidForm())
        : QString();
}

QString MyGuidEdit::guidForm()
{
    return QStringLiteral("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx");
}

void MyGuidEdit::keyPressEvent(QKeyEvent* e)
{
    typeKey(this, e, [](QWidget* w, QKeyEvent* k) { static_cast<MyGuidEdit*>(w)->QLineEdit::keyPressEvent(k); });
    // Tested after the key has been handled, so the text checked is the one the key left.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The field stays open over what is no GUID yet: the user learns why.
    if (enter && !text().isEmpty() && !hasAcceptableInput())
        showStatus(tr("«%1» не GUID вида %2: допишите или исправьте").arg(text(), guidForm()));
    // An existing GUID is never replaced by the arrow keys.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && text().isEmpty())
        generateGuid();
}

void MyGuidEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeSubButton(this, m_button);
}
