#include "myspinbox.h"

#include "displaylocale.h"
#include "helpers.h"

#include <QLineEdit>
#include <QRegExpValidator>
#include <QWheelEvent>

#include <cmath>

namespace {

const QRegExp& numberPattern()
{
    static const QRegExp rx(QStringLiteral("-?\\d+[,\\.]?\\d*([eE][+-]?\\d+)?"), Qt::CaseSensitive);
    return rx;
}

bool isInteger(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    return v.userType() == QMetaType::Double || v.userType() == QMetaType::Float;
}

// Two numbers in order; integers compared exactly.
int compareNumbers(const QVariant& a, const QVariant& b)
{
    if (isInteger(a) && isInteger(b)) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Digits after the decimal separator, less a complete exponent's shift; an
// exponent still being typed counts none.
int decimalsTyped(const QString& input)
{
    const int mark = input.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const int end = mark < 0 ? input.size() : mark;
    int sep = input.indexOf(QLatin1Char(','));
    if (sep < 0)
        sep = input.indexOf(QLatin1Char('.'));
    const int digits = sep < 0 || sep > end ? 0 : end - sep - 1;
    if (mark < 0)
        return digits;
    bool ok = false;
    const int exponent = input.mid(mark + 1).toInt(&ok);
    return ok ? digits - exponent : 0;
}

// The group separator a typed number may hold: the one the user's locale writes
// between groups, where it is no white space (which goes anyway).
QChar typedGroupSeparator()
{
    const QLocale locale = displayLocale();
    const QChar group = locale.groupSeparator();
    if (locale.language() == QLocale::C || group.isSpace() || group == locale.decimalPoint())
        return QChar();
    return group;
}

// Every group separator where the locale itself writes one.
bool isGroupedNumber(const QString& text)
{
    const QLocale locale = displayLocale();
    bool ok = false;
    locale.toDouble(text, &ok);
    return ok && numberGrouping(text, locale) == NumberGrouping::Placed;
}

QString withoutSpaces(const QString& text)
{
    QString bare;
    bare.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            bare += c;
    }
    return bare;
}

} // namespace

