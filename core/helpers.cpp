#include "helpers.h"

#include "fileguards.h"
#include "messagesenderobject.h"
#include "names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#include <unistd.h>

#ifndef VERDANO_OS_NAME
#define VERDANO_OS_NAME "Unknown"
#endif

QString g_curPackName;
QString currentTargetDir;
QString g_nativeFileName;
MessageSenderObject* g_messageSender = nullptr;
bool g_statusDateTime = false;

namespace {

const char* const builtInVersion = "2.0.7";

qint64 sectionValue(const QStringList& sections, int i)
{
    if (i >= sections.size())
        return 0;
    bool ok = false;
    const qint64 v = sections.at(i).toLongLong(&ok);
    return ok ? v : 0;
}

int separatorPos(const QString& name)
{
    int pos = name.lastIndexOf(QLatin1Char('\\'));
    if (pos < 0)
        pos = name.lastIndexOf(QLatin1Char('/'));
    return qMax(pos, 0);
}

} // namespace

QString softwareVersion(bool withPlatform)
{
    QString version = QString::fromLatin1(builtInVersion);
    const QString stored = QSettings().value(QStringLiteral("softwareVersion")).toString();
    if (!stored.isEmpty()) {
        const QStringList mine = version.split(QLatin1Char('.'));
        const QStringList theirs = stored.split(QLatin1Char('.'));
        const int n = qMax(mine.size(), theirs.size());
        for (int i = 0; i < n; ++i) {
            const qint64 a = sectionValue(mine, i);
            const qint64 b = sectionValue(theirs, i);
            if (a != b) {
                if (b > a)
                    version = stored;
                break;
            }
        }
    }
    if (withPlatform) {
        version += QStringLiteral(" - ") + QSysInfo::buildCpuArchitecture() + QStringLiteral(" арх.")
            + QStringLiteral(" для ") + QStringLiteral(VERDANO_OS_NAME);
    }
    return version;
}

QString fileExt(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < separatorPos(name))
        return QString();
    return name.mid(dot + 1);
}

QString replaceFileExt(const QString& name, const QString& ext)
{
    const QString e = fileExt(name);
    if (ext.isEmpty())
        return e.isEmpty() ? name : name.left(name.size() - e.size() - 1);
    if (!e.isEmpty())
        return name.left(name.size() - e.size()) + ext;
    return name + QLatin1Char('.') + ext;
}

QString checkExt(const QString& name, const QString& ext)
{
    if (name.isEmpty() || ext.isEmpty())
        return name;
    if (name.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
        return name;
    return name + QLatin1Char('.') + ext;
}

QString concatPath(const QString& a, const QString& b, const QString& c)
{
    QString result = a;
    for (const QString* part : {&b, &c}) {
        if (part->isEmpty())
            continue;
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += *part;
    }
    return result;
}

QString concatPathFile(const QString& dir, const QString& file)
{
    if (dir.isEmpty() || file.isEmpty())
        return file;
    return dir + QLatin1Char('/') + file;
}

void setGlobalMessageSender(MessageSenderObject* sender)
{
    g_messageSender = sender;
}

void setStatusDateTime(bool on)
{
    g_statusDateTime = on;
}

namespace {

std::atomic<quint64> s_statusLines { 0 };

QString statusLine(const QString& text)
{
    if (!g_statusDateTime)
        return text;
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" : ")
        + text;
}

} // namespace

void showStatus(const QString& text)
{
    const QString line = statusLine(text);
    ++s_statusLines;
    if (g_messageSender)
        emit g_messageSender->sendMessageSignal(line);
}

QString showStatusReplacing(const QString& previous, const QString& text)
{
    const QString line = statusLine(text);
    ++s_statusLines;
    if (g_messageSender)
        emit g_messageSender->replaceMessageSignal(previous, line);
    return line;
}

quint64 statusLineCount()
{
    return s_statusLines;
}

