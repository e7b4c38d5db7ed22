#include "mydateedit.h"

#include "displaylocale.h"
#include "globalsettings.h"
#include "helpers.h"
#include "inputnormalizer.h"
#include "mydatevalidator.h"
#include "names.h"
#include "subbuttonrect.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPushButton>

MyDateEdit::MyDateEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_dateFormat(localeDateFormat())
    , m_validator(new MyDateValidator(m_dateFormat, this))
    , m_button(new QPushButton(QStringLiteral("D"), this))
    , m_calendar(new QCalendarWidget(this))
{
    setValidator(m_validator);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QPushButton::clicked, this, &MyDateEdit::showCalendar);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    connect(m_calendar, &QCalendarWidget::clicked, this, &MyDateEdit::setDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &MyDateEdit::setDate);
}

QString MyDateEdit::localeDateFormat()
{
    // The locale's own short format may name the month or write two-digit years, which
    // the validator cannot take and in which a stored date does not read back.
    if (!gst[Key::behavDisplayUserData].toBool())
        return QStringLiteral("yyyy-MM-dd");
    return InputNormalizer::userDateFormat();
}

QDate MyDateEdit::date()
{
    interpretText();
    return m_date;
}

void MyDateEdit::interpretText()
{
    const QDate d = displayLocale().toDate(text(), m_dateFormat);
    if (d != m_date) {
        m_date = d;
        emit dateChanged(m_date);
    }
}

void MyDateEdit::setDate(const QDate& date)
{
    m_calendar->hide();
    if (date != m_date) {
        m_date = date;
        emit dateChanged(m_date);
    }
    setText(displayLocale().toString(date, m_dateFormat));
}

void MyDateEdit::clear()
{
    if (!m_date.isValid())
        return;
    m_date = QDate();
    QLineEdit::clear();
    emit dateChanged(m_date);
}

QVariant MyDateEdit::valueToCommit()
{
    // The editor may go before it loses the focus, which would complete the text.
    if (!hasAcceptableInput()) {
        QString completed = text();
        m_validator->fixup(completed);
        int pos = completed.size();
        if (m_validator->validate(completed, pos) == QValidator::Acceptable)
            setText(completed);
    }
    return text();
}

QString MyDateEdit::keptReason(const QString& held) const
{
    return tr("«%1» не дата вида %2").arg(held, formsText());
}

QString MyDateEdit::takeRefusal()
{
    return m_validator->takeRefused() ? tr("Дата набирается цифрами: %1").arg(formsText()) : QString();
}

QString MyDateEdit::formsText() const
{
    // The format in the letters a Russian user reads it by: ДД.ММ.ГГГГ.
    QString shown = m_dateFormat;
    shown.replace(QLatin1Char('d'), QChar(0x0414)).replace(QLatin1Char('M'), QChar(0x041C));
    shown.replace(QLatin1Char('y'), QChar(0x0413));
    const QString iso = QStringLiteral("ГГГГ-ММ-ДД");
    return shown == iso ? iso : tr("%1 или %2").arg(shown, iso);
}

void MyDateEdit::setDateFormat(const QString& format)
{
    m_dateFormat = format;
    m_validator->setDateFormat(format);
    setText(m_date.isValid() ? displayLocale().toString(m_date, format) : QString());
}

void MyDateEdit::updateDateFormatFromLocale()
{
    setDateFormat(localeDateFormat());
}

void MyDateEdit::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QLineEdit::keyPressEvent(e);
        interpretText();
        e->accept();
        // The field stays open over what is no date yet: the user learns why.
        if (!text().isEmpty() && !hasAcceptableInput())
            showStatus(tr("«%1» не дата вида %2: исправьте её").arg(text(), formsText()));
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (text().isEmpty())
            setDate(QDate::currentDate());
        else
            incDecSection(cursorPosition(), e->key() == Qt::Key_Up);
        e->accept();
        return;
    default:
        typeKey(this, e, [](QWidget* w, QKeyEvent* k) { static_cast<MyDateEdit*>(w)->QLineEdit::keyPressEvent(k); });
    }
}

void MyDateEdit::incDecSection(int pos, bool up)
{
    const QChar separator = m_validator->separator();
    QStringList parts = text().split(separator);
    const int section = qMin(text().left(pos).count(separator), parts.size() - 1);

    int v = parts.at(section).toInt();
    if (v != 0) {
        if (up)
            ++v;
        else if (v >= 1)
            --v;
        else
            return;
    } else if (section == m_validator->yearSection()) {
        if (m_validator->sectionLength(section) != 4)
            return;
        v = 2000;
    } else {
        if (!up)
            return;
        v = 1;
    }

    const int length = m_validator->sectionLength(section);
    parts[section] = QString::number(v).rightJustified(length, QLatin1Char('0'));
    const QString stepped = parts.join(separator);
    QString check = stepped;
    int checkPos = pos;
    // Stepping never wraps: a 13th month or a 32nd day is refused and the text stays.
    if (m_validator->check(check, checkPos) == QValidator::Invalid)
        return;
    setText(stepped);
    int start = 0;
    for (int i = 0; i < section; ++i)
        start += parts.at(i).size() + 1;
    setSelection(start, length);
}

void MyDateEdit::showCalendar()
{
    // Text loaded from the cell is read only when the field is left; the calendar opens on it.
    interpretText();
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_calendar->show();
    // Its top right corner under the editor's bottom right corner.
    m_calendar->move(mapToGlobal(QPoint(width() - m_calendar->width(), height())));
    m_calendar->setFocus();
}

void MyDateEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    interpretText();
}

void MyDateEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeSubButton(this, m_button);
}