MySpinBox::MySpinBox(int decimals, QWidget* parent)
    : QAbstractSpinBox(parent)
    , m_decimals(qMax(decimals, 0))
    , m_validator(new QRegExpValidator(numberPattern(), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
}

QValidator::State MySpinBox::validate(QString& input, int& pos) const
{
    QString bare = input;
    int barePos = pos;
    const QValidator::State state = validateBare(bare, barePos);
    // The box's own text of a value keeps the locale's grouping; whatever the
    // user changes in it is checked and kept without.
    if (bare != input && state == QValidator::Acceptable && textFromValue(valueFromText(bare)) == input)
        return state;
    input = bare;
    pos = barePos;
    return state;
}

QValidator::State MySpinBox::validateBare(QString& input, int& pos) const
{
    const QChar point = displayLocale().decimalPoint();
    const QChar group = typedGroupSeparator();

    int spaces = 0;
    QString compact;
    for (int i = 0; i < input.size(); ++i) {
        if (!input.at(i).isSpace())
            compact += input.at(i);
        else if (i < pos)
            ++spaces;
    }
    if (compact.size() != input.size()) {
        pos -= spaces;
        input = compact;
    }

    // Either separator is the decimal one, except the locale's group separator,
    // which "1,200.00" holds as the grid shows it.
    if (point == QLatin1Char(',') && group != QLatin1Char('.'))
        input.replace(QLatin1Char('.'), QLatin1Char(','));
    else if (point == QLatin1Char('.') && group != QLatin1Char(','))
        input.replace(QLatin1Char(','), QLatin1Char('.'));

    if (input.startsWith(point)) {
        input.insert(0, QLatin1Char('0'));
        if (pos >= 1)
            ++pos;
    } else if (input.startsWith(QLatin1Char('-') + QString(point))) {
        input.insert(1, QLatin1Char('0'));
        if (pos >= 1)
            ++pos;
    }

    if (!group.isNull() && input.contains(group))
        return validateGrouped(input);
    return validatePlain(input, pos);
}

QValidator::State MySpinBox::validateGrouped(const QString& input) const
{
    const QChar group = typedGroupSeparator();
    QString plain = input;
    plain.remove(group);
    int scratch = plain.size();
    const QValidator::State state = validatePlain(plain, scratch);
    if (isGroupedNumber(input))
        return state;
    // A lone separator that stands between no groups is the decimal one; where
    // no group can follow it ("0,125"), it is read so alone, and a digit past
    // the column's is refused as after the decimal separator.
    if (input.count(group) == 1 && !input.contains(displayLocale().decimalPoint())) {
        QString single = input;
        single.replace(group, displayLocale().decimalPoint());
        scratch = single.size();
        const QValidator::State decimal = validatePlain(single, scratch);
        if (decimal == QValidator::Acceptable
            || numberGrouping(input, displayLocale()) != NumberGrouping::Unfinished)
            return decimal;
    }
    // Groups not in their places yet: "1,2" may become "1,234". Kept as typed,
    // a text that never gets there is no number, which the cell marks.
    return state == QValidator::Invalid ? QValidator::Invalid : QValidator::Intermediate;
}

QValidator::State MySpinBox::validatePlain(QString& input, int& pos) const
{
    const auto lowest = [this] { return tr("Наименьшее значение: %1").arg(boundText(m_minimum)); };
    if (m_minimum.isValid() && compareNumbers(m_minimum, 0) >= 0 && input.startsWith(QLatin1Char('-')))
        return refuse(lowest());

    int scratch = pos;
    const QValidator::State state = m_validator->validate(input, scratch);
    if (state == QValidator::Invalid)
        return refuse(tr("Число набирается цифрами, с запятой или точкой и порядком после «e»"));
    if (state != QValidator::Acceptable)
        return state;
    // A digit the cell cannot keep would be rounded away on the commit.
    if (decimalsTyped(input) > m_decimals)
        return refuse(m_decimals == 0 ? tr("Число целое") : tr("Знаков после запятой: не больше %1").arg(m_decimals));

    // A number the cell cannot hold (past the 64-bit range, say) is not typed at all.
    const QVariant v = valueFromText(input);
    if (!v.isValid())
        return refuse(tr("Число слишком велико"));
    if (!m_minimum.isValid() && !m_maximum.isValid())
        return QValidator::Acceptable;

    const bool belowMinimum = m_minimum.isValid() && compareNumbers(v, m_minimum) < 0;
    const bool aboveMaximum = m_maximum.isValid() && compareNumbers(v, m_maximum) > 0;
    if (compareNumbers(v, 0) >= 0) {
        if (belowMinimum)
            return QValidator::Intermediate;
        if (aboveMaximum)
            return refuse(tr("Наибольшее значение: %1").arg(boundText(m_maximum)));
    } else {
        if (aboveMaximum)
            return QValidator::Intermediate;
        if (belowMinimum)
            return refuse(lowest());
    }
    return QValidator::Acceptable;
}

QValidator::State MySpinBox::refuse(const QString& why) const
{
    m_refusal = why;
    return QValidator::Invalid;
}

QString MySpinBox::boundText(const QVariant& bound) const
{
    if (isInteger(bound))
        return displayLocale().toString(bound.toLongLong());
    return displayLocale().toString(bound.toDouble(), 'f', QLocale::FloatingPointShortest);
}

void MySpinBox::setValue(const QVariant& value)
{
    QVariant converted;
    if (isInteger(value)) {
        converted = m_decimals != 0 ? QVariant(double(value.toLongLong())) : QVariant(value.toLongLong());
    } else if (isFloating(value)) {
        qlonglong rounded = 0;
        if (m_decimals != 0)
            converted = QVariant(value.toDouble());
        else if (roundToInt64(value.toDouble(), &rounded))
            converted = QVariant(rounded);
    } else if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        lineEdit()->setText(text);
        emit textChanged(text);
        interpretText();
        return;
    }
    if (!converted.isValid()) {
        clear();
        return;
    }
    if (sameValue(converted, m_value))
        return;
    m_value = converted;
    const QString text = textFromValue(m_value);
    lineEdit()->setText(text);
    emit textChanged(text);
    emit valueChanged(m_value);
}

void MySpinBox::setText(const QString& text)
{
    lineEdit()->setText(text);
    emit textChanged(text);
    interpretText();
}