bool isTrue(const QString& text)
{
    return !(text.isEmpty() || text == QLatin1String("0")
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

QString bNoYes(bool value)
{
    static const QString yes = QStringLiteral("Да");
    static const QString no = QStringLiteral("Нет");
    return value ? yes : no;
}

QString vNoYes(const QVariant& value)
{
    return bNoYes(value.toBool());
}

bool isIntVariant(const QVariant& value)
{
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

const QLocale& strictCLocale()
{
    static const QLocale locale = [] {
        QLocale c(QLocale::C, QLocale::AnyCountry);
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return locale;
}

NumberGrouping numberGrouping(const QString& text, const QLocale& locale)
{
    const QChar group = locale.groupSeparator();
    if (group.isNull() || !text.contains(group))
        return NumberGrouping::None;
    const QChar point = locale.decimalPoint();
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    int i = 0;
    if (!text.isEmpty()) {
        const QChar sign = text.at(0);
        if (sign == QLatin1Char('-') || sign == QLatin1Char('+') || sign == locale.negativeSign()
            || sign == locale.positiveSign())
            i = 1;
    }
    const int start = i;
    int digits = 0; // of the group being read
    for (; i < text.size() && text.at(i) != point; ++i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            ++digits;
            continue;
        }
        if (c != group)
            return NumberGrouping::Misplaced;
        const bool first = i - digits == start;
        if (first ? digits == 0 || digits > 3 || text.at(start) == QLatin1Char('0') : digits != 3)
            return NumberGrouping::Misplaced;
        digits = 0;
    }
    if (i < text.size()) {
        for (int j = i + 1; j < text.size(); ++j) {
            if (!isDigit(text.at(j)))
                return NumberGrouping::Misplaced;
        }
        return digits == 3 ? NumberGrouping::Placed : NumberGrouping::Misplaced;
    }
    if (digits == 3)
        return NumberGrouping::Placed;
    return digits < 3 ? NumberGrouping::Unfinished : NumberGrouping::Misplaced;
}

bool roundToInt64(double value, qlonglong* result)
{
    const double rounded = std::floor(value + 0.5);
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded <= -9223372036854775808.0)
        return false;
    *result = static_cast<qlonglong>(rounded);
    return true;
}

namespace {

// Beyond these a double is zero or infinite, and a cell has far fewer decimals.
constexpr qint64 MaxDecimalExponent = 100000;
constexpr int MaxRoundedDecimals = 400;
constexpr qint64 MaxDoubleIntegerDigits = 309;
// Every decimal of this many significant digits survives a round trip through a double.
constexpr int DoubleSafeDigits = 15;

// Adds one to a run of decimal digits.
void incrementDigits(QString& digits)
{
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return;
        }
        digits[i] = QLatin1Char('0');
    }
    digits.prepend(QLatin1Char('1'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

namespace {

// "00" to "99", for two digits a step.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs {};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

// units / 10^decimals in fixed notation, |units| below 2^51 and decimals below 23; the
// size written. Formed from the last digit back in scratch room and moved in one copy of
// a fixed length: a library call per piece costs a save of many numbers more than the digits.
int fixedUnitsChars(qint64 units, int decimals, char (&text)[CFixedCharsSize])
{
    constexpr int copied = 32; // past the longest: a sign, 16 digits or "0." and 22 decimals
    char scratch[2 * copied];
    char* const end = scratch + copied;
    char* out = end;
    quint64 magnitude = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    auto putPair = [&out](quint64 pair) {
        out -= 2;
        memcpy(out, &digitPairs[2 * pair], 2);
    };
    int left = decimals;
    for (; left >= 2; left -= 2) {
        putPair(magnitude % 100);
        magnitude /= 100;
    }
    if (left > 0) {
        *--out = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (decimals > 0)
        *--out = '.';
    for (; magnitude >= 100; magnitude /= 100)
        putPair(magnitude % 100);
    if (magnitude >= 10)
        putPair(magnitude);
    else
        *--out = char('0' + magnitude);
    if (units < 0)
        *--out = '-';
    memcpy(text, out, copied);
    return int(end - out);
}

} // namespace

int cFixedChars(double value, int decimals, char (&buffer)[CFixedCharsSize])
{
    // to_chars gives the same exactly rounded digits, except that an exact tie goes to
    // even where the locale rounds it away from zero, and zero keeps its sign; those,
    // and whatever does not fit, are left to the locale. A tie at the given decimals is
    // a value whose lowest bit is worth exactly half a unit of the last digit.
    if (!std::isfinite(value) || value == 0 || decimals < 0)
        return -1;
    // Where a unit in the last place is below a quarter unit of the last decimal, a
    // decimal text that reads back as the value lies nearer to it than any other with
    // these decimals. The usual value, entered with no more decimals than it is written
    // with, is then found as an integer count of those units.
    static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    if (decimals < int(std::size(powers)) && std::fabs(value) * powers[decimals] < 0x1p51) {
        // Below 2^51, adding and taking away 1.5 * 2^52 rounds to the nearest integer, ties to even.
        const double shifted = value * powers[decimals] + 0x1.8p52;
        const double units = shifted - 0x1.8p52;
        if (units / powers[decimals] == value)
            return fixedUnitsChars(qint64(units), decimals, buffer);
    }
    // A tie lies half a unit from both neighbours: the units above never read back as it.
    // Scaling by a power of two is exact; the library calls would cost a save of many
    // numbers more than the digits do.
    const double halves = decimals < 62 ? value * double(quint64(1) << (decimals + 1)) : std::ldexp(value, decimals + 1);
    // From 2^53 on every double is an even integer.
    if (std::fabs(halves) < 0x1p53 && halves == double(qint64(halves)) && (qint64(halves) & 1) != 0)
        return -1;
    const std::to_chars_result written
        = std::to_chars(buffer, buffer + CFixedCharsSize, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? int(written.ptr - buffer) : -1;
}

QString cFixedText(double value, int decimals)
{
    char buffer[CFixedCharsSize];
    const int size = cFixedChars(value, decimals, buffer);
    return size >= 0 ? QString::fromLatin1(buffer, size) : QLocale::c().toString(value, 'f', decimals);
}

bool readStoredDecimal(const QString& text, int decimals, double* value)
{
    const int size = text.size();
    char digits[DoubleSafeDigits + 3];
    if (size == 0 || size > int(sizeof digits) || decimals < 0)
        return false;
    const QChar* chars = text.constData();
    const int first = chars[0] == QLatin1Char('-') ? 1 : 0;
    int point = -1;
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        if (c == '.' && point < 0 && i > first)
            point = i;
        else if ((c < '0' || c > '9') && i >= first)
            return false;
        digits[i] = char(c);
    }
    const int integerDigits = (point < 0 ? size : point) - first;
    const int fraction = point < 0 ? 0 : size - point - 1;
    if (integerDigits == 0 || (point >= 0 && fraction == 0) || fraction > decimals
        || (integerDigits > 1 && digits[first] == '0'))
        return false;
    // Rounded to its decimals the number is itself; a double holds its digits exactly as
    // the rounding's own check wants them when there are few enough.
    if ((digits[first] == '0' ? 0 : integerDigits) + decimals > DoubleSafeDigits)
        return false;
    double read = 0;
    const std::from_chars_result result = std::from_chars(digits, digits + size, read);
    if (result.ec != std::errc() || result.ptr != digits + size)
        return false;
    // A rounded zero has no sign.
    *value = read == 0 ? 0.0 : read;
    return true;
}

bool roundDecimalText(const QString& text, int decimals, double* value)
{
    if (readStoredDecimal(text, decimals, value))
        return true;
    if (decimals < 0 || decimals > MaxRoundedDecimals)
        return false;
    // [+-] digits [. digits] [e [+-] digits], at least one digit before the exponent.
    const int size = text.size();
    int i = 0;
    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    QString digits;
    qint64 point = 0; // digits before the decimal point
    while (i < size && isAsciiDigit(text.at(i))) {
        digits += text.at(i++);
        ++point;
    }
    if (i < size && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < size && isAsciiDigit(text.at(i)))
            digits += text.at(i++);
    }
    if (digits.isEmpty())
        return false;
    if (i < size && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            negativeExponent = text.at(i++) == QLatin1Char('-');
        if (i == size)
            return false;
        qint64 exponent = 0;
        for (; i < size && isAsciiDigit(text.at(i)); ++i) {
            exponent = exponent * 10 + text.at(i).digitValue();
            if (exponent > MaxDecimalExponent)
                return false;
        }
        point += negativeExponent ? -exponent : exponent;
    }
    if (i != size)
        return false;

    // The value is 0.digits times ten to the power point.
    int lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    digits.remove(0, lead);
    point -= lead;
    if (!digits.isEmpty() && point > MaxDoubleIntegerDigits)
        return false;

    // The value in units of the last decimal, rounded as floor(x + 0.5) would: a half
    // goes up, which for a negative number is towards zero.
    QString units;
    const qint64 keep = point + decimals;
    if (!digits.isEmpty() && keep >= 0) {
        if (keep >= digits.size()) {
            units = digits + QString(int(keep - digits.size()), QLatin1Char('0'));
        } else {
            units = digits.left(int(keep));
            const QChar first = digits.at(int(keep));
            bool restAboveZero = false;
            for (int k = int(keep) + 1; k < digits.size() && !restAboveZero; ++k)
                restAboveZero = digits.at(k) != QLatin1Char('0');
            const bool up = negative ? first > QLatin1Char('5') || (first == QLatin1Char('5') && restAboveZero)
                                     : first >= QLatin1Char('5');
            if (up)
                incrementDigits(units);
        }
    }
    bool zero = true;
    for (const QChar c : qAsConst(units))
        zero = zero && c == QLatin1Char('0');
    if (units.size() <= decimals)
        units.prepend(QString(decimals + 1 - units.size(), QLatin1Char('0')));
    QString rounded = units.left(units.size() - decimals);
    if (decimals > 0)
        rounded += QLatin1Char('.') + units.right(decimals);
    if (negative && !zero)
        rounded.prepend(QLatin1Char('-'));

    // Stored with all its decimals, the double must give these very digits back; up to
    // 15 significant digits a double always does.
    bool ok = false;
    const double result = QLocale::c().toDouble(rounded, &ok);
    if (!ok || !std::isfinite(result))
        return false;
    if (units.size() > DoubleSafeDigits && QLocale::c().toString(result, 'f', decimals) != rounded)
        return false;
    *value = result;
    return true;
}

bool roundToDecimals(double value, int decimals, double* result)
{
    return std::isfinite(value)
        && roundDecimalText(QString::number(value, 'g', QLocale::FloatingPointShortest), decimals, result);
}

double roundToDecimals(double value, int decimals)
{
    double rounded = value;
    return roundToDecimals(value, decimals, &rounded) ? rounded : value;
}

QVariant textToVariantNumber(QString text, int decimals)
{
    text = text.trimmed();
    int sep = -1;
    int mark = -1;
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
            sep = i;
            break;
        }
        if (ch == QLatin1Char('e') || ch == QLatin1Char('E'))
            mark = i;
    }

    int d = 0;
    if (sep >= 0) {
        text[sep] = QLatin1Char('.');
        const int last = text.size() - 1;
        if (sep == last) {
            text.chop(1);
        } else if (mark == last) {
            text.chop(1);
        } else if (mark >= 0) {
            bool ok = false;
            const int exponent = text.mid(mark + 1).toInt(&ok);
            d = (mark - sep - 1) - (ok ? exponent : 0);
        } else {
            d = last - sep;
        }
    }

    if (decimals == 0 && d == 0) {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok, 10);
        return ok ? QVariant(v) : QVariant();
    }

    bool ok = false;
    const double value = strictCLocale().toDouble(text, &ok);
    if (!ok)
        return QVariant();
    if (decimals <= 0) {
        qlonglong rounded = 0;
        return roundToInt64(value, &rounded) ? QVariant(rounded) : QVariant();
    }
    if (d <= decimals)
        return QVariant(value);
    double rounded = 0;
    return QVariant(roundDecimalText(text, decimals, &rounded) ? rounded : roundToDecimals(value, decimals));
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.userType() != b.userType())
        return false;
    switch (a.userType()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::Float: {
        const float x = a.toFloat();
        const float y = b.toFloat();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    default:
        return a == b;
    }
}

namespace {

bool isXmlChar(ushort c)
{
    return c >= 0x20 ? c < 0xFFFE : (c == 0x9 || c == 0xA || c == 0xD);
}

} // namespace

bool replaceNonXmlChars(QString& text)
{
    const int size = text.size();
    const QChar* chars = text.constData();
    int i = 0;
    // Most texts hold nothing to replace: find the first fault without detaching.
    for (; i < size; ++i) {
        const QChar c = chars[i];
        if (c.unicode() >= 0x20 && c.unicode() < 0xD800)
            continue;
        if (c.isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode()))
            break;
    }
    if (i == size)
        return false;
    QChar* out = text.data();
    for (; i < size; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < size && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode()))
            out[i] = QChar::ReplacementCharacter;
    }
    return true;
}

