/*
 * Turns a UTF-8 XML document, read from a device in chunks, into a stream of tokens, and answers
 * Invalid for anything outside the narrow form it handles: ASCII names without prefixes, no
 * document type, no processing instruction but the declaration, and limits on depth, attributes
 * and token size. readNext drives scanToken, which dispatches to the read functions. When a token
 * fails close to the buffer's end, refill keeps the bytes from that token's start, reads more, and
 * the token is scanned again. Start tags push their names onto m_openNames and m_openStarts, which
 * end tags must match. Name, Update and text are kept as spans into the buffer, which refill
 * moves, so they are decoded through nameAttribute, updateAttribute or appendText before the next
 * readNext.
 */
#include "xmlscanner.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// Past these the scanner leaves a document to Qt's stream reader, so that a hostile one
// costs it no more than that reader would spend.
constexpr size_t MaxDepth = 1024;
// Also the size of the fixed arrays readStartTag keeps the attribute names in, so a 33rd attribute
// fails before it is stored.
constexpr int MaxAttributes = 32;
// refill refuses to keep more than this from a token's start, so a longer token ends as Invalid
// instead of growing the buffer without bound.
constexpr int MaxTokenSize = 64 * 1024 * 1024;
// The longest look ahead of a token's scan past where it stands.
constexpr int LookAhead = 16;

// What the scanner asks of a byte, looked up at once: the bytes a text run passes over
// without a second look (ASCII from the space up, delete included, but '<', '&' and ']',
// which may begin "]]>", and the tab and line feed), those an attribute's value passes over
// (the same but '<' and '&'), white space, and the ASCII letters of names.
enum ByteKind : unsigned char { PlainText = 1, Space = 2, NameStart = 4, NameChar = 8, ValueText = 16 };
// Built at compile time so every scan loop tests a byte with one table load and a mask.
struct ByteKinds
{
    // Indexed by the byte as unsigned; bytes from 0x80 up have no kind, so every run stops at them
    // and the UTF-8 is checked.
    unsigned char kinds[256] = {};
    constexpr ByteKinds()
    {
        for (int c = 0x20; c <= 0x7F; ++c) {
            if (c != '<' && c != '&' && c != ']')
                kinds[c] |= PlainText;
            if (c != '<' && c != '&')
                kinds[c] |= ValueText;
        }
        // Tab and line feed are not ValueText: readValue stops at them and marks the value for
        // decoding, which turns them into spaces.
        kinds[int('\t')] |= PlainText | Space;
        kinds[int('\n')] |= PlainText | Space;
        // Not PlainText, so readText stops at a carriage return and marks the text for decoding,
        // which turns it into a line feed.
        kinds[int('\r')] |= Space;
        kinds[int(' ')] |= Space;
        for (int c = 'a'; c <= 'z'; ++c)
            kinds[c] |= NameStart | NameChar;
        for (int c = 'A'; c <= 'Z'; ++c)
            kinds[c] |= NameStart | NameChar;
        kinds[int('_')] |= NameStart | NameChar;
        for (int c = '0'; c <= '9'; ++c)
            kinds[c] |= NameChar;
        kinds[int('-')] |= NameChar;
        kinds[int('.')] |= NameChar;
    }
    constexpr bool is(char c, ByteKind kind) const { return kinds[uchar(c)] & kind; }
};
constexpr ByteKinds byteKinds;

bool isSpace(char c)
{
    return byteKinds.is(c, Space);
}

// The length is checked first, so memcmp never reads past end.
bool startsWith(const char* p, const char* end, const char* text, size_t length)
{
    return size_t(end - p) >= length && memcmp(p, text, length) == 0;
}

