// The MIF/MID reader over a MIF text and its MID records, split at the first form feed.
// Points are searched, object designations mostly, else the records are counted; beyond the sanitizers every vertex must
// be a finite number and the point list must stay sorted.

#include "fuzzenvironment.h"
#include "readercheck.h"

#include "mifimport.h"
#include "objectresultwriter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    static const QString mif = fuzzWorkFolder() + QStringLiteral("/input.mif");
    static const QString mid = fuzzWorkFolder() + QStringLiteral("/input.mid");

    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const int split = input.indexOf('\f');
    writeFuzzInput(mif, split < 0 ? input : input.left(split));
    writeFuzzInput(mid, split < 0 ? QByteArray() : input.mid(split + 1));

    QVector<DefPolygon> objects;
    MifImport reader;
    reader.result = &objects;
    reader.objectFileName = mif;
    reader.searchPointDefs = true;
    // A third of the inputs only count the MID records.
    reader.searchObjectDefs = size % 3 != 0;
    reader.pointPref = QStringLiteral("p");
    // Some read the records in the character set the header's Charset line names.
    reader.setEncoding(size % 7 == 0 ? "Default" : size % 2 ? "Windows-1251" : "UTF-8");
    // Some inputs are read against a small limit, so that the counts and their stops run too.
    ObjectResultWriter writer;
    writer.limit = 2048;
    if (size % 5 == 0)
        reader.resultWriter = &writer;
    const bool read = reader.importMap();
    checkReaderResult(objects, reader.points, read);
    checkReaderStop(reader, read);
    return 0;
}
