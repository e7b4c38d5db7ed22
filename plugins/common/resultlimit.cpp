/*
 * Counts the characters of a text as XML writes it, allowing six for each character the writer
 * escapes.
 */
#include "resultlimit.h"

#include <QString>

qint64 escapedLength(const QString& text)
{
    qint64 length = text.size();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '<' || u == '>' || u == '&' || u == '"' || u < 0x20)
            length += 5;
    }
    return length;
}
