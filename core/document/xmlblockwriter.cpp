#include "xmlblockwriter.h"

#include "blockpool.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace {

// Characters XML 1.0 cannot hold, which the stream writer refuses.
bool isRefused(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// The ASCII characters an escaped text takes as they are, looked up: a save asks for
// every character it writes.
constexpr std::array<bool, 0x80> plainWhenEscaped = [] {
    std::array<bool, 0x80> plain {};
    for (char16_t c = 0x20; c < 0x80; ++c)
        plain[c] = c != u'<' && c != u'>' && c != u'&' && c != u'"';
    return plain;
}();

// Most characters need neither an escape nor encoding.
bool isPlainAscii(char16_t c, bool escaped)
{
    return c < 0x80 && (!escaped || plainWhenEscaped[c]);
}

} // namespace

XmlBlockWriter::XmlBlockWriter(QIODevice* device, int indent, int blockSize)
    : m_device(device)
    , m_blockSize(qMax(64, blockSize))
    , m_indentWidth(qMax(0, indent))
{
    // Room for a block and the token that fills it without growing, in the bytes of an
    // earlier save's block where one is kept.
    m_block = BlockPool::instance().take();
    m_block.resize(m_blockSize + 4096);
    m_data = m_block.data();
}

XmlBlockWriter::~XmlBlockWriter()
{
    BlockPool::instance().give(m_block);
}

XmlBlockWriter::XmlBlockWriter(int indent, QByteArray room)
    : m_device(nullptr)
    , m_block(std::move(room))
    , m_blockSize(defaultBlockSize)
    , m_indentWidth(qMax(0, indent))
{
    // The room the earlier piece had is taken again without moving the bytes. Fresh room
    // is made as large as a block at once: grown step by step, each step would copy the
    // bytes into memory not touched before.
    if (m_block.capacity() < roomSize)
        m_block.reserve(roomSize);
    m_block.resize(int(m_block.capacity()));
    m_data = m_block.data();
}

void XmlBlockWriter::grow(int size)
{
    m_block.resize(m_used + size + 4096);
    m_data = m_block.data();
}

void XmlBlockWriter::writeStartDocument()
{
    finishStartElement(false);
    static const char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    append(declaration, int(sizeof declaration) - 1);
}

void XmlBlockWriter::closeStartElement()
{
    if (m_inEmptyElement) {
        append("/>", 2);
        closeName();
        m_lastWasStartElement = false;
    } else {
        append(">", 1);
    }
    m_inStartElement = m_inEmptyElement = false;
}

void XmlBlockWriter::indent(int level)
{
    m_used = int(putIndent(reserve(1 + level * m_indentWidth + pieceCopy), level) - m_data);
}

void XmlBlockWriter::growIndentRun(int size)
{
    // A run of a newline and spaces kept as deep as the deepest level yet, and as long again
    // as the fixed copy reads past it.
    m_indentRun = QByteArray(1, '\n');
    m_indentRun.append(QByteArray(qMax(size, 64 * m_indentWidth) + pieceCopy, ' '));
}

void XmlBlockWriter::writeStartElement(const QString& name)
{
    if (!finishStartElement(false))
        indent(depth());
    append("<", 1);
    const int nameAt = m_used;
    append(name);
    m_openNameStarts.push_back(int(m_openNames.size()));
    m_openNames.append(m_data + nameAt, m_used - nameAt);
    m_inStartElement = m_lastWasStartElement = true;
}

void XmlBlockWriter::writeEmptyElement(const QString& name)
{
    writeStartElement(name);
    m_inEmptyElement = true;
}

