#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class QXmlStreamReader;

namespace placesplit {

// Reads the address block of a register extract, a file the user chose: the newer generation
// (a root named "extract…" with an element "address" holding one element per component) and the
// older one (an element "Address" whose components give their parts in attributes). Each
// component found goes to the caller in reading order, named after the field it fills.
class ExtractReader
{
public:
    // An extract beyond this size with a byte order mark is refused rather than read whole.
    static constexpr qint64 maxDecodedExtractSize = 64 * 1024 * 1024;

    enum Outcome {
        Read,     // to its end
        TooLarge, // refused before reading
        XmlError, // read up to an error, at errorLine()
    };

    // The field's object name ("Region" carries the region's code) and the text it takes.
    using Component = std::function<void(const QString& field, const QString& text)>;

    // The names of the text fields, in the order of the result.
    static const QStringList& fieldNames();

    explicit ExtractReader(Component component);

    // Reads from a device open for reading, not as text.
    Outcome read(QIODevice& device);
    qint64 errorLine() const { return m_errorLine; }

private:
    void readAddress(QXmlStreamReader& reader);
    void processNewFormat(QXmlStreamReader& reader);
    void processOldFormat(QXmlStreamReader& reader);

    Component m_component;
    QHash<QString, QString> m_nameMap;
    qint64 m_errorLine = 0;
};

// The run of "Cell" elements the host imports into the current row: one per field, in order,
// each with the field's name and its text.
QString addressCells(const QList<QPair<QString, QString>>& fields);

} // namespace placesplit
