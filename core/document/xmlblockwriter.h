#pragma once

#include "helpers.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QVector>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

class QIODevice;

// Writes the calls the native package grammar uses exactly as an auto-formatting
// QXmlStreamWriter writes them in UTF-8, byte for byte, refusing the same texts. The
// bytes go straight into a block handed to the device whole: a large package is saved
// without a device call and a conversion per token.
// A writer without a device gathers a piece of content for another writer: see
// takeFormed() and writeFormed().
class XmlBlockWriter
{
public:
    static constexpr int defaultBlockSize = 256 * 1024;
    // A block the allocator takes from its heap rather than mapping afresh: a first save
    // then faults in a quarter of the pages, which costs more than the extra writes.
    static constexpr int heapBlockSize = 60 * 1024;
    // What a block or a gathered piece usually fills, and the room each is given.
    static constexpr int roomSize = 2 * defaultBlockSize;

    explicit XmlBlockWriter(QIODevice* device, int indent = 4, int blockSize = defaultBlockSize);
    // Gathers a piece for another writer in room: the bytes an earlier piece was taken
    // in, so a large save does not map fresh memory for every piece, or an empty array.
    XmlBlockWriter(int indent, QByteArray room);
    ~XmlBlockWriter();
    XmlBlockWriter(const XmlBlockWriter&) = delete;
    XmlBlockWriter& operator=(const XmlBlockWriter&) = delete;

    int indentWidth() const { return m_indentWidth; }
    // Elements open, those around a gathered piece included.
    int depth() const { return m_outerDepth + int(m_openNameStarts.size()); }
    // A gathered piece is indented as content depth elements deep.
    void setOuterDepth(int depth) { m_outerDepth = depth; }
    // What a writer without a device gathered, an empty element left open closed.
    QByteArray takeFormed();
    // Content another writer gathered for the element open here, at this writer's depth;
    // afterwards it stands as after that content's last end tag. The bytes are this
    // writer's: a large piece goes to the block taker whole.
    bool writeFormed(QByteArray formed);
    // Takes whole blocks for the device, in order with what reaches it by writes, without
    // copying them; false when a block was not taken.
    void setBlockTaker(std::function<bool(QByteArray&&)> taker) { m_blockTaker = std::move(taker); }

    // A start tag with at most one attribute formed once for the many elements that share
    // it, as writeStartElement and writeAttribute write it; a text XML cannot hold is
    // refused where the tag is written, not where it is formed.
    class FormedStart
    {
        friend class XmlBlockWriter;
        // The start tag and the ">" that closes it for text, then padding for a copy of
        // fixed length.
        QByteArray m_bytes;
        // The end tag, formed with the start and padded the same.
        QByteArray m_end;
        int m_size = 0;
        int m_endSize = 0;
        int m_nameSize = 0;
        bool m_refused = false;
    };
    FormedStart formStart(const QString& name, const QString& attribute = QString(), const QString& value = QString());
    // Start tags formed once for a whole save, kept under a key of the caller's (the
    // definition of the tables whose rows and cells share them); empty when none are kept.
    QVector<FormedStart> formedStarts(const void* key) const { return m_formedStarts.value(key); }
    void keepFormedStarts(const void* key, const QVector<FormedStart>& starts) { m_formedStarts.insert(key, starts); }
    // As writeStartElement(start), writeCharactersKeepingCarriageReturns(text) and
    // writeEndElement(): a cell's element in one call, its name never kept as open.
    void writeTextElement(const FormedStart& start, const QString& text);
    // The same for a number's text in ASCII (digits, a sign, a point), which needs no escape,
    // its size bytes at the start of number.
    void writeNumberElement(const FormedStart& start, const char (&number)[CFixedCharsSize], int size);

