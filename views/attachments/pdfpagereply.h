#pragma once

#include <QSize>
#include <QSizeF>
#include <QtGlobal>

// The page renderer runs as a process of its own: it reads a PDF file's bytes from its
// standard input, takes the resolution and the box to fit into as arguments, and answers
// with a PdfPageHeader followed by the rendered pixels, row by row, 32-bit RGB without
// padding. The program checks the answer against the same geometry before it believes it.

// Larger files are refused: the whole file is held in memory while its page renders.
constexpr qint64 maxPdfBytes = 256ll << 20;

// The renderer renders in bands of at most this many pixels, so that a page of 8192 pixels
// a side costs it a fraction of its memory; a page at the usual resolutions is one band.
constexpr qint64 pdfBandPixels = 1 << 22;

// The renderer's exit codes: what went wrong tells the reason the program shows.
namespace PdfPageExit {
enum Code : int { Rendered = 0, BadArguments = 1, NotAPage = 2, TooLarge = 3, Unwritten = 4, NotAPdf = 5, Locked = 6 };
}

constexpr char pdfPageMagic[8] = { 'V', 'P', 'D', 'F', 'P', 'G', '1', '\n' };

struct PdfPageHeader
{
    char magic[8];
    // The first page's size in points, as the PDF library read it.
    double pointsWidth;
    double pointsHeight;
    // The pixels that follow.
    qint32 width;
    qint32 height;
};

struct PdfPageGeometry
{
    // The page at the resolution asked for, the longer side at most 8192 pixels, and the dots
    // per metre that keep its physical size; empty when the page cannot be rendered.
    QSize size;
    int dotsPerMetre = 0;
    // What is rendered: the size, or less when a smaller box was asked for.
    QSize target;
};

PdfPageGeometry pdfPageGeometry(const QSizeF& points, int dpi, const QSize& fitInto);
