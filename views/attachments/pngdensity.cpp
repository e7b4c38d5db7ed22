#include "pngdensity.h"

#include <QtEndian>

#include <climits>

#include <zlib.h>

namespace {

const char signature[] = "\x89PNG\r\n\x1a\n";
const int signatureSize = 8;
// A chunk's length, its type, and after its data its checksum.
const qint64 lengthSize = 4;
const qint64 typeSize = 4;
const qint64 checksumSize = 4;
const quint32 longestChunk = 0x7fffffff; // the format's own bound
const quint32 densitySize = 9;            // two 32-bit values and their unit
const char metre = 1;

quint32 bigEndianAt(const char* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

} // namespace

PngDensity pngDensity(const QByteArray& head)
{
    PngDensity density;
    if (!head.startsWith(QByteArray::fromRawData(signature, signatureSize)))
        return density;
    const char* bytes = head.constData();
    const qint64 size = head.size();
    qint64 at = signatureSize;
    while (at + lengthSize + typeSize <= size) {
        const quint32 length = bigEndianAt(bytes + at);
        const char* type = bytes + at + lengthSize;
        if (length > longestChunk)
            return density;
        if (qstrncmp(type, "IDAT", 4) == 0) {
            density.state = PngDensity::None;
            return density;
        }
        const qint64 end = at + lengthSize + typeSize + length + checksumSize;
        if (qstrncmp(type, "pHYs", 4) == 0) {
            // The first one counts; a damaged one the reader drops, and then the
            // whole picture is read to learn what it made of it.
            if (length != densitySize || end > size)
                return density;
            const char* data = type + typeSize;
            const uLong checksum = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(type),
                                         uInt(typeSize + length));
            if (checksum != bigEndianAt(data + length) || data[8] != metre)
                return density;
            const quint32 x = bigEndianAt(data);
            const quint32 y = bigEndianAt(data + 4);
            if (x < 1 || y < 1 || x > INT_MAX || y > INT_MAX)
                return density;
            density.state = PngDensity::Stated;
            density.dotsPerMetreX = int(x);
            density.dotsPerMetreY = int(y);
            return density;
        }
        at = end;
    }
    return density;
}