XmlBlockWriter::FormedStart XmlBlockWriter::formStart(const QString& name, const QString& attribute,
    const QString& value)
{
    // Formed past the end of what is written, which stays as it was.
    const int used = m_used;
    const bool encodingError = m_encodingError;
    m_encodingError = false;
    append("<", 1);
    append(name);
    FormedStart start;
    start.m_nameSize = m_used - used - 1;
    if (!attribute.isEmpty())
        writeAttribute(attribute, value);
    start.m_size = m_used - used;
    start.m_bytes = QByteArray(m_data + used, start.m_size) + '>' + QByteArray(pieceCopy, '\0');
    const QByteArray end = "</" + QByteArray(m_data + used + 1, start.m_nameSize) + '>';
    start.m_endSize = end.size();
    start.m_end = end + QByteArray(pieceCopy, '\0');
    start.m_refused = m_encodingError;
    m_used = used;
    m_encodingError = encodingError;
    return start;
}

void XmlBlockWriter::writeStartElement(const FormedStart& start)
{
    if (!finishStartElement(false))
        indent(depth());
    append(start.m_bytes.constData(), start.m_size);
    m_openNameStarts.push_back(int(m_openNames.size()));
    m_openNames.append(start.m_bytes.constData() + 1, start.m_nameSize);
    m_encodingError = m_encodingError || start.m_refused;
    m_inStartElement = m_lastWasStartElement = true;
}

void XmlBlockWriter::writeEmptyElement(const FormedStart& start)
{
    writeStartElement(start);
    m_inEmptyElement = true;
}

char* XmlBlockWriter::startTextElement(const FormedStart& start, int content)
{
    const bool indented = !finishStartElement(false);
    const int level = depth();
    char* out = reserve((indented ? 1 + level * m_indentWidth : 0) + start.m_size + 1 + content + start.m_endSize
        + 3 * pieceCopy);
    if (indented)
        out = putIndent(out, level);
    m_encodingError = m_encodingError || start.m_refused;
    return putPiece(out, start.m_bytes.constData(), start.m_size + 1);
}

void XmlBlockWriter::endTextElement(const FormedStart& start, char* out)
{
    m_used = int(putPiece(out, start.m_end.constData(), start.m_endSize) - m_data);
    // As after the end tag of an element that held text.
    m_lastWasStartElement = false;
    passBlockWhenFull();
}

void XmlBlockWriter::writeTextElement(const FormedStart& start, const QString& text)
{
    m_used = int(startTextElement(start, 0) - m_data);
    append(text, Escape::TextKeepingCarriageReturns);
    endTextElement(start, reserve(start.m_endSize + pieceCopy));
}

void XmlBlockWriter::writeNumberElement(const FormedStart& start, const char (&number)[CFixedCharsSize], int size)
{
    static_assert(CFixedCharsSize >= pieceCopy, "a number is copied at the pieces' fixed length");
    endTextElement(start, putPiece(startTextElement(start, size), number, size));
}

void XmlBlockWriter::writeAttribute(const QString& name, const QString& value)
{
    append(" ", 1);
    append(name);
    append("=\"", 2);
    append(value, Escape::Attribute);
    append("\"", 1);
}

void XmlBlockWriter::writeDefaultNamespace(const QString& uri)
{
    if (!m_inStartElement)
        return;
    // The stream writer writes the namespace as it is given.
    append(" xmlns=\"", 8);
    append(uri);
    append("\"", 1);
}

void XmlBlockWriter::writeCharacters(const QString& text)
{
    finishStartElement(true);
    append(text, Escape::Text);
}

void XmlBlockWriter::writeCharacters(QLatin1String text)
{
    finishStartElement(true);
    append(text, Escape::Text);
}

void XmlBlockWriter::writeCharactersKeepingCarriageReturns(const QString& text)
{
    finishStartElement(true);
    append(text, Escape::TextKeepingCarriageReturns);
}

void XmlBlockWriter::writeEntityReference(const QString& name)
{
    finishStartElement(true);
    append("&", 1);
    append(name);
    append(";", 1);
}

void XmlBlockWriter::writeEndElement()
{
    if (m_openNameStarts.empty())
        return;
    // Nothing inside: closed as an empty element.
    if (m_inStartElement && !m_inEmptyElement) {
        append("/>", 2);
        m_lastWasStartElement = m_inStartElement = false;
        closeName();
        return;
    }
    if (!finishStartElement(false) && !m_lastWasStartElement)
        indent(depth() - 1);
    if (m_openNameStarts.empty())
        return;
    m_lastWasStartElement = false;
    append("</", 2);
    const int start = m_openNameStarts.back();
    append(m_openNames.data() + start, int(m_openNames.size()) - start);
    closeName();
    append(">", 1);
    passBlockWhenFull();
}

