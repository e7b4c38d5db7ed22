#include "pdfpagereply.h"

#include <cmath>
#include <limits>

namespace {

int truncated(double value)
{
    // Products like 842 * (1200 / 72) * (8192 / 14033.33) land a hair below the whole number they stand for.
    return int(std::floor(value + 1e-6));
}

} // namespace

PdfPageGeometry pdfPageGeometry(const QSizeF& points, int dpi, const QSize& fitInto)
{
    // The sizes come from a file, and the renderer's word is checked too: no page is that
    // large, and a NaN fails every comparison.
    const auto sane = [](double side) { return side >= 0 && side < 1e6; };
    if (!sane(points.width()) || !sane(points.height()))
        return PdfPageGeometry();
    const double scale = dpi / 72.0;
    const double width = scale * points.width();
    const double height = scale * points.height();
    double factor = 1;
    if (width > 8192 || height > 8192)
        factor = qMin(8192 / width, 8192 / height);
    PdfPageGeometry page;
    page.size = QSize(truncated(width * factor), truncated(height * factor));
    const double dotsPerMetre = std::round(factor * dpi / 0.0254);
    if (page.size.isEmpty() || dotsPerMetre < 1 || dotsPerMetre > std::numeric_limits<int>::max())
        return PdfPageGeometry();
    page.dotsPerMetre = int(dotsPerMetre);
    page.target = page.size;
    if (fitInto.isValid() && (page.size.width() > fitInto.width() || page.size.height() > fitInto.height()))
        page.target = page.size.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return page;
}
