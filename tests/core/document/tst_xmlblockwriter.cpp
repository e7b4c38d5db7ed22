/*
 * Checks XmlBlockWriter against QXmlStreamWriter by making the same calls on both and comparing
 * their output. A Both holds the block writer on a CountingDevice and the stream writer on a
 * QBuffer indented by four, and the BOTH macros replay one call expression on each. Where the
 * stream writer sets its error, the block writer's flush must return false; where it does not, the
 * device's bytes must equal the buffer's. Further tests feed the package tables to
 * NativeTableWriter through both writers, check that numbers are stored in C notation under any
 * default locale, and check on a bare CountingDevice that bytes pass in whole blocks and that
 * writing stops at the first failed write.
 */
#include "nativetablewriter.h"
#include "nesttable.h"
#include "packfixture.h"
#include "packholder.h"
#include "testenvironment.h"
#include "xmlblockwriter.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QXmlStreamWriter>
#include <QtTest>

#include <functional>

namespace {

// Takes up to room bytes and keeps the size of every write that reaches it.
class CountingDevice : public QIODevice
{
public:
    // A negative room means no limit. The device opens itself write-only and unbuffered, so a test
    // can hand it to a writer at once.
    explicit CountingDevice(qint64 room = -1)
        : m_room(room)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Every byte accepted so far, in order; the tests compare it with the stream writer's buffer.
    QByteArray bytes;
    // The size asked for by each writeData call, refused ones included, so a test can check the
    // block sizes and that nothing was tried after a failure.
    QList<qint64> writes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes as much of a write as the room allows. For example, with room 100 and 96 bytes held, a
    // write of 10 stores 4 and returns 4, and the next write finds n at 0 and fails.
    qint64 writeData(const char* data, qint64 size) override
    {
        writes << size;
        qint64 n = size;
        if (m_room >= 0)
            n = qMin(size, m_room - bytes.size());
        // Room used up (or an empty write): -1 makes QIODevice report the write as failed.
        if (n <= 0)
            return -1;
        bytes.append(data, int(n));
        return n;
    }

private:
    qint64 m_room;
};

// One run of calls made on both writers.
struct Both
{
    // Members are built in declaration order, so blockOut exists before block takes its address
    // and streamBuffer before stream. Every byte comparison in this file is against the stream
    // writer's auto-formatted layout with an indent of four.
    Both()
        : block(&blockOut)
        , stream(&streamBuffer)
    {
        // Opened here, before any call reaches the stream writer.
        streamBuffer.open(QIODevice::WriteOnly);
        stream.setAutoFormatting(true);
        stream.setAutoFormattingIndent(4);
    }
    // The block writer's call runs first, then the stream writer's; each writes to its own device,
    // so the order changes neither output.
    void call(const std::function<void(XmlBlockWriter&)>& a, const std::function<void(QXmlStreamWriter&)>& b)
    {
        a(block);
        b(stream);
    }
    CountingDevice blockOut;
    XmlBlockWriter block;
    QBuffer streamBuffer;
    QXmlStreamWriter stream;
};

// Pastes one call expression, such as writeCharacters(text), into a lambda for each writer type,
// so the same source compiles against each writer's own overloads.
#define BOTH_ON(both, expr) both.call([&](XmlBlockWriter& w) { w.expr; }, [&](QXmlStreamWriter& w) { w.expr; })
#define BOTH(expr) BOTH_ON(both, expr)
// Where the stream writer refused, the block writer must fail its flush; elsewhere both wrote the same bytes.
#define COMPARE_FLUSHED(both)                                                                                  \
    do {                                                                                                       \
        QCOMPARE(both.block.flush(), !both.stream.hasError());                                                 \
        if (!both.stream.hasError())                                                                           \
            QCOMPARE(both.blockOut.bytes, both.streamBuffer.data());                                           \
    } while (false)

// What writeCharactersKeepingCarriageReturns writes, through the stream writer: the
// pieces between carriage returns, and a reference for each.
void writeKeepingCarriageReturns(QXmlStreamWriter& w, const QString& text)
{
    // Example: "a\rb" splits into "a" and "b" and writes a, &#13;, b; "\r" splits into two empty
    // pieces and writes only the reference.
    const QStringList parts = text.split('\r');
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference("#13");
        // Empty pieces are skipped, so "\r\r" gives two references with nothing between them. An
        // empty text is a single piece and still goes through writeCharacters.
        if (!parts.at(i).isEmpty() || parts.size() == 1)
            w.writeCharacters(parts.at(i));
    }
}

