#pragma once

class QString;
class QTextStream;

// Reads the next line of `stream` into `text`, bounded so that a drawing without line ends
// cannot exhaust memory: the rest of an overlong line is passed over. False at the end.
bool readBoundedLine(QTextStream& stream, QString& text);
