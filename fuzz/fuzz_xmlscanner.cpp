// The scanner of the native package file against Qt's stream reader. Whatever the
// scanner takes, Qt's reader must read without an error and give the same tokens; the
// scanner must take a document the same way however its bytes arrive.

#include "qtxmltokens.h"
#include "xmlfault.h"
#include "xmlscanner.h"
#include "xmltokentrace.h"

#include <QBuffer>
#include <QTextCodec>
#include <QTextDecoder>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "xmlscanner: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    ShortReadDevice whole(input, qint64(size) + 1);
    XmlScanner scanner(&whole);
    const QStringList scanned = traceTokens(scanner);

    // Tokens cut at every few bytes, by the reads and by the end of the scanner's buffer, are
    // scanned again with more of them.
    ShortReadDevice pieces(input, qint64(1 + size % 13));
    XmlScanner piecewise(&pieces, int(1 + size % 61));
    if (traceTokens(piecewise) != scanned)
        fail("the scanner read a document arriving in pieces otherwise than whole");

    // The place of the first bytes that are no UTF-8, told when a package is refused, is found
    // exactly where Qt's decoder finds any.
    QBuffer bytes;
    bytes.setData(input);
    bytes.open(QIODevice::ReadOnly);
    QTextDecoder decoder(QTextCodec::codecForName("UTF-8"));
    decoder.toUnicode(input);
    if (firstNonUtf8Place(bytes).isValid() != decoder.hasFailure())
        fail("the place of bytes that are no UTF-8 disagrees with Qt's decoder");

    if (scanner.hasError())
        return 0;
    QXmlStreamReader reader(input);
    QtXmlTokens tokens(reader);
    const QStringList read = traceTokens(tokens);
    if (reader.hasError())
        fail("the scanner took a document that Qt's reader refuses");
    if (read != scanned)
        fail("the scanner read a document otherwise than Qt's reader");
    return 0;
}
