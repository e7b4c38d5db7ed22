/*
 * Tests the XPathUtil helpers, which build, split, shorten and compare slash-separated element
 * paths, find the path of the element at a line and column of an XML file, and count matching
 * elements on a stream reader. Each test slot gets a fresh temporary directory from init, and
 * cleanup keeps it on disk when the test failed. Files are written there through writeFile, and
 * afterStartTag gives the exact reader position right after a chosen start tag, so the positions
 * passed to findXPath and countXPath match where the reader really stands.
 */
#include "xpathutil.h"

#include "testenvironment.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using Names = QVector<QString>;
using Positions = QVector<int>;

namespace {

// Empty parts are kept, so "/T" gives {"", "T"} and "" gives one empty step, not an empty vector.
QVector<QString> steps(const QString& slashed)
{
    return slashed.split('/').toVector();
}

// Zero in both fields means no such tag was found; the reader numbers lines from 1, so callers
// check line > 0.
struct Position
{
    int line = 0;
    int column = 0;
};

// Where the reader stands right after the start tag of the n-th element of that name.
Position afterStartTag(const QString& fileName, const QString& name, int n)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // n counts down with each start tag of that name, nested ones included, and the n-th one
    // returns; a missing file, too few tags or n <= 0 fall through to the zero position.
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name && --n == 0)
            return { int(reader.lineNumber()), int(reader.columnNumber()) };
    }
    return {};
}

} // namespace

class TestXPathUtil : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    // Gives back an empty path when the file can't be opened or the write comes up short, so a
    // later afterStartTag on it finds nothing.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

