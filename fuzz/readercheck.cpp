/*
 * Shared by the drawing reader fuzz targets: writeFuzzInput puts an input on disk for a reader,
 * and the two checks test what came back. Each broken rule goes through fail, which prints it to
 * stderr and aborts, so the fuzzer reports that input as a crash.
 */
#include "readercheck.h"

#include "mapimport.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtNumeric>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "drawing reader: %s\n", what);
    std::abort();
}

} // namespace

void writeFuzzInput(const QString& path, const QByteArray& bytes)
{
    // The readers' debug lines would flood the fuzzer's output.
    static const bool quiet = [] {
        // The lambda runs once, on the first input, and turns off every debug category for the
        // rest of the process.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        return true;
    }();
    Q_UNUSED(quiet);
    QFile file(path);
    // A failed or short write aborts as well, so no reader runs on a partial input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the input");
}

void checkReaderResult(const QVector<DefPolygon>& objects, const QVector<DefPoint>& points, bool read)
{
    for (const DefPolygon& object : objects) {
        for (const auto& contour : object.contours) {
            for (const DefPoint& vertex : contour) {
                if (!qIsFinite(vertex.x) || !qIsFinite(vertex.y))
                    fail("a vertex is no finite number");
            }
        }
    }
    if (read && !std::is_sorted(points.begin(), points.end()))
        fail("the point list is not sorted");
}

void checkReaderStop(const MapImport& reader, bool read)
{
    if (read && (reader.fileCut() || reader.resultTooBig()))
        fail("a stopped reading counts as read");
}
