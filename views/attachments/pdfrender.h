#pragma once

#include "loadfailure.h"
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
    // Why there is no image; None when it rendered or was stopped.
    LoadFailure failure = LoadFailure::None;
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

// The priority a renderer process starts at.
enum class RendererPriority {
    OfCallingThread,
    // That of the thread that called startRendererLauncher(), for a page on screen, which the
    // window waits for, rendered from a thread that runs lowered.
    OfLauncher,
};

// Renders the first page at dpi, no larger than fitInto when that is valid. The file is
// read whole and handed to a renderer process of its own: a long drawing holds only itself,
// and a hostile file can take down only the renderer. Once stop is set nothing more is
// read, the renderer is killed and the page is null; a renderer that fails, hangs or answers
// anything but the page asked for gives a null page too.
PdfPage renderPdfPage(const QString& fileName, int dpi, const QSize& fitInto, const std::atomic<bool>* stop = nullptr,
    const PdfRenderHooks& hooks = {}, RendererPriority priority = RendererPriority::OfCallingThread);

// Starts, once, the thread that starts renderers at the calling thread's priority; until
// then OfLauncher starts them at the calling thread's. A process cannot be started above the
// priority of the thread that starts it, and a lowered thread cannot raise itself again.
void startRendererLauncher();
