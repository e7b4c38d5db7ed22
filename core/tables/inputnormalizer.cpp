#include "inputnormalizer.h"

#include "annexpaths.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "resourcepaths.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegExp>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>

bool InputNormalizer::s_skipFileRef = false;

namespace {

using Type = InputControl::InputType;

// Whether the user's locale may read the text: Qt's reading takes a group separator
// anywhere, and English "0,125" would be 125.
bool localeMayRead(const QString& text)
{
    const NumberGrouping grouping = numberGrouping(text, QLocale());
    return grouping == NumberGrouping::None || grouping == NumberGrouping::Placed;
}

// cNotation, when given, tells whether the C locale read the text (its comma a point).
bool parseDouble(const QString& text, double* value, bool* cNotation = nullptr)
{
    bool ok = false;
    double v = strictCLocale().toDouble(text, &ok);
    if (cNotation)
        *cNotation = ok;
    if (!ok && localeMayRead(text))
        v = QLocale().toDouble(text, &ok);
    // A lone comma between no groups of a locale that writes a point ("1,5"): the
    // decimal separator, as the number editor takes either.
    if (!ok && text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.'))) {
        v = strictCLocale().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        if (cNotation)
            *cNotation = ok;
    }
    // "inf" and "nan" parse, but are no numbers a cell can hold.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A number as the given locale writes it, in C notation (no group separators, '.', 'e').
QString inCNotation(const QString& text, const QLocale& locale)
{
    QString plain;
    for (const QChar c : text.trimmed()) {
        if (c == locale.groupSeparator())
            continue;
        if (c == locale.decimalPoint())
            plain += QLatin1Char('.');
        else if (c == locale.negativeSign())
            plain += QLatin1Char('-');
        else if (c == locale.positiveSign())
            plain += QLatin1Char('+');
        else if (c.toLower() == locale.exponential().toLower())
            plain += QLatin1Char('e');
        else if (c.isDigit())
            plain += QChar('0' + c.digitValue());
        else
            plain += c;
    }
    return plain;
}

// A number rounded to the decimals on its text, so that a stored value that has them is
// read unchanged however large it is; false also for one whose digits a double cannot hold,
// which would be stored as other digits.
bool parseDecimal(const QString& text, int decimals, double* value)
{
    if (readStoredDecimal(text, decimals, value))
        return true;
    double parsed = 0;
    bool cNotation = false;
    if (!parseDouble(text, &parsed, &cNotation))
        return false;
    // The C notation has no comma but the lone decimal one parseDouble took.
    const QString plain
        = cNotation ? text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')) : inCNotation(text, QLocale());
    double rounded = 0;
    if (roundDecimalText(plain, decimals, &rounded)) {
        *value = rounded;
        return true;
    }
    // A form the locale reads that the plain notation does not: judge the double itself.
    bool plainNumber = false;
    QLocale::c().toDouble(plain, &plainNumber);
    return !plainNumber && roundToDecimals(parsed, decimals, value);
}

bool isFloating(const QVariant& value)
{
    const int type = value.userType();
    return type == QMetaType::Double || type == QMetaType::Float;
}

// QString::simplified() would give the text back unchanged.
bool isSimplified(const QString& text)
{
    bool afterSpace = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (afterSpace || c != QLatin1Char(' '))
                return false;
            afterSpace = true;
        } else {
            afterSpace = false;
        }
    }
    return !afterSpace || text.isEmpty();
}

bool isAllZeros(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

} // namespace

InputNormalizer::InputNormalizer(InputControl* control)
    : control(control)
{ }

QString InputNormalizer::userDateFormat()
{
    // The locale's order of day, month and year and its separator, all in digits and the
    // year in four: that form is typed in the date editor and turns any stored date back
    // into itself. Month names (the C locale's "d MMM yyyy") and two-digit years would not.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const QString separators = QStringLiteral(".,/-");
    QChar separator;
    QString letters;
    QStringList sections;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted)
            continue;
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')) {
            if (separator.isNull() && separators.contains(c))
                separator = c;
            continue;
        }
        int length = 1;
        while (i + 1 < format.size() && format.at(i + 1) == c) {
            ++i;
            ++length;
        }
        // "ddd" and "dddd" are the day's name, no section of the date.
        if (c == QLatin1Char('d') && length > 2)
            continue;
        if (letters.contains(c))
            continue;
        letters += c;
        sections.append(c == QLatin1Char('y') ? QStringLiteral("yyyy") : QString(qMin(length, 2), c));
    }
    if (separator.isNull() || letters.size() != 3)
        return QStringLiteral("yyyy-MM-dd");
    return sections.join(separator);
}

