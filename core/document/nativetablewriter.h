#pragma once

class NestTable;
class QString;
class QXmlStreamWriter;
class XmlBlockWriter;

// Writes tables in the native package file grammar. A text that XML cannot hold
// leaves the writer in error, so the caller never commits a file it could not read back.
// The writer is a QXmlStreamWriter, or the XmlBlockWriter that saves a package file.
class NativeTableWriter
{
public:
    template<typename Writer>
    static bool writeTable(Writer& writer, const NestTable* table, bool userForm);
    // The rows from first up to end of a table whose start tag is written.
    template<typename Writer>
    static bool writeRows(Writer& writer, const NestTable* table, int first, int end, bool userForm);

private:
    // Carriage returns as references; the block writer keeps them so in the pass that
    // escapes a text element.
    template<typename Writer>
    static void writeText(Writer& writer, const QString& text);
};
