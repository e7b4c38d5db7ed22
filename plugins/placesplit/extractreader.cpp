/*
 * Parses an extract as XML and hands each address component to the callback as it is met. read()
 * chooses how the bytes are decoded. readAddress then dispatches each start element it reaches to
 * one of the two format readers. Each format reader takes tokens up to the end of its address
 * element and then returns, so readAddress goes on with whatever follows. addressCells turns the
 * final list of fields into Cell elements.
 */
#include "extractreader.h"

#include "xmltextrun.h"
#include "xmlwithoutdtd.h"

#include <QIODevice>
#include <QSet>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace placesplit {

namespace {
const QString regionField = QStringLiteral("Region");
} // namespace

const QStringList& ExtractReader::fieldNames()
{
    // These names match the object names of the form's line edits.
    static const QStringList names = {
        QStringLiteral("District"), QStringLiteral("City"),   QStringLiteral("UrbanDistrict"),
        QStringLiteral("Locality"), QStringLiteral("Street"), QStringLiteral("Level1"),
        QStringLiteral("Level2"),   QStringLiteral("Level3"), QStringLiteral("Other"),
        QStringLiteral("Note"),     QStringLiteral("KLADR"),  QStringLiteral("OKATO"),
        QStringLiteral("OKTMO"),
    };
    return names;
}

ExtractReader::ExtractReader(Component component)
    : m_component(std::move(component))
{
    // Maps the newer generation's element names to field names. An element missing from the map
    // gives an empty field and is never reported.
    m_nameMap = {
        {QStringLiteral("region"), regionField},
        {QStringLiteral("district"), QStringLiteral("District")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("urban_district"), QStringLiteral("UrbanDistrict")},
        {QStringLiteral("locality"), QStringLiteral("Locality")},
        {QStringLiteral("street"), QStringLiteral("Street")},
        {QStringLiteral("level1"), QStringLiteral("Level1")},
        {QStringLiteral("level2"), QStringLiteral("Level2")},
        {QStringLiteral("level3"), QStringLiteral("Level3")},
        {QStringLiteral("Other"), QStringLiteral("Other")},
        {QStringLiteral("readable_address"), QStringLiteral("Note")},
        {QStringLiteral("kladr"), QStringLiteral("KLADR")},
        {QStringLiteral("okato"), QStringLiteral("OKATO")},
        {QStringLiteral("oktmo"), QStringLiteral("OKTMO")},
    };
}

ExtractReader::Outcome ExtractReader::read(QIODevice& device)
{
    m_errorLine = 0;
    QXmlStreamReader reader;
    // A byte order mark tells the encoding, whatever the declaration says (an editor that saved
    // the file as UTF-16 leaves "UTF-8" in it). Qt's reader would follow the declaration, but
    // keeps to the encoding of text it is given as such.
    if (QTextCodec* codec = QTextCodec::codecForUtfText(device.peek(4), nullptr)) {
        if (device.size() > maxDecodedExtractSize)
            return TooLarge;
        QString text = codec->toUnicode(device.readAll());
        // The decoded text may still start with the mark, and it is removed before the XML reader
        // sees the declaration.
        if (text.startsWith(QChar(QChar::ByteOrderMark)))
            text.remove(0, 1);
        reader.addData(text);
    } else {
        reader.setDevice(&device);
    }
    readAddress(reader);
    if (!reader.hasError())
        return Read;
    // When the text was decoded here, the line is counted in that decoded text.
    m_errorLine = reader.lineNumber();
    return XmlError;
}

void ExtractReader::readAddress(QXmlStreamReader& reader)
{
    // The root element tells the generation; a malformed file stops the reading where it breaks.
    while (!reader.atEnd()) {
        // Only start elements choose a format reader; every other token is passed over here.
        if (readNextWithoutDtd(reader) != QXmlStreamReader::StartElement)
            continue;
        // A name beginning with "extract" goes to the newer layout's reader, and any other name to
        // the older one.
        if (reader.name().startsWith(QLatin1String("extract")))
            processNewFormat(reader);
        else
            processOldFormat(reader);
    }
}

