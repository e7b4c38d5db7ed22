/*
 * Writes one form table and its nested tables as FormTable, Row and Cell elements through any
 * writer offering QXmlStreamWriter's calls. writeTable walks the rows and writes each cell's text
 * through writeText. After a row's cells it recurses into that row's nested tables inside the same
 * Row element, and it reports the writer's error state.
 */
#include "nativetablewriter.h"

#include "formtablecontrol.h"
#include "names.h"
#include "nesttable.h"
#include "xmlblockwriter.h"

#include <QXmlStreamWriter>

template<typename Writer>
void NativeTableWriter::writeText(Writer& writer, const QString& text)
{
    // A parser turns a raw carriage return into a line feed: keep it as a reference.
    int from = 0;
    int cr;
    // Each carriage return becomes &#13; between the runs around it: for "a\r\nb" the loop writes
    // "a" and &#13;, leaving from at 2, and "\nb" follows after the loop.
    while ((cr = text.indexOf(QLatin1Char('\r'), from)) >= 0) {
        if (cr > from)
            writer.writeCharacters(text.mid(from, cr - from));
        writer.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    // With no carriage return the text goes out whole, without a copy; a text ending in one leaves
    // from at its size, so nothing more is written.
    if (from == 0)
        writer.writeCharacters(text);
    else if (from < text.size())
        writer.writeCharacters(text.mid(from));
}

template<typename Writer>
bool NativeTableWriter::writeTable(Writer& writer, const NestTable* table, bool userForm)
{
    const FormTableControl* control = table->control;
    // A table whose control is marked ref writes nothing and counts as written.
    if (control->ref)
        return true;
    if (table->empty) {
        writer.writeEmptyElement(TagName::FormTableTag);
        writer.writeAttribute(AttrName::NameAttr, control->name);
        return !writer.hasError();
    }
    writer.writeStartElement(TagName::FormTableTag);
    writer.writeAttribute(AttrName::NameAttr, control->name);
    const int nestedCount = control->nestedFormTables.size();
    for (int row = 0; row < table->rowCount; ++row) {
        if (table->checkEmptyRow(row)) {
            writer.writeEmptyElement(TagName::RowTag);
            continue;
        }
        writer.writeStartElement(TagName::RowTag);
        for (int col = 0; col < table->colCount; ++col) {
            // Columns index realChildren, so colCount must not exceed its size.
            const QString& name = control->realChildren.at(col)->name;
            if (table->data(row, col).isNull()) {
                writer.writeEmptyElement(TagName::CellTag);
                if (!name.isEmpty())
                    writer.writeAttribute(AttrName::NameAttr, name);
                continue;
            }
            writer.writeStartElement(TagName::CellTag);
            if (!name.isEmpty())
                writer.writeAttribute(AttrName::NameAttr, name);
            writeText(writer, table->stringData(row, col, userForm));
            writer.writeEndElement();
        }
        for (int k = 0; k < nestedCount; ++k) {
            // Nested tables follow the cells inside the same Row; a failure there shows at the
            // error check below.
            if (const NestTable* child = table->nestedChild(row, k))
                writeTable(writer, child, userForm);
        }
        writer.writeEndElement();
        // A full disk need not be written to the end.
        if (writer.hasError())
            return false;
    }
    writer.writeEndElement();
    return !writer.hasError();
}

template bool NativeTableWriter::writeTable(QXmlStreamWriter&, const NestTable*, bool);
template bool NativeTableWriter::writeTable(XmlBlockWriter&, const NestTable*, bool);
