#include "dxftext.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QVector>

namespace {

// The character of a \U+XXXX escape at `at`, or a null one when there is none there. Only a
// character a designation may hold is read: no control character, no half of a surrogate pair,
// nothing XML refuses; any other escape stays as it was written.
QChar unicodeEscapeAt(const QString& text, int at)
{
    if (at + 7 > text.size() || text.at(at) != QLatin1Char('\\') || text.at(at + 1) != QLatin1Char('U')
        || text.at(at + 2) != QLatin1Char('+'))
        return QChar();
    uint code = 0;
    for (int i = at + 3; i < at + 7; ++i) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(text.at(i).toUpper());
        if (digit < 0)
            return QChar();
        code = code * 16 + uint(digit);
    }
    const QChar c(ushort(code & 0xFFFF));
    if (code < 0x20 || c.isSurrogate() || code == 0xFFFE || code == 0xFFFF)
        return QChar();
    return c;
}

QString decodeUnicodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("\\U+")))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar escaped = unicodeEscapeAt(text, i);
        if (escaped.isNull()) {
            decoded.append(text.at(i));
        } else {
            decoded.append(escaped);
            i += 6;
        }
    }
    return decoded;
}

QString decodePercentCodes(const QString& source, QTextCodec* codec)
{
    static const QRegularExpression re(QStringLiteral("%%(\\d{3})"));
    QString decoded = source;
    decoded.replace(QLatin1String("%%d"), QString(QChar(0x00B0)));
    decoded.replace(QLatin1String("%%p"), QString(QChar(0x00B1)));
    decoded.replace(QLatin1String("%%c"), QString(QChar(0x00D8)));

    QVector<QRegularExpressionMatch> matches;
    auto it = re.globalMatch(decoded);
    while (it.hasNext())
        matches.append(it.next());
    for (int i = matches.size() - 1; i >= 0; --i) {
        const int n = matches.at(i).captured(1).toInt();
        if (n > 255)
            continue;
        const char byte = char(n);
        decoded.replace(matches.at(i).capturedStart(), matches.at(i).capturedLength(), codec->toUnicode(&byte, 1));
    }
    return decoded;
}

// Whether the MTEXT code letter takes an argument that runs to the next ";".
bool takesArgument(QChar code)
{
    return QStringLiteral("ACcFfHQTWp").contains(code);
}

} // namespace

QString decodeDxfText(const QString& text, QTextCodec* codec)
{
    return decodePercentCodes(decodeUnicodeEscapes(text), codec);
}

QString mtextPlainText(const QString& text, QTextCodec* codec)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            plain.append(c);
            continue;
        }
        const QChar escaped = unicodeEscapeAt(text, i);
        if (!escaped.isNull()) {
            plain.append(escaped);
            i += 6;
            continue;
        }
        const QChar code = text.at(++i);
        if (code == QLatin1Char('P') || code == QLatin1Char('N') || code == QLatin1Char('X')
            || code == QLatin1Char('~')) {
            plain.append(QLatin1Char(' '));
        } else if (code == QLatin1Char('S')) {
            // Stacked text, "1^2" or "1/2" or "1#2", reads as a fraction.
            const int end = text.indexOf(QLatin1Char(';'), i + 1);
            QString stacked = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            stacked.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
            plain.append(stacked);
            i = end < 0 ? text.size() : end;
        } else if (takesArgument(code)) {
            const int end = text.indexOf(QLatin1Char(';'), i + 1);
            i = end < 0 ? text.size() : end;
        } else if (QStringLiteral("LlOoKk").contains(code)) {
            // Underline, overline and strike-through switches.
        } else {
            // \\, \{, \} and any code this reader does not know: the character itself.
            plain.append(code);
        }
    }
    return decodePercentCodes(plain.simplified(), codec);
}
