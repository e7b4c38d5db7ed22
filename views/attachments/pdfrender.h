#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

// The first page of a PDF file.
struct PdfPage
{
    // The page at the resolution asked for, the longer side at most 8192 pixels, and the
    // dots per metre that keep its physical size.
    QSize size;
    int dotsPerMetre = 0;
    // Rendered at `size`, or smaller when a smaller box was asked for; on white paper.
    QImage image;
};

struct PdfRenderHooks
{
    std::function<void()> beforeRead;
    std::function<void(const QRect& band, const QSize& page)> beforeBand;
};

// Renders the first page at dpi, no larger than fitInto when that is valid. The file is
// read whole before the library sees it and the page is rendered in bands, each in its
// turn among the threads rendering: the library renders one page at a time in the whole
// process, and a long drawing must not hold every other PDF until it is done. Once stop is
// set nothing more is read or rendered and the page is null.
PdfPage renderPdfPage(const QString& fileName, int dpi, const QSize& fitInto,
                      const std::atomic<bool>* stop = nullptr, const PdfRenderHooks& hooks = {});

// Larger files are refused: the whole file is held in memory while its page renders.
constexpr qint64 maxPdfBytes = 256ll << 20;
