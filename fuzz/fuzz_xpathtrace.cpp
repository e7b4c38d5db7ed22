// The tracing of a validation error to its table row over the sample land survey
// structure, as forming runs it: the input is the target file, and an error is traced
// from a few positions through it (its first, middle and last lines, at two columns,
// with and without an attribute named in the message). The element path found there
// is matched against the form tables, and the rows are counted on one reader.

#include "fuzzenvironment.h"
#include "samplepack.h"

#include "abstractcontrol.h"
#include "xpathutil.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "xpathtrace: %s: %s\n", what, qPrintable(path.left(200)));
    std::abort();
}

void trace(AbstractControl* pack, const QString& target, int line, int column, const QString& message)
{
    const QString path = XPathUtil::findXPath(target, line, column, message);
    if (path.isEmpty())
        return;
    int position = 0;
    int depth = -1;
    AbstractControl* ft = pack->findChild(path, false, &position, nullptr, &depth);
    if (!ft)
        return;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QXmlStreamReader reader(&file);
    const QString topPath = XPathUtil::subXPath(path, depth);
    const int row = XPathUtil::isSimpleCountXPath(path, ft->fullXPathList(), 0)
        ? position
        : XPathUtil::countXPath(reader, ft->fullXPathList(), QString(), topPath);
    // Counted from the document's start, a row is found or none is: never "start not found".
    if (row < -1)
        fail("a row counted from the start waits for a start", path);
    if (ft->nestedFormTables.isEmpty())
        return;
    int nestedPosition = 0;
    int nestedDepth = -1;
    AbstractControl* nt = ft->findChild(path, true, &nestedPosition, nullptr, &nestedDepth);
    if (!nt)
        return;
    const QString nestedPath = XPathUtil::subXPath(path, nestedDepth);
    if (!XPathUtil::isSimpleCountXPath(path, nt->xpath.split(QLatin1Char(';')), depth + 1))
        XPathUtil::countXPath(reader, nt->fullXPathList(), topPath, nestedPath);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    static AbstractControl* pack = samplePack();
    static const QString target = fuzzWorkFolder() + QStringLiteral("/target.xml");

    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input", target);
    file.close();

    const int lines = 1 + int(std::count(data, data + size, uint8_t('\n')));
    static const QString attribute = QStringLiteral("Значение атрибута Kind недопустимо");
    for (const int line : { 1, (lines + 1) / 2, lines }) {
        for (const int column : { 0, 40 })
            trace(pack, target, line, column, column == 0 ? QString() : attribute);
    }
    return 0;
}