// Every UTF-16 unit from first to last inclusive, lone surrogates and controls among them, in one
// string.
QString charactersFrom(int first, int last)
{
    QString text;
    for (int c = first; c <= last; ++c)
        text += QChar(c);
    return text;
}

} // namespace

class TestXmlBlockWriter : public QObject
{
    Q_OBJECT
private slots:
    // Every UTF-16 unit in a text and in an attribute: the same bytes, and the same refusals.
    void everyCharacterAsTheStreamWriter_data()
    {
        QTest::addColumn<bool>("attribute");
        QTest::newRow("text") << false;
        QTest::newRow("attribute") << true;
    }
    void everyCharacterAsTheStreamWriter()
    {
        QFETCH(bool, attribute);
        // Same bytes and same refusal for one text; true when the stream writer took it.
        auto compare = [attribute](const QString& text, const QString& shown, bool* taken) {
            // A fresh pair for each text, so a refusal in one text cannot affect the next.
            Both both;
            BOTH(writeStartElement("Cell"));
            if (attribute)
                BOTH(writeAttribute("Name", text));
            else
                BOTH(writeCharacters(text));
            BOTH(writeEndElement());
            *taken = !both.stream.hasError();
            QVERIFY2(both.block.flush() == *taken, qPrintable(shown));
            if (*taken)
                QVERIFY2(both.blockOut.bytes == both.streamBuffer.data(), qPrintable(shown));
        };
        // A run of 256 units at once; one with a refused unit, unit by unit.
        for (int first = 0; first < 0x10000; first += 0x100) {
            bool taken = false;
            // Units first to first + 0xFF as one text. For example, first 0x100 covers U+0100 to
            // U+01FF.
            compare(charactersFrom(first, first + 0xFF), QString::number(first, 16), &taken);
            // Stops at the first failure, so one fault does not repeat across the remaining runs.
            if (QTest::currentTestFailed())
                return;
            // Only a run the stream writer refused is tried again unit by unit between "a" and
            // "b", so each refused unit is compared on its own.
            for (int c = first; !taken && c < first + 0x100; ++c) {
                bool one = false;
                compare(QString("a") + QChar(c) + "b", QString::number(c, 16), &one);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // Besides single units: surrogate pairs, a lone low surrogate first, a low surrogate
        // before a high one, an empty text, and characters both writers escape.
        QStringList others { QString::fromUtf8("смайл 😀 и 𝄞"), QString(QChar(0xDE00)) + "a",
            QString(QChar(0xDE00)) + QChar(0xD83D) + "a", QString(), "a\r\nb\tc \"q\" <&>" };
        // The stream writer refuses a high surrogate at an attribute's end only with its next
        // text, which this single element does not have.
        if (!attribute)
            others << QString("a") + QChar(0xD83D);
        for (const QString& text : qAsConst(others)) {
            bool taken = false;
            compare(text, text, &taken);
        }
    }

    // A start tag formed once writes what the start and the attribute calls write, wherever
    // it stands, and refuses a text only where it is written.
    void formedStartsAsTheStreamWriter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::newRow("no attribute") << "Row" << QString() << QString();
        QTest::newRow("plain") << "Cell" << "Name" << "x";
        QTest::newRow("escaped") << "Cell" << "Name" << "a\r\nb\tc \"q\" <&>";
        QTest::newRow("not ASCII") << QString::fromUtf8("Ячейка") << "Name" << QString::fromUtf8("площадь 😀");
        QTest::newRow("empty value") << "Cell" << "Name" << QString();
        QTest::newRow("refused") << "Cell" << "Name" << QString("a") + QChar(1);
    }
    void formedStartsAsTheStreamWriter()
    {
        QFETCH(QString, name);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        // The stream writer's version of a formed start, made as separate calls: a start or an
        // empty element, then the attribute unless its name is empty.
        auto start = [&](auto& w, bool empty) {
            empty ? w.writeEmptyElement(name) : w.writeStartElement(name);
            if (!attribute.isEmpty())
                w.writeAttribute(attribute, value);
        };
        Both both;
        BOTH(writeStartDocument());
        BOTH(writeStartElement("Pack"));
        BOTH(writeStartElement("Table"));
        // Formed inside an open start tag with text pending: nothing written moves.
        const XmlBlockWriter::FormedStart formed = both.block.formStart(name, attribute, value);
        // The Table's start tag is still open after formStart, so this attribute lands on Table
        // and forming the start wrote nothing.
        BOTH(writeAttribute("Name", "T"));
        // The one FormedStart is written four times: as a start with text, as an empty element,
        // and twice nested, so it can be used again and again.
        both.block.writeStartElement(formed);
        start(both.stream, false);
        BOTH(writeCharacters("1.25"));
        BOTH(writeEndElement());
        both.block.writeEmptyElement(formed);
        start(both.stream, true);
        both.block.writeStartElement(formed);
        start(both.stream, false);
        both.block.writeStartElement(formed);
        start(both.stream, false);
        BOTH(writeEndElement());
        BOTH(writeEndElement());
        BOTH(writeEndElement());
        BOTH(writeEndElement());
        COMPARE_FLUSHED(both);

        // Formed but never written: nothing refused, nothing written.
        Both unused;
        BOTH_ON(unused, writeStartElement("Pack"));
        unused.block.formStart(name, attribute, value);
        BOTH_ON(unused, writeEndElement());
        // Even with the "refused" row's control character in the value, the flush succeeds,
        // because the start was formed but never written.
        QVERIFY(unused.block.flush());
        QCOMPARE(unused.blockOut.bytes, unused.streamBuffer.data());
    }

    // Carriage returns kept as references, and a Latin-1 text with every byte: the bytes
    // and refusals of the stream writer given the same text in pieces and references.
    void textFormsAsTheStreamWriter()
    {
        // Empty text, lone and doubled carriage returns, CR before LF, escaped characters and
        // Cyrillic text.
        const QStringList texts { "", "\r", "a\rb", "\r\r", "x\r\ny\r", "<\r&\"> \t", "строка\r" };
        for (const QString& text : texts) {
            Both both;
            BOTH(writeStartElement("Cell"));
            // Compared with the stream writer given the text split into pieces and &#13;
            // references.
            both.block.writeCharactersKeepingCarriageReturns(text);
            writeKeepingCarriageReturns(both.stream, text);
            BOTH(writeEndElement());
            QVERIFY(both.block.flush());
            QCOMPARE(both.blockOut.bytes, both.streamBuffer.data());
        }
        // Each byte value between "a" and "b" goes to the block writer through its QLatin1String
        // overload and to the stream writer as a converted QString. Control bytes the stream
        // writer refuses must make the block writer's flush fail.
        for (int c = 0; c < 256; ++c) {
            const QByteArray latin1 = QByteArray("a") + char(c) + "b";
            Both both;
            BOTH(writeStartElement("Cell"));
            both.block.writeCharacters(QLatin1String(latin1));
            both.stream.writeCharacters(QString::fromLatin1(latin1));
            BOTH(writeEndElement());
            const bool taken = !both.stream.hasError();
            QVERIFY2(both.block.flush() == taken, qPrintable(QString::number(c)));
            if (taken)
                QVERIFY2(both.blockOut.bytes == both.streamBuffer.data(), qPrintable(QString::number(c)));
        }
    }

    void textElementsAsTheStreamWriter_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("endFollows");
        // "deep": indented past the length short pieces are copied at.
        const QStringList befores { "open start", "text", "end", "empty", "text element", "deep" };
        // The attribute is the value given to Name; nullptr leaves the cell without one. The
        // number flag sends the text through writeNumberElement.
        const struct {
            const char* name;
            const char* attribute;
            QString text;
            bool number;
        } cells[] = {
            { "number", "x", "-2199999.25", true },
            { "long number", "x", "-" + QString(100, '7') + ".5", true },
            { "long name", "n123456789n123456789n123456789n123456789n123456789n123456789n123456789", "1", false },
            { "plain", "n", "17", false },
            { "empty", "n", "", false },
            { "no name", nullptr, "a", false },
            { "escaped", "a<&\">", "<a&b>\t\"q\"", false },
            { "carriage returns", "n", "x\r\ny\r", false },
            { "not ASCII", "имя", QString::fromUtf8("Участок 😀"), false },
            { "refused text", "n", QString("a") + QChar(2), false },
            { "refused name", "\x01", "a", false },
        };
        // Each state before the cell, times each cell, times what follows: 6 × 11 × 2 = 132 rows.
        for (const QString& before : befores) {
            for (const auto& cell : cells) {
                for (bool endFollows : { true, false }) {
                    QTest::addRow("%s, %s, %s", qPrintable(before), cell.name, endFollows ? "end" : "cell")
                        << before << (cell.attribute ? QString::fromUtf8(cell.attribute) : QString()) << cell.text
                        << cell.number << endFollows;
                }
            }
        }
    }
    // A cell in one call writes, and refuses, what its start tag, text and end tag would.
    void textElementsAsTheStreamWriter()
    {
        QFETCH(QString, before);
        QFETCH(QString, attribute);
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(bool, endFollows);
        Both both;
        BOTH(writeStartDocument());
        BOTH(writeStartElement("Pack"));
        BOTH(writeStartElement("Row"));
        // With the indent of four, seventeen more rows put the cell at level 19, behind 76 spaces.
        const int deep = before == "deep" ? 17 : 0;
        for (int i = 0; i < deep; ++i)
            BOTH(writeStartElement("Row"));
        // Formed before the state below is set up, so writing it later must fit whatever that
        // state left open.
        const XmlBlockWriter::FormedStart formed
            = both.block.formStart("Cell", attribute.isEmpty() ? QString() : "Name", attribute);
        // The Row's start tag is left open with an attribute.
        if (before == "open start") {
            BOTH(writeAttribute("Name", "r"));
        } else if (before == "text") {
            BOTH(writeCharacters("t"));
        } else if (before == "end") {
            BOTH(writeStartElement("Cell"));
            BOTH(writeCharacters("1"));
            BOTH(writeEndElement());
        } else if (before == "empty") {
            BOTH(writeEmptyElement("Cell"));
        } else if (before == "text element") {
            // A cell written before, from the same formed start.
            both.block.writeTextElement(formed, QString("u"));
            both.stream.writeStartElement("Cell");
            if (!attribute.isEmpty())
                both.stream.writeAttribute("Name", attribute);
            both.stream.writeCharacters("u");
            both.stream.writeEndElement();
        }
        // The digits go unterminated into a fixed buffer with their length, so a number's text
        // must fit within CFixedCharsSize.
        if (number) {
            char digits[CFixedCharsSize];
            memcpy(digits, text.toLatin1().constData(), size_t(text.size()));
            both.block.writeNumberElement(formed, digits, text.size());
        }
        else
            both.block.writeTextElement(formed, text);
        // The same cell through the stream writer, with carriage returns as references. This means
        // writeTextElement must keep carriage returns as writeCharactersKeepingCarriageReturns
        // does.
        both.stream.writeStartElement("Cell");
        if (!attribute.isEmpty())
            both.stream.writeAttribute("Name", attribute);
        writeKeepingCarriageReturns(both.stream, text);
        both.stream.writeEndElement();
        // What follows, the row's end or another cell, sees the element closed.
        if (!endFollows)
            BOTH(writeEmptyElement("Cell"));
        for (int i = 0; i < deep; ++i)
            BOTH(writeEndElement());
        BOTH(writeEndElement());
        BOTH(writeEndElement());
        COMPARE_FLUSHED(both);
    }

