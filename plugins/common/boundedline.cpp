#include "boundedline.h"

#include <QString>
#include <QTextStream>

namespace {

// No line of a sound drawing comes near this; a longer one is cut here.
constexpr int maxLineLength = 64 * 1024;

} // namespace

bool readBoundedLine(QTextStream& stream, QString& text)
{
    if (stream.atEnd()) {
        text.clear();
        return false;
    }
    text = stream.readLine(maxLineLength);
    // A piece as long as the bound may be only the start of its line: pass over the rest.
    if (text.size() >= maxLineLength) {
        QString rest;
        do
            rest = stream.readLine(maxLineLength);
        while (rest.size() >= maxLineLength && !stream.atEnd());
    }
    return true;
}
