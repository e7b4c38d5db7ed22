#pragma once

#include "xmltokens.h"

#include <QByteArray>

#include <vector>

class QIODevice;

// The tokens of an XML document in the form the program writes and most other writers
// use: UTF-8, names without prefixes, no document type, no processing instruction but
// the declaration. Read several times faster than a stream reader, through a buffer that
// stays small, since fresh memory costs a large file more than the reading does. A
// document in any other form, or not well-formed, it gives up on (hasError()), and Qt's
// stream reader reads it from the start: whatever the scanner takes, that reader reads
// the same way, which keeps its rules and messages for every file.
class XmlScanner : public XmlTokens
{
public:
    // Read at a time; tests make it small, so that the buffer's end falls inside every kind of token.
    static constexpr int DefaultChunkSize = 256 * 1024;
    explicit XmlScanner(QIODevice* device, int chunkSize = DefaultChunkSize);

    Token readNext() override;
    bool hasError() const override { return m_token == Token::Invalid; }
    Tag tag() const override { return m_tag; }
    QStringView nameAttribute() override;
    QString updateAttribute() override;
    void appendText(QString& text) override;
    void skipCurrentElement() override;

private:
    // A run of the document: an attribute's value or a text.
    struct Span
    {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Holds a reference, a carriage return, or (in a value) white space to normalise.
        bool needsDecoding = false;
        bool ascii = true;
    };
    Token scanToken();
    Token fail();
    Token endOfInput();
    // Keeps the bytes from keep on and reads more after them; false when the input had
    // ended already, or when a token would grow past the bound.
    bool refill(const char* keep);
    bool readDeclaration();
    Token readStartTag();
    Token readEndTag();
    bool skipComment();
    Token readCData();
    Token readText();
    bool readName(const char** begin, int* length);
    bool readValue(Span* value);
    bool readReference();
    bool readUtf8(unsigned char lead);
    void skipSpace();
    static Tag tagOf(const char* name, int length);
    enum class Mode { Text, CData, Value };
    // The span's text as XML gives it: references replaced (not in CDATA), line ends
    // as "\n", and in an attribute's value each white space a space.
    static void decode(const Span& span, Mode mode, QString& text);

    QIODevice* m_device;
    int m_chunkSize;
    QByteArray m_buffer;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_inputEnded = false;
    bool m_declarationRead = false;
    // The names of the open elements, one after the other, and where each begins.
    QByteArray m_openNames;
    std::vector<int> m_openStarts;
    bool m_rootSeen = false;
    // An empty-element tag's end comes as a token of its own.
    bool m_pendingEnd = false;
    Tag m_tag = Tag::Other;
    Span m_name;
    Span m_update;
    Span m_text;
    bool m_textIsCData = false;
    QString m_nameText;
};
