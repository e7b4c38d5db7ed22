/*
 * Adapts Qt's stream reader to the XmlTokens interface. It folds the reader's token types into a
 * smaller set and names the three known tags. Each read goes through readNextWithoutDtd, and the
 * resulting token is cached in m_token.
 */
#include "qtxmltokens.h"

#include "names.h"
#include "xmlwithoutdtd.h"

#include <QXmlStreamReader>

namespace {

XmlTokens::Token tokenOf(QXmlStreamReader::TokenType type)
{
    switch (type) {
    case QXmlStreamReader::StartElement:
        return XmlTokens::Token::StartElement;
    case QXmlStreamReader::EndElement:
        return XmlTokens::Token::EndElement;
    case QXmlStreamReader::Characters:
        return XmlTokens::Token::Characters;
    case QXmlStreamReader::EndDocument:
        return XmlTokens::Token::EndOfDocument;
    case QXmlStreamReader::Invalid:
        return XmlTokens::Token::Invalid;
    // Comments, processing instructions, the document's start and the like all become Other.
    default:
        return XmlTokens::Token::Other;
    }
}

} // namespace

QtXmlTokens::QtXmlTokens(QXmlStreamReader& reader)
    : m_reader(reader)
{
    // A reader handed over on a token reads on from there.
    m_token = reader.hasError() ? Token::Invalid : tokenOf(reader.tokenType());
}

XmlTokens::Token QtXmlTokens::readNext()
{
    return m_token = tokenOf(readNextWithoutDtd(m_reader));
}

bool QtXmlTokens::hasError() const
{
    return m_reader.hasError();
}

XmlTokens::Tag QtXmlTokens::tag() const
{
    const QStringRef name = m_reader.name();
    if (name == TagName::FormTableTag)
        return Tag::FormTable;
    if (name == TagName::RowTag)
        return Tag::Row;
    if (name == TagName::CellTag)
        return Tag::Cell;
    return Tag::Other;
}

QStringView QtXmlTokens::nameAttribute()
{
    // The value is copied into m_name, so the returned view stays valid after this call returns.
    m_name = m_reader.attributes().value(AttrName::NameAttr).toString();
    return m_name;
}

QString QtXmlTokens::updateAttribute()
{
    return m_reader.attributes().value(AttrName::UpdateAttr).toString();
}

void QtXmlTokens::appendText(QString& text)
{
    text.append(m_reader.text());
}

void QtXmlTokens::skipCurrentElement()
{
    m_reader.skipCurrentElement();
    // A skip leaves the reader on the element's end tag, so EndElement is the current token unless
    // the reader failed.
    m_token = m_reader.hasError() ? Token::Invalid : Token::EndElement;
}
