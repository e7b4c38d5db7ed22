#pragma once

#include <QString>
#include <QXmlStreamReader>

// The next token of a document read as data (a package file, an extract, a service reply);
// a document type declaration is refused as an error, so no entity it declares ever expands.
inline QXmlStreamReader::TokenType readNextWithoutDtd(QXmlStreamReader& reader)
{
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::DTD) {
        reader.raiseError(QStringLiteral("DTD"));
        return QXmlStreamReader::Invalid;
    }
    return token;
}