    // Random runs of the calls the package grammar makes lay out as the stream writer does.
    void layoutAsTheStreamWriter()
    {
        // A fixed seed, so every run makes the same 300 rounds and a failing round repeats.
        QRandomGenerator random(20240531);
        const QStringList names { "Pack", "FormTable", "Row", "Cell" };
        const QStringList texts { "", "1", "строка", "a<b", "x\ny" };
        for (int round = 0; round < 300; ++round) {
            Both both;
            if (random.bounded(2))
                BOTH(writeStartDocument());
            BOTH(writeStartElement("Pack"));
            BOTH(writeAttribute("Name", "P"));
            if (random.bounded(2))
                BOTH(writeDefaultNamespace("urn:verdano:test"));
            // depth counts open elements, Pack included. inStart is true after a start or an empty
            // element, while an attribute may still be written.
            int depth = 1;
            bool inStart = true;
            // At most 40 steps. An end at depth 1 closes Pack and finishes the round early.
            for (int step = 0; step < 40 && depth > 0; ++step) {
                const QString name = names.at(int(random.bounded(names.size())));
                const QString text = texts.at(int(random.bounded(texts.size())));
                switch (random.bounded(6)) {
                case 0:
                    BOTH(writeStartElement(name));
                    ++depth;
                    inStart = true;
                    break;
                case 1:
                    BOTH(writeEmptyElement(name));
                    inStart = true;
                    break;
                case 2:
                    // Attributes are written only while a start tag is open; otherwise this step
                    // writes nothing.
                    if (inStart)
                        BOTH(writeAttribute("Name", text));
                    break;
                case 3:
                    BOTH(writeCharacters(text));
                    inStart = false;
                    break;
                case 4:
                    BOTH(writeEntityReference("#13"));
                    inStart = false;
                    break;
                default:
                    BOTH(writeEndElement());
                    --depth;
                    inStart = false;
                }
            }
            // Closes whatever the steps left open, Pack last.
            while (depth-- > 0)
                BOTH(writeEndElement());
            QVERIFY(both.block.flush());
            // None of the names or texts is refused, so both writers must end without error.
            QVERIFY(!both.stream.hasError());
            QCOMPARE(both.blockOut.bytes, both.streamBuffer.data());
        }
    }