// A character XML 1.0 allows: the controls from delete to U+009F too, which it only
// discourages, Qt's reader takes and the program writes as they are.
bool isTakenChar(char32_t code)
{
    // Below the space only tab, line feed and carriage return are characters; U+FFFE and U+FFFF
    // and the surrogate range are not.
    if (code < 0x20)
        return code == '\t' || code == '\n' || code == '\r';
    return code <= 0xD7FF || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character a reference stands for, its end after the ';'; 0 for none.
char32_t referenceAt(const char* p, const char* end, const char** after)
{
    ++p; // '&'
    if (p < end && *p == '#') {
        ++p;
        const bool hex = p < end && *p == 'x';
        if (hex)
            ++p;
        char32_t code = 0;
        int digits = 0;
        // At most 8 digits, so the code cannot overflow char32_t: 8 hex digits give at most
        // 0xFFFFFFFF, and isTakenChar then refuses anything past 0x10FFFF. "&#x41;" gives 0x41.
        for (; p < end && *p != ';'; ++p) {
            const int digit = hex ? hexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (digit < 0 || ++digits > 8)
                return 0;
            code = code * (hex ? 16 : 10) + char32_t(digit);
        }
        // A reference cut off by the buffer's end finds no ';' and fails, and readNext then scans
        // it again with more input; "&#;" fails for having no digits.
        if (digits == 0 || p == end || !isTakenChar(code))
            return 0;
        *after = p + 1;
        return code;
    }
    static const struct
    {
        const char* name;
        size_t length;
        char32_t code;
    } predefined[] = { { "lt;", 3, '<' }, { "gt;", 3, '>' }, { "amp;", 4, '&' }, { "apos;", 5, '\'' },
        { "quot;", 5, '"' } };
    // Each name is matched with its ';', so "&ltx;" and entities outside these five fail.
    for (const auto& entity : predefined) {
        if (startsWith(p, end, entity.name, entity.length)) {
            *after = p + entity.length;
            return entity.code;
        }
    }
    return 0;
}

// Encodes a code point already checked by isTakenChar, so no surrogate or code past U+10FFFF
// reaches it.
void appendUtf8(QByteArray& bytes, char32_t code)
{
    if (code < 0x80) {
        bytes += char(code);
    } else if (code < 0x800) {
        bytes += char(0xC0 | (code >> 6));
        bytes += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += char(0xE0 | (code >> 12));
        bytes += char(0x80 | ((code >> 6) & 0x3F));
        bytes += char(0x80 | (code & 0x3F));
    } else {
        bytes += char(0xF0 | (code >> 18));
        bytes += char(0x80 | ((code >> 12) & 0x3F));
        bytes += char(0x80 | ((code >> 6) & 0x3F));
        bytes += char(0x80 | (code & 0x3F));
    }
}

// Into a string whose room is kept from one use to the next.
void assignAscii(QString& text, const char* begin, const char* end)
{
    text.resize(int(end - begin));
    QChar* out = text.data();
    for (const char* p = begin; p < end; ++p)
        *out++ = QLatin1Char(*p);
}

void appendAscii(QString& text, const char* begin, const char* end)
{
    const QLatin1String ascii(begin, int(end - begin));
    if (text.isEmpty())
        text = ascii;
    else
        text.append(ascii);
}

} // namespace

// A chunk of at least one byte, so each refill asks the device for more.
XmlScanner::XmlScanner(QIODevice* device, int chunkSize)
    : m_device(device)
    , m_chunkSize(qMax(1, chunkSize))
{ }

bool XmlScanner::refill(const char* keep)
{
    // Once the device gave nothing, a failed token stays failed: readNext returns Invalid.
    if (m_inputEnded)
        return false;
    const int kept = int(m_end - keep);
    // A token that began more than MaxTokenSize bytes back is never completed.
    if (kept > MaxTokenSize)
        return false;
    const int wanted = kept + m_chunkSize;
    if (m_buffer.size() < wanted) {
        // Grown at least twofold, so a long token is copied a few times rather than once a chunk;
        // e.g. a 64K buffer keeping 40K with 64K chunks grows to 128K. The cap leaves room for a
        // chunk past the longest token.
        QByteArray larger(
            std::min(std::max(wanted, 2 * m_buffer.size()), MaxTokenSize + m_chunkSize), Qt::Uninitialized);
        if (kept > 0)
            memcpy(larger.data(), keep, size_t(kept));
        m_buffer = larger;
    } else if (kept > 0) {
        // The kept bytes and their new place may overlap.
        memmove(m_buffer.data(), keep, size_t(kept));
    }
    // Filled whole, however little each read gives: a token cut off is scanned again.
    char* data = m_buffer.data();
    qint64 filled = kept;
    // Filled to the buffer's end, however little each read returns.
    while (filled < m_buffer.size()) {
        const qint64 read = m_device->read(data + filled, m_buffer.size() - filled);
        if (read <= 0) {
            m_inputEnded = true;
            break;
        }
        filled += read;
    }
    // Pointers into the old bytes are no longer valid; scanning restarts at the kept token's
    // start.
    m_pos = data;
    m_end = data + filled;
    // Scanned again either with more bytes or knowing there are none.
    return true;
}

