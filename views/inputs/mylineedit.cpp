#include "mylineedit.h"

#include "helpers.h"
#include "mytextvalidator.h"
#include "refusedkey.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QKeyEvent>

MyLineEdit::MyLineEdit(const QRegExp& rx, QWidget* parent)
    : QLineEdit(parent)
    , m_validator(rx.isEmpty() ? new MyTextValidator(this) : new MyTextValidator(rx, this))
{
    setValidator(m_validator);
}

void MyLineEdit::commitTo(QAbstractItemModel* cells, const QModelIndex& index)
{
    const QVariant before = index.data(Qt::EditRole);
    cells->setData(index, text(), Qt::EditRole);
    const QVariant held = index.data(Qt::EditRole);
    QRegExp rx(m_validator->pattern());
    if (rx.isEmpty() || held == before || held.isNull() || rx.exactMatch(held.toString()))
        return;
    showStatus(tr("«%1» %2: оно сохранено в ячейке и помечено как ошибочное").arg(held.toString(), mismatch(rx.pattern())));
}

QString MyLineEdit::mismatch(const QString& pattern) const
{
    if (m_hint.isEmpty())
        return tr("не соответствует шаблону %1").arg(pattern);
    return tr("не соответствует полю (%1)").arg(m_hint);
}

void MyLineEdit::keyPressEvent(QKeyEvent* e)
{
    const QString before = text();
    m_validator->takeRefused();
    QLineEdit::keyPressEvent(e);
    const QString pattern = m_validator->pattern();
    if (m_validator->takeRefused() && keyRefused(e, before, text()))
        tellRefusedKey(e->text(), m_hint.isEmpty() ? tr("Шаблон поля: %1").arg(pattern) : m_hint);
    // The field stays open over what the pattern does not take yet: the user learns why.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !pattern.isEmpty() && validator() && !text().isEmpty() && !hasAcceptableInput())
        showStatus(tr("«%1» %2: допишите или исправьте").arg(text(), mismatch(pattern)));
}

bool MyLineEdit::event(QEvent* e)
{
    if (e->type() == QEvent::FocusAboutToChange)
        setValidator(nullptr);
    else if (e->type() == QEvent::FocusOut)
        setValidator(m_validator);
    return QLineEdit::event(e);
}
