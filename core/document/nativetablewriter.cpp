/*
 * Writes a NestTable as a FormTable element holding one Row per row, each with one Cell per column
 * followed by that row's nested tables. It writes through either a QXmlStreamWriter or an
 * XmlBlockWriter. writeTable opens the element and passes the rows to writeRows, which calls back
 * into writeTable for nested children. The block writer's start tags are formed once per table
 * control, while the stream writer writes each cell's name as it goes. Success is read from the
 * writer's error state, checked after each row.
 */
#include "nativetablewriter.h"

#include "formtablecontrol.h"
#include "inputnormalizer.h"
#include "names.h"
#include "nesttable.h"
#include "xmlblockwriter.h"

#include <QVarLengthArray>
#include <QXmlStreamWriter>

#include <type_traits>

template<typename Writer>
void NativeTableWriter::writeText(Writer& writer, const QString& text)
{
    // A parser turns a raw carriage return into a line feed: keep it as a reference.
    int from = 0;
    // For example, "a\rb" writes "a", then &#13;, then "b"; a text with no carriage return is
    // written whole in one call.
    int cr;
    while ((cr = text.indexOf(QLatin1Char('\r'), from)) >= 0) {
        if (cr > from)
            writer.writeCharacters(text.mid(from, cr - from));
        writer.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from == 0)
        writer.writeCharacters(text);
    else if (from < text.size())
        writer.writeCharacters(text.mid(from));
}

namespace {

// The column's name on the cell just started, where it has one.
template<typename Writer>
void writeNameOf(Writer& writer, const FormTableControl* control, int col)
{
    const QString& name = control->realChildren.at(col)->name;
    if (!name.isEmpty())
        writer.writeAttribute(AttrName::NameAttr, name);
}

} // namespace

template<typename Writer>
bool NativeTableWriter::writeTable(Writer& writer, const NestTable* table, bool userForm)
{
    const FormTableControl* control = table->control;
    // A dictionary table is left out of the output and still counts as written.
    if (control->ref)
        return true;
    // An empty table is written as a self-closing element that carries only its name.
    if (table->empty) {
        writer.writeEmptyElement(TagName::FormTableTag);
        writer.writeAttribute(AttrName::NameAttr, control->name);
        return !writer.hasError();
    }
    writer.writeStartElement(TagName::FormTableTag);
    writer.writeAttribute(AttrName::NameAttr, control->name);
    if (!writeRows(writer, table, 0, table->rowCount, userForm))
        return false;
    writer.writeEndElement();
    return !writer.hasError();
}

template<typename Writer>
bool NativeTableWriter::writeRows(Writer& writer, const NestTable* table, int first, int end, bool userForm)
{
    const FormTableControl* control = table->control;
    const int nestedCount = control->nestedFormTables.size();
    // Looked up once for all rows: the normaliser that writes a column's numbers to the file.
    QVarLengthArray<const InputNormalizer*, 16> numberWriters(table->colCount);
    for (int col = 0; col < table->colCount; ++col) {
        // With userForm no normaliser is used, so every value goes out as text through stringData.
        const InputControl* input = userForm ? nullptr : table->inputControl(col);
        numberWriters[col] = input ? input->normalizer : nullptr;
    }
    // The block writer forms the start tags of a kind of table's rows and cells once per
    // save: a package holds many small nested tables of each kind.
    constexpr bool formed = std::is_same<Writer, XmlBlockWriter>::value;
    QVector<XmlBlockWriter::FormedStart> starts;
    if constexpr (formed) {
        // Entry 0 is the Row start and entry 1+col is the Cell start of column col; a cell of an
        // unnamed column gets no name attribute.
        starts = writer.formedStarts(control);
        if (starts.isEmpty()) {
            starts.reserve(1 + table->colCount);
            starts.append(writer.formStart(TagName::RowTag));
            for (int col = 0; col < table->colCount; ++col) {
                const QString& name = control->realChildren.at(col)->name;
                starts.append(writer.formStart(TagName::CellTag, name.isEmpty() ? QString() : AttrName::NameAttr, name));
            }
            writer.keepFormedStarts(control, starts);
        }
    }
    const XmlBlockWriter::FormedStart* rowStart = starts.constData();
    // For the stream writer, starts stays empty and neither pointer is used.
    const XmlBlockWriter::FormedStart* cellStarts = starts.isEmpty() ? nullptr : rowStart + 1;
    for (int row = first; row < end; ++row) {
        // An empty row becomes a self-closing Row with no cells and no nested tables.
        const bool emptyRow = table->checkEmptyRow(row);
        if constexpr (formed)
            emptyRow ? writer.writeEmptyElement(*rowStart) : writer.writeStartElement(*rowStart);
        else
            emptyRow ? writer.writeEmptyElement(TagName::RowTag) : writer.writeStartElement(TagName::RowTag);
        if (emptyRow)
            continue;
        for (int col = 0; col < table->colCount; ++col) {
            const QVariant& value = table->data(row, col);
            // A null value still gets a self-closing Cell, so each Cell's position stays the same
            // as its column.
            if (value.isNull()) {
                if constexpr (formed) {
                    writer.writeEmptyElement(cellStarts[col]);
                } else {
                    writer.writeEmptyElement(TagName::CellTag);
                    writeNameOf(writer, control, col);
                }
                continue;
            }
            // A number's stored text needs no string of its own, and a text is its own
            // stored form: neither is copied into a string first.
            char digits[CFixedCharsSize];
            const InputNormalizer* numbers = numberWriters[col];
            // A negative size, or a column with no normaliser, sends the value down the text paths
            // below.
            const int size = numbers ? numbers->storedNumberChars(value, digits) : -1;
            if constexpr (formed) {
                if (size >= 0)
                    writer.writeNumberElement(cellStarts[col], digits, size);
                else if (!userForm && value.userType() == QMetaType::QString)
                    writer.writeTextElement(cellStarts[col], *static_cast<const QString*>(value.constData()));
                else
                    writer.writeTextElement(cellStarts[col], table->stringData(row, col, userForm));
            } else {
                writer.writeStartElement(TagName::CellTag);
                writeNameOf(writer, control, col);
                if (size >= 0)
                    writer.writeCharacters(QLatin1String(digits, size));
                else
                    writeText(writer, table->stringData(row, col, userForm));
                writer.writeEndElement();
            }
        }
        // Nested tables follow the row's cells inside the same Row element; whether they were
        // written is judged by the writer's error check after the row closes.
        for (int k = 0; k < nestedCount; ++k) {
            if (const NestTable* child = table->nestedChild(row, k))
                writeTable(writer, child, userForm);
        }
        writer.writeEndElement();
        // A full disk need not be written to the end.
        if (writer.hasError())
            return false;
    }
    return !writer.hasError();
}

// writeRows for the block writer is instantiated on its own as a public entry for row ranges; the
// stream writer's writeRows comes only through writeTable.
template bool NativeTableWriter::writeTable(QXmlStreamWriter&, const NestTable*, bool);
template bool NativeTableWriter::writeTable(XmlBlockWriter&, const NestTable*, bool);
template bool NativeTableWriter::writeRows(XmlBlockWriter&, const NestTable*, int, int, bool);
