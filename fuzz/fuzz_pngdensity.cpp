// The resolution read from a PNG file's first bytes. Whatever the bytes, where it claims to
// know the resolution it is the one Qt's reader gives for the whole picture.

#include "fuzzenvironment.h"

#include "pngdensity.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "pngdensity: %s\n", what);
    std::abort();
}

// Pictures past this are not decoded here: the check is the header's, not the decoder's speed.
const qint64 largestChecked = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (startFuzzProcess(), true);
    Q_UNUSED(started);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const PngDensity density = pngDensity(bytes);
    if (density.state != PngDensity::Stated) {
        if (density.dotsPerMetreX != 0 || density.dotsPerMetreY != 0)
            fail("a resolution not stated was given");
        return 0;
    }
    if (density.dotsPerMetreX < 1 || density.dotsPerMetreY < 1)
        fail("a stated resolution below one dot per metre");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize pixels = reader.size();
    if (!pixels.isValid() || qint64(pixels.width()) * pixels.height() > largestChecked)
        return 0;
    QImage image;
    if (!reader.read(&image))
        return 0;
    if (image.dotsPerMeterX() != density.dotsPerMetreX || image.dotsPerMeterY() != density.dotsPerMetreY)
        fail("the reader gives the whole picture another resolution");
    return 0;
}
