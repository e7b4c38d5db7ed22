/*
 * Compares XmlScanner with QXmlStreamReader through the token traces that traceTokens draws from
 * each. The scanner reads from a ShortReadDevice handing out the document in pieces of a given
 * size, with a given chunk size; Qt's reader goes through the QtXmlTokens adapter. A document the
 * scanner takes must give exactly Qt's trace however it is split. Any other document must end the
 * scanner's trace with "error".
 */
#include "qtxmltokens.h"
#include "xmlscanner.h"
#include "xmltokentrace.h"

#include <QBuffer>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Prefixed to the documents that carry a declaration.
const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A piece larger than the document lets the scanner get it all in one read.
QStringList scannedTrace(const QByteArray& document, qint64 piece, int chunkSize = XmlScanner::DefaultChunkSize)
{
    ShortReadDevice device(document, piece);
    XmlScanner scanner(&device, chunkSize);
    return traceTokens(scanner);
}

QStringList qtTrace(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    QtXmlTokens tokens(reader);
    return traceTokens(tokens);
}

} // namespace

// The scanner takes the documents of the native file's form, whichever writer made
// them, and reads them exactly as Qt's stream reader does; every other document it
// gives up on, and Qt's reader reads that one.
class TestXmlScanner : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatQtReadsTheSameWay_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("the program's form")
            << declaration
                + "<Pack Name=\"MezhevoiPlan\" xmlns=\"urn:verdano:mezhevoi-plan:1\">\n"
                  "    <FormTable Name=\"Plots\">\n"
                  "        <Row>\n"
                  "            <Cell Name=\"Definition\">:ЗУ1</Cell>\n"
                  "            <Cell Name=\"Area\">1200.00</Cell>\n"
                  "            <Cell Name=\"Address\"/>\n"
                  "            <FormTable Name=\"Contours\">\n"
                  "                <Row>\n"
                  "                    <Cell Name=\"X\">472300.00</Cell>\n"
                  "                </Row>\n"
                  "                <Row/>\n"
                  "            </FormTable>\n"
                  "        </Row>\n"
                  "    </FormTable>\n"
                  "    <FormTable Name=\"Documents\"/>\n"
                  "</Pack>";
        QTest::newRow("no declaration") << QByteArray("<Pack><FormTable Name=\"T\"><Row><Cell>1</Cell></Row></FormTable></Pack>");
        QTest::newRow("byte order mark")
            << "\xEF\xBB\xBF" + declaration + "<Pack><Cell Name='a'>x</Cell></Pack>";
        QTest::newRow("declaration in other words")
            << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes' ?><Pack Name='P'/>\n\n");
        QTest::newRow("comments and white space around")
            << QByteArray("<!-- before --><Pack><!-- in --><Cell>a<!-- split -->b</Cell></Pack>\n<!-- after -->\n");
        QTest::newRow("references") << QByteArray(
            "<Pack Name=\"&lt;&amp;&gt;&quot;&apos;&#1071;&#x44F;\"><Cell Name='a&#10;b'>&lt;1&gt; &amp; &#x1F600; "
            "&#13;</Cell></Pack>");
        QTest::newRow("CDATA") << QByteArray("<Pack><Cell><![CDATA[<b>&amp;</b> ]] > ]]]]><![CDATA[]]></Cell></Pack>");
        QTest::newRow("line ends of other systems")
            << QByteArray("<Pack\r\nName=\"a\r\nb\tc\">\r\n<Cell>one\r\ntwo\rthree\r</Cell><Cell><![CDATA[x\r\ny]]></Cell></Pack>");
        QTest::newRow("white space in tags")
            << QByteArray("<Pack\n\tName = \"P\"\n><Cell  Name\n=\n'a'  >1</Cell\n><Row\t/></Pack >");
        QTest::newRow("letters of other scripts")
            << QByteArray("<Pack Name=\"Пакет ∑ 😀\"><Cell Name=\"Ячейка\">Текст — “кавычки” 中文 😀</Cell></Pack>");
        QTest::newRow("markup characters allowed in text")
            << QByteArray("<Pack><Cell>a > b ]] c ] d</Cell><Cell Name=\"x>y\"/></Pack>");
        QTest::newRow("unknown elements and attributes")
            << QByteArray("<Other Name=\"Else\" Extra=\"1\" xmlns=\"urn:x\"><Wrap><FormTable Name=\"S\" Update=\"1\">"
                          "<Row><Cell Name=\"x\">1<Other>2</Other></Cell></Row></FormTable></Wrap></Other>");
        QTest::newRow("empty default namespace") << QByteArray("<Pack xmlns=\"\"><Cell/></Pack>");
        QTest::newRow("controls XML only discourages")
            << QByteArray("<Pack Name=\"a\x7f\xc2\x9f&#x85;\"><!-- \x7f\xc2\x80 --><Cell>\xc2\x85\x7f&#127;&#x9F;"
                          "<![CDATA[\xc2\x90\x7f]]></Cell></Pack>");
        // 700 KiB of text, then a cell of 300 KiB of spaces.
        QTest::newRow("a cell longer than the scanner reads at a time")
            << "<Pack><Cell>" + QByteArray(700 * 1024, 'x') + "</Cell><Cell>" + QByteArray(300 * 1024, ' ')
                + "</Cell></Pack>";
    }
    void readsWhatQtReadsTheSameWay()
    {
        QFETCH(QByteArray, document);
        const QStringList qt = qtTrace(document);
        // Qt's own trace must end with "end", so every row is a document Qt reads through.
        QCOMPARE(qt.last(), QString("end"));
        QCOMPARE(scannedTrace(document, document.size() + 1), qt);
        // However the bytes arrive.
        for (const qint64 piece : { 1, 2, 3, 5, 7, 64 * 1024 + 1 })
            QCOMPARE(scannedTrace(document, piece), qt);
    }

    // The end of the scanner's buffer falls inside every kind of token, and between the two
    // bytes of a line end: each is scanned again whole, and reads as Qt's reader reads it.
    void bufferEndsInsideEveryToken_data() { readsWhatQtReadsTheSameWay_data(); }
    void bufferEndsInsideEveryToken()
    {
        QFETCH(QByteArray, document);
        const QStringList qt = qtTrace(document);
        // At every byte of a short document; the long ones at a few places.
        QList<int> chunks;
        // For a document of at most 4096 bytes, every chunk size from 1 to its length is tried, so
        // every token is cut at every byte.
        if (document.size() <= 4096) {
            for (int chunk = 1; chunk <= document.size(); ++chunk)
                chunks << chunk;
        } else {
            chunks = { 1, 7, 4093, 64 * 1024 + 3 };
        }
        for (const int chunk : qAsConst(chunks)) {
            const QStringList scanned = scannedTrace(document, document.size() + 1, chunk);
            // Only on a mismatch: the chunk size added to the expected text keeps the comparison
            // failing and names the size in the message.
            if (scanned != qt)
                QCOMPARE(scanned.join('\n'), QString(qt.join('\n') + "\n(a buffer of %1 bytes)").arg(chunk));
        }
    }

    // A document in another encoding whose bytes are UTF-8 as well is left to Qt's reader,
    // which reads them in the encoding declared: "Ã©" in Latin-1, not "é".
    void anotherEncodingInBytesThatAreUtf8_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("Ã©");
        QTest::newRow("Windows Latin") << QByteArray("windows-1252") << QString::fromUtf8("Ã©");
        QTest::newRow("Windows Cyrillic") << QByteArray("windows-1251") << QString::fromUtf8("Г©");
    }
    void anotherEncodingInBytesThatAreUtf8()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);
        const QByteArray document = "<?xml version=\"1.0\" encoding=\"" + encoding
            + "\"?>\n<Pack Name=\"\xc3\xa9\"><Cell>\xc3\xa9</Cell></Pack>";
        const QStringList qt = qtTrace(document);
        // Qt's reader decodes the two bytes by the declared encoding, so its text is what those
        // bytes mean in that encoding.
        QCOMPARE(qt, QStringList({ "S:* Name=" + text + " Update=", "S:Cell Name= Update=", "T:" + text, "E:Cell",
                         "E:*", "end" }));
        // The scanner must give up both when it reads the document whole and when it reads it in
        // pieces of 3.
        for (const qint64 piece : { qint64(document.size()) + 1, qint64(3) })
            QCOMPARE(scannedTrace(document, piece).last(), QString("error"));
    }

    // What the scanner does not take is Qt's reader's to read or refuse, with its rules
    // and messages: a document type, another encoding, a fault.
    void givesUpOnOtherForms_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Pack [<!ENTITY a \"b\">]><Pack>&a;</Pack>");
        QTest::newRow("another encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Pack Name=\"\xcf\"/>");
        // The length of 10 is given because the bytes contain nuls, at which a plain char* would
        // stop.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0P\0/\0>\0", 10);
        QTest::newRow("another version") << QByteArray("<?xml version=\"1.1\"?><Pack/>");
        QTest::newRow("declaration not first") << QByteArray(" <?xml version=\"1.0\"?><Pack/>");
        QTest::newRow("prefixed names") << QByteArray("<v:Pack xmlns:v=\"urn:v\"><v:Cell>1</v:Cell></v:Pack>");
        QTest::newRow("processing instruction") << QByteArray("<Pack><?pi data?></Pack>");
        QTest::newRow("reserved namespace")
            << QByteArray("<Pack xmlns=\"http://www.w3.org/XML/1998/namespace\"/>");
        QTest::newRow("names in other letters") << QByteArray("<Пакет/>");
        QTest::newRow("cut short") << QByteArray("<Pack><FormTable Name=\"T\"><Row><Cell>1</Cell>");
        QTest::newRow("cut in a tag") << QByteArray("<Pack><Cell Name=\"a");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only white space") << QByteArray(" \n ");
        QTest::newRow("tags crossed") << QByteArray("<Pack><Row><Cell></Row></Cell></Pack>");
        QTest::newRow("end of CDATA in text") << QByteArray("<Pack><Cell>a]]>b</Cell></Pack>");
        QTest::newRow("unknown entity") << QByteArray("<Pack><Cell>&nbsp;</Cell></Pack>");
        QTest::newRow("bare ampersand") << QByteArray("<Pack><Cell>a & b</Cell></Pack>");
        QTest::newRow("reference to no character") << QByteArray("<Pack><Cell>&#0;&#xFFFE;</Cell></Pack>");
        QTest::newRow("less-than in a value") << QByteArray("<Pack Name=\"a<b\"/>");
        QTest::newRow("bytes that are no UTF-8") << QByteArray("<Pack><Cell>\xcf\xf0\xe8</Cell></Pack>");
        QTest::newRow("overlong form") << QByteArray("<Pack><Cell>\xc0\xbc</Cell></Pack>");
        QTest::newRow("surrogate") << QByteArray("<Pack><Cell>\xed\xa0\x80</Cell></Pack>");
        QTest::newRow("control character") << QByteArray("<Pack><Cell>\x01</Cell></Pack>");
        QTest::newRow("attribute twice") << QByteArray("<Pack Name=\"a\" Name=\"b\"/>");
        QTest::newRow("attributes run together") << QByteArray("<Pack Name=\"a\"Extra=\"b\"/>");
        QTest::newRow("unquoted value") << QByteArray("<Pack Name=a/>");
        QTest::newRow("second root") << QByteArray("<Pack/><Pack/>");
        QTest::newRow("text after the root") << QByteArray("<Pack/>text");
        QTest::newRow("double hyphen in a comment") << QByteArray("<Pack><!-- a -- b --></Pack>");
        // 2000 levels of nested elements.
        QTest::newRow("nested past the bound")
            << QByteArray("<a>").repeated(2000) + QByteArray("</a>").repeated(2000);
    }
    void givesUpOnOtherForms()
    {
        QFETCH(QByteArray, document);
        // Gives up both when reading the document whole and when reading it in pieces of 3.
        for (const qint64 piece : { qint64(document.size()) + 1, qint64(3) })
            QCOMPARE(scannedTrace(document, piece).last(), QString("error"));
    }

    // A cell past the bound on a token's size is left to Qt's reader, as a hostile file
    // must cost the scanner no more memory than that.
    void givesUpOnATokenPastTheBound()
    {
        QByteArray document = "<Pack><Cell>";
        // A single 65 MiB text token.
        document += QByteArray(65 * 1024 * 1024, 'x');
        document += "</Cell></Pack>";
        QCOMPARE(scannedTrace(document, document.size() + 1).last(), QString("error"));
    }
};

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "tst_xmlscanner.moc"