QString MySpinBox::textFromValue(const QVariant& value) const
{
    if (isFloating(value)) {
        // Grouped as the grid shows the cell; a point or a comma between the
        // groups, though, would read as the decimal separator while typing.
        QLocale locale = displayLocale();
        if (!locale.groupSeparator().isSpace())
            locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'f', m_decimals);
    }
    return value.toString();
}

QVariant MySpinBox::valueFromText(const QString& text) const
{
    const QString bare = withoutSpaces(text);
    const QChar group = typedGroupSeparator();
    if (group.isNull() || !bare.contains(group))
        return textToVariantNumber(bare, m_decimals);
    if (isGroupedNumber(bare)) {
        QString plain = bare;
        plain.remove(group);
        return textToVariantNumber(plain, m_decimals);
    }
    // The decimal separator as typing allows either; no digit past the column's
    // is rounded away here: such a text is no number of the cell.
    const QChar point = displayLocale().decimalPoint();
    if (bare.count(group) == 1 && !bare.contains(point)) {
        QString single = bare;
        single.replace(group, point);
        if (decimalsTyped(single) <= m_decimals)
            return textToVariantNumber(single, m_decimals);
    }
    return QVariant();
}

bool MySpinBox::hasUnreadableText() const
{
    return !withoutSpaces(text()).isEmpty() && valueFromText(text()).isNull();
}

QVariant MySpinBox::cellValue() const
{
    return hasUnreadableText() ? QVariant(text()) : m_value;
}

QVariant MySpinBox::valueToCommit()
{
    interpretText();
    return cellValue();
}

QString MySpinBox::keptReason(const QString& held) const
{
    return tr("«%1» не число").arg(held);
}

QString MySpinBox::takeRefusal()
{
    QString why;
    why.swap(m_refusal);
    return why;
}

void MySpinBox::interpretText()
{
    const QVariant v = valueFromText(text());
    const QString shown = textFromValue(v);
    // Text that reads as no number stays as typed: the cell keeps it, marked
    // invalid, rather than losing it and the value before.
    if (shown != text() && !hasUnreadableText()) {
        lineEdit()->setText(shown);
        emit textChanged(shown);
    }
    if (!sameValue(v, m_value)) {
        m_value = v;
        emit valueChanged(m_value);
    }
}

void MySpinBox::clear()
{
    if (m_value.isNull() && text().isEmpty())
        return;
    m_value = QVariant();
    lineEdit()->clear();
    emit valueChanged(m_value);
    emit textChanged(QString());
}

void MySpinBox::stepBy(int steps)
{
    interpretText();
    if (m_value.isNull() && m_minimum.isValid()) {
        setValue(m_minimum);
        return;
    }
    if (m_decimals != 0) {
        const double current = m_value.isNull() ? 0.0 : m_value.toDouble();
        // Rounded, so that a step up and back down gives the very same number.
        setValue(roundToDecimals(current + steps * std::pow(10.0, -m_decimals), m_decimals));
        return;
    }
    const qlonglong current = m_value.isNull() ? 0 : m_value.toLongLong();
    qlonglong next = 0;
    if (!__builtin_add_overflow(current, qlonglong(steps), &next))
        setValue(next);
}

QAbstractSpinBox::StepEnabled MySpinBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled result = StepNone;
    const bool hasValue = !m_value.isNull();
    if (!(hasValue && m_minimum.isValid() && compareNumbers(m_value, m_minimum) <= 0))
        result |= StepDownEnabled;
    if (!(hasValue && m_maximum.isValid() && compareNumbers(m_value, m_maximum) >= 0))
        result |= StepUpEnabled;
    return result;
}

void MySpinBox::keyPressEvent(QKeyEvent* e)
{
    typeKey(this, e,
        [](QWidget* w, QKeyEvent* k) { static_cast<MySpinBox*>(w)->QAbstractSpinBox::keyPressEvent(k); });
}

void MySpinBox::wheelEvent(QWheelEvent* e)
{
    // The wheel scrolls the form or the table, never the value.
    e->ignore();
}

void MySpinBox::focusOutEvent(QFocusEvent* e)
{
    QAbstractSpinBox::focusOutEvent(e);
    interpretText();
}
