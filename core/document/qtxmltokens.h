#pragma once

#include "xmltokens.h"

class QXmlStreamReader;

// The tokens Qt's stream reader gives, any encoding and any form of XML. A document
// type declaration is an error: no entity it declares ever expands.
class QtXmlTokens : public XmlTokens
{
public:
    explicit QtXmlTokens(QXmlStreamReader& reader);

    Token readNext() override;
    bool hasError() const override;
    Tag tag() const override;
    QStringView nameAttribute() override;
    QString updateAttribute() override;
    void appendText(QString& text) override;
    void skipCurrentElement() override;

private:
    QXmlStreamReader& m_reader;
    // Holds the attribute values handed out until the next token.
    QString m_name;
};
