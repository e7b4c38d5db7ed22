#pragma once

#include "pdfpagereply.h"

#include <QImage>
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
    // On the rendering thread once the renderer told what it renders: its process and the size.
    std::function<void(qint64 pid, const QSize& rendering)> rendering;
    // The renderer to start; empty: verdano-pdfpage beside the program.
    QString program;
    // A renderer that has not answered by then is taken for hung.
    int ceilingMs = 10 * 60 * 1000;
};

// Renders the first page at dpi, no larger than fitInto when that is valid. The file is
// read whole and handed to a renderer process of its own, started at the calling thread's
// priority: a long drawing holds only itself, and a hostile file can take down only the
// renderer. Once stop is set nothing more is read, the renderer is killed and the page is
// null; a renderer that fails, hangs or answers anything but the page asked for gives a
// null page too.
PdfPage renderPdfPage(const QString& fileName, int dpi, const QSize& fitInto, const std::atomic<bool>* stop = nullptr,
    const PdfRenderHooks& hooks = {});
