// The DXF reader over a drawing, with points and object designations searched. Beyond the
// sanitizers every vertex must be a finite number and the point list must stay sorted.

#include "fuzzenvironment.h"
#include "readercheck.h"

#include "dxfimport.h"
#include "objectresultwriter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    static const QString dxf = fuzzWorkFolder() + QStringLiteral("/input.dxf");
    writeFuzzInput(dxf, QByteArray(reinterpret_cast<const char*>(data), int(size)));

    QVector<DefPolygon> objects;
    DxfImport reader;
    reader.result = &objects;
    reader.objectFileName = dxf;
    reader.searchPointDefs = true;
    reader.searchObjectDefs = size % 3 != 0;
    reader.pointPref = QStringLiteral("p");
    reader.setEncoding(size % 2 ? "Windows-1251" : "UTF-8");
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
