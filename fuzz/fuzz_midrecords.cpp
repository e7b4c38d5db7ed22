// The MID record splitter over one MID file, its delimiter the input's first byte. Beyond the
// sanitizers the records take every line of the file once, none is held past its bound, and
// the counts agree with the records read.

#include "fuzzenvironment.h"
#include "readercheck.h"

#include "boundedline.h"
#include "midrecords.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints the check that failed, with both numbers, and aborts so the fuzzer records the input.
[[noreturn]] void fail(const char* what, qint64 expected, qint64 got)
{
    std::fprintf(stderr, "MID records: %s: expected %lld, got %lld\n", what, static_cast<long long>(expected),
        static_cast<long long>(got));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    static const QString path = fuzzWorkFolder() + QStringLiteral("/input.mid");
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    writeFuzzInput(path, input);
    // The first byte is taken as a Latin-1 delimiter but also stays in the file as text. An empty
    // input falls back to a comma.
    const QChar delimiter = size > 0 ? QChar(QLatin1Char(char(data[0]))) : QChar(QLatin1Char(','));
    // Odd sizes are read as Windows-1251 and even sizes as UTF-8. The same codec serves every
    // pass, so their line counts can be compared.
    QTextCodec* codec = QTextCodec::codecForName(size % 2 ? "Windows-1251" : "UTF-8");

    QFile lineFile(path);
    if (!lineFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    QTextStream lineStream(&lineFile);
    lineStream.setCodec(codec);
    // The reference count of lines comes from a separate stream, so the record splitter's reading
    // cannot influence it.
    qint64 lines = 0;
    QString text;
    while (readBoundedLine(lineStream, text))
        ++lines;

    QFile recordFile(path);
    if (!recordFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    QTextStream recordStream(&recordFile);
    recordStream.setCodec(codec);
    MidRecords records(delimiter);
    qint32 taken = 0;
    qint64 read = 0;
    qint64 filled = 0;
    while (records.read(recordStream, text, taken)) {
        ++read;
        // filled keeps the number of the last record that is not blank. For example, the records
        // "a", "", "b", "" give read 4 and filled 3, since trailing blank records do not count.
        if (!text.trimmed().isEmpty())
            filled = read;
        // The bound is 64 KiB plus one character; a record longer than that fails.
        if (text.size() > 64 * 1024 + 1)
            fail("a record past its bound", 64 * 1024, text.size());
    }
    if (taken != lines)
        fail("lines taken by the records", lines, taken);

    qint64 counted = 0;
    qint64 withBlank = 0;
    // count must match the filled records, withBlank the records read, and counted the lines
    // taken.
    const qint64 count = records.count(path, codec, &counted, &withBlank);
    if (count != filled)
        fail("records counted", filled, count);
    if (withBlank != read)
        fail("records counted with the blank ones", read, withBlank);
    if (counted != lines)
        fail("lines counted", lines, counted);
    return 0;
}