XmlTokens::Token XmlScanner::fail()
{
    // Invalid leaves no end tag of a self-closing element to report.
    m_pendingEnd = false;
    return m_token = Token::Invalid;
}

XmlTokens::Token XmlScanner::endOfInput()
{
    // The input may end only after a root element was read and every element was closed.
    if (!m_rootSeen || !m_openStarts.empty())
        return fail();
    return m_token = Token::EndOfDocument;
}

void XmlScanner::skipSpace()
{
    while (m_pos < m_end && isSpace(*m_pos))
        ++m_pos;
}

// version="1.0", then optionally an encoding of UTF-8 and a standalone yes or no.
bool XmlScanner::readDeclaration()
{
    // Skips "<?xml"; scanToken saw white space follow it.
    m_pos += 5;
    const auto pseudoAttribute = [this](const char* name, const char** value, int* length) {
        const size_t nameLength = strlen(name);
        if (!startsWith(m_pos, m_end, name, nameLength))
            return false;
        m_pos += nameLength;
        skipSpace();
        if (m_pos == m_end || *m_pos != '=')
            return false;
        ++m_pos;
        skipSpace();
        if (m_pos == m_end || (*m_pos != '"' && *m_pos != '\''))
            return false;
        const char quote = *m_pos++;
        const char* begin = m_pos;
        // Pseudo-attribute values are plain ASCII without '<' or '&'.
        while (m_pos < m_end && *m_pos != quote && uchar(*m_pos) < 0x80 && *m_pos != '<' && *m_pos != '&')
            ++m_pos;
        if (m_pos == m_end || *m_pos != quote)
            return false;
        *value = begin;
        *length = int(m_pos - begin);
        ++m_pos;
        return true;
    };
    const char* value = nullptr;
    int length = 0;
    const char* before = m_pos;
    skipSpace();
    // version must come first, after white space, and be exactly "1.0".
    if (m_pos == before || !pseudoAttribute("version", &value, &length) || length != 3
        || memcmp(value, "1.0", 3) != 0)
        return false;
    bool encoding = false;
    bool standalone = false;
    for (;;) {
        before = m_pos;
        skipSpace();
        if (startsWith(m_pos, m_end, "?>", 2)) {
            m_pos += 2;
            return true;
        }
        // Every further pseudo-attribute must follow white space.
        if (m_pos == before)
            return false;
        // encoding may only come before standalone and each appears at most once: version="1.0"
        // standalone="yes" encoding="UTF-8" fails.
        if (!encoding && !standalone && pseudoAttribute("encoding", &value, &length)) {
            // Any case of "utf-8" is taken; another encoding is left to Qt's reader.
            if (length != 5 || qstrnicmp(value, "utf-8", 5) != 0)
                return false;
            encoding = true;
        } else if (!standalone && pseudoAttribute("standalone", &value, &length)) {
            if (!(length == 3 && memcmp(value, "yes", 3) == 0) && !(length == 2 && memcmp(value, "no", 2) == 0))
                return false;
            standalone = true;
        } else {
            return false;
        }
    }
}

XmlTokens::Token XmlScanner::readNext()
{
    if (atEnd())
        return m_token;
    // The EndElement of a self-closing tag, given on the call after its StartElement; the name is
    // popped only now so the start element's state holds until then.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_openNames.truncate(m_openStarts.back());
        m_openStarts.pop_back();
        return m_token = Token::EndElement;
    }
    for (;;) {
        // Kept so that refill saves the token from its first byte and it is scanned whole again.
        const char* start = m_pos;
        const Token token = scanToken();
        // A token the buffer cut off is scanned again with more of the input; a fault
        // well before the buffer's end is a fault.
        if (token != Token::Invalid || m_end - m_pos > LookAhead || !refill(start))
            return token;
    }
}