void ExtractReader::processNewFormat(QXmlStreamReader& reader)
{
    static const QSet<QString> levels = {
        QStringLiteral("district"), QStringLiteral("city"),   QStringLiteral("urban_district"),
        QStringLiteral("locality"), QStringLiteral("street"), QStringLiteral("level1"),
        QStringLiteral("level2"),   QStringLiteral("level3"),
    };
    const QString address = QStringLiteral("address");
    QString value;
    QString type;
    QString name;
    QString code;
    // Until the address element starts, text and end elements are ignored.
    bool inAddress = false;
    XmlTextRun run;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = readNextWithoutDtd(reader);
        run.follow(token);
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == address)
                inAddress = true;
            // Every start element clears value, so a component's value holds only the text taken
            // since its latest start element.
            value.clear();
            break;
        case QXmlStreamReader::Characters:
            if (inAddress && !reader.text().isEmpty())
                run.take(value, reader.text());
            break;
        case QXmlStreamReader::EndElement: {
            if (!inAddress)
                break;
            const QString element = reader.name().toString();
            if (element == address)
                return;
            // The checks go by substring and in this order, so an element whose name contains both
            // "code" and "name" counts as a code.
            if (element.contains(QLatin1String("code"))) {
                code = value;
            } else if (element.contains(QLatin1String("type"))) {
                type = value;
            } else if (element.contains(QLatin1String("name"))) {
                name = value;
            } else if (levels.contains(element)) {
                // A level ends after its type and name children, and its value joins them. For
                // example, type "st" and name "Main" give "st Main". Both are then cleared for the
                // next level.
                value = type + QLatin1Char(' ') + name;
                type.clear();
                name.clear();
            }
            const QString field = m_nameMap.value(element);
            // The region reports the last value taken from a code element rather than its own
            // text, even when that value is empty.
            if (field == regionField)
                m_component(field, code);
            else if (!field.isEmpty() && !value.isEmpty())
                m_component(field, value);
            break;
        }
        default:
            break;
        }
    }
}

void ExtractReader::processOldFormat(QXmlStreamReader& reader)
{
    // Named components give their parts in Type and Name attributes, and numbered levels in Type
    // and Value.
    static const QSet<QString> named = {
        QStringLiteral("District"), QStringLiteral("City"),   QStringLiteral("UrbanDistrict"),
        QStringLiteral("Locality"), QStringLiteral("Street"),
    };
    static const QSet<QString> numbered = {QStringLiteral("Level1"), QStringLiteral("Level2"),
                                           QStringLiteral("Level3")};
    const QString address = QStringLiteral("Address");
    const QString typeAttribute = QStringLiteral("Type");
    QString value;
    bool inAddress = false;
    XmlTextRun run;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = readNextWithoutDtd(reader);
        run.follow(token);
        switch (token) {
        case QXmlStreamReader::StartElement: {
            const QString element = reader.name().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (element == address) {
                inAddress = true;
            } else if (inAddress && named.contains(element)) {
                value = attributes.value(typeAttribute) + QLatin1Char(' ')
                    + attributes.value(QLatin1String("Name"));
            } else if (inAddress && numbered.contains(element)) {
                value = attributes.value(typeAttribute) + QLatin1Char(' ')
                    + attributes.value(QLatin1String("Value"));
            } else {
                // Every other start element clears value, so only its own text can fill it.
                value.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inAddress && !reader.text().isEmpty())
                run.take(value, reader.text());
            break;
        case QXmlStreamReader::EndElement: {
            const QString element = reader.name().toString();
            if (element == address)
                return;
            // Elements without a value, and anything outside the address, are not reported.
            if (!inAddress || value.isEmpty())
                break;
            // Only the components the form has a field for.
            if (element == regionField || fieldNames().contains(element))
                m_component(element, value);
            break;
        }
        default:
            break;
        }
    }
}

// Writes one Cell per field with its Name attribute, and character text only when the value is not
// empty. There is no document start, so the result is a fragment. Auto-formatting puts each Cell
// on a line of its own.
QString addressCells(const QList<QPair<QString, QString>>& fields)
{
    QString result;
    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(true);
    for (const auto& field : fields) {
        writer.writeStartElement(QStringLiteral("Cell"));
        writer.writeAttribute(QStringLiteral("Name"), field.first);
        if (!field.second.isEmpty())
            writer.writeCharacters(field.second);
        writer.writeEndElement();
    }
    return result;
}

} // namespace placesplit