private slots:
    void init() { m_dir = new QTemporaryDir; }
    // The directory is left on disk after a failure so its files can be inspected; the pointer is
    // nulled so no stale directory is used.
    void cleanup()
    {
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
        m_dir = nullptr;
    }

    // Expected: the first step never gets a bracket, even given 7, while every later step does,
    // even [1]; vectors of different or zero length give an empty path.
    void fullXPath_data()
    {
        QTest::addColumn<Names>("names");
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<QString>("path");
        QTest::newRow("three steps") << Names { "Pack", "FormTable", "Row" } << Positions { 1, 2, 3 }
                                     << "Pack/FormTable[2]/Row[3]";
        QTest::newRow("first step carries no position") << Names { "a", "b" } << Positions { 7, 1 } << "a/b[1]";
        QTest::newRow("sizes differ") << Names { "a", "b" } << Positions { 1 } << "";
        QTest::newRow("empty") << Names {} << Positions {} << "";
    }
    void fullXPath()
    {
        QFETCH(Names, names);
        QFETCH(Positions, positions);
        QFETCH(QString, path);
        QCOMPARE(XPathUtil::fullXPath(names, positions), path);
    }

    // Expected: a missing, zero, negative or unreadable position becomes 1, a leading slash yields
    // an empty first name, and an attribute step keeps its "@" name with position 1.
    void splitXPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Names>("names");
        QTest::addColumn<Positions>("positions");
        QTest::newRow("mixed") << "Pack/FormTable[2]/Row" << Names { "Pack", "FormTable", "Row" }
                               << Positions { 1, 2, 1 };
        QTest::newRow("zero and unreadable") << "a[0]/b[x]" << Names { "a", "b" } << Positions { 1, 1 };
        QTest::newRow("negative") << "a/b[-4]" << Names { "a", "b" } << Positions { 1, 1 };
        QTest::newRow("leading slash keeps empty step") << "/a[3]" << Names { "", "a" } << Positions { 1, 3 };
        QTest::newRow("attribute step") << "a/b[2]/@Kind" << Names { "a", "b", "@Kind" } << Positions { 1, 2, 1 };
    }
    void splitXPath()
    {
        QFETCH(QString, path);
        QFETCH(Names, names);
        QFETCH(Positions, positions);
        // Both outputs start with stale contents of other sizes, so the comparison shows they are
        // replaced, not appended to.
        Names gotNames { "stale" };
        Positions gotPositions { 9, 9, 9 };
        XPathUtil::splitXPath(path, gotNames, gotPositions);
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPositions, positions);
    }

    void splitThenFullGivesPathBack()
    {
        // The round trip only holds because the first step has no bracket and every later one has
        // one; "Pack/Row" would come back as "Pack/Row[1]".
        const QString path = "Pack/FormTable[2]/Row[5]/Cell[3]";
        Names names;
        Positions positions;
        XPathUtil::splitXPath(path, names, positions);
        QCOMPARE(XPathUtil::fullXPath(names, positions), path);
    }

    // The number acts as the zero-based index of the last step kept: 1 keeps "a/b", an index past
    // the end keeps everything, below zero keeps nothing, and the empty step before "/a" is index
    // 0.
    void subXPath()
    {
        QCOMPARE(XPathUtil::subXPath("a/b/c", 1), QString("a/b"));
        QCOMPARE(XPathUtil::subXPath("a/b/c", 5), QString("a/b/c"));
        QCOMPARE(XPathUtil::subXPath("a/b/c", -1), QString());
        QCOMPARE(XPathUtil::subXPath("/a/b", 1), QString("/a"));
    }

    // depth is the path index where the last pattern step matched; an empty pattern step (from
    // "//" or a leading "/") skips any run of path steps, so "a//c" on "a/x/y/c" ends at index 3,
    // while "*" matches one step and names match with letter case.
    void compareVectors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::addColumn<int>("depth");
        QTest::newRow("prefix") << "a/b/c"
                                << "a/b" << true << 1;
        QTest::newRow("path ends first") << "a/b"
                                         << "a/b/c" << false << -1;
        QTest::newRow("skip run") << "a/x/y/c"
                                  << "a//c" << true << 3;
        QTest::newRow("star") << "a/b"
                              << "a/*" << true << 1;
        QTest::newRow("star after skip") << "a/b"
                                         << "a//*" << false << -1;
        QTest::newRow("trailing skip") << "a/b/c"
                                       << "a/" << false << -1;
        QTest::newRow("leading skip") << "x/y/T/Z"
                                      << "/T" << true << 2;
        QTest::newRow("mismatch") << "a/b"
                                  << "a/c" << false << -1;
        QTest::newRow("letter case") << "a/B"
                                     << "a/b" << false << -1;
        QTest::newRow("empty pattern text") << "a"
                                            << "" << false << -1;
    }
    void compareVectors()
    {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QFETCH(int, depth);
        // Starting at -1 means the failing rows can't tell whether a failure writes the depth or
        // leaves it alone.
        int got = -1;
        QCOMPARE(XPathUtil::compareXPath(steps(path), steps(pattern), &got), match);
        QCOMPARE(got, depth);
    }

    // Unlike "" (one empty step), a truly empty pattern vector matches; depth is overwritten from
    // 7 to -1, and a null depth pointer is accepted.
    void compareEmptyPatternVector()
    {
        int depth = 7;
        QVERIFY(XPathUtil::compareXPath(steps("a/b"), QVector<QString>(), &depth));
        QCOMPARE(depth, -1);
        QVERIFY(XPathUtil::compareXPath(steps("a/b"), QVector<QString>(), nullptr));
    }

    // row sums position minus one over the path steps up to depth: "R/T[2]/U[4]/X" against "R/T/U"
    // gives (2-1)+(4-1) = 4, and steps past depth add nothing.
    void compareTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("row");
        QTest::newRow("row of table") << "R/T[3]/X"
                                      << "R/T" << true << 1 << 2;
        QTest::newRow("rows summed") << "R/T[2]/U[4]/X"
                                     << "R/T/U" << true << 2 << 4;
        QTest::newRow("deeper positions not summed") << "Doc/Item[3]/Name[5]"
                                                     << "Doc/Item" << true << 1 << 2;
        // Only the path loses its brackets; the pattern step stays "T[2]" and can't match "T".
        QTest::newRow("pattern step not cut at brackets") << "R/T[2]"
                                                          << "R/T[2]" << false << 9 << 9;
    }
    void compareTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QFETCH(int, depth);
        QFETCH(int, row);
        // The 9 sentinels show that a failed match leaves both outputs untouched.
        int gotDepth = 9;
        int gotRow = 9;
        QCOMPARE(XPathUtil::compareXPath(path, pattern, &gotDepth, &gotRow), match);
        QCOMPARE(gotDepth, depth);
        QCOMPARE(gotRow, row);
        // Null output pointers must give the same answer.
        QCOMPARE(XPathUtil::compareXPath(path, pattern, nullptr, nullptr), match);
    }

    // Per these rows an attribute step is added when the message holds the lowercase word
    // "атрибута" followed by a name, quoted or not, even one the element doesn't carry; the
    // capitalized "Атрибут" adds none.
    void findXPath_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("path");
        QTest::newRow("no message") << ""
                                    << "Root/B[3]";
        QTest::newRow("attribute named") << "Значение атрибута 'Kind' недопустимо"
                                         << "Root/B[3]/@Kind";
        QTest::newRow("Cyrillic attribute") << "Нет атрибута Вид"
                                            << "Root/B[3]/@Вид";
        QTest::newRow("capital letter only") << "Атрибут 'Kind' недопустим"
                                             << "Root/B[3]";
    }
    void findXPath()
    {
        QFETCH(QString, message);
        QFETCH(QString, path);
        const QString file = writeFile("doc.xml",
            "<?xml version=\"1.0\"?>\n<Root>\n  <B/>\n  <A><B/></A>\n  <B/>\n"
            "  <B Kind=\"x\"><C/></B>\n</Root>\n");
        // The fourth B in reading order is the last one; the B inside A has another parent and
        // isn't counted among Root's B children, so the expected path is Root/B[3].
        const Position at = afterStartTag(file, "B", 4);
        QVERIFY(at.line > 0);
        QCOMPARE(XPathUtil::findXPath(file, at.line, at.column, message), path);
    }

    void findXPathInReadingOrder()
    {
        // The error lies at the end of a long line; the element it belongs to starts on the
        // next line at a smaller column.
        const QString file = writeFile("order.xml",
            "<Root>\n<A note=\"a rather long attribute value on this line\"/>\n"
            "<B/>\n</Root>\n");
        const Position a = afterStartTag(file, "A", 1);
        const Position b = afterStartTag(file, "B", 1);
        // Guards the premise that B ends on the next line at a smaller column, so the test can't
        // pass by column order alone.
        QVERIFY(b.line == a.line + 1 && b.column < a.column);
        QCOMPARE(XPathUtil::findXPath(file, a.line, a.column + 1, QString()), QString("Root/B[1]"));
        QCOMPARE(XPathUtil::findXPath(file, a.line, a.column, QString()), QString("Root/A[1]"));
    }

    void findXPathNothing()
    {
        // A missing file gives an empty path.
        QCOMPARE(XPathUtil::findXPath(m_dir->filePath("missing.xml"), 1, 0, QString()), QString());
        const QString file = writeFile("root.xml", "<Root>\n<B/>\n</Root>\n");
        // The root itself is never the result, and a position past every element finds none.
        QCOMPARE(XPathUtil::findXPath(file, 1, 0, QString()), QString("Root/B[1]"));
        QCOMPARE(XPathUtil::findXPath(file, 99, 0, QString()), QString());
    }

    // A target nested as deep as an outside processor or a recursive schema may make it.
    void deepTarget()
    {
        // Each N nests inside the last, so the target E sits 100000 elements below Row.
        const int depth = 100000;
        QByteArray xml("<Doc>\n<Row>");
        xml += QByteArray("<N>").repeated(depth) + "\n<E/>" + QByteArray("</N>").repeated(depth);
        xml += "</Row>\n<Row/>\n</Doc>\n";
        const QString file = writeFile("deep.xml", xml);
        const Position at = afterStartTag(file, "E", 1);
        QVERIFY(at.line == 3);

        const QString path = XPathUtil::findXPath(file, at.line, at.column, QString());
        QVERIFY(path.startsWith("Doc/Row[1]/N[1]/N[1]/"));
        QVERIFY(path.endsWith("/N[1]/E[1]"));
        // The path is Doc, Row, the N steps and E, depth + 3 steps in all, so depth + 2 slashes.
        QCOMPARE(path.count('/'), depth + 2);

        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&input);
        // Counting runs past the whole deep first Row; the result 1 is the zero-based index of
        // Doc/Row[2].
        QCOMPARE(XPathUtil::countXPath(reader, { "Doc/Row" }, QString(), "Doc/Row[2]"), 1);
    }

    // Expected simple only for one pattern without "*" or skip, a path at least as long as it from
    // level on, and position 1 on every pattern step before the last; "nested level" starts at
    // index 2, so T[4] is outside the check.
    void isSimpleCountXPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("simple");
        QTest::newRow("row free") << "R/T[1]/Row[5]" << QStringList { "R/T/Row" } << 0 << true;
        QTest::newRow("outer repeated") << "R/T[2]/Row[5]" << QStringList { "R/T/Row" } << 0 << false;
        QTest::newRow("two patterns") << "R/T[1]/Row[5]" << QStringList { "R/T/Row", "R/U" } << 0 << false;
        QTest::newRow("star") << "R/T[1]/Row[5]" << QStringList { "R/*/Row" } << 0 << false;
        QTest::newRow("skip") << "R/T[1]/Row[5]" << QStringList { "R//Row" } << 0 << false;
        QTest::newRow("too short") << "R/T[1]" << QStringList { "R/T/Row" } << 0 << false;
        QTest::newRow("empty path") << "" << QStringList { "R" } << 0 << false;
        QTest::newRow("nested level") << "R/T[4]/Row[1]/N[7]" << QStringList { "Row/N" } << 2 << true;
        QTest::newRow("attribute step not counted") << "R/T[1]/Row[3]" << QStringList { "R/T/@Row" } << 0 << true;
    }
    void isSimpleCountXPath()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, patterns);
        QFETCH(int, level);
        QFETCH(bool, simple);
        QCOMPARE(XPathUtil::isSimpleCountXPath(path, patterns, level), simple);
    }

    // Results are the zero-based index of the last counted match when the end path is reached or
    // the input ends, -1 if none was counted: Doc/Row[3] gives 2, Doc/Head[1] comes before any
    // Row.
    void countOnReader_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("count");
        QTest::newRow("third row") << "Doc/Row[3]" << 2;
        QTest::newRow("end missing") << "Doc/Row[9]" << 2;
        QTest::newRow("end is inner element") << "Doc/Row[2]/Row[1]" << 1;
        QTest::newRow("end with attribute step") << "Doc/Row[1]/@Kind" << 0;
        QTest::newRow("nothing counted yet") << "Doc/Head[1]" << -1;
    }
    void countOnReader()
    {
        QFETCH(QString, end);
        QFETCH(int, count);
        // A Row inside a counted Row is not counted.
        QByteArray xml("<Doc><Head/><Row Kind=\"a\"/><Row><Row/></Row><Row/></Doc>");
        QBuffer buffer(&xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&buffer);
        QCOMPARE(XPathUtil::countXPath(reader, { "Doc/Row" }, QString(), end), count);
    }

    void countContinuesInsideRow()
    {
        // Row[2] holds X, N, an N with a nested N, and N; the nested N is Doc/Row/N/N and isn't
        // counted.
        QByteArray xml("<Doc><Row><N/></Row>"
                       "<Row><X/><N/><N><N/></N><N/></Row>"
                       "<Row><N/></Row></Doc>");
        QBuffer buffer(&xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&buffer);
        // The same reader is used twice: the first call stops at Row[2], and the second counts on
        // from there, N[3] being index 2.
        QCOMPARE(XPathUtil::countXPath(reader, { "Doc/Row" }, QString(), "Doc/Row[2]"), 1);
        QCOMPARE(XPathUtil::countXPath(reader, { "Doc/Row/N" }, "Doc/Row[2]", "Doc/Row[2]/N[3]"), 2);
    }

    // Elements before the start path aren't counted: the N in Row[1] is skipped, giving 1; a start
    // path that never appears gives -2.
    void countWaitsForStart()
    {
        QByteArray xml("<Doc><Row><N/></Row><Row><N/><N/></Row></Doc>");
        {
            QBuffer buffer(&xml);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QXmlStreamReader reader(&buffer);
            QCOMPARE(XPathUtil::countXPath(reader, { "Doc/Row/N" }, "Doc/Row[2]", "Doc/Row[2]/N[2]"), 1);
        }
        QBuffer buffer(&xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&buffer);
        QCOMPARE(XPathUtil::countXPath(reader, { "Doc/Row/N" }, "Doc/Row[7]", "Doc/Row[2]/N[2]"), -2);
    }

    void countInFile()
    {
        // In reading order the Row tags are Doc/Row[1], Doc/Row[2], the Row inside it and
        // Doc/Row[3].
        const QString file = writeFile("rows.xml", "<Doc>\n<Row/>\n<Row>\n<Row/>\n</Row>\n<Row/>\n</Doc>\n");
        const Position third = afterStartTag(file, "Row", 4);
        // The attribute step in the pattern doesn't stop rows from counting: stopping at the
        // fourth tag counts three rows, index 2.
        QCOMPARE(XPathUtil::countXPath(file, { "Doc/Row/@Kind" }, third.line, third.column), 2);
        const Position inner = afterStartTag(file, "Row", 3);
        QCOMPARE(XPathUtil::countXPath(file, { "Doc/Row" }, inner.line, inner.column), 1);
        // A position past every tag, an empty pattern list and a missing file each give -1.
        QCOMPARE(XPathUtil::countXPath(file, { "Doc/Row" }, 99, 0), -1);
        QCOMPARE(XPathUtil::countXPath(file, {}, 1, 0), -1);
        QCOMPARE(XPathUtil::countXPath(m_dir->filePath("missing.xml"), { "Doc/Row" }, 1, 0), -1);
    }

    // The first prefix the path begins with wins and is matched as plain text with letter case, so
    // "a/b" also fits "a/bc" and leaves "c".
    void relativeXPath_data()
    {
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("relative");
        QTest::newRow("second prefix") << QStringList { "x", "a/b" } << "a/b/c/d"
                                       << "c/d";
        QTest::newRow("none fits") << QStringList { "x", "y" } << "a/b"
                                   << "";
        QTest::newRow("text prefix") << QStringList { "a/b" } << "a/bc"
                                     << "c";
        QTest::newRow("letter case") << QStringList { "A/b" } << "a/b/c"
                                     << "";
        QTest::newRow("first fitting wins") << QStringList { "a", "a/b" } << "a/b/c"
                                            << "b/c";
    }
    void relativeXPath()
    {
        QFETCH(QStringList, prefixes);
        QFETCH(QString, path);
        QFETCH(QString, relative);
        QCOMPARE(XPathUtil::relativeXPath(prefixes, path), relative);
    }
};

VERDANO_TEST_MAIN(TestXPathUtil)
#include "tst_xpathutil.moc"