    // The tables of a package, nested rows, empty rows and cells, carriage returns: the
    // same bytes through either writer.
    void tablesAsTheStreamWriter()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* main = doc.realChild("Main");
        // Rows with Cyrillic text, CR and LF in one cell, a nested table and a float fill the
        // tables before they are written.
        main->appendRows(2);
        main->setData(0, 0, "Дом");
        main->setData(0, 7, "строка 1\r\nстрока 2\r");
        NestTable* objects = doc.realChild("Objects");
        objects->appendRows(3);
        objects->setData(0, 0, "02");
        NestTable* points = objects->nestedChild(0, "Points");
        points->appendRows(3);
        points->setData(0, 0, "1");
        points->setData(2, 1, 5.5);
        // Skips null entries in doc.tables.
        for (NestTable* table : qAsConst(doc.tables)) {
            if (!table)
                continue;
            // Each table in both forms that writeTable takes.
            for (bool userForm : { false, true }) {
                Both both;
                bool blockOk = NativeTableWriter::writeTable(both.block, table, userForm);
                bool streamOk = NativeTableWriter::writeTable(both.stream, table, userForm);
                // Both writers must return the same result and produce the same bytes.
                QCOMPARE(blockOk, streamOk);
                QVERIFY(both.block.flush());
                QCOMPARE(both.blockOut.bytes, both.streamBuffer.data());
            }
        }
    }

    void numbersAsStoredText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        const struct {
            const char* name;
            int column; // 1: an integer, 2: a float of two decimals
            const char* entered;
            const char* stored;
        } numbers[] = {
            { "integer", 1, "17", "17" },
            { "negative integer", 1, "-42", "-42" },
            { "integer zero", 1, "0", "0" },
            { "integer from an exponent", 1, "1.5E3", "1500" },
            { "largest integer", 1, "9223372036854775807", "9223372036854775807" },
            { "smallest integer", 1, "-9223372036854775808", "-9223372036854775808" },
            { "float", 2, "1250.5", "1250.50" },
            { "negative float", 2, "-2199999.75", "-2199999.75" },
            { "float below one", 2, "-0.05", "-0.05" },
            { "float zero", 2, "0", "0.00" },
            { "float from an exponent", 2, "1.5E3", "1500.00" },
            { "float of many digits", 2, "123456789012.34", "123456789012.34" },
            { "float beyond the fast digits", 2, "30000000000000.5", "30000000000000.50" },
            { "empty", 2, "", "" },
        };
        // Each row runs under ru_RU, whose decimal separator is a comma, and under C.
        for (const char* locale : { "ru_RU", "C" }) {
            for (const auto& n : numbers) {
                QTest::addRow("%s, %s", locale, n.name)
                    << QString(locale) << n.column << QString(n.entered) << QString(n.stored);
            }
        }
    }
    // A number is written in C notation whatever the user's locale, the same through either writer.
    void numbersAsStoredText()
    {
        QFETCH(QString, locale);
        QFETCH(int, column);
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        // Keeps the default locale from before the test and restores it on every exit, including
        // the early return of a failed check, so the next rows start from it.
        struct LocaleKept
        {
            const QLocale before;
            ~LocaleKept() { QLocale::setDefault(before); }
        } kept;
        QLocale::setDefault(QLocale(locale));
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* main = doc.realChild("Main");
        main->appendRows(1);
        main->setData(0, 0, "t");
        main->setData(0, column, entered);
        Both both;
        QVERIFY(NativeTableWriter::writeTable(both.block, main, false));
        QVERIFY(NativeTableWriter::writeTable(both.stream, main, false));
        QVERIFY(both.block.flush());
        QCOMPARE(both.blockOut.bytes, both.streamBuffer.data());
        // Column 1 is the cell named count and column 2 the one named price. An empty stored value
        // must give an empty element, for example <Cell Name="price"/>; otherwise it gives, for
        // example, <Cell Name="price">1250.50</Cell>.
        const QString name = column == 1 ? "count" : "price";
        const QByteArray cell = stored.isEmpty() ? QString("<Cell Name=\"%1\"/>").arg(name).toUtf8()
                                                 : QString("<Cell Name=\"%1\">%2</Cell>").arg(name, stored).toUtf8();
        QVERIFY2(both.blockOut.bytes.contains(cell), both.blockOut.bytes.constData());
    }

    void passesBytesInBlocks_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("blockSize");
        QTest::newRow("nothing but the root") << 0 << 64;
        QTest::newRow("under a block") << 1 << 4096;
        QTest::newRow("many small blocks") << 500 << 64;
        QTest::newRow("default blocks") << 20000 << XmlBlockWriter::defaultBlockSize;
    }
    // Each write the device sees is a whole block, but the last; nothing is passed twice.
    void passesBytesInBlocks()
    {
        QFETCH(int, rows);
        QFETCH(int, blockSize);
        CountingDevice out;
        XmlBlockWriter writer(&out, 4, blockSize);
        QBuffer reference;
        reference.open(QIODevice::WriteOnly);
        QXmlStreamWriter stream(&reference);
        stream.setAutoFormatting(true);
        writer.writeStartElement("Pack");
        stream.writeStartElement("Pack");
        for (int r = 0; r < rows; ++r) {
            const QString text = QString("строка %1").arg(r);
            writer.writeStartElement("Cell");
            writer.writeCharacters(text);
            writer.writeEndElement();
            stream.writeStartElement("Cell");
            stream.writeCharacters(text);
            stream.writeEndElement();
        }
        writer.writeEndElement();
        stream.writeEndElement();
        // Before the flush, the device holds a prefix of the whole output: blocks already passed
        // are in order and nothing runs ahead.
        QVERIFY(reference.data().startsWith(out.bytes));
        QVERIFY(writer.flush());
        QCOMPARE(out.bytes, reference.data());
        // A second flush passes nothing more.
        QVERIFY(writer.flush());
        QCOMPARE(out.bytes, reference.data());
        // Each write but the last is at least the block size, and at least 64 bytes even when a
        // smaller block size is asked for. With 0 rows there may be just one write.
        for (int i = 0; i + 1 < out.writes.size(); ++i)
            QVERIFY2(out.writes.at(i) >= qMax(64, blockSize), qPrintable(QString::number(out.writes.at(i))));
    }

    void stopsAtTheFirstFailure_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("no room") << qint64(0);
        QTest::newRow("in the first block") << qint64(100);
        QTest::newRow("past the first block") << qint64(3000);
        QTest::newRow("only the last byte missing") << qint64(-1);
    }
    // The device holds a prefix of the document and sees no write after the one that failed.
    void stopsAtTheFirstFailure()
    {
        QFETCH(qint64, room);
        QByteArray whole;
        // Pass 0 writes the document to an unlimited device to learn its bytes. Pass 1 writes it
        // again to a device that fills up.
        for (int pass = 0; pass < 2; ++pass) {
            // A room of -1 in the data stands for one byte less than the whole document.
            CountingDevice out(pass == 0 ? -1 : (room < 0 ? whole.size() - 1 : room));
            XmlBlockWriter writer(&out, 4, 1024);
            writer.writeStartElement("Pack");
            for (int r = 0; r < 300; ++r) {
                writer.writeStartElement("Cell");
                writer.writeCharacters(QString::number(r));
                writer.writeEndElement();
            }
            writer.writeEndElement();
            const bool flushed = writer.flush();
            if (pass == 0) {
                QVERIFY(flushed);
                whole = out.bytes;
                // Over 4000 bytes, so a room of 3000 falls past the first 1024-byte block.
                QVERIFY(whole.size() > 4000);
                continue;
            }
            QVERIFY(!flushed);
            QVERIFY(writer.hasError());
            // What was accepted before the failure is a prefix of the whole document.
            QVERIFY(whole.startsWith(out.bytes));
            QVERIFY(out.bytes.size() < whole.size());
            const int writes = out.writes.size();
            // Calls after the failure pass nothing: the flush fails again and the device records
            // no new write.
            writer.writeStartElement("More");
            writer.writeEndElement();
            QVERIFY(!writer.flush());
            QCOMPARE(out.writes.size(), writes);
        }
    }
};

VERDANO_TEST_MAIN(TestXmlBlockWriter)
#include "tst_xmlblockwriter.moc"