    void writeStartDocument();
    void writeStartElement(const QString& name);
    void writeEmptyElement(const QString& name);
    void writeStartElement(const FormedStart& start);
    void writeEmptyElement(const FormedStart& start);
    void writeAttribute(const QString& name, const QString& value);
    void writeDefaultNamespace(const QString& uri);
    void writeCharacters(const QString& text);
    void writeCharacters(QLatin1String text);
    // As writeCharacters, each carriage return written as the reference "&#13;", as
    // writeEntityReference("#13") between the pieces would: a parser turns a raw one
    // into a line feed.
    void writeCharactersKeepingCarriageReturns(const QString& text);
    void writeEntityReference(const QString& name);
    void writeEndElement();
    // A text XML cannot hold was given, or the device did not take a block whole.
    bool hasError() const { return m_encodingError || m_ioError; }
    // Hands on what is gathered; false when anything was refused or not taken whole.
    bool flush();

private:
    // Closes a start tag left open; true when something was written before in the element
    // now open. Asked before every token: the usual answer is found without a call.
    bool finishStartElement(bool contents)
    {
        const bool hadSomethingWritten = m_wroteSomething;
        m_wroteSomething = contents;
        if (m_inStartElement)
            closeStartElement();
        return hadSomethingWritten;
    }
    void closeStartElement();
    void indent(int level);
    // Names and the namespace go as they are; texts escaped as the stream writer
    // escapes them, whitespace too in an attribute.
    enum class Escape { None, Text, TextKeepingCarriageReturns, Attribute };
    // The start tag of a text element, closed for its text, with room for content more
    // bytes and the end tag; returns where the content goes, which the end tag follows.
    Q_ALWAYS_INLINE char* startTextElement(const FormedStart& start, int content);
    Q_ALWAYS_INLINE void endTextElement(const FormedStart& start, char* out);
    // A short piece is copied at a fixed length from bytes readable that far, past what it
    // needs: a library call for a few bytes, made for every cell, costs more than the copy.
    static constexpr int pieceCopy = 64;
    static char* putPiece(char* out, const char* bytes, int size)
    {
        if (size <= pieceCopy)
            memcpy(out, bytes, pieceCopy);
        else
            memcpy(out, bytes, size_t(size));
        return out + size;
    }
    char* putIndent(char* out, int level)
    {
        const int size = 1 + level * m_indentWidth;
        if (size > m_indentRun.size() - pieceCopy)
            growIndentRun(size);
        return putPiece(out, m_indentRun.constData(), size);
    }
    void growIndentRun(int size);
    void append(const char* bytes, int size)
    {
        memcpy(reserve(size), bytes, size_t(size));
        m_used += size;
    }
    void append(const QString& text, Escape escape = Escape::None);
    void append(QLatin1String text, Escape escape);
    // An ASCII character that needs an escape, or that XML refuses, at out; returns the end.
    char* appendEscaped(char* out, char16_t c, Escape escape);
    // Room for size more bytes at m_block's end.
    char* reserve(int size)
    {
        if (m_used + size > m_block.size())
            grow(size);
        return m_data + m_used;
    }
    void grow(int size);
    void passBlockWhenFull()
    {
        if (m_device && m_used >= m_blockSize)
            flush();
    }
    void closeName();

    QIODevice* m_device;
    std::function<bool(QByteArray&&)> m_blockTaker;
    // Written up to m_used; kept at its full size so appends are plain copies.
    QByteArray m_block;
    // m_block's bytes, kept apart from the checked access of a shared array.
    char* m_data = nullptr;
    int m_used = 0;
    int m_blockSize;
    int m_indentWidth;
    int m_outerDepth = 0;
    QByteArray m_indentRun;
    // The open elements' names as written, one after another, and where each starts.
    // Plain containers: a shared array's checks cost each of a large save's elements.
    std::string m_openNames;
    std::vector<int> m_openNameStarts;
    bool m_inStartElement = false;
    bool m_inEmptyElement = false;
    bool m_wroteSomething = false;
    bool m_lastWasStartElement = false;
    bool m_encodingError = false;
    bool m_ioError = false;
    QHash<const void*, QVector<FormedStart>> m_formedStarts;
};
