#include "myguidedit.h"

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
    if (bare.startsWith(QLatin1Char('{')))
        bare.remove(0, 1);
    if (bare.endsWith(QLatin1Char('}')))
        bare.chop(1);
    QLineEdit::setText(bare);
}

void MyGuidEdit::generateGuid()
{
    setText(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
}

void MyGuidEdit::keyPressEvent(QKeyEvent* e)
{
    QLineEdit::keyPressEvent(e);
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && text().isEmpty())
        generateGuid();
}

void MyGuidEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeSubButton(this, m_button);
}
