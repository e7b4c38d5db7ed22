#pragma once

#include "xmltokens.h"

#include <QBuffer>
#include <QStringList>

// What the native file's reader sees of a document's tokens, one line each: elements
// with their two attributes, and the text inside elements with its pieces joined (the
// reader joins them too). Two sources that give the same trace load the same tables.
inline QStringList traceTokens(XmlTokens& tokens)
{
    static const char* const tags[] = { "FormTable", "Row", "Cell", "*" };
    QStringList trace;
    QString text;
    bool inText = false;
    int depth = 0;
    while (!tokens.atEnd()) {
        const XmlTokens::Token token = tokens.readNext();
        if (token == XmlTokens::Token::Characters) {
            if (depth > 0) {
                tokens.appendText(text);
                inText = true;
            }
            continue;
        }
        if (token == XmlTokens::Token::Other)
            continue;
        if (inText)
            trace << QStringLiteral("T:") + text;
        text.clear();
        inText = false;
        const QString tag = QLatin1String(tags[int(tokens.tag())]);
        if (token == XmlTokens::Token::StartElement) {
            ++depth;
            trace << QStringLiteral("S:%1 Name=%2 Update=%3")
                         .arg(tag, tokens.nameAttribute().toString(), tokens.updateAttribute());
        } else if (token == XmlTokens::Token::EndElement) {
            --depth;
            trace << QStringLiteral("E:") + tag;
        }
    }
    trace << (tokens.hasError() ? QStringLiteral("error") : QStringLiteral("end"));
    return trace;
}

// Hands out the bytes it holds at most a few at a time, as a pipe or a slow disk may.
class ShortReadDevice : public QBuffer
{
public:
    ShortReadDevice(const QByteArray& bytes, qint64 piece)
        : m_piece(piece)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return QBuffer::readData(data, qMin(maxSize, m_piece)); }

private:
    qint64 m_piece;
};
