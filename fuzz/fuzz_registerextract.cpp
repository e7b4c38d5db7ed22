// The address import's reader of register extracts, the files a user opens in its dialog.
// Whatever the bytes, every component it hands on names a field of the form, and the cells the
// dialog's fields then give reach the host as the same texts.

#include "fuzzenvironment.h"

#include "extractreader.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "registerextract: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (startFuzzProcess(), true);
    Q_UNUSED(started);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);

    const QString region = QStringLiteral("Region");
    const QStringList& names = placesplit::ExtractReader::fieldNames();
    // What the form shows after the reading: each field's last text.
    QList<QPair<QString, QString>> fields{{region, QString()}};
    for (const QString& name : names)
        fields.append({name, QString()});
    placesplit::ExtractReader reader([&](const QString& field, const QString& text) {
        const int at = field == region ? 0 : names.indexOf(field) + 1;
        if (at < 0 || (at == 0 && field != region))
            fail("a component names no field of the form");
        fields[at].second = text;
    });
    const placesplit::ExtractReader::Outcome outcome = reader.read(file);
    if (outcome == placesplit::ExtractReader::XmlError && reader.errorLine() < 1)
        fail("a failed reading names no line");

    // The host wraps the cells in an element of its own and reads them as one document.
    QXmlStreamReader xml(QStringLiteral("<ImportData>\n") + placesplit::addressCells(fields)
                         + QStringLiteral("\n</ImportData>"));
    int cell = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Cell"))
            continue;
        if (cell >= fields.size())
            fail("more cells than fields");
        if (xml.attributes().value(QLatin1String("Name")) != fields.at(cell).first)
            fail("a cell names another field");
        if (xml.readElementText() != fields.at(cell).second)
            fail("a cell holds another text than its field");
        ++cell;
    }
    if (xml.hasError())
        fail("the cells are not well-formed XML");
    if (cell != fields.size())
        fail("fewer cells than fields");
    return 0;
}