void XmlBlockWriter::closeName()
{
    // Shortened in place: the names' bytes keep their room for the next element.
    m_openNames.resize(size_t(m_openNameStarts.back()));
    m_openNameStarts.pop_back();
}

char* XmlBlockWriter::appendEscaped(char* out, char16_t c, Escape escape)
{
    auto put = [&out](const char* s, int n) {
        memcpy(out, s, size_t(n));
        out += n;
    };
    const bool attribute = escape == Escape::Attribute;
    switch (c) {
    case u'<': put("&lt;", 4); break;
    case u'>': put("&gt;", 4); break;
    case u'&': put("&amp;", 5); break;
    case u'"': put("&quot;", 6); break;
    case u'\t':
        if (attribute)
            put("&#9;", 4);
        else
            *out++ = '\t';
        break;
    case u'\n':
        if (attribute)
            put("&#10;", 5);
        else
            *out++ = '\n';
        break;
    case u'\r':
        if (attribute || escape == Escape::TextKeepingCarriageReturns)
            put("&#13;", 5);
        else
            *out++ = '\r';
        break;
    default:
        if (isRefused(c))
            m_encodingError = true;
        else
            *out++ = char(c);
    }
    return out;
}

void XmlBlockWriter::append(const QString& text, Escape escape)
{
    // Three bytes a UTF-16 unit at most, or six for an escape.
    char* const start = reserve(6 * text.size());
    char* out = start;
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = in + text.size();
    const bool escaped = escape != Escape::None;
    while (in < end) {
        const char16_t c = *in++;
        if (isPlainAscii(c, escaped)) {
            *out++ = char(c);
        } else if (c < 0x80) {
            out = appendEscaped(out, c, escape);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
            const char32_t code = QChar::surrogateToUcs4(c, *in++);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c) || isRefused(c)) {
            m_encodingError = true;
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    m_used += int(out - start);
}

void XmlBlockWriter::append(QLatin1String text, Escape escape)
{
    char* const start = reserve(6 * text.size());
    char* out = start;
    const bool escaped = escape != Escape::None;
    for (const char byte : text) {
        const char16_t c = char16_t(uchar(byte));
        if (isPlainAscii(c, escaped)) {
            *out++ = char(c);
        } else if (c < 0x80) {
            out = appendEscaped(out, c, escape);
        } else {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    m_used += int(out - start);
}

QByteArray XmlBlockWriter::takeFormed()
{
    finishStartElement(false);
    // Shortened in place: the bytes keep their room for the piece that reuses them.
    m_block.resize(m_used);
    QByteArray formed = std::move(m_block);
    m_block = QByteArray();
    m_data = nullptr;
    m_used = 0;
    return formed;
}

bool XmlBlockWriter::writeFormed(QByteArray formed)
{
    finishStartElement(false);
    if (formed.isEmpty())
        return !hasError();
    m_lastWasStartElement = false;
    // A large piece is handed on in the room it was formed in: its bytes are not copied,
    // and a save needs no memory for blocks beside its pieces'.
    if (m_blockTaker && formed.size() >= m_blockSize / 4) {
        if (!flush())
            return false;
        if (!m_blockTaker(std::move(formed)))
            m_ioError = true;
        return !hasError();
    }
    // Small pieces reach the device in whole blocks all the same.
    append(formed.constData(), formed.size());
    BlockPool::instance().give(formed);
    passBlockWhenFull();
    return !hasError();
}

bool XmlBlockWriter::flush()
{
    if (!m_device)
        return !hasError();
    // After a failure nothing more reaches the device: what it holds stays a prefix of what was written.
    if (!m_ioError && m_used > 0)
        m_ioError = m_device->write(m_block.constData(), m_used) != m_used;
    m_used = 0;
    return !hasError();
}
