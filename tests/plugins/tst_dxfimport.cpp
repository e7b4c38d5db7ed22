#include "cutdrawing.h"
#include "drawingreadertools.h"
#include "dxfimport.h"
#include "dxftext.h"
#include "objectresultwriter.h"
#include "pointlabels.h"
#include "surveydrawings.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cmath>

namespace {

// R12 in Windows-1251: a closed POLYLINE and an open one that returns to its start, sharing an
// edge; a POINT and a CIRCLE as point markers, point-number texts beside them; a LINE.
const char* const r12Script = R"(import sys, ezdxf
doc = ezdxf.new('R12')
doc.encoding = 'cp1251'
msp = doc.modelspace()
msp.add_polyline2d([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
msp.add_polyline2d([(10, 0), (20, 0), (20, 10), (10, 10), (10, 0)])
msp.add_text(':ЗУ1', dxfattribs={'insert': (5, 5)})
msp.add_text(':ЗУ2', dxfattribs={'insert': (15, 5)})
msp.add_point((10, 10))
msp.add_text('т1', dxfattribs={'insert': (10.3, 10.3)})
msp.add_circle((0, 0), 0.5)
msp.add_text('12', dxfattribs={'insert': (0.2, -0.3)})
msp.add_line((0, 20), (5, 25))
doc.saveas(sys.argv[1])
)";

// R2010 in UTF-8: LWPOLYLINEs (closed, closed on a repeated start, closed with more flags), an
// aligned text, a text with a control code, an INSERT and an ELLIPSE as point markers.
const char* const r2010Script = R"(import sys, ezdxf
from ezdxf.enums import TextEntityAlignment
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
msp.add_lwpolyline([(10, 0), (20, 0), (20, 10), (10, 10), (10.005, 0.005)], close=True)
msp.add_lwpolyline([(2, 2), (4, 2), (4, 4)], close=True, dxfattribs={'flags': 128})
msp.add_text(':ЗУ1', dxfattribs={'insert': (5, 5)})
msp.add_text('Ø', dxfattribs={'insert': (100, 100)})
msp.add_text(':ЗУ2', dxfattribs={'height': 1}).set_placement((15, 5), align=TextEntityAlignment.MIDDLE_CENTER)
msp.add_text('%%c12', dxfattribs={'insert': (3, 2.5)})
block = doc.blocks.new(name='MARK')
block.add_circle((0, 0), 0.2)
msp.add_blockref('MARK', (10, 10))
msp.add_ellipse((20, 10), major_axis=(1, 0), ratio=0.5)
msp.add_text('н5', dxfattribs={'insert': (10.1, 10.1)})
msp.add_text('н6', dxfattribs={'insert': (20.1, 10.1)})
doc.saveas(sys.argv[1])
)";

// A plot whose corners carry TEXT labels н1 to н4 beside them and no markers, its name in the
// middle, and a line from its second corner, in the version given (argument 2).
const char* const labelledCornersScript = R"(import sys, ezdxf
version = sys.argv[2]
doc = ezdxf.new(version)
msp = doc.modelspace()
corners = [(0, 0), (10, 0), (10, 10), (0, 10)]
if version == 'R12':
    msp.add_polyline2d(corners, close=True)
else:
    msp.add_lwpolyline(corners, close=True)
for number, (x, y) in enumerate(corners, 1):
    msp.add_text('н%d' % number, dxfattribs={'insert': (x + 0.3, y + 0.3), 'height': 0.5})
msp.add_text('ЗУ1', dxfattribs={'insert': (4, 5)})
msp.add_line((10, 0), (20, 0))
doc.saveas(sys.argv[1])
)";

// Survey markers as ezdxf writes them, in the version given (argument 2): a plot whose four
// corners carry POINT markers without text and one number beside one corner; its name inside;
// a ditch and a path far from it, the ditch named by a label beside its middle (an MTEXT where
// the version has them), the path by none.
const char* const markersScript = R"(import sys, ezdxf
version = sys.argv[2]
doc = ezdxf.new(version)
msp = doc.modelspace()
corners = [(0, 0), (10, 0), (10, 10), (0, 10)]
for corner in corners:
    msp.add_point(corner)
msp.add_text('7', dxfattribs={'insert': (10.3, 0.3), 'height': 0.5})
if version == 'R12':
    msp.add_polyline2d(corners, close=True)
    msp.add_polyline2d([(100, 0), (110, 5), (120, 0)])
    msp.add_text('Канава', dxfattribs={'insert': (108, 3)})
else:
    msp.add_lwpolyline(corners, close=True)
    msp.add_lwpolyline([(100, 0), (110, 5), (120, 0)])
    msp.add_mtext('{\\fArial|b1;Канава}', dxfattribs={'insert': (108, 3)})
msp.add_text('ЗУ1', dxfattribs={'insert': (4, 5)})
msp.add_line((200, 0), (200, 30))
doc.saveas(sys.argv[1])
)";

// Cyrillic saved in a Western code page, as ezdxf writes it where the code page lacks the
// letters (\U+ escapes), in the version given (argument 2): a plot named inside, a number
// beside one corner.
const char* const westernCodePageScript = R"(import sys, ezdxf
version = sys.argv[2]
doc = ezdxf.new(version)
doc.encoding = 'cp1252'
msp = doc.modelspace()
corners = [(0, 0), (10, 0), (10, 10), (0, 10)]
if version == 'R12':
    msp.add_polyline2d(corners, close=True)
else:
    msp.add_lwpolyline(corners, close=True)
msp.add_text('ЗУ1', dxfattribs={'insert': (4, 5)})
msp.add_text('Ж1', dxfattribs={'insert': (0.3, 0.3), 'height': 0.5})
doc.saveas(sys.argv[1])
)";

// Hatches as ezdxf writes them in the version given (argument 2): a plot with a hole and a
// number beside a corner, one whose polyline boundary bulges, two bounded by edges with an
// arc counter-clockwise and one clockwise, one with an ellipse edge, and one whose boundary a
// polyline of the drawing draws; the first two are labelled inside.
const char* const hatchScript = R"(import sys, ezdxf
doc = ezdxf.new(sys.argv[2])
msp = doc.modelspace()
h = msp.add_hatch(color=2)
h.paths.add_polyline_path([(0, 0), (20, 0), (20, 10), (0, 10)], is_closed=True)
h.paths.add_polyline_path([(5, 3), (8, 3), (8, 6)], is_closed=True)
h = msp.add_hatch()
h.paths.add_polyline_path([(30, 0, 0.5), (40, 0, 0), (40, 10, -0.25), (30, 10, 0)], is_closed=True)
for x, start, end, ccw in ((50, -90, 90, True), (70, 90, 270, False)):
    h = msp.add_hatch()
    edges = h.paths.add_edge_path()
    edges.add_line((x, 0), (x + 10, 0))
    edges.add_arc((x + 10, 5), radius=5, start_angle=start, end_angle=end, ccw=ccw)
    edges.add_line((x + 10, 10), (x, 10))
    edges.add_line((x, 10), (x, 0))
h = msp.add_hatch()
edges = h.paths.add_edge_path()
edges.add_line((90, 0), (100, 0))
edges.add_ellipse((100, 5), major_axis=(0, 5), ratio=0.5, start_angle=180, end_angle=360)
edges.add_line((100, 10), (90, 10))
edges.add_line((90, 10), (90, 0))
outline = msp.add_lwpolyline([(110, 0), (120, 0), (120, 10), (110, 10)], close=True)
h = msp.add_hatch()
h.associate(h.paths.add_polyline_path([(110, 0), (120, 0), (120, 10), (110, 10)], is_closed=True), [outline])
msp.add_text('ЗУ1', dxfattribs={'insert': (2, 8)})
msp.add_text('ЗУ2', dxfattribs={'insert': (35, 5)})
msp.add_text('7', dxfattribs={'insert': (20.3, 0.3), 'height': 0.5})
doc.saveas(sys.argv[1])
)";

// Five plots along a street as surveyors' CAD writes them (argument 2: the version, the scale
// and the turn of the drawing in degrees), in a local system turned by the given angle: each
// named by a text centred in it, the third and fourth with their area below the name, the
// fifth by an MTEXT (a TEXT in R12); the second a strip 6 m wide whose name stands in the
// street before it; an open road line along the street, not labelled. The texts are 1 high
// at 1:500 and 4 at 1:2000.
const char* const streetScript = R"(import sys, math, ezdxf
from ezdxf.enums import TextEntityAlignment
version, scale, turn = sys.argv[2].split()
scale, turn = float(scale), math.radians(float(turn))
doc = ezdxf.new(version)
msp = doc.modelspace()
h = 0.002 * scale
def at(x, y):
    return (2400 + x * math.cos(turn) - y * math.sin(turn), 1300 + x * math.sin(turn) + y * math.cos(turn))
def shape(points, closed):
    points = [at(x, y) for x, y in points]
    if version == 'R12':
        msp.add_polyline2d(points, close=closed)
    else:
        msp.add_lwpolyline(points, close=closed)
def label(text, x, y):
    t = msp.add_text(text, dxfattribs={'height': h, 'rotation': math.degrees(turn)})
    t.set_placement(at(x, y), align=TextEntityAlignment.MIDDLE_CENTER)
for left, width in ((0, 20), (20, 6), (26, 20), (46, 20), (66, 20)):
    shape([(left, 0), (left + width, 0), (left + width, 30), (left, 30)], True)
shape([(-10, -8), (50, -8), (100, -9)], False)
label('ЗУ1', 10, 15)
label('ЗУ2', 23, -(3 + h / 2))
label('ЗУ3', 36, 15)
label('S=600 кв.м', 36, 15 - 2.5 * h)
label('ЗУ4', 56, 15)
label('S=600 кв.м', 56, 15 - 2.5 * h)
if version == 'R12':
    label('ЗУ5', 76, 15)
else:
    msp.add_mtext('{\\fArial|b1;ЗУ5}', dxfattribs={'char_height': h, 'insert': at(76, 15), 'attachment_point': 5})
doc.saveas(sys.argv[1])
)";

const char* const linesGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[10,0],[10,10],[0,10],[0,0]]}},
{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[10,0],[20,0],[20,10],[10,10],[10,0]]}},
{"type":"Feature","properties":{},"geometry":{"type":"MultiLineString","coordinates":[[[0,30],[5,30]],[[0,31],[5,31],[6,32]]]}},
{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[10,10]}}
]})";

// Ten lines: an empty HEADER section and the start of ENTITIES.
const QByteArray dxfHead = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
const QByteArray dxfTail = "0\nENDSEC\n0\nEOF\n";

QByteArray pairs(const QStringList& items)
{
    return items.join(QLatin1Char('\n')).toUtf8() + '\n';
}