XmlTokens::Token XmlScanner::scanToken()
{
    if (!m_declarationRead) {
        const char* begin = m_pos;
        if (startsWith(m_pos, m_end, "\xEF\xBB\xBF", 3))
            m_pos += 3;
        // Fewer than six bytes cannot show "<?xml" and the white space after it, so more are read
        // first; once the input ended, what there is is scanned.
        if (m_end - m_pos < 6 && !m_inputEnded)
            return fail();
        // "<?xml" not followed by white space is not a declaration and fails below as a processing
        // instruction.
        if (startsWith(m_pos, m_end, "<?xml", 5) && m_end - m_pos > 5 && isSpace(m_pos[5]) && !readDeclaration())
            return fail();
        m_declarationRead = true;
        // A token of its own, as Qt's reader has it: the token after it, cut off by the end of
        // the buffer, is scanned again from its own start, not from the declaration's.
        if (m_pos != begin)
            return m_token = Token::Other;
    }
    for (;;) {
        if (m_pos == m_end)
            return m_inputEnded ? endOfInput() : fail();
        if (*m_pos != '<') {
            if (!m_openStarts.empty())
                return readText();
            // Outside the root only white space.
            skipSpace();
            // Any other byte before or after the root, text included, makes the document Invalid.
            if (m_pos < m_end && *m_pos != '<')
                return fail();
            continue;
        }
        // A lone '<' at the buffer's end waits for the byte that tells the token's kind.
        if (m_end - m_pos < 2)
            return fail();
        switch (m_pos[1]) {
        case '/':
            return readEndTag();
        case '!':
            if (startsWith(m_pos, m_end, "<!--", 4)) {
                if (!skipComment())
                    return fail();
                continue;
            }
            // CDATA only inside an element; outside it fails like other "<!" forms.
            if (!m_openStarts.empty() && startsWith(m_pos, m_end, "<![CDATA[", 9))
                return readCData();
            // A document type declaration, among others: Qt's reader refuses it.
            return fail();
        case '?':
            // Processing instructions, and a declaration that is not the document's first bytes,
            // are refused.
            return fail();
        default:
            return readStartTag();
        }
    }
}

bool XmlScanner::readName(const char** begin, int* length)
{
    const char* p = m_pos;
    // Names start with an ASCII letter or '_' and go on with letters, digits, '_', '-' and '.'.
    if (p == m_end || !byteKinds.is(*p, NameStart))
        return false;
    ++p;
    while (p < m_end && byteKinds.is(*p, NameChar))
        ++p;
    // Prefixed names and names in other letters are the stream reader's.
    if (p < m_end && (*p == ':' || uchar(*p) >= 0x80))
        return false;
    *begin = m_pos;
    *length = int(p - m_pos);
    m_pos = p;
    return true;
}

XmlTokens::Token XmlScanner::readStartTag()
{
    ++m_pos;
    const char* name = nullptr;
    int length = 0;
    // A second root element, or one nested MaxDepth deep, fails.
    if (!readName(&name, &length) || (m_openStarts.empty() && m_rootSeen) || m_openStarts.size() >= MaxDepth)
        return fail();
    // Cleared so that an element without Name or Update does not report the last tag's value.
    m_name = Span();
    m_update = Span();
    const char* attributes[MaxAttributes];
    int lengths[MaxAttributes];
    int count = 0;
    for (;;) {
        const char* before = m_pos;
        skipSpace();
        if (m_pos == m_end)
            return fail();
        if (*m_pos == '>') {
            ++m_pos;
            break;
        }
        if (*m_pos == '/') {
            if (m_end - m_pos < 2 || m_pos[1] != '>')
                return fail();
            m_pos += 2;
            m_pendingEnd = true;
            break;
        }
        const char* attribute = nullptr;
        int attributeLength = 0;
        // Attributes must be separated from the name and each other by white space: m_pos ==
        // before means there was none.
        if (m_pos == before || count == MaxAttributes || !readName(&attribute, &attributeLength))
            return fail();
        // Duplicates are compared byte for byte; with at most 32 attributes the nested loop stays
        // small.
        for (int i = 0; i < count; ++i) {
            if (lengths[i] == attributeLength && memcmp(attributes[i], attribute, size_t(attributeLength)) == 0)
                return fail();
        }
        attributes[count] = attribute;
        lengths[count++] = attributeLength;
        skipSpace();
        if (m_pos == m_end || *m_pos != '=')
            return fail();
        ++m_pos;
        skipSpace();
        Span value;
        if (!readValue(&value))
            return fail();
        // Only Name and Update are kept, as spans; other values are checked and dropped.
        if (attributeLength == 4 && memcmp(attribute, "Name", 4) == 0) {
            m_name = value;
        } else if (attributeLength == 6 && memcmp(attribute, "Update", 6) == 0) {
            m_update = value;
        } else if (attributeLength == 5 && memcmp(attribute, "xmlns", 5) == 0) {
            // The namespaces XML reserves may not be the default one.
            if (value.needsDecoding || startsWith(value.begin, value.end, "http://www.w3.org/", 18))
                return fail();
        }
    }
    // The name's offset is pushed before its bytes, so the last start marks where the innermost
    // name begins.
    m_openStarts.push_back(m_openNames.size());
    m_openNames.append(name, length);
    m_rootSeen = true;
    m_tag = tagOf(name, length);
    return m_token = Token::StartElement;
}

