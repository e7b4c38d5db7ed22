#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstring>

class QIODevice;

// Writes the calls the native package grammar uses exactly as an auto-formatting
// QXmlStreamWriter writes them in UTF-8, byte for byte, refusing the same texts. The
// bytes go straight into a block handed to the device whole: a large package is saved
// without a device call and a conversion per token.
class XmlBlockWriter
{
public:
    static constexpr int defaultBlockSize = 256 * 1024;

    explicit XmlBlockWriter(QIODevice* device, int indent = 4, int blockSize = defaultBlockSize);

    void writeStartDocument();
    void writeStartElement(const QString& name);
    void writeEmptyElement(const QString& name);
    void writeAttribute(const QString& name, const QString& value);
    void writeDefaultNamespace(const QString& uri);
    void writeCharacters(const QString& text);
    void writeEntityReference(const QString& name);
    void writeEndElement();
    // A text XML cannot hold was given, or the device did not take a block whole.
    bool hasError() const { return m_encodingError || m_ioError; }
    // Hands on what is gathered; false when anything was refused or not taken whole.
    bool flush();

private:
    bool finishStartElement(bool contents);
    void indent(int level);
    // Names and the namespace go as they are; texts escaped as the stream writer
    // escapes them, whitespace too in an attribute.
    enum class Escape { None, Text, Attribute };
    void append(const char* bytes, int size)
    {
        memcpy(reserve(size), bytes, size_t(size));
        m_used += size;
    }
    void append(const QString& text, Escape escape = Escape::None);
    // Room for size more bytes at m_block's end.
    char* reserve(int size)
    {
        if (m_used + size > m_block.size())
            grow(size);
        return m_data + m_used;
    }
    void grow(int size);
    void passBlockWhenFull();

    QIODevice* m_device;
    // Written up to m_used; kept at its full size so appends are plain copies.
    QByteArray m_block;
    // m_block's bytes, kept apart from the checked access of a shared array.
    char* m_data = nullptr;
    int m_used = 0;
    int m_blockSize;
    int m_indentWidth;
    QByteArray m_indentRun;
    QVector<QString> m_tags;
    bool m_inStartElement = false;
    bool m_inEmptyElement = false;
    bool m_wroteSomething = false;
    bool m_lastWasStartElement = false;
    bool m_encodingError = false;
    bool m_ioError = false;
};
