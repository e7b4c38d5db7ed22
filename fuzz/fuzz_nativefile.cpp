// The native package file reader over the sample land survey structure. Whatever
// a file leaves in the document, even a broken one, must save; what is saved must
// load again without an error and save to the same bytes.

#include "fuzzenvironment.h"
#include "samplepack.h"

#include "packholder.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray readBack(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "nativefile: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    static PackHolder* doc = new PackHolder(samplePack(), nullptr);
    static const QString input = fuzzWorkFolder() + QStringLiteral("/input.vdp");
    static const QString first = fuzzWorkFolder() + QStringLiteral("/first.vdp");
    static const QString second = fuzzWorkFolder() + QStringLiteral("/second.vdp");

    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input");
    file.close();

    doc->load(input);
    if (!doc->save(first))
        fail("what was loaded does not save");
    if (!doc->load(first))
        fail("a saved file does not load");
    if (!doc->save(second))
        fail("a reloaded file does not save");
    if (readBack(first) != readBack(second))
        fail("a saved file does not save to the same bytes");
    return 0;
}
