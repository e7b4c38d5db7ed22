// The coordinate import's reader over one input read both as a MIF (its MID records after a
// form feed) and as a DXF drawing into one table, the way a user adds a second file. Beyond
// the sanitizers every coordinate stored must be a finite number and the result must be
// well-formed XML as the host reads it.

#include "fuzzenvironment.h"
#include "readercheck.h"

#include "coordinatereader.h"
#include "coordinatetablemodel.h"
#include "pointrows.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtNumeric>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& result)
{
    std::fprintf(stderr, "coordinate reader: %s\n%s\n", what, qPrintable(result.left(2000)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    static const QString path = fuzzWorkFolder() + QStringLiteral("/input.mif");
    static const QString mid = fuzzWorkFolder() + QStringLiteral("/input.mid");
    // After a form feed come the records of a MID file beside, which the MIF reading counts.
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const int split = input.indexOf('\f');
    writeFuzzInput(path, split < 0 ? input : input.left(split));
    if (split < 0)
        QFile::remove(mid);
    else
        writeFuzzInput(mid, input.mid(split + 1));

    CoordinateTableModel model({ QStringLiteral("N"), QStringLiteral("X"), QStringLiteral("Y") }, nullptr);
    CoordinateReader reader(&model);
    reader.prefix = size % 2 == 0;
    reader.swapXY = size % 3 == 0;
    reader.readMifFile(path);
    reader.readDxfFile(path);

    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column : { CoordinateReader::xCol, CoordinateReader::yCol }) {
            const QVariant value = model.index(row, column).data(Qt::EditRole);
            if (value.isValid() && !qIsFinite(value.toDouble()))
                fail("a coordinate that is no finite number", value.toString());
        }
    }

    // The host wraps the rows in an element of its own and reads them as one document.
    const QString result = pointRowsXml(model);
    int rows = 0;
    QXmlStreamReader xml(QStringLiteral("<ImportData>\n") + result + QStringLiteral("\n</ImportData>"));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Row"))
            ++rows;
    }
    if (xml.hasError())
        fail("the result is no well-formed XML", result);
    if (rows != model.rowCount())
        fail("the result lost rows of the table", result);
    return 0;
}