QString quote(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString fileUrl(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(path)).toString(QUrl::FullyEncoded);
}

QString readXmlRootName(const QString& path, QString* name)
{
    // A pipe or a device under a package's name would hold the window until it gave bytes.
    QFile file;
    if (!openRegularFile(file, path))
        return QString();
    // The reader is given the bytes up to each '>' in turn, so that it never decodes past the
    // root's start tag: a fault further on is the load's to tell, with its place.
    QXmlStreamReader reader;
    QByteArray block;
    int at = 0;
    for (;;) {
        if (at == block.size()) {
            block = file.read(64 * 1024);
            at = 0;
            if (block.isEmpty())
                return QString();
        }
        const int close = block.indexOf('>', at);
        const int end = close < 0 ? block.size() : close + 1;
        reader.addData(block.mid(at, end - at));
        at = end;
        // The program never writes a document type declaration into a package file.
        while (!reader.atEnd()) {
            if (readNextWithoutDtd(reader) == QXmlStreamReader::StartElement) {
                if (name)
                    *name = reader.attributes().value(AttrName::NameAttr).toString();
                return reader.name().toString();
            }
        }
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return QString();
    }
}

void readStringAttr(QString& target, const QString& attribute, QXmlStreamReader* reader)
{
    const QString value = reader->attributes().value(attribute).toString();
    if (!value.isEmpty())
        target = value;
}

