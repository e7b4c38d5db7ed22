#include "myguidedit.h"

#include "helpers.h"
#include "myguidvalidator.h"
#include "refusedkey.h"
#include "subbuttonrect.h"

#include <QAbstractItemModel>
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

void MyGuidEdit::commitTo(QAbstractItemModel* cells, const QModelIndex& index)
{
    const QVariant before = index.data(Qt::EditRole);
    cells->setData(index, text(), Qt::EditRole);
    const QVariant held = index.data(Qt::EditRole);
    if (held == before || held.userType() != QMetaType::QString || held.toString() != text())
        return;
    showStatus(tr("«%1» не GUID вида %2: оно сохранено в ячейке и помечено как ошибочное").arg(text(), guidForm()));
}

QString MyGuidEdit::guidForm()
{
    return QStringLiteral("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx");
}

void MyGuidEdit::keyPressEvent(QKeyEvent* e)
{
    const QString before = text();
    m_validator->takeRefused();
    QLineEdit::keyPressEvent(e);
    if (m_validator->takeRefused() && keyRefused(e, before, text()))
        tellRefusedKey(e->text(), tr("GUID имеет вид %1, где x - цифра или латинская буква от a до f").arg(guidForm()));
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The field stays open over what is no GUID yet: the user learns why.
    if (enter && !text().isEmpty() && !hasAcceptableInput())
        showStatus(tr("«%1» не GUID вида %2: допишите или исправьте").arg(text(), guidForm()));
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && text().isEmpty())
        generateGuid();
}

void MyGuidEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeSubButton(this, m_button);
}
