#include "nativetablewriter.h"
#include "nesttable.h"
#include "packfixture.h"
#include "packholder.h"
#include "paralleltablewriter.h"
#include "testenvironment.h"
#include "writebehinddevice.h"
#include "xmlblockwriter.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// Objects whose rows differ in every way a piece boundary could show: empty rows, rows
// with and without nested rows, null and filled cells, numbers, texts needing escapes.
void fillObjects(PackHolder& doc, int rows)
{
    NestTable* objects = doc.realChild("Objects");
    objects->appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        // Every fifth row, the last one included, stays empty.
        if (r % 5 == 4 || r == rows - 1)
            continue;
        if (r % 3 != 1)
            objects->setData(r, 1, QString("№%1 <a&b>\r\n").arg(r));
        if (r % 2 == 0)
            objects->setData(r, 2, r * 10.25);
        NestTable* points = objects->nestedChild(r, "Points");
        const int pointCount = r % 4;
        points->appendRows(pointCount);
        for (int p = 0; p < pointCount; ++p) {
            points->setData(p, 0, QString::number(p + 1));
            points->setData(p, 1, 1000.5 + p);
            if (p != 1)
                points->setData(p, 2, -2.25 * r);
        }
        if (r % 7 == 3) {
            NestTable* parts = objects->nestedChild(r, "Parts");
            parts->appendRows(2);
            parts->setData(1, 1, qlonglong(r));
        }
    }
}

// The document as the Qt writer writes it, and as the block writer with the rows formed
// on several threads; the result of writing each table is returned through the flags.
QByteArray viaStream(const QVector<NestTable*>& tables, bool* written)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter stream(&buffer);
    stream.setAutoFormatting(true);
    stream.setAutoFormattingIndent(4);
    stream.writeStartElement("Pack");
    *written = true;
    for (NestTable* table : tables) {
        if (table)
            *written = NativeTableWriter::writeTable(stream, table, false) && *written;
    }
    stream.writeEndElement();
    return buffer.data();
}

// Takes bytes until room is used up, then refuses every write.
class RoomDevice : public QIODevice
{
public:
    explicit RoomDevice(int room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray bytes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (bytes.size() + size > m_room)
            return -1;
        bytes.append(data, int(size));
        return size;
    }

private:
    const int m_room;
};

// With handed, through a write-behind device that takes large pieces whole, as a save does.
QByteArray viaFormers(const PackHolder& doc, int formers, int pieceCells, bool* written, bool handed = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteBehindDevice behind(&buffer);
    behind.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    XmlBlockWriter writer(handed ? static_cast<QIODevice*>(&behind) : &buffer, 4, 512);
    if (handed)
        writer.setBlockTaker([&behind](QByteArray&& block) { return behind.writeBlock(std::move(block)); });
    writer.writeStartElement("Pack");
    *written = true;
    const ParallelTableWriter tables(formers, pieceCells);
    for (NestTable* table : doc.tables) {
        if (table)
            *written = tables.writeTable(writer, table) && *written;
    }
    writer.writeEndElement();
    *written = writer.flush() && *written;
    *written = behind.finish() && *written;
    return buffer.data();
}

} // namespace

class TestParallelTableWriter : public QObject
{
    Q_OBJECT
private slots:
    void sameBytesAsOneWriter_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("formers");
        QTest::addColumn<int>("pieceCells");
        QTest::addColumn<bool>("handed");
        QTest::newRow("a row a piece") << 40 << 3 << 1 << false;
        QTest::newRow("pieces of a few rows") << 200 << 4 << 30 << false;
        QTest::newRow("more formers than pieces") << 6 << 8 << 10 << false;
        QTest::newRow("one former writes directly") << 40 << 1 << 1 << false;
        QTest::newRow("one piece writes directly") << 40 << 4 << 1000000 << false;
        QTest::newRow("no rows") << 0 << 4 << 1 << false;
        QTest::newRow("many pieces through a short window") << 3000 << 2 << 7 << false;
        // Small pieces copied into blocks and large ones handed whole, in between.
        QTest::newRow("pieces handed whole or copied") << 600 << 4 << 9 << true;
        QTest::newRow("large pieces handed whole") << 600 << 3 << 200 << true;
    }
    void sameBytesAsOneWriter()
    {
        QFETCH(int, rows);
        QFETCH(int, formers);
        QFETCH(int, pieceCells);
        QFETCH(bool, handed);
        PackHolder doc(fixturePack("Sample"), nullptr);
        fillObjects(doc, rows);
        bool streamWritten = false;
        bool formersWritten = false;
        const QByteArray expected = viaStream(doc.tables, &streamWritten);
        const QByteArray formed = viaFormers(doc, formers, pieceCells, &formersWritten, handed);
        QVERIFY(streamWritten);
        QVERIFY(formersWritten);
        QCOMPARE(formed, expected);
    }

    // The count a save chooses its helpers by: dictionaries are never written, nested
    // rows are.
    void holdCellsCountsWhatIsWritten()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        doc.realChild("Dict")->appendRows(1000);
        NestTable* objects = doc.realChild("Objects");
        objects->appendRows(3);
        NestTable* points = objects->nestedChild(1, "Points");
        points->appendRows(50);
        const NestTable* main = doc.realChild("Main");
        const qint64 cells = main->rowCount * (main->colCount + 1) + 3 * (objects->colCount + 1)
            + 50 * (points->colCount + 1);
        QVERIFY(ParallelTableWriter::holdCells(doc.tables, cells));
        QVERIFY(!ParallelTableWriter::holdCells(doc.tables, cells + 1));
        QVERIFY(ParallelTableWriter::holdCells(doc.tables, 0));
    }

    void fullDeviceStopsTheFormers_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<bool>("handed");
        QTest::newRow("nothing taken") << 0 << false;
        QTest::newRow("in the first pieces") << 3000 << false;
        QTest::newRow("near the end") << -2000 << false;
        QTest::newRow("pieces handed whole, in the first pieces") << 3000 << true;
        QTest::newRow("pieces handed whole, near the end") << -2000 << true;
    }
    // A device that stops taking bytes fails the table; the formers stop and what the
    // device took is the start of the document.
    void fullDeviceStopsTheFormers()
    {
        QFETCH(int, room);
        QFETCH(bool, handed);
        PackHolder doc(fixturePack("Sample"), nullptr);
        fillObjects(doc, 600);
        bool written = false;
        const QByteArray whole = viaStream({ doc.realChild("Objects") }, &written);
        QVERIFY(written);
        RoomDevice device(room >= 0 ? room : whole.size() + room);
        WriteBehindDevice behind(&device, 2);
        behind.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        XmlBlockWriter writer(handed ? static_cast<QIODevice*>(&behind) : &device, 4, 512);
        if (handed)
            writer.setBlockTaker([&behind](QByteArray&& block) { return behind.writeBlock(std::move(block)); });
        writer.writeStartElement("Pack");
        if (handed) {
            // The device behind tells its failure with a delay; the save sees it at the end.
            const bool tableWritten = ParallelTableWriter(4, 20).writeTable(writer, doc.realChild("Objects"));
            const bool flushed = writer.flush();
            QVERIFY(!behind.finish() || !tableWritten || !flushed);
            QVERIFY(!behind.finish());
        } else {
            QVERIFY(!ParallelTableWriter(4, 20).writeTable(writer, doc.realChild("Objects")));
        }
        QVERIFY(whole.startsWith(device.bytes));
        QVERIFY(device.bytes.size() < whole.size());
    }
};

VERDANO_TEST_MAIN(TestParallelTableWriter)
#include "tst_paralleltablewriter.moc"