QVariant InputNormalizer::stringToVariant(const QString& text, bool* ok) const
{
    bool success = false;
    QVariant result;
    switch (control->inputType) {
    case Type::Integer: {
        qlonglong v = strictCLocale().toLongLong(text, &success);
        if (!success && localeMayRead(text))
            v = QLocale().toLongLong(text, &success);
        if (!success) {
            double d = 0;
            success = parseDouble(text, &d) && roundToInt64(d, &v);
        }
        if (success)
            result = QVariant(v);
        break;
    }
    case Type::Float: {
        double d = 0;
        success = parseDecimal(text, control->decimals, &d);
        if (success)
            result = QVariant(d);
        break;
    }
    case Type::Date: {
        // Qt's ISO reading ignores whatever follows the date; a date is the whole text.
        QDate date = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
        if (!date.isValid())
            date = strictCLocale().toDate(text, QLocale::ShortFormat);
        if (!date.isValid())
            date = QLocale().toDate(text, userDateFormat());
        success = date.isValid();
        if (success)
            result = QVariant(date);
        break;
    }
    case Type::Guid: {
        // QUuid reads past trailing text; only the plain and the braced forms are GUIDs.
        const bool plain = text.size() == 36;
        const bool braced = text.size() == 38 && text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'));
        const QUuid uuid = plain || braced ? QUuid::fromString(text) : QUuid();
        success = !uuid.isNull();
        if (success)
            result = QVariant(uuid);
        break;
    }
    default:
        success = true;
        result = QVariant(text);
        break;
    }
    if (ok)
        *ok = success;
    return result;
}

QString InputNormalizer::variantToString(const QVariant& value, bool userForm) const
{
    if (!isNormalizedByType(value))
        return value.toString();
    switch (control->inputType) {
    case Type::Integer:
        return userForm ? QLocale().toString(value.toLongLong()) : value.toString();
    case Type::Float: {
        if (!userForm)
            return cFixedText(value.toDouble(), control->decimals);
        return QLocale().toString(value.toDouble(), 'f', control->decimals);
    }
    case Type::Date:
        return userForm ? value.toDate().toString(userDateFormat()) : value.toString();
    case Type::Guid:
        return value.toUuid().toString(QUuid::WithoutBraces);
    default:
        return value.toString();
    }
}

int InputNormalizer::storedNumberChars(const QVariant& value, char (&buffer)[CFixedCharsSize]) const
{
    if (!isNormalizedByType(value))
        return -1;
    // The type is known: the value is read where it lies, without a conversion call.
    if (control->inputType == Type::Float)
        return cFixedChars(*static_cast<const double*>(value.constData()), control->decimals, buffer);
    if (control->inputType == Type::Integer) {
        const std::to_chars_result written
            = std::to_chars(buffer, buffer + CFixedCharsSize, *static_cast<const qlonglong*>(value.constData()));
        return written.ec == std::errc() ? int(written.ptr - buffer) : -1;
    }
    return -1;
}

bool InputNormalizer::isNormalizedByType(const QVariant& value) const
{
    switch (control->inputType) {
    case Type::Integer:
        return value.userType() == QMetaType::LongLong;
    case Type::Float:
        return value.userType() == QMetaType::Double;
    case Type::Date:
        return value.userType() == QMetaType::QDate;
    case Type::Guid:
        return value.userType() == QMetaType::QUuid;
    default:
        return value.userType() == QMetaType::QString;
    }
}

void InputNormalizer::normalizeSpace(QString& text) const
{
    switch (control->inputType) {
    case Type::Integer:
    case Type::Float:
    case Type::Date:
    case Type::Guid: {
        // Every white space, the no-break group separator of the user form included.
        if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
            break;
        QString compact;
        compact.reserve(text.size());
        for (const QChar c : qAsConst(text)) {
            if (!c.isSpace())
                compact += c;
        }
        text = compact;
        break;
    }
    case Type::Select:
    case Type::FileRef:
        text = text.trimmed();
        break;
    case Type::Text:
        if (!isSimplified(text))
            text = text.simplified();
        break;
    default:
        break;
    }
}

