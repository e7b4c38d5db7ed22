#include "xmlfault.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace {

// The lead bytes' number of continuation bytes and the least code each length may stand for;
// 0xC0, 0xC1 and 0xF5 on give only overlong forms or codes past Unicode.
int continuationsOf(unsigned char lead, char32_t* code)
{
    if (lead >= 0xC2 && lead < 0xE0) {
        *code = lead & 0x1F;
        return 1;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        *code = lead & 0x0F;
        return 2;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        *code = lead & 0x07;
        return 3;
    }
    return -1;
}

// Whether the document is to be read as UTF-8: it has no byte order mark of another form, and
// its declaration, if any, names no other encoding. The device is read from its start.
bool isMeantAsUtf8(QIODevice& device)
{
    const QByteArray head = device.read(4096);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.left(4).contains('\0'))
        return false;
    const int close = head.indexOf('>');
    QXmlStreamReader declaration(close < 0 ? head : head.left(close + 1));
    while (!declaration.atEnd()) {
        if (declaration.readNext() == QXmlStreamReader::StartDocument) {
            const QStringRef encoding = declaration.documentEncoding();
            return encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
        }
    }
    // No declaration that Qt reads: one naming an encoding it does not know is its to tell.
    return declaration.error() == QXmlStreamReader::PrematureEndOfDocumentError;
}

QString reasonOf(const QXmlStreamReader& reader)
{
    switch (reader.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("файл обрывается");
    case QXmlStreamReader::CustomError:
        if (reader.errorString() == QLatin1String("DTD"))
            return QStringLiteral("объявление типа документа (DOCTYPE) не допускается");
        return reader.errorString();
    default:
        return reader.errorString();
    }
}

} // namespace

TextPlace firstNonUtf8Place(QIODevice& device)
{
    TextPlace place { 1, 1 };
    TextPlace leadPlace;
    int expected = 0;
    int count = 0;
    char32_t code = 0;
    static const char32_t least[] = { 0, 0x80, 0x800, 0x10000 };
    char block[64 * 1024];
    for (;;) {
        const qint64 got = device.read(block, sizeof block);
        if (got <= 0)
            return TextPlace();
        for (qint64 i = 0; i < got; ++i) {
            const auto c = static_cast<unsigned char>(block[i]);
            if (expected > 0) {
                if ((c & 0xC0) != 0x80)
                    return leadPlace;
                code = (code << 6) | (c & 0x3F);
                if (--expected > 0)
                    continue;
                if (code < least[count] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
                    return leadPlace;
                ++place.column;
                continue;
            }
            if (c < 0x80) {
                if (c == '\n') {
                    ++place.line;
                    place.column = 1;
                } else {
                    ++place.column;
                }
                continue;
            }
            expected = count = continuationsOf(c, &code);
            if (expected < 0)
                return place;
            leadPlace = place;
        }
    }
}

QString xmlFaultText(const QXmlStreamReader& reader, QIODevice& file)
{
    if (file.seek(0) && isMeantAsUtf8(file) && file.seek(0)) {
        const TextPlace place = firstNonUtf8Place(file);
        if (place.isValid()) {
            return QStringLiteral("строка %1, позиция %2 - байты не в кодировке UTF-8, "
                                  "возможно файл сохранен в другой кодировке")
                .arg(place.line)
                .arg(place.column);
        }
    }
    return QStringLiteral("строка %1, позиция %2 - %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reasonOf(reader));
}