const QStringList goodLine = { "0", "LINE", "10", "0", "20", "0", "11", "1", "21", "1" };

// A closed square from (0, 0) to (10, 10), its corners in counter-clockwise order.
const QStringList squarePlot = { "0", "LWPOLYLINE", "90", "4", "70", "1", "10", "0", "20", "0", "10", "10", "20", "0",
    "10", "10", "20", "10", "10", "0", "20", "10" };

// A closed rectangle from (left, bottom) to (right, top).
QStringList rectanglePlot(double left, double bottom, double right, double top)
{
    QStringList body = { "0", "LWPOLYLINE", "90", "4", "70", "1" };
    for (const QPointF& corner : { QPointF(left, bottom), QPointF(right, bottom), QPointF(right, top), QPointF(left, top) })
        body << "10" << QString::number(corner.x()) << "20" << QString::number(corner.y());
    return body;
}

// A LINE from (x1, y1) to (x2, y2).
QStringList lineFrom(double x1, double y1, double x2, double y2)
{
    return { "0", "LINE", "10", QString::number(x1), "20", QString::number(y1), "11", QString::number(x2), "21",
        QString::number(y2) };
}

// A TEXT at (x, y).
QStringList textAt(double x, double y, const QString& text)
{
    return { "0", "TEXT", "10", QString::number(x), "20", QString::number(y), "1", text };
}

// A TEXT at (x, y) whose letters are `height` high.
QStringList labelAt(double x, double y, const QString& text, double height)
{
    return textAt(x, y, text) + QStringList({ "40", QString::number(height) });
}

// A closed plot of these corners as a LWPOLYLINE.
QStringList plotOf(const QVector<QPointF>& corners)
{
    QStringList entity = { "0", "LWPOLYLINE", "90", QString::number(corners.size()), "70", "1" };
    for (const QPointF& corner : corners)
        entity += QStringList({ "10", QString::number(corner.x()), "20", QString::number(corner.y()) });
    return entity;
}

class Reader : public DxfImport
{
public:
    using DxfImport::filterObjectDefs;
    using DxfImport::texts;
};

// Every contour as its vertex designations, contours split by "|".
QString shape(const DefPolygon& object)
{
    QStringList contours;
    for (const auto& contour : object.contours) {
        QStringList defs;
        for (const DefPoint& p : contour)
            defs.append(p.def);
        contours.append(defs.join(QLatin1Char(' ')));
    }
    return contours.join(QLatin1Char('|'));
}

// Where the objects differ from the first of ogrinfo's lines, point by point and so in
// closedness; empty when they agree.
QString differenceFromLines(const QVector<DefPolygon>& objects, const QVector<PeerObject>& lines)
{
    if (objects.size() > lines.size())
        return QStringLiteral("%1 objects, %2 lines by ogrinfo").arg(objects.size()).arg(lines.size());
    for (int i = 0; i < objects.size(); ++i) {
        const QString difference = differenceFromPeer(contourPoints(objects.at(i)), lines.at(i));
        if (!difference.isEmpty())
            return QStringLiteral("object %1: %2").arg(i).arg(difference);
    }
    return QString();
}

} // namespace

class TestDxfImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QVector<DefPolygon> m_result;

    void configure(DxfImport& reader, const QString& path)
    {
        configureReader(reader, m_result, path, QStringLiteral("О"));
    }

    // Reads `path` as the dialog runs the reader, the searches set so; true when it read.
    bool readWith(const QString& path, bool pointSearch, bool objectSearch)
    {
        DxfImport reader;
        configure(reader, path);
        reader.searchPointDefs = pointSearch;
        reader.searchObjectDefs = objectSearch;
        return reader.importMap();
    }

    // The objects read, each as its vertex designations, or as its own designation.
    QStringList shapes() const
    {
        QStringList result;
        for (const DefPolygon& object : m_result)
            result.append(shape(object));
        return result;
    }
    // What the reader tells of the objects it named anew while their names were searched:
    // their count, once.
    QStringList unnamedTold(const QString& path, bool searched) const
    {
        static const QRegularExpression made(QStringLiteral("^О\\d+$"));
        const int count = objectNames().filter(made).size();
        return searched && count > 0 ? QStringList(unnamedObjectsLine(path, count)) : QStringList();
    }

    QStringList objectNames() const
    {
        QStringList result;
        for (const DefPolygon& object : m_result)
            result.append(object.def);
        return result;
    }

    QString writeDrawing(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("drawing.dxf"));
        writeFile(path, content);
        return path;
    }

    QString ezdxf(const char* script, const QString& name, const QString& version = QString())
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".dxf"));
        const QString failure = writeWithEzdxf(script, path, version);
        if (!failure.isEmpty()) {
            qWarning("%s", qPrintable(failure));
            return QString();
        }
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        startCollectingReaderStatus();
    }

    void init() { takeReaderStatus(); }
    void cleanup() { m_dir.setAutoRemove(!QTest::currentTestFailed()); }

    void ezdxfR12InWindows1251()
    {
        const QString path = ezdxf(r12Script, QStringLiteral("r12"));
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        DxfImport reader;
        configure(reader, path);
        reader.setEncoding("Windows-1251");
        reader.searchPointDefs = true;
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        // Its circle marks a corner: a marker, no curve left out.
        QCOMPARE(takeReaderStatus(), QStringList(unnamedObjectsLine(path, 1)));
        QCOMPARE(m_result.size(), 3);
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("12 н1 т1 н2 12"));
        QCOMPARE(m_result.at(1).def, QStringLiteral(":ЗУ2"));
        QCOMPARE(shape(m_result.at(1)), QStringLiteral("н1 н3 н4 т1 н1"));
        // The line lies far from both plots' names: it is named anew, not after the nearest.
        QCOMPARE(m_result.at(2).def, QStringLiteral("О1"));
        QCOMPARE(shape(m_result.at(2)), QStringLiteral("н5 н6"));
        QCOMPARE(m_result.at(2).contours.at(0).at(1).y, 25.0);

        // Without designations searched no text is read and the objects are numbered.
        DxfImport plain;
        configure(plain, path);
        plain.setEncoding("Windows-1251");
        QVERIFY(plain.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QCOMPARE(m_result.size(), 3);
        QCOMPARE(m_result.at(2).def, QStringLiteral("О3"));
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("н1 н2 н3 н4 н1"));
    }

    // Letters outside the file's code page come in as themselves, whichever encoding is chosen,
    // and name the plot and the corner beside them; the plot reads as ogrinfo reads it.
    void unicodeEscapesFromEzdxf_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("encoding");
        for (const char* version : { "R12", "R2000" }) {
            for (const char* encoding : { "Windows-1252", "Default", "UTF-8" })
                QTest::addRow("%s, %s", version, encoding) << QString::fromLatin1(version) << QByteArray(encoding);
        }
    }

    void unicodeEscapesFromEzdxf()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, encoding);
        const QString path = ezdxf(westernCodePageScript, QStringLiteral("western-") + version, version);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        QVERIFY(readFile(path).contains("\\U+0417\\U+04231"));
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        DxfImport reader;
        configure(reader, path);
        reader.setEncoding(encoding);
        reader.searchPointDefs = true;
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        const QString difference = differenceFromLines(m_result, peerLines(peer));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(m_result.size(), 1);
        QCOMPARE(objectNames(), QStringList("ЗУ1"));
        QCOMPARE(shapes(), QStringList("Ж1 н1 н2 н3 Ж1"));
        QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
    }

    void ezdxfR2010InUtf8()
    {
        const QString path = ezdxf(r2010Script, QStringLiteral("r2010"));
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        DxfImport reader;
        configure(reader, path);
        reader.pointPref = QStringLiteral("т");
        reader.searchPointDefs = true;
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        // Its block reference and its ellipse mark points; what the block holds and the ellipse
        // are left out, and told.
        QCOMPARE(takeReaderStatus(), QStringList({ skippedBlocksLine(path, 1), skippedCurvesLine(path, 1) }));
        QCOMPARE(m_result.size(), 3);
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("т1 т2 н5 т3 т1"));
        QCOMPARE(m_result.at(1).def, QStringLiteral(":ЗУ2"));
        QCOMPARE(shape(m_result.at(1)), QStringLiteral("т2 т4 н6 н5 т2"));
        QCOMPARE(m_result.at(2).def, QString::fromUtf8("Ø12"));
        QCOMPARE(shape(m_result.at(2)), QStringLiteral("т5 т6 т7 т5"));
    }

    void ogr2ogrLines()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ogr"));
        const QString failure = ogr2ogrFromGeoJson(
            folder, QStringLiteral("lines"), linesGeoJson, { "-f", "DXF", "lines.dxf", "lines.geojson" });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        DxfImport reader;
        configure(reader, folder + QStringLiteral("/lines.dxf"));
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        // ogr2ogr writes no labels for lines.
        QCOMPARE(takeReaderStatus(), QStringList(unnamedObjectsLine(folder + QStringLiteral("/lines.dxf"), 4)));
        QCOMPARE(m_result.size(), 4);
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("н1 н2 н3 н4 н1"));
        QCOMPARE(shape(m_result.at(1)), QStringLiteral("н2 н5 н6 н3 н2"));
        QCOMPARE(shape(m_result.at(2)), QStringLiteral("н7 н8"));
        QCOMPARE(shape(m_result.at(3)), QStringLiteral("н9 н10 н11"));
        QCOMPARE(m_result.at(0).def, QStringLiteral("О1"));
        QCOMPARE(m_result.at(3).def, QStringLiteral("О4"));
    }

    // Objects of hand-written drawings: closing rules, sections, names passed over.
    void objects_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("shapes");
        QTest::newRow("closed lwpolyline gets its start again") << QStringList({ "0", "LWPOLYLINE", "90", "4", "70",
            "1", "10", "0", "20", "0", "10", "1", "20", "0", "10", "1", "20", "1", "10", "0", "20", "1" })
                                                                << QStringList("н1 н2 н3 н4 н1");
        QTest::newRow("closed lwpolyline on its start") << QStringList({ "0", "LWPOLYLINE", "90", "4", "70", "1", "10",
            "0", "20", "0", "10", "1", "20", "0", "10", "1", "20", "1", "10", "0.005", "20", "0.01" })
                                                        << QStringList("н1 н2 н3 н1");
        QTest::newRow("lwpolyline flags 129 close") << QStringList({ "0", "LWPOLYLINE", "70", "129", "90", "3", "10",
            "0", "20", "0", "10", "1", "20", "0", "10", "1", "20", "1" })
                                                    << QStringList("н1 н2 н3 н1");
        // The closed flag is a bit beside others: 8 a 3D polyline, 128 linetype generation.
        QTest::newRow("polyline flags 9 close") << QStringList({ "0", "POLYLINE", "70", "9", "0", "VERTEX", "10", "0",
            "20", "0", "0", "VERTEX", "10", "1", "20", "0", "0", "VERTEX", "10", "1", "20", "1", "0", "SEQEND" })
                                                << QStringList("н1 н2 н3 н1");
        QTest::newRow("polyline flags 129 close") << QStringList({ "0", "POLYLINE", "66", "1", "70", "129", "0",
            "VERTEX", "10", "0", "20", "0", "0", "VERTEX", "10", "1", "20", "0", "0", "VERTEX", "10", "1", "20", "1", "0",
            "SEQEND" }) << QStringList("н1 н2 н3 н1");
        QTest::newRow("polyline flags 8 stay open") << QStringList({ "0", "POLYLINE", "70", "8", "0", "VERTEX", "10",
            "0", "20", "0", "0", "VERTEX", "10", "1", "20", "0", "0", "VERTEX", "10", "1", "20", "1", "0", "SEQEND" })
                                                    << QStringList("н1 н2 н3");
        // A vertex's own flags follow its coordinates: 1 there is a vertex made by curve fitting.
        QTest::newRow("vertex flags 1 leave the polyline open")
            << QStringList({ "0", "POLYLINE", "70", "0", "0", "VERTEX", "10", "0", "20", "0", "70", "1", "0", "VERTEX",
                   "10", "1", "20", "0", "70", "1", "0", "VERTEX", "10", "1", "20", "1", "70", "33", "0", "SEQEND" })
            << QStringList("н1 н2 н3");
        QTest::newRow("polyline flags 1 close")
            << QStringList({ "0", "POLYLINE", "66", "1", "70", "1", "0", "VERTEX", "10", "0", "20", "0", "0", "VERTEX",
                   "10", "1", "20", "0", "0", "VERTEX", "10", "1", "20", "1", "0", "SEQEND" })
            << QStringList("н1 н2 н3 н1");
        QTest::newRow("lower-case entity passed over")
            << QStringList({ "0", "line", "10", "0", "20", "0", "11", "1", "21", "1" }) << QStringList();
        QTest::newRow("entities of other sections passed over")
            << (QStringList({ "0", "ENDSEC", "0", "SECTION", "2", "BLOCKS" }) + goodLine
                   + QStringList({ "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "5", "20", "5",
                       "11", "6", "21", "6" }))
            << QStringList("н1 н2");
        QTest::newRow("line") << goodLine << QStringList("н1 н2");
    }

    void objects()
    {
        QFETCH(QStringList, body);
        QFETCH(QStringList, shapes);
        DxfImport reader;
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        configure(reader, path);
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QStringList result;
        for (const DefPolygon& object : qAsConst(m_result))
            result.append(shape(object));
        QCOMPARE(result, shapes);

        // Counted while read, closing vertices included, the text is never more than the count.
        if (m_result.isEmpty())
            return;
        ObjectResultWriter writer;
        const int written = writer.write(m_result).size();
        writer.limit = written - 1;
        DxfImport counted;
        configure(counted, path);
        counted.resultWriter = &writer;
        QVERIFY(!counted.importMap());
        QVERIFY(counted.resultTooBig());
        QCOMPARE(takeReaderStatus(), QStringList(writer.tooBigLine()));

        // The count is what is written, not a guess far above it: a limit a little past the
        // text lets the drawing in.
        writer.limit = written + 16;
        DxfImport fitting;
        configure(fitting, path);
        fitting.resultWriter = &writer;
        QVERIFY(fitting.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
    }

    // Labels and point markers are kept only while they alone could still fit: a drawing of
    // many stops with the size line long before its end.
    void keptLabelsAndPointsAreBounded_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<bool>("objectSearch");
        QTest::addColumn<bool>("pointSearch");
        QTest::newRow("labels, point pass") << "TEXT" << false << true;
        QTest::newRow("labels, object name pass") << "TEXT" << true << false;
        QTest::newRow("markers") << "POINT" << false << true;
    }

    void keptLabelsAndPointsAreBounded()
    {
        QFETCH(QString, entity);
        QFETCH(bool, objectSearch);
        QFETCH(bool, pointSearch);
        QStringList body = goodLine;
        const int many = 400;
        for (int i = 0; i < many; ++i) {
            body << "0" << entity << "10" << QString::number(100 + i) << "20"
                 << "100.5";
            if (entity == QLatin1String("TEXT"))
                body << "1" << QStringLiteral("Участок %1").arg(i);
        }
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        ObjectResultWriter writer;
        writer.limit = 8000;
        Reader reader;
        configure(reader, path);
        reader.searchObjectDefs = objectSearch;
        reader.searchPointDefs = pointSearch;
        reader.resultWriter = &writer;
        QVERIFY(!reader.importMap());
        QVERIFY(reader.resultTooBig());
        QCOMPARE(takeReaderStatus(), QStringList(writer.tooBigLine()));
        QVERIFY(reader.texts.size() + reader.points.size() < many / 2);

        // Without the labels and markers the same limit holds the line.
        writer.limit = 8000;
        DxfImport plain;
        configure(plain, path);
        plain.resultWriter = &writer;
        QVERIFY(plain.importMap());
        QCOMPARE(m_result.size(), 1);
    }

    // Broken drawings: the line of the fault is reported and the objects before it are kept.
    void broken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("objects");
        QTest::newRow("polyline of one vertex") << dxfHead
                + pairs(goodLine
                    + QStringList({ "0", "POLYLINE", "70", "0", "0", "VERTEX", "10", "1", "20", "2", "0", "SEQEND" }))
                + dxfTail << false << 32 << 2;
        QTest::newRow("polyline ended by another entity") << dxfHead
                + pairs({ "0", "POLYLINE", "0", "VERTEX", "10", "1", "20", "2", "0", "VERTEX", "10", "3", "20", "4",
                    "0", "LINE" })
                + dxfTail << false << 26 << 1;
        QTest::newRow("lwpolyline of one vertex")
            << dxfHead + pairs({ "0", "LWPOLYLINE", "90", "1", "10", "0", "20", "0" }) + dxfTail << false << 18 << 1;
        QTest::newRow("huge lwpolyline count") << dxfHead
                + pairs({ "0", "LWPOLYLINE", "90", "2000000000", "10", "0", "20", "0", "10", "1", "20", "1" })
                + dxfTail << false << 24 << 1;
        QTest::newRow("lwpolyline count not a number")
            << dxfHead + pairs({ "0", "LWPOLYLINE", "90", "x", "10", "0", "20", "0" }) + dxfTail << false << 14 << 1;
        QTest::newRow("not a number") << dxfHead + pairs({ "0", "LINE", "10", "nan", "20", "0", "11", "1", "21", "1" })
                                      << false << 14 << 0;
        QTest::newRow("infinite") << dxfHead + pairs({ "0", "LINE", "10", "0", "20", "-inf", "11", "1", "21", "1" })
                                  << false << 16 << 0;
        QTest::newRow("decimal comma") << dxfHead + pairs({ "0", "LINE", "10", "1,5", "20", "0", "11", "1", "21", "1" })
                                       << false << 14 << 0;
        QTest::newRow("truncated line") << dxfHead + pairs({ "0", "LINE", "10", "0", "20", "0" }) + dxfTail << false
                                        << 20 << 0;
        QTest::newRow("blank code line") << dxfHead + pairs(goodLine) + "\n0\nEOF\n" << false << 21 << 1;
        QTest::newRow("blank lines after the end") << dxfHead + pairs(goodLine) + dxfTail + "\n\n\n" << true << 0 << 1;
        // Some writers leave the end marker out; the sections are whole.
        QTest::newRow("no end of file") << dxfHead + pairs(goodLine) + "0\nENDSEC\n" << true << 0 << 1;
        QTest::newRow("no end of file, a blank code line after the last section")
            << dxfHead + pairs(goodLine) + "0\nENDSEC\n  " << true << 0 << 1;
    }

    void broken()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(int, line);
        QFETCH(int, objects);
        DxfImport reader;
        configure(reader, writeDrawing(content));
        QCOMPARE(reader.importMap(), ok);
        QCOMPARE(takeReaderStatus(),
            ok ? QStringList() : QStringList(QStringLiteral("Ошибка чтения DXF файла в строке: %1").arg(line)));
        QCOMPARE(m_result.size(), objects);
        // Only a complete object is named; a partly read one stays as it was read.
        if (objects > 1 || ok)
            QCOMPARE(m_result.at(0).def, QStringLiteral("О1"));
    }

    void notDxf_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("comment, then no section") << QByteArray("999\nwritten by hand\n0\nLINE\n10\n0\n20\n0\n");
        QTest::newRow("section without a name") << QByteArray("0\nSECTION\n2\n\n0\nENDSEC\n0\nEOF\n");
        QTest::newRow("binary") << QByteArray("AutoCAD Binary DXF\r\n\x1a\x00\x00\x01\x02", 25);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("lower case") << QByteArray("0\nsection\n2\nheader\n") + dxfTail;
    }

    void notDxf()
    {
        QFETCH(QByteArray, content);
        const QString path = writeDrawing(content);
        DxfImport reader;
        configure(reader, path);
        QVERIFY(!reader.importMap());
        QCOMPARE(takeReaderStatus(),
            QStringList(
                QStringLiteral("Ошибка. Файл %1 не соответствует формату DXF").arg(QDir::toNativeSeparators(path))));
        QVERIFY(m_result.isEmpty());
    }

    void brokenTextStopsBeforeObjects()
    {
        DxfImport reader;
        configure(reader,
            writeDrawing(dxfHead + pairs(goodLine + QStringList({ "0", "TEXT", "10", "1", "20", "1" })) + dxfTail));
        reader.searchObjectDefs = true;
        QVERIFY(!reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList(QStringLiteral("Ошибка чтения DXF файла в строке: 28")));
        QVERIFY(m_result.isEmpty());
    }

    // A point marker's text that a generated designation would repeat keeps it to itself.
    void generatedNamesSkipLabels()
    {
        const QStringList marker
            = { "0", "POINT", "10", "0", "20", "0", "0", "TEXT", "10", "0.2", "20", "0.2", "1", "н2" };
        DxfImport reader;
        configure(reader, writeDrawing(dxfHead + pairs(squarePlot + marker) + dxfTail));
        reader.searchPointDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QCOMPARE(m_result.size(), 1);
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("н2 н1 н3 н4 н2"));

        // A text that is nearest to no marker is the drawing's label all the same.
        const QStringList lone = { "0", "TEXT", "10", "50", "20", "50", "1", "н3" };
        DxfImport far;
        configure(far, writeDrawing(dxfHead + pairs(squarePlot + marker + lone) + dxfTail));
        far.searchPointDefs = true;
        QVERIFY(far.importMap());
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("н2 н1 н4 н5 н2"));
    }

    // Block references in the entities are counted and told once the objects are read, in
    // every setting of the name searches; those inside blocks and a cut drawing are not.
    void blockReferencesAreTold()
    {
        const QStringList insert = { "0", "INSERT", "2", "MARK", "10", "1", "20", "1" };
        const QByteArray blocks = pairs(QStringList({ "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "MARK" })
            + insert + QStringList({ "0", "ENDBLK", "0", "ENDSEC" }));
        const QByteArray drawing = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n" + blocks
            + pairs(QStringList({ "0", "SECTION", "2", "ENTITIES" }) + insert + goodLine + insert
                + QStringList({ "0", "insert", "10", "2", "20", "2" }))
            + dxfTail;
        const QString path = writeDrawing(drawing);
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                DxfImport reader;
                configure(reader, path);
                reader.searchPointDefs = pointSearch;
                reader.searchObjectDefs = objectSearch;
                QVERIFY(reader.importMap());
                QCOMPARE(takeReaderStatus(), QStringList(skippedBlocksLine(path, 2)) + unnamedTold(path, objectSearch));
                QCOMPARE(m_result.size(), 1);
            }
        }
        DxfImport cut;
        configure(cut, writeDrawing(drawing.left(drawing.lastIndexOf("0\nENDSEC"))));
        QVERIFY(!cut.importMap());
        QVERIFY(cut.fileCut());
        QCOMPARE(takeReaderStatus().size(), 1);
    }

    // A circle on a corner and a block reference numbered by its attribute are the surveyor's
    // point markers: nothing of them is left out, in every setting of the searches. A circle
    // off the corners, and a reference without a number, are told as before.
    void markersAreNotTold_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<int>("curves");
        QTest::addColumn<int>("blocks");
        auto circle = [](const char* x, const char* y) {
            return QStringList({ "0", "CIRCLE", "10", x, "20", y, "40", "0.5" });
        };
        auto insert = [](const char* x, const char* y, const QString& number) {
            QStringList entity = { "0", "INSERT", "66", "1", "2", "MARK", "10", x, "20", y };
            if (!number.isNull())
                entity += QStringList({ "0", "ATTRIB", "10", x, "20", y, "1", number, "2", "N" });
            return entity + QStringList({ "0", "SEQEND" });
        };
        QTest::newRow("circle on a corner") << squarePlot + circle("10", "0") << 0 << 0;
        QTest::newRow("circle on a corner, drawn before the plot") << circle("10", "10") + squarePlot << 0 << 0;
        QTest::newRow("circle off the corners") << squarePlot + circle("5", "5") << 1 << 0;
        QTest::newRow("numbered references") << squarePlot + insert("0", "0", "12") + insert("10", "0", "н3/2") << 0 << 0;
        QTest::newRow("reference without attributes") << squarePlot + insert("0", "0", QString()) << 0 << 1;
        QTest::newRow("reference named, not numbered") << squarePlot + insert("0", "0", "Колодец") << 0 << 1;
        QTest::newRow("each kind") << squarePlot + circle("0", "10") + circle("50", "50") + insert("0", "0", "7")
                + insert("60", "60", QString())
                                   << 1 << 1;
    }

    void markersAreNotTold()
    {
        QFETCH(QStringList, body);
        QFETCH(int, curves);
        QFETCH(int, blocks);
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        QStringList told;
        if (blocks)
            told.append(skippedBlocksLine(path, blocks));
        if (curves)
            told.append(skippedCurvesLine(path, curves));
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                QVERIFY(readWith(path, pointSearch, objectSearch));
                QCOMPARE(takeReaderStatus(), told + unnamedTold(path, objectSearch));
                QCOMPARE(m_result.size(), 1);
            }
        }
    }

    void textsAndMarkers_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QString>("points");
        QTest::addColumn<int>("unplaced");
        QTest::newRow("aligned text") << QStringList({ "0", "TEXT", "10", "1", "20", "1", "1", "A", "72", "1", "11",
            "5", "21", "6" }) << "A 5 6"
                                      << "" << 0;
        QTest::newRow("vertical alignment")
            << QStringList({ "0", "TEXT", "10", "1", "20", "1", "1", "A", "73", "2", "11", "5", "21", "6" }) << "A 5 6"
            << "" << 0;
        QTest::newRow("aligned without its point")
            << QStringList({ "0", "TEXT", "10", "1", "20", "1", "1", "A", "72", "1", "21", "6" }) << "A 1 1"
            << "" << 0;
        QTest::newRow("left text keeps its insert")
            << QStringList({ "0", "TEXT", "10", "1", "20", "1", "1", "A", "72", "0", "11", "5", "21", "6" }) << "A 1 1"
            << "" << 0;
        QTest::newRow("marker far from its text")
            << QStringList({ "0", "POINT", "10", "100", "20", "100", "0", "TEXT", "10", "0", "20", "0", "1", "н1" })
            << "н1 0 0"
            << " 100 100" << 1;
        QTest::newRow("point takes a later 20")
            << QStringList({ "0", "POINT", "10", "5", "0", "HATCH", "20", "6" }) << ""
            << " 5 6" << 0;
        QTest::newRow("every marker kind") << QStringList({ "0", "INSERT", "10", "1", "20", "1", "0", "CIRCLE", "10",
            "2", "20", "2", "0", "ELLIPSE", "10", "3", "20", "3", "0", "insert", "10", "4", "20", "4" })
                                           << ""
                                           << " 1 1;  2 2;  3 3" << 0;
    }

    void textsAndMarkers()
    {
        QFETCH(QStringList, body);
        QFETCH(QString, texts);
        QFETCH(QString, points);
        QFETCH(int, unplaced);
        Reader reader;
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        configure(reader, path);
        reader.searchPointDefs = true;
        QVERIFY(reader.importMap());
        const int blockReferences = body.count(QStringLiteral("INSERT"));
        const int curves = body.count(QStringLiteral("CIRCLE")) + body.count(QStringLiteral("ELLIPSE"));
        QStringList told;
        if (blockReferences)
            told.append(skippedBlocksLine(path, blockReferences));
        if (curves)
            told.append(skippedCurvesLine(path, curves));
        if (unplaced)
            told.prepend(unplacedLabelsLine(path, unplaced));
        QCOMPARE(takeReaderStatus(), told);
        auto describe = [](const QVector<DefPoint>& list) {
            QStringList parts;
            for (const DefPoint& p : list)
                parts.append(QStringLiteral("%1 %2 %3").arg(p.def).arg(p.x).arg(p.y));
            return parts.join(QStringLiteral("; "));
        };
        QCOMPARE(describe(reader.texts), texts);
        QCOMPARE(describe(reader.points), points);
    }

    void decodeText_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("diameter") << QByteArray("UTF-8") << "%%c12" << QString::fromUtf8("Ø12");
        QTest::newRow("degree by number") << QByteArray("Windows-1251") << "90%%176" << QString::fromUtf8("90°");
        QTest::newRow("cyrillic by number") << QByteArray("Windows-1251") << "%%192%%193" << QString::fromUtf8("АБ");
        QTest::newRow("above a byte") << QByteArray("Windows-1251") << "%%300"
                                      << "%%300";
        QTest::newRow("upper case") << QByteArray("Windows-1251") << "%%D"
                                    << "%%D";
        QTest::newRow("degree and plus-minus") << QByteArray("UTF-8") << "%%d%%p" << QString::fromUtf8("°±");
        QTest::newRow("digit") << QByteArray("UTF-8") << "a%%0491"
                               << "a11";
        QTest::newRow("two digits only") << QByteArray("UTF-8") << "%%12"
                                         << "%%12";
        QTest::newRow("plain") << QByteArray("UTF-8") << QString::fromUtf8(":ЗУ1") << QString::fromUtf8(":ЗУ1");
        // Characters outside the file's code page, as R12 to R2004 writers store them.
        QTest::newRow("unicode escapes") << QByteArray("Windows-1252") << "\\U+0417\\U+04231" << QString::fromUtf8("ЗУ1");
        QTest::newRow("unicode escape, lower-case digits") << QByteArray("UTF-8") << "\\U+00b0" << QString::fromUtf8("°");
        QTest::newRow("unicode escape beside percent codes")
            << QByteArray("Windows-1251") << "%%c\\U+0416%%192" << QString::fromUtf8("ØЖА");
        QTest::newRow("three digits only") << QByteArray("UTF-8") << "\\U+041"
                                           << "\\U+041";
        QTest::newRow("not hexadecimal") << QByteArray("UTF-8") << "\\U+04G1"
                                         << "\\U+04G1";
        QTest::newRow("control character kept escaped") << QByteArray("UTF-8") << "\\U+0000\\U+0007"
                                                        << "\\U+0000\\U+0007";
        QTest::newRow("half of a surrogate pair kept escaped") << QByteArray("UTF-8") << "\\U+D800"
                                                               << "\\U+D800";
        QTest::newRow("lower-case u is no escape") << QByteArray("UTF-8") << "\\u+0417"
                                                   << "\\u+0417";
    }

    void decodeText()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        DxfImport reader;
        reader.setEncoding(encoding);
        QCOMPARE(reader.decodeText(text), decoded);
    }

    void filterObjectDefs_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("mixed") << QStringList({ "12", "н5", ":ЗУ1", "Ж3", "12а", "AB1", "ё7", "н15/2", "1.1", "ЗУ1" })
                               << QStringList({ ":ЗУ1", "AB1", "ЗУ1" });
        QTest::newRow("only point numbers") << QStringList({ "12", "н5" }) << QStringList({ "12", "н5" });
        QTest::newRow("none") << QStringList() << QStringList();
    }

    void filterObjectDefs()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, kept);
        Reader reader;
        for (const QString& text : texts) {
            DefPoint label;
            label.def = text;
            reader.texts.append(label);
        }
        reader.filterObjectDefs();
        QStringList result;
        for (const DefPoint& label : qAsConst(reader.texts))
            result.append(label.def);
        QCOMPARE(result, kept);
    }

    // Points come from a drawing of their own; the object drawing is read twice, for its texts
    // and then for its objects.
    void separatePointDrawing()
    {
        const QString pointFile = m_dir.filePath(QStringLiteral("points.dxf"));
        writeFile(pointFile,
            dxfHead
                + pairs({ "0", "POINT", "10", "1", "20", "1", "0", "TEXT", "10", "1.2", "20", "1.2", "1", "н7", "0",
                    "TEXT", "10", "50", "20", "50", "1", "Далеко" })
                + dxfTail);
        DxfImport reader;
        configure(reader,
            writeDrawing(dxfHead
                + pairs(goodLine + QStringList({ "0", "TEXT", "10", "0.5", "20", "0.4", "1", ":ЗУ%%p5" })) + dxfTail));
        reader.pointFileName = pointFile;
        reader.searchPointDefs = true;
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QCOMPARE(m_result.size(), 1);
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ±5"));
        QCOMPARE(shape(m_result.at(0)), QStringLiteral("н1 н7"));
    }

    void pointsFromPolygons()
    {
        DxfImport reader;
        configure(reader, writeDrawing(dxfHead + pairs(goodLine + goodLine) + dxfTail));
        QVERIFY(reader.importMap());
        QCOMPARE(m_result.size(), 2);
        reader.points.clear();
        reader.pointsFromPolygons();
        QCOMPARE(reader.points.size(), 2);
        QCOMPARE(reader.points.at(0).def, QStringLiteral("н1"));
        QCOMPARE(reader.points.at(1).x, 1.0);
    }

    // A survey drawing of every version ezdxf writes, read as ogrinfo reads it: the same
    // points in the same order, closed where it is closed, the arc as ogrinfo's points; the
    // markers named by their attributes, the corners without markers by the labels beside
    // them, the plots by their names inside, and no name at two places.
    void surveyDrawing_data() { addEzdxfVersionRows(); }

    void surveyDrawing()
    {
        QFETCH(QString, version);
        const QString path = ezdxf(surveyScript, QStringLiteral("survey-") + version, version);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (const bool objectSearch : { true, false }) {
            DxfImport reader;
            configure(reader, path);
            reader.searchPointDefs = true;
            reader.searchObjectDefs = objectSearch;
            QVERIFY(reader.importMap());
            // The marker blocks numbered by their attributes leave nothing out; the arc and the
            // circle apart from every corner are told.
            QCOMPARE(takeReaderStatus(), QStringList({ skippedCurvesLine(path, 2) }));
            const QVector<PeerObject> lines = peerLines(peer);
            // ogrinfo makes lines of the arc and the circle too, which are told instead.
            QCOMPARE(lines.size(), m_result.size() + 2);
            const QString difference = differenceFromLines(m_result, lines);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());

            QCOMPARE(shape(m_result.at(0)), QStringLiteral("1 2 3 4 1"));
            QStringList arc;
            for (int i = 1; i <= 28; ++i) {
                if (i != 5 && i != 6)
                    arc.append(QStringLiteral("н%1").arg(i));
            }
            QCOMPARE(shape(m_result.at(1)), QStringLiteral("2 н5 %1 н6 3 2").arg(arc.join(QLatin1Char(' '))));
            QCOMPARE(reader.pointStartNum, 29);
            QCOMPARE(m_result.at(0).def, objectSearch ? QStringLiteral("ЗУ1") : QStringLiteral("О1"));
            QCOMPARE(m_result.at(1).def, objectSearch ? QStringLiteral("ЗУ2") : QStringLiteral("О2"));
            // Each marker has the name its attribute gives it, as ogrinfo pairs them.
            int markers = 0;
            for (const PeerObject& marker : peer) {
                if (marker.attributes.isEmpty())
                    continue;
                ++markers;
                const QPointF place = marker.parts.value(0).value(0);
                const DefPoint* named = nullptr;
                for (const DefPoint& vertex : m_result.at(0).contours.at(0)) {
                    if (qAbs(vertex.x - place.x()) <= DefPoint::epsilon && qAbs(vertex.y - place.y()) <= DefPoint::epsilon)
                        named = &vertex;
                }
                QVERIFY(named);
                QCOMPARE(QStringLiteral("N ") + named->def, marker.attributes.value(0));
            }
            QCOMPARE(markers, 4);
        }
    }

    // Labels beside a contour's own corners are their names, not numbers to pass over.
    void labelledCornersWithoutMarkers_data() { addEzdxfVersionRows(); }

    void labelledCornersWithoutMarkers()
    {
        QFETCH(QString, version);
        const QString path = ezdxf(labelledCornersScript, QStringLiteral("corners-") + version, version);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(readWith(path, true, true));
        QCOMPARE(takeReaderStatus(), QStringList(unnamedObjectsLine(path, 1)));
        const QString difference = differenceFromLines(m_result, peerLines(peer));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(m_result.size(), peerLines(peer).size());
        QCOMPARE(shapes(), QStringList({ "н1 н2 н3 н4 н1", "н2 н5" }));
        QCOMPARE(objectNames(), QStringList({ "ЗУ1", "О1" }));
        QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
    }

    // Markers without text get generated names, one number beside one corner names that corner
    // only, and an object takes no name from a label far from it, in every version ezdxf
    // writes, read as ogrinfo reads it.
    void markersAndFarLabels_data() { addEzdxfVersionRows(); }

    void markersAndFarLabels()
    {
        QFETCH(QString, version);
        const QString path = ezdxf(markersScript, QStringLiteral("markers-") + version, version);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (const bool objectSearch : { true, false }) {
            QVERIFY(readWith(path, true, objectSearch));
            QCOMPARE(takeReaderStatus(), objectSearch ? QStringList(unnamedObjectsLine(path, 1)) : QStringList());
            const QVector<PeerObject> lines = peerLines(peer);
            QCOMPARE(m_result.size(), lines.size());
            const QString difference = differenceFromLines(m_result, lines);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(shapes(), QStringList({ "н1 7 н2 н3 н1", "н4 н5 н6", "н7 н8" }));
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
            QCOMPARE(objectNames(),
                objectSearch ? QStringList({ "ЗУ1", "Канава", "О1" }) : QStringList({ "О1", "О2", "О3" }));
        }
    }

    // Survey drawings as surveyors' CAD writes them, for every marker kind, in every version
    // and at 1:500 to 1:2000: the corners take the drawing's own labels beside fence jogs,
    // neighbours' corners, house corners and corners drawn twice; no name stands at two places,
    // no plot takes a corner's number, and the labels left over are told with their count.
    void surveyorsLabels_data()
    {
        QTest::addColumn<QString>("markers");
        QTest::addColumn<QString>("placement");
        // Labels the surveyor moved clear of other points, or left where the CAD set them.
        for (const char* kind : { "point", "circle", "block", "none" })
            QTest::newRow(kind) << QString::fromLatin1(kind) << QStringLiteral("moved");
        for (const char* kind : { "point", "none" })
            QTest::newRow(qPrintable(QStringLiteral("%1, as the CAD set them").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << QStringLiteral("cad");
    }

    void surveyorsLabels()
    {
        QFETCH(QString, markers);
        QFETCH(QString, placement);
        const QString folder = m_dir.filePath(QStringLiteral("survey-%1-%2").arg(markers, placement));
        QVERIFY(QDir().mkpath(folder));
        const QString failure = writeSurveyDrawings(folder, markers, placement, 85);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QStringList drawings = QDir(folder).entryList({ QStringLiteral("*.dxf") }, QDir::Files, QDir::Name);
        QCOMPARE(drawings.size(), 12);
        int corners = 0;
        int right = 0;
        QStringList wrong;
        for (const QString& name : drawings) {
            const QString path = QDir(folder).filePath(name);
            const SurveyTruth truth = readSurveyTruth(path);
            QVERIFY2(truth.labels > 0, qPrintable(name));
            QVERIFY2(readWith(path, true, true), qPrintable(name));
            const QStringList told = takeReaderStatus();
            const SurveyScore score = scoreSurvey(truth, m_result);
            corners += score.corners;
            right += score.right;
            for (const QString& miss : score.wrong)
                wrong.append(name + QStringLiteral(": ") + miss);
            QCOMPARE(namesApartFromTwins(m_result), QStringList());
            QSet<QString> labels;
            for (const SurveyTruth::Corner& corner : truth.corners)
                labels.insert(corner.name);
            QSet<QString> given;
            for (const DefPolygon& object : qAsConst(m_result)) {
                QVERIFY2(!labels.contains(object.def), qPrintable(name + QStringLiteral(": a plot named ") + object.def));
                for (const QVector<DefPoint>& contour : object.contours) {
                    for (const DefPoint& p : contour)
                        given.insert(p.def);
                }
            }
            QCOMPARE(labels.size(), truth.labels);
            // The labels left over are told; the markers are no shapes or blocks left out.
            const int unplaced = int((labels - given).size());
            QCOMPARE(told,
                (unplaced ? QStringList(unplacedLabelsLine(path, unplaced)) : QStringList()) + unnamedTold(path, true));
        }
        QVERIFY2(right * 100 >= corners * 98,
            qPrintable(QStringLiteral("%1 of %2 corners named right; %3").arg(right).arg(corners).arg(wrong.join("; "))));
    }

    // Arcs of polylines come in as ogrinfo reads them: a point every 4 degrees at most.
    void bulgesAsOgrReadsThem_data() { addEzdxfVersionRows(); }

    void bulgesAsOgrReadsThem()
    {
        QFETCH(QString, version);
        const QString path = ezdxf(bulgeScript, QStringLiteral("bulges-") + version, version);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QVector<PeerObject> lines = peerLines(peer);
        DxfImport reader;
        configure(reader, path);
        reader.searchPointDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QCOMPARE(m_result.size(), lines.size());
        // ogrinfo (GDAL 3.6) draws a counter-clockwise bulge above 1 on the other side of its
        // chord, 106 degrees where the bulge asks 254: the last is held against ezdxf's own
        // reading of the bulge instead, its centre at (55, -3.75) and its radius 6.25.
        const DefPolygon wide = m_result.takeLast();
        const QString difference = differenceFromLines(m_result, lines);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(wide.contours.at(0).size(), 2 + 63);
        double lowest = 0.0;
        for (const DefPoint& point : wide.contours.at(0)) {
            QVERIFY2(qAbs(std::hypot(point.x - 55, point.y + 3.75) - 6.25) < 1e-9, qPrintable(point.def));
            lowest = std::min(lowest, point.y);
        }
        QVERIFY(lowest < -9.99);
        m_result.append(wide);
        QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
        // 106 and 56 degrees; a half circle closing the square; 254 degrees.
        QCOMPARE(m_result.at(0).contours.at(0).size(), 3 + 26 + 14);
        QCOMPARE(m_result.at(1).contours.at(0).size(), 5 + 44);
        QCOMPARE(m_result.at(1).contours.at(0).last().def, m_result.at(1).contours.at(0).first().def);
        QCOMPARE(m_result.at(2).contours.at(0).size(), 2 + 63);
    }

    // A plot that ogr2ogr writes from a polygon, a HATCH by default, comes in as the polygon
    // ogrinfo reads, its hole a contour of its own.
    void polygonFromOgr2ogr()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ogrpolygon"));
        const QString failure = ogr2ogrFromGeoJson(
            folder, QStringLiteral("plot"), holedPlotGeoJson, { "-f", "DXF", "plot.dxf", "plot.geojson" });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString path = folder + QStringLiteral("/plot.dxf");
        QVERIFY(readFile(path).contains("\nHATCH\n"));
        QVector<PeerObject> peer;
        QVERIFY2(ogrinfoObjects(path, peer).isEmpty(), "ogrinfo reads the plot");
        QCOMPARE(peer.size(), 1);
        QCOMPARE(peer.at(0).kind, QStringLiteral("POLYGON"));
        for (const bool pointSearch : { false, true }) {
            QVERIFY(readWith(path, pointSearch, false));
            QCOMPARE(takeReaderStatus(), QStringList());
            QCOMPARE(m_result.size(), 1);
            const QString difference = differenceFromPeer(contourPoints(m_result.at(0)), peer.at(0));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(shapes(), QStringList("н1 н2 н3 н4 н1|н5 н6 н7 н5"));
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
        }
    }

    // Hatches as ezdxf writes them come in as ogrinfo reads them, arcs of bulges and of edges
    // alike; a hatch bounded by an ellipse is told, and one drawn by a polyline of the drawing
    // is not read a second time. The labels inside name them, a number beside a corner names it.
    void hatchesAsOgrReadsThem_data()
    {
        QTest::addColumn<QString>("version");
        for (const char* version : { "R2000", "R2010", "R2018" })
            QTest::newRow(version) << QString::fromLatin1(version);
    }

    void hatchesAsOgrReadsThem()
    {
        QFETCH(QString, version);
        const QString path = ezdxf(hatchScript, QStringLiteral("hatches-") + version, version);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The labels are points there.
        peer.erase(std::remove_if(peer.begin(), peer.end(),
                       [](const PeerObject& object) { return object.kind == QLatin1String("POINT"); }),
            peer.end());
        QCOMPARE(peer.size(), 7);
        // ogrinfo doubles the point where an arc of a bulge starts.
        for (PeerObject& object : peer) {
            for (QVector<QPointF>& part : object.parts)
                part.erase(std::unique(part.begin(), part.end()), part.end());
        }
        // The ellipse's hatch and the hatch the polyline draws are not objects of their own.
        peer.remove(6);
        peer.remove(4);
        for (const bool pointSearch : { false, true }) {
            QVERIFY(readWith(path, pointSearch, true));
            QCOMPARE(takeReaderStatus(), QStringList({ skippedHatchesLine(path, 1), unnamedObjectsLine(path, 3) }));
            QCOMPARE(m_result.size(), peer.size());
            for (int i = 0; i < peer.size(); ++i) {
                const QString difference = differenceFromPeer(contourPoints(m_result.at(i)), peer.at(i));
                QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("object %1: ").arg(i) + difference));
            }
            QCOMPARE(objectNames(), QStringList({ "ЗУ1", "ЗУ2", "О1", "О2", "О3" }));
            QCOMPARE(shape(m_result.at(0)).section(QLatin1Char(' '), 0, 2),
                pointSearch ? QStringLiteral("н1 7 н2") : QStringLiteral("н1 н2 н3"));
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
        }
    }

    // A hatch whose boundary does not read is told and left out, the objects after it read;
    // its counts size nothing. One without any boundary path is no object and not told.
    void hatchesThatDoNotRead_data()
    {
        QTest::addColumn<QStringList>("hatch");
        QTest::addColumn<int>("told");
        const QStringList head = { "0", "HATCH", "10", "0", "20", "0", "2", "SOLID", "70", "1", "71", "0" };
        const QStringList square = { "92", "2", "72", "0", "73", "1", "93", "3", "10", "0", "20", "0", "10", "5", "20",
            "0", "10", "5", "20", "5", "97", "0" };
        const QStringList seeds = { "75", "0", "76", "1", "98", "1", "10", "1", "20", "1" };
        QTest::newRow("whole") << head + QStringList({ "91", "1" }) + square + seeds << 0;
        QTest::newRow("no path") << head + QStringList({ "91", "0" }) + seeds << 0;
        QTest::newRow("no path count") << head + seeds << 0;
        QTest::newRow("fewer paths than counted")
            << head + QStringList({ "91", "2000000000" }) + square + seeds << 1;
        QTest::newRow("more vertices counted than given") << head + QStringList({ "91", "1", "92", "2", "72", "0", "73",
            "1", "93", "2000000000", "10", "0", "20", "0", "97", "0" }) << 1;
        QTest::newRow("a coordinate that is no number") << head + QStringList({ "91", "1", "92", "2", "72", "0", "73",
            "1", "93", "3", "10", "0", "20", "nan", "10", "5", "20", "0", "10", "5", "20", "5", "97", "0" }) << 1;
        QTest::newRow("a path of two vertices") << head + QStringList({ "91", "1", "92", "2", "72", "0", "73", "1", "93",
            "2", "10", "0", "20", "0", "10", "5", "20", "0", "97", "0" }) << 1;
        QTest::newRow("a spline edge with fit points") << head + QStringList({ "91", "1", "92", "1", "93", "2", "72",
            "4", "94", "3", "73", "0", "74", "0", "95", "8", "96", "4", "40", "0", "40", "0", "40", "0", "40", "0",
            "40", "1", "40", "1", "40", "1", "40", "1", "10", "0", "20", "0", "10", "1", "20", "2", "10", "3", "20",
            "2", "10", "4", "20", "0", "97", "2", "11", "0", "21", "0", "11", "4", "21", "0", "72", "1", "10", "4",
            "20", "0", "11", "0", "21", "0", "97", "0" }) + seeds << 1;
        QTest::newRow("an edge of an unknown kind") << head + QStringList({ "91", "1", "92", "1", "93", "1", "72", "9",
            "10", "0", "20", "0", "97", "0" }) << 1;
        QTest::newRow("an arc of no radius") << head + QStringList({ "91", "1", "92", "1", "93", "2", "72", "2", "10",
            "0", "20", "0", "40", "0", "50", "0", "51", "180", "73", "1", "72", "1", "10", "-0", "20", "0", "11", "0",
            "21", "0", "97", "0" }) << 1;
        QTest::newRow("an edge path that ends early") << head + QStringList({ "91", "1", "92", "1", "93", "3", "72", "1",
            "10", "0", "20", "0", "11", "5", "21", "0" }) << 1;
    }

    void hatchesThatDoNotRead()
    {
        QFETCH(QStringList, hatch);
        QFETCH(int, told);
        const QString path = writeDrawing(dxfHead + pairs(hatch + goodLine) + dxfTail);
        for (const bool pointSearch : { false, true }) {
            QVERIFY(readWith(path, pointSearch, false));
            QCOMPARE(takeReaderStatus(), told ? QStringList(skippedHatchesLine(path, told)) : QStringList());
            const bool whole = QByteArray(QTest::currentDataTag()) == "whole";
            QCOMPARE(m_result.size(), whole ? 2 : 1);
            // The line shares its first corner with the hatch's.
            QCOMPARE(shape(m_result.last()), whole ? QStringLiteral("н1 н4") : QStringLiteral("н1 н2"));
            if (whole)
                QCOMPARE(shape(m_result.first()), QStringLiteral("н1 н2 н3 н1"));
        }
    }

    // Labels name the points beside them, markers or the contour's own corners; a label far
    // from every point, or in the middle of a plot, names none; a point no label names gets a
    // generated name, and no name stands at two places.
    void labelsNamePoints_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("shapes");
        QTest::addColumn<int>("unplaced");
        auto marker = [](double x, double y) {
            return QStringList({ "0", "POINT", "10", QString::number(x), "20", QString::number(y) });
        };
        const QStringList markers = marker(0, 0) + marker(10, 0) + marker(10, 10) + marker(0, 10);
        const QStringList line = { "0", "LINE", "10", "10", "20", "0", "11", "20", "21", "0" };

        QTest::newRow("labels beside the corners, no markers")
            << squarePlot + line + textAt(0.3, 0.3, "н1") + textAt(10.3, 0.3, "н2") + textAt(10.3, 10.3, "н3")
                + textAt(0.3, 10.3, "н4")
            << QStringList({ "н1 н2 н3 н4 н1", "н2 н5" }) << 0;
        QTest::newRow("labels beside the corners in another order")
            << squarePlot + line + textAt(0.3, 0.3, "н2") + textAt(10.3, 0.3, "н1") + textAt(10.3, 10.3, "н4")
                + textAt(0.3, 10.3, "н3")
            << QStringList({ "н2 н1 н4 н3 н2", "н1 н5" }) << 0;
        QTest::newRow("one label beside one corner of four markers")
            << squarePlot + markers + textAt(10.3, 0.3, "7") << QStringList("н1 7 н2 н3 н1") << 0;
        QTest::newRow("markers without labels") << squarePlot + markers << QStringList("н1 н2 н3 н4 н1") << 0;
        QTest::newRow("the plot's name in its middle names no corner")
            << squarePlot + markers + textAt(5, 5, ":ЗУ1") << QStringList("н1 н2 н3 н4 н1") << 0;
        QTest::newRow("one name beside two corners: the first in order keeps it, the other is told")
            << squarePlot + textAt(0.3, 0.3, "5") + textAt(10.3, 10.3, "5") << QStringList("5 н1 н2 н3 5") << 1;
        QTest::newRow("one name in two letter cases")
            << squarePlot + textAt(10.3, 0.3, "Н2") + textAt(0.3, 10.3, "н2") << QStringList("н1 Н2 н3 н4 н1") << 1;
        // A label names a point when it is a survey number: a letter at most, digits, then a
        // letter or a part after a slash or a dot.
        QTest::newRow("a name that is no point number names no corner")
            << squarePlot + textAt(0.3, 0.3, "т.2") + textAt(10.3, 0.3, "ЗУ2") + textAt(10.3, 10.3, "н3")
            << QStringList("н1 н2 н3 н4 н1") << 0;
        QTest::newRow("survey numbers with a suffix, a slash or a dot")
            << squarePlot + textAt(0.3, 0.3, "12а") + textAt(10.3, 0.3, "н3/2") + textAt(10.3, 10.3, "1.1")
                + textAt(0.3, 10.3, "т121")
            << QStringList("12а н3/2 1.1 т121 12а") << 0;
        QTest::newRow("two labels beside one corner: the nearer names it")
            << squarePlot + textAt(0.6, 0.6, "н2") + textAt(0.2, 0.2, "н1") << QStringList("н1 н3 н4 н5 н1") << 1;
        QTest::newRow("a label without text leaves the corner to the next")
            << squarePlot + textAt(0.1, 0.1, "") + textAt(0.4, 0.4, "н9") << QStringList("н9 н1 н2 н3 н9") << 0;
        QTest::newRow("label halfway between two corners names neither")
            << squarePlot + textAt(5, 0, "н7") << QStringList("н1 н2 н3 н4 н1") << 1;
        QTest::newRow("attributes of marker blocks, the plot's name in the middle")
            << squarePlot
                + QStringList({ "0", "INSERT", "66", "1", "2", "MARK", "10", "0", "20", "0", "0", "ATTRIB", "10",
                    "0.3", "20", "0.3", "1", "12", "2", "N", "0", "SEQEND", "0", "INSERT", "66", "1", "2", "MARK",
                    "10", "10", "20", "0", "0", "ATTRIB", "10", "10", "20", "0", "72", "1", "74", "2", "11", "10.3",
                    "21", "0.3", "1", "13", "2", "N", "0", "SEQEND" })
                + textAt(5, 5, "ЗУ1")
            << QStringList("12 13 н1 н2 12") << 0;
        // Each label to its own corner, the nearest pairs first, wherever another point stands
        // nearer than twice its distance.
        const QStringList jogPlot = plotOf({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 10 }, { 5, 11.5 }, { 0, 11.5 } });
        QTest::newRow("a fence jog of 1.5 m")
            << jogPlot + labelAt(-1.6, -1, "н1", 1) + labelAt(10.3, -1, "н2", 1) + labelAt(10.3, 10.3, "н3", 1)
                + labelAt(5.3, 9, "н4", 1) + labelAt(5.3, 11.8, "н5", 1) + labelAt(-1.7, 11.8, "н6", 1)
            << QStringList("н1 н2 н3 н4 н5 н6 н1") << 0;
        QTest::newRow("a neighbour's corners 0.7 m away")
            << squarePlot + plotOf({ { 10.7, 0 }, { 20, 0 }, { 20, 10 }, { 10.7, 10 } }) + labelAt(8.4, -1, "н2", 1)
                + labelAt(10.9, -1, "н7", 1) + labelAt(8.4, 10.3, "н3", 1) + labelAt(10.9, 10.3, "н8", 1)
            << QStringList({ "н1 н2 н3 н4 н1", "н7 н5 н6 н8 н7" }) << 0;
        QTest::newRow("a corner drawn twice 1.5 cm apart takes one name")
            << squarePlot + plotOf({ { 10.012, 10.009 }, { 10, 0.012 }, { 20, 0 }, { 20, 10 } })
                + labelAt(10.3, 10.3, "н3", 1) + labelAt(10.3, -1, "н2", 1)
            << QStringList({ "н1 н2 н3 н4 н1", "н3 н2 н5 н6 н3" }) << 0;
        // A label reaches as far as its letters are high, a few times over.
        QTest::newRow("at 1:2000 a label 3.5 m off names its corner")
            << squarePlot + labelAt(-2.5, -2.5, "н9", 4) << QStringList("н9 н1 н2 н3 н9") << 0;
        QTest::newRow("at 1:250 a label 3.5 m off names nothing")
            << squarePlot + labelAt(-2.5, -2.5, "н9", 0.5) << QStringList("н1 н2 н3 н4 н1") << 1;
        QTest::newRow("a marker before a bare corner")
            << squarePlot + marker(2, -2) + QStringList({ "0", "LINE", "10", "2", "20", "-2", "11", "5", "21", "-5" })
                + labelAt(0.5, -0.9, "н9", 1)
            << QStringList({ "н1 н2 н3 н4 н1", "н9 н5" }) << 0;
        QTest::newRow("an attribute names its own reference, a nearer corner aside")
            << squarePlot
                + QStringList({ "0", "INSERT", "66", "1", "2", "MARK", "10", "10", "20", "0", "0", "ATTRIB", "10",
                    "0.3", "20", "0.3", "1", "12", "2", "N", "0", "SEQEND" })
            << QStringList("н1 12 н2 н3 н1") << 0;
        QTest::newRow("MTEXT beside a corner")
            << squarePlot + QStringList({ "0", "MTEXT", "10", "10.3", "20", "10.3", "71", "1", "1", "{\\fArial|b1;н8}" })
            << QStringList("н1 н2 н8 н3 н1") << 0;
    }

    void labelsNamePoints()
    {
        QFETCH(QStringList, body);
        QFETCH(QStringList, shapes);
        QFETCH(int, unplaced);
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        for (const bool objectSearch : { false, true }) {
            QVERIFY(readWith(path, true, objectSearch));
            QCOMPARE(takeReaderStatus(),
                (unplaced ? QStringList(unplacedLabelsLine(path, unplaced)) : QStringList())
                    + unnamedTold(path, objectSearch));
            QCOMPARE(this->shapes(), shapes);
            QCOMPARE(namesApartFromTwins(m_result), QStringList());
        }

        // Without the point search no label names a point.
        QVERIFY(readWith(path, false, false));
        QStringList generated;
        for (int i = 1; i < m_result.at(0).contours.at(0).size(); ++i)
            generated.append(QStringLiteral("н%1").arg(i));
        QCOMPARE(shape(m_result.at(0)), generated.join(QLatin1Char(' ')) + QStringLiteral(" н1"));
    }

    // An object takes the nearest label only within its reach: no farther from its centroid
    // than its farthest vertex.
    void objectNamesWithinReach_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("names");
        const QStringList line = { "0", "LINE", "10", "100", "20", "0", "11", "120", "21", "0" };
        QTest::newRow("inside") << squarePlot + textAt(2, 3, ":ЗУ1") << QStringList(":ЗУ1");
        QTest::newRow("beside an edge, within reach") << squarePlot + textAt(-0.3, 0.5, ":ЗУ1") << QStringList(":ЗУ1");
        QTest::newRow("past the farthest vertex") << squarePlot + textAt(-3, -3, ":ЗУ1") << QStringList("О1");
        QTest::newRow("far away") << squarePlot + textAt(500, 500, ":ЗУ1") << QStringList("О1");
        QTest::newRow("beside a line's middle") << line + textAt(110, 3, "Канава") << QStringList("Канава");
        QTest::newRow("one label, two objects: the far one is named anew")
            << squarePlot + line + textAt(5, 5, ":ЗУ1") << QStringList({ ":ЗУ1", "О1" });
        QTest::newRow("each its own") << squarePlot + line + textAt(5, 5, ":ЗУ1") + textAt(110, 1, "Канава")
                                      << QStringList({ ":ЗУ1", "Канава" });
    }

    void objectNamesWithinReach()
    {
        QFETCH(QStringList, body);
        QFETCH(QStringList, names);
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        for (const bool pointSearch : { false, true }) {
            QVERIFY(readWith(path, pointSearch, true));
            QCOMPARE(takeReaderStatus(), unnamedTold(path, true));
            QCOMPARE(objectNames(), names);
        }
    }

    // Objects are named as a surveyor reads the drawing: the label inside an object names it,
    // the innermost where objects nest; an object without one takes the nearest label left
    // free within its reach, plots before lines, so that no two objects carry one name; a
    // label inside a plot names nothing outside it. Whatever stays unnamed is told.
    void objectNamesAsSurveyed_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("names");
        // Along a street whose edge is y = 0: a plot 20 m wide and a strip 6 m wide beside it.
        const QStringList plot = rectanglePlot(26, 0, 46, 30);
        const QStringList strip = rectanglePlot(20, 0, 26, 30);
        const QStringList road = lineFrom(0, -4, 60, -4);
        QTest::newRow("an unlabelled road beside a plot")
            << plot + road + textAt(36, 15, ":ЗУ2") << QStringList({ ":ЗУ2", "О1" });
        QTest::newRow("a road drawn before the plot")
            << road + plot + textAt(36, 15, ":ЗУ2") << QStringList({ "О1", ":ЗУ2" });
        QTest::newRow("a narrow strip labelled in the street before it")
            << plot + strip + textAt(36, 15, ":ЗУ2") + textAt(23, -3, ":ЗУ3") << QStringList({ ":ЗУ2", ":ЗУ3" });
        QTest::newRow("the strip's label nearer the road than the strip")
            << road + strip + plot + textAt(23, -3.5, ":ЗУ3") + textAt(36, 15, ":ЗУ2")
            << QStringList({ "О1", ":ЗУ3", ":ЗУ2" });
        QTest::newRow("a strip without a label takes none of its neighbour's")
            << plot + strip + textAt(36, 15, ":ЗУ2") + textAt(30, 25, "S=600") << QStringList({ ":ЗУ2", "О1" });
        QTest::newRow("a labelled road beside a plot")
            << plot + road + textAt(36, 15, ":ЗУ2") + textAt(10, -3, "ул. Лесная")
            << QStringList({ ":ЗУ2", "ул. Лесная" });
        QTest::newRow("a house inside a plot, each labelled inside")
            << squarePlot + rectanglePlot(5, 5, 9, 9) + textAt(2, 2, ":ЗУ1") + textAt(7, 7, "Ж")
            << QStringList({ ":ЗУ1", "Ж" });
        QTest::newRow("a house drawn first")
            << rectanglePlot(5, 5, 9, 9) + squarePlot + textAt(2, 2, ":ЗУ1") + textAt(7, 7, "Ж")
            << QStringList({ "Ж", ":ЗУ1" });
        QTest::newRow("two labels inside: the nearer to the middle names the plot")
            << squarePlot + textAt(1, 9, "S=100") + textAt(5, 4, ":ЗУ1") << QStringList(":ЗУ1");
        QTest::newRow("one label between two plots goes to the nearer")
            << rectanglePlot(0, 0, 10, 10) + rectanglePlot(14, 0, 24, 10) + textAt(12.5, 5, ":ЗУ5")
            << QStringList({ "О1", ":ЗУ5" });
        QTest::newRow("one label just between two plots goes to the first")
            << rectanglePlot(0, 0, 10, 10) + rectanglePlot(14, 0, 24, 10) + textAt(12, 5, ":ЗУ5")
            << QStringList({ ":ЗУ5", "О1" });
        QTest::newRow("no labels") << plot + strip + road << QStringList({ "О1", "О2", "О3" });
    }

    void objectNamesAsSurveyed()
    {
        QFETCH(QStringList, body);
        QFETCH(QStringList, names);
        const QString path = writeDrawing(dxfHead + pairs(body) + dxfTail);
        for (const bool pointSearch : { false, true }) {
            QVERIFY(readWith(path, pointSearch, true));
            QCOMPARE(objectNames(), names);
            const int unnamed = names.filter(QRegularExpression(QStringLiteral("^О\\d+$"))).size();
            QCOMPARE(takeReaderStatus(), unnamed > 0 ? QStringList(unnamedObjectsLine(path, unnamed)) : QStringList());
        }
        // Without the search every object is numbered, and nothing is told.
        QVERIFY(readWith(path, false, false));
        QCOMPARE(takeReaderStatus(), QStringList());
        QCOMPARE(objectNames().filter(QRegularExpression(QStringLiteral("^О\\d+$"))).size(), names.size());
    }

    // Plots along a street, as surveyors' CAD writes them at 1:500 and 1:2000 and turned into
    // a local system, each take their own name; the strip takes the one before it in the
    // street, the road none, and that is told.
    void streetAsSurveyed_data()
    {
        QTest::addColumn<QString>("arguments");
        for (const char* version : { "R12", "R2000", "R2018" }) {
            for (const char* scale : { "500", "2000" }) {
                for (const char* turn : { "0", "37" })
                    QTest::addRow("%s, 1:%s, turned %s", version, scale, turn)
                        << QStringLiteral("%1 %2 %3").arg(version, scale, turn);
            }
        }
    }

    void streetAsSurveyed()
    {
        QFETCH(QString, arguments);
        const QString path
            = ezdxf(streetScript, QStringLiteral("street-") + QString(arguments).replace(' ', '-'), arguments);
        QVERIFY2(!path.isEmpty(), "python3-ezdxf is needed");
        for (const bool pointSearch : { false, true }) {
            QVERIFY(readWith(path, pointSearch, true));
            QCOMPARE(objectNames(), QStringList({ "ЗУ1", "ЗУ2", "ЗУ3", "ЗУ4", "ЗУ5", "О1" }));
            QCOMPARE(takeReaderStatus(), QStringList(unnamedObjectsLine(path, 1)));
        }
    }

    // A drawing of many large objects over many labels is named in bounded work: the objects
    // the work does not reach are named anew and told, and no label names two objects.
    void objectNamesInBoundedWork()
    {
        QByteArray body;
        const int objects = 2000;
        for (int i = 0; i < objects; ++i)
            body += pairs(rectanglePlot(0, 0, 100, 100));
        for (int i = 0; i < 30000; ++i)
            body += pairs(textAt(1 + (i % 97), 1 + (i / 97) % 97, QStringLiteral("Л%1").arg(i)));
        const QString path = writeDrawing(dxfHead + body + dxfTail);
        QVERIFY(readWith(path, false, true));
        QCOMPARE(m_result.size(), objects);
        const QStringList names = objectNames();
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), objects);
        const QStringList told = takeReaderStatus();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(unnamedObjectsLine(path, 0).section(QLatin1Char(':'), 0, 1)), qPrintable(told.first()));
    }

    // Files that begin with comments, or with another section than HEADER, as minimal writers
    // and people write them, read whole in every setting of the searches.
    void startsOtherThanHeader_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray body = pairs({ "0", "POLYLINE", "66", "1", "70", "1", "0", "VERTEX", "10", "0", "20", "0", "0",
            "VERTEX", "10", "10", "20", "0", "0", "VERTEX", "10", "10", "20", "10", "0", "VERTEX", "10", "0", "20", "10",
            "0", "SEQEND", "0", "POINT", "10",
            "10", "20", "10", "0", "TEXT", "10", "10.3", "20", "10.3", "1", "н7", "0", "TEXT", "10", "6", "20", "3",
            "1", ":ЗУ1" });
        QTest::newRow("a comment before the header") << "999\nwritten by hand\n" + dxfHead + body + dxfTail;
        QTest::newRow("comments before the header") << "999\nfirst\n999\n\n" + dxfHead + body + dxfTail;
        QTest::newRow("entities only") << "0\nSECTION\n2\nENTITIES\n" + body + dxfTail;
        QTest::newRow("entities only, no end marker") << "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n";
        QTest::newRow("a comment, then the entities")
            << "999\nDXF by hand\n0\nSECTION\n2\nENTITIES\n" + body + dxfTail;
        QTest::newRow("tables first") << "0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + body + dxfTail;
    }

    void startsOtherThanHeader()
    {
        QFETCH(QByteArray, content);
        const QString path = writeDrawing(content);
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                QVERIFY(readWith(path, pointSearch, objectSearch));
                QCOMPARE(takeReaderStatus(), QStringList());
                QCOMPARE(m_result.size(), 1);
                QCOMPARE(shape(m_result.at(0)), pointSearch ? QStringLiteral("н1 н2 н7 н3 н1") : QStringLiteral("н1 н2 н3 н4 н1"));
                QCOMPARE(m_result.at(0).def, objectSearch ? QStringLiteral(":ЗУ1") : QStringLiteral("О1"));
            }
        }
    }

    // Curves make no object: they are counted and told once the objects are read, in every
    // setting of the searches, beside the block references; those in blocks are not.
    void curvesAreTold()
    {
        const QStringList curves = { "0", "ARC", "10", "5", "20", "5", "40", "2", "50", "0", "51", "90", "0", "CIRCLE",
            "10", "5", "20", "5", "40", "1", "0", "ELLIPSE", "10", "0", "20", "0", "11", "2", "21", "0", "40", "0.5",
            "0", "SPLINE", "70", "8", "71", "3", "10", "0", "20", "0", "0", "arc", "10", "1", "20", "1" };
        const QByteArray blocks = pairs(QStringList({ "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "MARK" })
            + curves + QStringList({ "0", "ENDBLK", "0", "ENDSEC" }));
        const QString path = writeDrawing("0\nSECTION\n2\nHEADER\n0\nENDSEC\n" + blocks
            + pairs(QStringList({ "0", "SECTION", "2", "ENTITIES" }) + goodLine + curves) + dxfTail);
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                QVERIFY(readWith(path, pointSearch, objectSearch));
                QCOMPARE(takeReaderStatus(), QStringList(skippedCurvesLine(path, 4)) + unnamedTold(path, objectSearch));
                QCOMPARE(m_result.size(), 1);
            }
        }
    }

    // An MTEXT comes in pieces; however many there are, its label keeps a bounded start of
    // them, and the entities after it are read.
    void longMtextIsBounded()
    {
        QStringList body = { "0", "MTEXT", "10", "1", "20", "1" };
        const QString piece = QString(249, QLatin1Char('a')) + QLatin1Char('b');
        for (int i = 0; i < 2000; ++i)
            body << "3" << piece;
        body << "1" << "end" << "0" << "TEXT" << "10" << "5" << "20" << "5" << "1" << "н1";
        Reader reader;
        configure(reader, writeDrawing(dxfHead + pairs(goodLine + body) + dxfTail));
        reader.searchPointDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(reader.texts.size(), 2);
        const QString label = reader.texts.at(0).x == 1 ? reader.texts.at(0).def : reader.texts.at(1).def;
        QVERIFY2(label.size() < 70 * 1024, qPrintable(QString::number(label.size())));
        QVERIFY(label.startsWith(piece + piece));
        QVERIFY(label.endsWith(QLatin1String("end")));
    }

    void mtextPlainText_data()
    {
        QTest::addColumn<QString>("mtext");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << ":ЗУ1" << ":ЗУ1";
        QTest::newRow("font and height") << "{\\fArial|b1|i0|c204|p34;\\H2.5x;:ЗУ1}" << ":ЗУ1";
        QTest::newRow("paragraphs") << "ЗУ1\\Pплощадь 600" << "ЗУ1 площадь 600";
        QTest::newRow("colour, width, tracking, slant, alignment")
            << "\\C1;\\c255;\\W0.8;\\T1.1;\\Q15;\\A1;\\pxi-3,l3;н1" << "н1";
        QTest::newRow("underline and strike-through") << "\\Lн\\l1\\K2\\k\\O\\o" << "н12";
        QTest::newRow("stacked") << "\\S1^2;" << "1/2";
        QTest::newRow("escaped characters") << "a\\\\b\\{c\\}" << "a\\b{c}";
        QTest::newRow("non-breaking space") << "ЗУ\\~1" << "ЗУ 1";
        QTest::newRow("unicode escape") << "\\U+0417\\U+04231" << "ЗУ1";
        QTest::newRow("escaped backslash before a U") << "\\\\U+0417" << "\\U+0417";
        QTest::newRow("percent codes") << "%%c12" << QString::fromUtf8("Ø12");
        QTest::newRow("code cut at the end") << "н1\\fArial" << "н1";
        QTest::newRow("backslash last") << "н1\\" << "н1\\";
    }

    void mtextPlainText()
    {
        QFETCH(QString, mtext);
        QFETCH(QString, plain);
        QCOMPARE(::mtextPlainText(mtext, QTextCodec::codecForName("UTF-8")), plain);
    }

    // A drawing that ends inside a section, at any byte of its last lines, is told and yields
    // nothing; one that closed its last section reads whole, end marker or not.
    void cutDrawing_data()
    {
        QTest::addColumn<bool>("objectSearch");
        QTest::addColumn<bool>("pointSearch");
        QTest::newRow("objects only") << false << false;
        QTest::newRow("object names searched") << true << false;
        QTest::newRow("point names searched") << false << true;
        QTest::newRow("both searched") << true << true;
    }

    void cutDrawing()
    {
        QFETCH(bool, objectSearch);
        QFETCH(bool, pointSearch);
        const QByteArray whole = dxfHead
            + pairs(goodLine
                + QStringList({ "0", "TEXT", "10", "2", "20", "2", "1", "Дом", "0", "POINT", "10", "3", "20", "3", "0",
                    "LINE", "10", "2", "20", "2", "11", "3", "21", "10" }))
            + dxfTail;
        const int closed = whole.lastIndexOf("ENDSEC") + 6;
        for (int size = whole.indexOf("TEXT") - 2; size <= whole.size(); ++size) {
            const QString path = writeDrawing(whole.left(size));
            DxfImport reader;
            configure(reader, path);
            reader.searchObjectDefs = objectSearch;
            reader.searchPointDefs = pointSearch;
            const QString at = QStringLiteral("cut at byte %1").arg(size);
            const bool cut = size < closed;
            QVERIFY2(reader.importMap() == !cut, qPrintable(at));
            QVERIFY2(reader.fileCut() == cut, qPrintable(at));
            const QStringList status = takeReaderStatus();
            if (!cut) {
                // The first line stands too far from the label to take it.
                QCOMPARE(status, objectSearch ? QStringList(unnamedObjectsLine(path, 1)) : QStringList());
                QCOMPARE(m_result.size(), 2);
                QCOMPARE(m_result.at(1).contours.at(0).last().y, 10.0);
                continue;
            }
            QVERIFY2(status.size() == 1, qPrintable(at + status.join(QLatin1Char('\n'))));
            QVERIFY2(status.first().startsWith(QStringLiteral("Ошибка: файл обрезан, чтение остановлено в строке ")),
                qPrintable(at + status.first()));
            QVERIFY2(status.first().contains(QDir::toNativeSeparators(path)), qPrintable(at + status.first()));
        }
    }
};

VERDANO_TEST_MAIN(TestDxfImport)
#include "tst_dxfimport.moc"