bool InputNormalizer::normalizeValue(QVariant& value, const SelectFilter* filter) const
{
    const bool ok = normalizeTypedValue(value, filter);
    // What a cell holds must always be writable to the package file.
    if (value.userType() == QMetaType::QString) {
        QString text = value.toString();
        if (replaceNonXmlChars(text))
            value = QVariant(text);
    }
    return ok;
}

bool InputNormalizer::normalizeTypedValue(QVariant& value, const SelectFilter* filter) const
{
    if (value.isNull()) {
        value = QVariant();
        return true;
    }
    const Type type = control->inputType;
    if (value.userType() != QMetaType::QString) {
        QVariant copy = value;
        bool ok = false;
        switch (type) {
        case Type::Text:
        case Type::Select:
        case Type::MultiText:
            ok = copy.convert(QMetaType::QString);
            break;
        case Type::Integer:
            if (isFloating(copy)) {
                qlonglong v = 0;
                ok = roundToInt64(copy.toDouble(), &v);
                copy = QVariant(v);
            } else {
                ok = copy.userType() == QMetaType::LongLong || copy.convert(QMetaType::LongLong);
            }
            break;
        case Type::Float: {
            double rounded = 0;
            ok = (copy.userType() == QMetaType::Double || copy.convert(QMetaType::Double))
                && roundToDecimals(copy.toDouble(), control->decimals, &rounded);
            if (ok)
                copy = QVariant(rounded);
            break;
        }
        case Type::Date:
            ok = copy.userType() == QMetaType::QDate || copy.convert(QMetaType::QDate);
            ok = ok && copy.toDate().isValid();
            break;
        case Type::Guid:
            ok = copy.userType() == QMetaType::QUuid;
            break;
        case Type::FileRef:
            ok = false;
            break;
        default:
            ok = true;
            break;
        }
        if (ok)
            value = copy;
        return ok;
    }

    QString text = value.toString();
    normalizeSpace(text);
    // Parsed and resolved without the characters it could never be stored with.
    replaceNonXmlChars(text);
    if (text.isEmpty()) {
        value = QVariant();
        return true;
    }
    if (type == Type::FileRef)
        fixFileRef(text);
    else if (type == Type::Select)
        fixSelectKey(text, filter);
    bool ok = false;
    const QVariant typed = stringToVariant(text, &ok);
    if (ok)
        value = typed;
    return ok;
}

void InputNormalizer::fixFileRef(QString& text) const
{
    if (s_skipFileRef)
        return;
    const QDir folder(packageFolder());
    const QFileInfo info(folder, text);
    QString found;
    if (info.exists()) {
        found = info.absoluteFilePath();
    } else {
        // Compared as plain names: a name like "scan[1].pdf" is no wildcard pattern.
        const QDir dir = info.dir();
        const QString name = info.fileName();
        if (name.isEmpty() || !dir.exists())
            return;
        const QStringList entries
            = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!found.isEmpty())
                return; // several differ only in letter case: none is taken
            found = dir.absoluteFilePath(entry);
        }
        if (found.isEmpty())
            return;
    }
    const QString relative = folder.relativeFilePath(found);
    if (!relative.isEmpty() && relative != text)
        text = relative;
}

void InputNormalizer::fixSelectKey(QString& text, const SelectFilter* filter) const
{
    if (!dictionary || dictionary->isEmpty() || dictionary->contains(text) || unknownKeys.contains(text))
        return;
    const auto fixed = fixedKeys.constFind(text);
    if (fixed != fixedKeys.constEnd() && (!filter || filter->fits(fixed.value()))) {
        text = fixed.value();
        return;
    }
    bool ambiguous = false;
    const QString key = findKey(text, filter, &ambiguous);
    // The entries a filter lets through change with the row: what they give is not kept.
    if (filter) {
        if (!key.isEmpty())
            text = key;
        return;
    }
    // An ambiguous beginning decides nothing and may be settled by more typing.
    if (ambiguous)
        return;
    if (key.isEmpty()) {
        unknownKeys.insert(text);
        return;
    }
    fixedKeys.insert(text, key);
    text = key;
}

