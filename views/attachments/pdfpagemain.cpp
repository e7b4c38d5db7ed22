// The page renderer: renders the first page of the PDF file on its standard input.
//   verdano-pdfpage <program's pid> <dpi> <fit width> <fit height>
// A fit box of -1 -1 renders the page at its full size. The answer is described in
// pdfpagereply.h; anything else than exit code 0 after a whole answer is a failure.

#include "pdfpagereply.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

using namespace PdfPageExit;

// Where the PDF library looks for the header.
constexpr int pdfHeaderWithin = 1024;

bool parse(const char* text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// The whole input, or a null array once it passes the bound: the program reads no more
// than that from the file either.
QByteArray readInput(bool& tooLarge)
{
    QByteArray data;
    qint64 size = 0;
    for (;;) {
        char beyond;
        if (size == data.size() && size < maxPdfBytes)
            data.resize(int(qMin<qint64>(qMax<qint64>(size * 2, 1 << 20), maxPdfBytes)));
        // At the bound one byte more tells whether the input goes on.
        const bool full = size == data.size();
        const ssize_t got = full ? ::read(STDIN_FILENO, &beyond, 1)
                                 : ::read(STDIN_FILENO, data.data() + size, size_t(data.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        if (full) {
            tooLarge = true;
            return QByteArray();
        }
        size += got;
    }
    data.truncate(int(size));
    return data;
}

bool writeAll(const void* bytes, qint64 size)
{
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= written;
    }
    return true;
}

// The library's clip rectangle counts its right and bottom edges in: one more pixel each way
// gives the band the scale of the whole page.
QPdfDocumentRenderOptions bandOptions(const QRect& band, const QSize& page)
{
    QPdfDocumentRenderOptions options;
    options.setScaledClipRect(QRect(band.left(), band.top(), band.width() + 1, band.height() + 1));
    options.setScaledSize(page);
    return options;
}

int render(int argc, char** argv)
{
    long long parent = 0, dpi = 0, fitWidth = 0, fitHeight = 0;
    if (argc != 5 || !parse(argv[1], parent) || !parse(argv[2], dpi) || !parse(argv[3], fitWidth)
        || !parse(argv[4], fitHeight) || dpi < 1 || dpi > 100000 || fitWidth > 100000 || fitHeight > 100000)
        return BadArguments;
    // Ends with the program, whatever way it ends; a program already gone left no one to answer.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pid_t(parent))
        return BadArguments;

    bool tooLarge = false;
    QByteArray data = readInput(tooLarge);
    if (tooLarge)
        return TooLarge;
    if (data.isEmpty())
        return NotAPage;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Ready) {
        const QPdfDocument::DocumentError error = document.error();
        if (error == QPdfDocument::IncorrectPasswordError || error == QPdfDocument::UnsupportedSecuritySchemeError)
            return Locked;
        return data.left(pdfHeaderWithin).contains("%PDF-") ? NotAPage : NotAPdf;
    }
    if (document.pageCount() < 1)
        return NotAPage;
    const QSizeF points = document.pageSize(0);
    const QSize fitInto(int(qMax(-1ll, fitWidth)), int(qMax(-1ll, fitHeight)));
    const PdfPageGeometry page = pdfPageGeometry(points, int(dpi), fitInto);
    if (page.size.isEmpty())
        return NotAPage;

    PdfPageHeader header;
    std::memcpy(header.magic, pdfPageMagic, sizeof header.magic);
    header.pointsWidth = points.width();
    header.pointsHeight = points.height();
    header.width = page.target.width();
    header.height = page.target.height();
    if (!writeAll(&header, sizeof header))
        return Unwritten;

    const QSize target = page.target;
    const int bandHeight = int(qBound<qint64>(1, pdfBandPixels / target.width(), target.height()));
    for (int top = 0; top < target.height(); top += bandHeight) {
        const QRect band(0, top, target.width(), qMin(bandHeight, target.height() - top));
        // A page in one band goes the library's plain way.
        const QImage rendering = band.size() == target ? document.render(0, target)
                                                       : document.render(0, band.size(), bandOptions(band, target));
        if (rendering.isNull())
            return NotAPage;
        // Transparency becomes white paper.
        QImage paper(band.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter(&paper).drawImage(0, 0, rendering);
        if (!writeAll(paper.constBits(), paper.sizeInBytes()))
            return Unwritten;
    }
    return Rendered;
}

} // namespace

int main(int argc, char** argv)
{
    // Tearing the library down would only cost time: the process ends here.
    std::_Exit(render(argc, argv));
}
