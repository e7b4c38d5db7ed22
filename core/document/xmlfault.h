#pragma once

#include <QString>

class QIODevice;
class QXmlStreamReader;

// A place in a text: its line and the character on that line, both from 1.
struct TextPlace
{
    qint64 line = 0;
    qint64 column = 0;
    bool isValid() const { return line > 0; }
};

// Where the first bytes that are no UTF-8 lie in what the device gives from where it stands;
// an invalid place when all of it is UTF-8. A character cut off by the end is no such bytes:
// the text only ends early.
TextPlace firstNonUtf8Place(QIODevice& device);

// What is wrong with a document Qt's reader refused, and where: "строка N, позиция M - why".
// Qt's reader notices bytes that are no UTF-8 a whole block after them, and may take them for
// an early end: in a document meant as UTF-8 the first such bytes are looked for from the
// file's start, and are what is told where there are any.
QString xmlFaultText(const QXmlStreamReader& reader, QIODevice& file);
