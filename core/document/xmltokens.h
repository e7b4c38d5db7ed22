#pragma once

#include <QString>
#include <QStringView>

// The tokens of one XML document as the native package file's reader takes them:
// elements by their local name, the two attributes the grammar knows, and text.
class XmlTokens
{
public:
    enum class Token { StartElement, EndElement, Characters, Other, EndOfDocument, Invalid };
    // The elements of the native grammar; every other element is Other.
    enum class Tag { FormTable, Row, Cell, Other };

    virtual ~XmlTokens() = default;

    virtual Token readNext() = 0;
    Token token() const { return m_token; }
    bool isStartElement() const { return m_token == Token::StartElement; }
    bool isEndElement() const { return m_token == Token::EndElement; }
    bool isCharacters() const { return m_token == Token::Characters; }
    bool atEnd() const { return m_token == Token::EndOfDocument || m_token == Token::Invalid; }
    virtual bool hasError() const = 0;

    // Of the current start or end element.
    virtual Tag tag() const = 0;
    // Of the current start element, valid until the next token; empty when absent.
    virtual QStringView nameAttribute() = 0;
    virtual QString updateAttribute() = 0;
    // The current text appended to text.
    virtual void appendText(QString& text) = 0;
    // From the current start element past its end tag.
    virtual void skipCurrentElement() = 0;

protected:
    Token m_token = Token::Other;
};