void warnBadUrlPath(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString tail = QStringLiteral(
        "Необходимо переименовать файл или переместить в другую папку.");
    if (path.contains(QLatin1Char('#')))
        showStatus(QStringLiteral("Предупреждение. Путь к файлу \"%1\" содержит символ решетка (#), который является "
                                  "служебным при использовании в ссылках и может вызвать проблемы при выполнении "
                                  "запроса преобразования. ")
                       .arg(shown)
                   + tail);
    if (path.contains(QLatin1Char('%')))
        showStatus(QStringLiteral("Предупреждение. Путь к файлу \"%1\" содержит символ процент (%), который является "
                                  "служебным при использовании в ссылках и может вызвать проблемы при выполнении "
                                  "запроса преобразования. ")
                       .arg(shown)
                   + tail);
    if (path.contains(QLatin1String("  ")))
        showStatus(QStringLiteral("Предупреждение. Путь к файлу \"%1\" содержит двойные пробелы, которые при "
                                  "использовании в ссылках и могут вызвать проблемы при выполнении запроса "
                                  "преобразования. ")
                       .arg(shown)
                   + tail);
}

bool copyData(QIODevice& in, QIODevice& out)
{
    char buffer[4096];
    while (!in.atEnd()) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 1)
            return false;
        if (out.write(buffer, n) != n)
            return false;
    }
    return true;
}

bool openRegularFile(QFile& file, const QString& path, struct stat* info)
{
    const int fd = openRegularFile(QFile::encodeName(path).constData(), 0, info);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool commitWhole(QSaveFile& file)
{
    if (!file.flush() || file.size() != file.pos())
        file.cancelWriting();
#ifdef Q_OS_UNIX
    // Qt syncs before the rename but lets a failed sync pass; some file systems
    // report a lost write only there.
    else if (::fsync(file.handle()) != 0)
        file.cancelWriting();
#endif
    return file.commit();
}