XmlTokens::Token XmlScanner::readEndTag()
{
    // Skips "</".
    m_pos += 2;
    const char* name = nullptr;
    int length = 0;
    if (!readName(&name, &length))
        return fail();
    skipSpace();
    if (m_pos == m_end || *m_pos != '>' || m_openStarts.empty())
        return fail();
    const int open = m_openStarts.back();
    // Only the innermost open element may close; a different name or length fails.
    if (m_openNames.size() - open != length || memcmp(m_openNames.constData() + open, name, size_t(length)) != 0)
        return fail();
    ++m_pos;
    m_openNames.truncate(open);
    m_openStarts.pop_back();
    m_tag = tagOf(name, length);
    return m_token = Token::EndElement;
}

bool XmlScanner::readUtf8(unsigned char lead)
{
    int count = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        count = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        count = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        count = 3;
        code = lead & 0x07;
    } else {
        return false;
    }
    // The lead and its count continuation bytes must all be in the buffer: E2 with one byte after
    // it has m_end - m_pos == 2 and fails, so it is scanned again with more input.
    if (m_end - m_pos <= count)
        return false;
    for (int i = 1; i <= count; ++i) {
        const uchar c = uchar(m_pos[i]);
        if ((c & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    static const char32_t least[] = { 0, 0x80, 0x800, 0x10000 };
    // E0 80 80 decodes to 0, below the 0x800 a three-byte form needs, and is refused.
    if (code < least[count] || (code >= 0xD800 && code <= 0xDFFF) || !isTakenChar(code))
        return false;
    m_pos += count + 1;
    return true;
}

bool XmlScanner::readReference()
{
    const char* after = nullptr;
    if (referenceAt(m_pos, m_end, &after) == 0)
        return false;
    m_pos = after;
    return true;
}

bool XmlScanner::readValue(Span* value)
{
    if (m_pos == m_end || (*m_pos != '"' && *m_pos != '\''))
        return false;
    const char quote = *m_pos++;
    value->begin = m_pos;
    for (;;) {
        const char* p = m_pos;
        // Plain value bytes are passed in one run; the loop below handles the byte it stopped at.
        while (p < m_end && *p != quote && byteKinds.is(*p, ValueText))
            ++p;
        m_pos = p;
        if (m_pos == m_end)
            return false;
        const uchar c = uchar(*m_pos);
        if (c == uchar(quote))
            break;
        if (c >= 0x80) {
            value->ascii = false;
            if (!readUtf8(c))
                return false;
            continue;
        }
        // A raw '<' and controls other than tab, line feed and carriage return make the tag
        // Invalid.
        if (c == '<' || (c < 0x20 && !isSpace(char(c))))
            return false;
        if (c == '&') {
            if (!readReference())
                return false;
            value->needsDecoding = true;
            continue;
        }
        // Tab, line feed and carriage return need decoding: decode turns each into a space.
        if (c < 0x20)
            value->needsDecoding = true;
        ++m_pos;
    }
    // The span excludes the closing quote, which is stepped over.
    value->end = m_pos++;
    return true;
}

XmlTokens::Token XmlScanner::readText()
{
    m_text = Span();
    m_textIsCData = false;
    m_text.begin = m_pos;
    for (;;) {
        const char* p = m_pos;
        while (p < m_end && byteKinds.is(*p, PlainText))
            ++p;
        m_pos = p;
        // A text is one token, so that nothing it holds ("]]>") is missed between two.
        if (p == m_end && !m_inputEnded)
            return fail();
        if (p == m_end || *p == '<')
            break;
        const uchar c = uchar(*p);
        if (c >= 0x80) {
            m_text.ascii = false;
            if (!readUtf8(c))
                return fail();
        } else if (c == '&') {
            if (!readReference())
                return fail();
            m_text.needsDecoding = true;
        } else if (c == ']') {
            // A ']' alone is text; "]]>" outside CDATA is refused.
            if (startsWith(m_pos, m_end, "]]>", 3))
                return fail();
            ++m_pos;
        } else if (c == '\r') {
            m_text.needsDecoding = true;
            ++m_pos;
        } else {
            // Any other control byte below the space is refused.
            return fail();
        }
    }
    m_text.end = m_pos;
    return m_token = Token::Characters;
}

bool XmlScanner::skipComment()
{
    m_pos += 4;
    for (;;) {
        if (m_pos == m_end)
            return false;
        const uchar c = uchar(*m_pos);
        // "--" inside a comment must close it; "--" followed by anything but '>' fails.
        if (c == '-' && m_end - m_pos >= 2 && m_pos[1] == '-') {
            if (m_end - m_pos < 3 || m_pos[2] != '>')
                return false;
            m_pos += 3;
            return true;
        }
        if (c >= 0x80) {
            if (!readUtf8(c))
                return false;
            continue;
        }
        if (c < 0x20 && !isSpace(char(c)))
            return false;
        ++m_pos;
    }
}

XmlTokens::Token XmlScanner::readCData()
{
    // The span starts after "<![CDATA[" and ends before "]]>"; references are not decoded inside
    // it.
    m_pos += 9;
    m_text = Span();
    m_textIsCData = true;
    m_text.begin = m_pos;
    for (;;) {
        if (m_pos == m_end)
            return fail();
        const uchar c = uchar(*m_pos);
        if (c == ']' && startsWith(m_pos, m_end, "]]>", 3))
            break;
        if (c >= 0x80) {
            m_text.ascii = false;
            if (!readUtf8(c))
                return fail();
            continue;
        }
        if (c < 0x20 && !isSpace(char(c)))
            return fail();
        // Only carriage returns need decoding in CDATA, to be turned into line feeds.
        if (c == '\r')
            m_text.needsDecoding = true;
        ++m_pos;
    }
    m_text.end = m_pos;
    m_pos += 3;
    return m_token = Token::Characters;
}

XmlTokens::Tag XmlScanner::tagOf(const char* name, int length)
{
    // Switched on length first, so each name costs one compare at most.
    switch (length) {
    case 3:
        return memcmp(name, "Row", 3) == 0 ? Tag::Row : Tag::Other;
    case 4:
        return memcmp(name, "Cell", 4) == 0 ? Tag::Cell : Tag::Other;
    case 9:
        return memcmp(name, "FormTable", 9) == 0 ? Tag::FormTable : Tag::Other;
    default:
        return Tag::Other;
    }
}

void XmlScanner::decode(const Span& span, Mode mode, QString& text)
{
    QByteArray bytes;
    bytes.reserve(int(span.end - span.begin));
    for (const char* p = span.begin; p < span.end;) {
        const char c = *p;
        // "\r\n" and a lone '\r' become one line feed in text, one space in a value: "a\r\nb"
        // gives "a\nb" or "a b".
        if (c == '\r') {
            bytes += mode == Mode::Value ? ' ' : '\n';
            p += p + 1 < span.end && p[1] == '\n' ? 2 : 1;
        } else if (mode == Mode::Value && (c == '\t' || c == '\n')) {
            bytes += ' ';
            ++p;
        } else if (c == '&' && mode != Mode::CData) {
            // References here were checked by readReference when the span was scanned, so one is
            // found and p moves past its ';'.
            appendUtf8(bytes, referenceAt(p, span.end, &p));
        } else {
            bytes += c;
            ++p;
        }
    }
    // The whole span is converted from UTF-8 at once, after the escapes are resolved.
    text.append(QString::fromUtf8(bytes));
}

QStringView XmlScanner::nameAttribute()
{
    // Plain ASCII is widened byte by byte into m_nameText's kept room; the view returned refers to
    // m_nameText and lasts until the next call.
    if (m_name.needsDecoding || !m_name.ascii) {
        m_nameText.resize(0);
        decode(m_name, Mode::Value, m_nameText);
    } else {
        assignAscii(m_nameText, m_name.begin, m_name.end);
    }
    return m_nameText;
}

QString XmlScanner::updateAttribute()
{
    QString value;
    decode(m_update, Mode::Value, value);
    return value;
}

void XmlScanner::appendText(QString& text)
{
    if (m_text.needsDecoding)
        decode(m_text, m_textIsCData ? Mode::CData : Mode::Text, text);
    else if (m_text.ascii)
        appendAscii(text, m_text.begin, m_text.end);
    else
        text.append(QString::fromUtf8(m_text.begin, int(m_text.end - m_text.begin)));
}

void XmlScanner::skipCurrentElement()
{
    // Counts the element being skipped; a self-closing child gives a start then an end, so it
    // leaves the count unchanged. Stops early once atEnd() holds.
    int depth = 1;
    while (depth > 0 && !atEnd()) {
        readNext();
        if (isStartElement())
            ++depth;
        else if (isEndElement())
            --depth;
    }
}