QString InputNormalizer::findKey(const QString& text, const SelectFilter* filter, bool* ambiguous) const
{
    const QStringList& keys = dictionary->keys();
    const auto passes = [filter](const QString& k) { return !filter || filter->fits(k); };
    const QString number = normalizeIntegerString(text);
    if (!number.isEmpty()) {
        // 7 finds 007; display texts are not searched for numbers.
        for (const QString& k : keys) {
            if (k.endsWith(number) && isAllZeros(k.left(k.size() - number.size())) && passes(k))
                return k;
        }
        return QString();
    }
    for (const QString& k : keys) {
        if (dictionary->value(k).compare(text, Qt::CaseInsensitive) == 0 && passes(k))
            return k;
    }
    QString key;
    int matches = 0;
    for (const QString& k : keys) {
        if (dictionary->value(k).startsWith(text, Qt::CaseInsensitive) && passes(k)) {
            key = k;
            ++matches;
        }
    }
    *ambiguous = matches > 1;
    return *ambiguous ? QString() : key;
}

bool InputNormalizer::validateValue(const QVariant& value, const SelectFilter* filter) const
{
    if (value.isNull())
        return !control->absolutelyRequired();
    // A text kept from a failed conversion is never a valid number, date or GUID.
    if (!isNormalizedByType(value))
        return false;

    const Type type = control->inputType;
    QString stored;
    if (control->validator || type == Type::Select || type == Type::FileRef)
        stored = variantToString(value, false);
    if (control->validator && !matchesValidator(stored))
        return false;
    if (type == Type::Select && dictionary && !dictionary->isEmpty()
        && (!dictionary->contains(stored) || (filter && !filter->fits(stored))))
        return false;
    if (type == Type::FileRef)
        return checkFileRef(stored);
    if (!control->minValue.isNull() && compareByType(value, control->minValue) < 0)
        return false;
    if (!control->maxValue.isNull() && compareByType(value, control->maxValue) > 0)
        return false;
    return true;
}

bool InputNormalizer::matchesValidator(const QString& stored) const
{
    const auto known = m_validatorMatches.constFind(stored);
    if (known != m_validatorMatches.constEnd())
        return known.value();
    // Enough for the texts of one package; the memory stays bounded across many.
    if (m_validatorMatches.size() >= 4096)
        m_validatorMatches.clear();
    const bool matches = control->validator->exactMatch(stored);
    m_validatorMatches.insert(stored, matches);
    return matches;
}

bool InputNormalizer::checkFileRef(const QString& path) const
{
    // Without looking at the disk only the text can show a path leading out of the package.
    if (s_skipFileRef)
        return isConfinedRelativePath(QDir::cleanPath(path));
    return !path.isEmpty() && QFileInfo(QDir(packageFolder()), path).exists() && insidePackageFolder(path);
}

int InputNormalizer::compareByType(const QVariant& a, const QVariant& b) const
{
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (control->inputType) {
    case Type::Integer:
        return order(a.toLongLong(), b.toLongLong());
    case Type::Float:
        return order(a.toDouble(), b.toDouble());
    case Type::Date:
        return order(a.toDate(), b.toDate());
    case Type::Guid:
        return order(a.toUuid(), b.toUuid());
    default:
        return a.toString().compare(b.toString());
    }
}

QString normalizeIntegerString(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^\\d+$"));
    static const QRegularExpression exponent(QStringLiteral("^([+-]?)(\\d+)(?:[\\.,](\\d*))?[eE]([+-]?)(\\d+)$"));
    if (plain.match(text).hasMatch())
        return text;
    const QRegularExpressionMatch m = exponent.match(text);
    if (!m.hasMatch() || m.captured(4) == QLatin1String("-"))
        return QString();
    const QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    const QString integer = m.captured(2);
    const QString digits = integer + m.captured(3);
    bool ok = false;
    const int power = m.captured(5).toInt(&ok);
    // A key is never hundreds of digits long; a huge exponent must not allocate them.
    const int length = integer.size() + power;
    if (!ok || power > 1000 || length < digits.size())
        return QString();
    return sign + digits + QString(length - digits.size(), QLatin1Char('0'));
}
