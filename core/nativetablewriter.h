#pragma once

class NestTable;
class QString;
class QXmlStreamWriter;

// Writes tables in the native package file grammar. A text that XML cannot hold
// leaves the writer in error, so the caller never commits a file it could not read back.
class NativeTableWriter
{
public:
    static bool writeTable(QXmlStreamWriter& writer, const NestTable* table, bool userForm);

private:
    static void writeText(QXmlStreamWriter& writer, const QString& text);
};
