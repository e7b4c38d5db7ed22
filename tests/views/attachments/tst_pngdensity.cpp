/*
 * Checks pngDensity, which reads the resolution a PNG states in its pHYs chunk from the first
 * bytes of a file. Test files are built from a real Qt-written picture: picture() splits it into
 * its IHDR chunk and the chunks from the image data on, dropping any pHYs of its own. Each data
 * row's bytes are spliced between the two, so only the chunks under test can state a density.
 * Where a density is found, Qt's own reading of the whole file must agree with it.
 */
#include "pngdensity.h"
#include "testenvironment.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

// Frames data as a PNG chunk: a big-endian four-byte length of the data alone, then the type, the
// data and a CRC-32 over type and data only, so the length field never counts the twelve bytes of
// framing.
QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    const QByteArray named = type + data;
    bytes += named;
    QByteArray checksum(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(named.constData()), uInt(named.size()))),
                          checksum.data());
    return bytes + checksum;
}

// A pHYs chunk has nine data bytes: dots per unit on x and y, then the unit byte, where 1 means
// metres; 11811 per metre is 300 dpi, since 11811 / 39.37 is about 300.
QByteArray density(quint32 x, quint32 y, char unit)
{
    QByteArray data(9, '\0');
    qToBigEndian<quint32>(x, data.data());
    qToBigEndian<quint32>(y, data.data() + 4);
    data[8] = unit;
    return chunk("pHYs", data);
}

// The chunks of a small picture as Qt writes it, its own resolution left out.
struct Picture
{
    QByteArray header;
    QByteArray data; // from the image data on
};

Picture picture()
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Picture parts;
    // Walks the chunks after the signature; each takes 12 + length bytes, so a chunk with 13 bytes
    // of data occupies 25.
    qint64 at = signature.size();
    while (at < bytes.size()) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + at);
        const QByteArray type = bytes.mid(int(at) + 4, 4);
        const QByteArray whole = bytes.mid(int(at), int(12 + length));
        // IHDR has to come first and the rows' chunks go right after it; a pHYs written by Qt is
        // dropped so it cannot answer in place of the one under test.
        if (type == "IHDR")
            parts.header = whole;
        else if (type != "pHYs")
            parts.data += whole;
        at += 12 + length;
    }
    return parts;
}

} // namespace

class TestPngDensity : public QObject
{
    Q_OBJECT

private slots:
    void fromTheHeader_data()
    {
        QTest::addColumn<QByteArray>("head"); // between the header chunk and the image data
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        const QByteArray scan = density(11811, 11811, 1);
        const QByteArray profile = chunk("iCCP", QByteArray(40000, 'p'));
        QTest::newRow("300 dpi") << scan << int(PngDensity::Stated) << 11811 << 11811;
        QTest::newRow("unlike sides") << density(11811, 5906, 1) << int(PngDensity::Stated) << 11811 << 5906;
        QTest::newRow("after a colour profile") << profile + scan << int(PngDensity::Stated) << 11811 << 11811;
        // Only the first pHYs counts: the 3780 that follows it is ignored.
        QTest::newRow("the first of two") << scan + density(3780, 3780, 1) << int(PngDensity::Stated) << 11811 << 11811;
        QTest::newRow("none stated") << QByteArray() << int(PngDensity::None) << 0 << 0;
        QTest::newRow("none after a profile") << profile << int(PngDensity::None) << 0 << 0;
        QTest::newRow("no unit") << density(11811, 11811, 0) << int(PngDensity::Unknown) << 0 << 0;
        QTest::newRow("zero") << density(0, 11811, 1) << int(PngDensity::Unknown) << 0 << 0;
        QTest::newRow("beyond int") << density(0x80000000u, 11811, 1) << int(PngDensity::Unknown) << 0 << 0;
        QByteArray damaged = scan;
        // Flips the lowest bit of the checksum's last byte, so the chunk keeps its length but
        // fails its CRC.
        damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 1);
        QTest::newRow("damaged checksum") << damaged << int(PngDensity::Unknown) << 0 << 0;
        // scan.mid(8, 8) takes the first eight data bytes, x and y without the unit byte, and
        // wraps them in a chunk with a valid checksum but a length wrong for pHYs.
        QByteArray shortened = chunk("pHYs", scan.mid(8, 8));
        QTest::newRow("eight bytes long") << shortened << int(PngDensity::Unknown) << 0 << 0;
        // Past the bytes looked at: not known.
        QTest::newRow("after a profile too long") << chunk("iCCP", QByteArray(70000, 'p')) + scan
                                                  << int(PngDensity::Unknown) << 0 << 0;
        // A declared length of 0x80000000, above what a PNG chunk may declare, is put ahead of a
        // text chunk type; the state must be Unknown, not None, even though a good density chunk
        // follows.
        QByteArray huge(4, '\0');
        qToBigEndian<quint32>(0x80000000u, huge.data());
        QTest::newRow("chunk over the format's bound") << huge + "tEXt" + scan << int(PngDensity::Unknown) << 0 << 0;
    }

    // What the header says, and, where it says it, the resolution Qt reads from the whole file.
    void fromTheHeader()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, state);
        QFETCH(int, x);
        QFETCH(int, y);
        const Picture parts = picture();
        QVERIFY(!parts.header.isEmpty() && !parts.data.isEmpty());
        const QByteArray file = signature + parts.header + head + parts.data;
        // Only the first 64 KiB are handed over, as a header read would do; after a 40000-byte
        // profile the density still falls inside, while after 70000 bytes it falls outside and the
        // state is Unknown rather than None.
        const PngDensity found = pngDensity(file.left(64 * 1024));
        QCOMPARE(int(found.state), state);
        QCOMPARE(found.dotsPerMetreX, x);
        QCOMPARE(found.dotsPerMetreY, y);
        if (found.state == PngDensity::Stated) {
            const QImage whole = QImage::fromData(file, "PNG");
            QVERIFY(!whole.isNull());
            QCOMPARE(whole.dotsPerMeterX(), x);
            QCOMPARE(whole.dotsPerMeterY(), y);
        }
    }

    void notAPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("the signature alone") << signature;
        QTest::newRow("cut inside a chunk's length") << signature + QByteArray(3, '\0');
        QTest::newRow("a JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
        QTest::newRow("text") << QByteArray("PNG\r\n");
    }

    void notAPicture()
    {
        QFETCH(QByteArray, bytes);
        // None is kept for a readable header that states nothing; bytes that aren't a PNG, or that
        // end before a chunk can be read, give Unknown.
        QCOMPARE(int(pngDensity(bytes).state), int(PngDensity::Unknown));
    }
};

VERDANO_TEST_MAIN(TestPngDensity)
#include "tst_pngdensity.moc"
