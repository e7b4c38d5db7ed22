#include "blankrecords.h"
#include "cutdrawing.h"
#include "drawingcuts.h"
#include "drawingreadertools.h"
#include "midrecords.h"
#include "mifimport.h"
#include "objectresultwriter.h"
#include "pointlabels.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>

namespace {

// Two plots sharing an edge, the first with a hole; a polyline; a polyline of two parts; a point
// standing on a shared corner. Names with a delimiter inside the quotes and Cyrillic letters.
const char* const peerInput = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":":ЗУ1","area":10.5},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[4,2],[4,4],[2,2]]]}},
{"type":"Feature","properties":{"name":":ЗУ2, часть","area":3},"geometry":{"type":"Polygon","coordinates":[[[10,0],[20,0],[20,10],[10,10],[10,0]]]}},
{"type":"Feature","properties":{"name":"Линия","area":0},"geometry":{"type":"LineString","coordinates":[[0,20],[5,25],[10,20.5]]}},
{"type":"Feature","properties":{"name":"Мульти","area":0},"geometry":{"type":"MultiLineString","coordinates":[[[0,30],[5,30]],[[0,31],[5,31],[6,32]]]}},
{"type":"Feature","properties":{"name":"т1","area":0},"geometry":{"type":"Point","coordinates":[10,10]}}
]})";

// A plot whose corners carry point markers: one with an empty name, one without a value, one
// named, and one beside no corner's place but its own.
const char* const unnamedMarkersGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"ЗУ1"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","properties":{"name":""},"geometry":{"type":"Point","coordinates":[0,0]}},
{"type":"Feature","properties":{"name":null},"geometry":{"type":"Point","coordinates":[10,0]}},
{"type":"Feature","properties":{"name":"н7"},"geometry":{"type":"Point","coordinates":[10,10]}},
{"type":"Feature","properties":{"name":""},"geometry":{"type":"Point","coordinates":[50,50]}}
]})";

// Names with quotes inside, at the start and with a delimiter after them.
const char* const quotedNamesGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"ЗУ \"шестой\"","kind":"a"},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}},
{"type":"Feature","properties":{"name":"\"Б\", 2","kind":"b"},"geometry":{"type":"LineString","coordinates":[[2,2],[3,3]]}}
]})";

// A GPS track as a handheld receiver writes it.
const char* const trackGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="eTrex 30x" xmlns="http://www.topografix.com/GPX/1/1">
  <trk><name>Обход границы</name><trkseg>
    <trkpt lat="55.7512" lon="37.6184"><ele>150.2</ele></trkpt>
    <trkpt lat="55.7515" lon="37.619"><ele>150.4</ele></trkpt>
    <trkpt lat="55.7519" lon="37.6187"><ele>150.1</ele></trkpt>
  </trkseg></trk>
</gpx>
)";
// Lines of a GIS export: one of one part, one of two.
const char* const multiLinesGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Дорога"},"geometry":{"type":"MultiLineString","coordinates":[[[100,200],[150.5,210],[180,260.25]]]}},
{"type":"Feature","properties":{"name":"Межа"},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[5,5]],[[6,6],[7,8]]]}}
]})";

// A road and a plot, their names in Cyrillic, written in several character sets; a named
// point on a corner of the plot.
const char* const charsetPlotsGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Дорога №2"},"geometry":{"type":"LineString","coordinates":[[0,20],[5,25]]}},
{"type":"Feature","properties":{"name":":ЗУ1"},"geometry":{"type":"Polygon","coordinates":[[[100,200],[120,200],[120,220],[100,220],[100,200]]]}}
]})";
const char* const charsetMarksGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"т1"},"geometry":{"type":"Point","coordinates":[120,220]}}
]})";

const QByteArray mifHeader = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nData\n";
// The same with the Columns line that ogrinfo asks for.
const QByteArray mifPeerHeader
    = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n  name Char(10)\nData\n";

class Reader : public MifImport
{
public:
    using MifImport::delimiter;
};

QStringList defsOf(const QVector<DefPoint>& vertices)
{
    QStringList defs;
    for (const DefPoint& p : vertices)
        defs.append(p.def);
    return defs;
}

} // namespace

class TestMifImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QVector<DefPolygon> m_result;

    void configure(MifImport& reader, const QString& mif)
    {
        configureReader(reader, m_result, mif, QStringLiteral(":ЗУ"));
    }

    void configure(MifImport& reader, const QString& mif, bool pointSearch, bool objectSearch)
    {
        configure(reader, mif);
        reader.searchPointDefs = pointSearch;
        reader.searchObjectDefs = objectSearch;
    }

    QString writeDrawing(const QString& name, const QByteArray& mif, const QByteArray& mid)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".mif"));
        writeFile(path, mif);
        writeFile(m_dir.filePath(name + QStringLiteral(".mid")), mid);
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

    void peerDrawing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("Windows-1251") << QStringList({ "-lco", "ENCODING=CP1251" }) << QByteArray("Windows-1251");
        QTest::newRow("UTF-8") << QStringList() << QByteArray("UTF-8");
    }

    void peerDrawing()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, encoding);
        const QString folder = m_dir.filePath(QString::fromLatin1(encoding));
        const QString failure = mifFromGeoJson(folder, QStringLiteral("plots"), peerInput, options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        MifImport reader;
        configure(reader, folder + QStringLiteral("/plots.mif"));
        reader.setEncoding(encoding);
        reader.searchPointDefs = true;
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());

        QCOMPARE(m_result.size(), 4);
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
        QCOMPARE(m_result.at(0).contours.size(), 2);
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2", "т1", "н3", "н1" }));
        QCOMPARE(defsOf(m_result.at(0).contours.at(1)), QStringList({ "н4", "н5", "н6", "н4" }));
        QCOMPARE(m_result.at(1).def, QStringLiteral(":ЗУ2, часть"));
        QCOMPARE(defsOf(m_result.at(1).contours.at(0)), QStringList({ "н2", "н7", "н8", "т1", "н2" }));
        QCOMPARE(m_result.at(2).def, QStringLiteral("Линия"));
        QCOMPARE(defsOf(m_result.at(2).contours.at(0)), QStringList({ "н9", "н10", "н11" }));
        QCOMPARE(m_result.at(2).contours.at(0).at(2).y, 20.5);
        QCOMPARE(m_result.at(3).def, QStringLiteral("Мульти"));
        QCOMPARE(m_result.at(3).contours.size(), 2);
        QCOMPARE(defsOf(m_result.at(3).contours.at(1)), QStringList({ "н14", "н15", "н16" }));

        // Without designations searched the MID file is not needed and the names are made.
        QVERIFY(QFile::remove(folder + QStringLiteral("/plots.mid")));
        MifImport unnamed;
        configure(unnamed, folder + QStringLiteral("/plots.mif"));
        QVERIFY(unnamed.importMap());
        QCOMPARE(m_result.size(), 4);
        QCOMPARE(m_result.at(3).def, QStringLiteral(":ЗУ4"));
        QCOMPARE(defsOf(m_result.at(1).contours.at(0)), QStringList({ "н2", "н8", "н9", "н3", "н2" }));

        MifImport pointsNeedMid;
        configure(pointsNeedMid, folder + QStringLiteral("/plots.mif"));
        pointsNeedMid.searchPointDefs = true;
        QVERIFY(!pointsNeedMid.importMap());
        QCOMPARE(takeReaderStatus(),
            QStringList(QStringLiteral("Ошибка открытия MID файла ")
                + QDir::toNativeSeparators(folder + QStringLiteral("/plots.mid"))));
    }

    // Point markers whose labels are empty, as ogr2ogr writes an empty or a missing name, name
    // no corner: each corner on one gets a generated name, and no name stands at two places.
    void unnamedMarkersFromOgr2ogr()
    {
        const QString folder = m_dir.filePath(QStringLiteral("unnamed"));
        QString failure = mifFromGeoJson(folder, QStringLiteral("marks"), unnamedMarkersGeoJson);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString mif = folder + QStringLiteral("/marks.mif");
        QVector<PeerObject> peer;
        failure = ogrinfoObjects(mif, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(peer.size(), 5);
        QCOMPARE(peer.at(1).values.value(0), QString());
        for (const bool objectSearch : { false, true }) {
            MifImport reader;
            configure(reader, mif, true, objectSearch);
            QVERIFY(reader.importMap());
            QCOMPARE(takeReaderStatus(), QStringList());
            QCOMPARE(m_result.size(), 1);
            const QString difference = differenceFromPeer(contourPoints(m_result.at(0)), peer.at(0));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2", "н7", "н3", "н1" }));
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
            QCOMPARE(m_result.at(0).def, objectSearch ? QStringLiteral("ЗУ1") : QStringLiteral(":ЗУ1"));
        }
    }

    // A one-column table whose last value is null, as ogr2ogr writes it, ends with a blank
    // record: the pair is whole in every setting of the name searches, and told as cut when
    // the MIF file ends just before the object of that value, which its record still stands for.
    void nullLastValueOfOneColumn_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("MIF cut before the object without its value") << true;
    }

    void nullLastValueOfOneColumn()
    {
        QFETCH(bool, cut);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString failure = mifFromGeoJson(folder, QStringLiteral("null"), nullLastGeoJson);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString mif = folder + QStringLiteral("/null.mif");
        QVERIFY(readFile(folder + QStringLiteral("/null.mid")).endsWith("\n\n"));
        if (cut) {
            const QByteArray whole = readFile(mif);
            const int last = whole.indexOf("\nPline ");
            QVERIFY(last > 0);
            writeFile(mif, whole.left(last + 1));
        }
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                const QString at = QStringLiteral("points %1, objects %2: ").arg(pointSearch).arg(objectSearch);
                MifImport reader;
                configure(reader, mif, pointSearch, objectSearch);
                const bool read = reader.importMap();
                const QStringList status = takeReaderStatus();
                if (cut) {
                    QVERIFY2(!read && reader.fileCut(), qPrintable(at + status.join('|')));
                    QCOMPARE(status, QStringList(cutDrawingLine(mif, readFile(mif).count('\n'))));
                    continue;
                }
                QVERIFY2(read, qPrintable(at + status.join('|')));
                QCOMPARE(status, objectSearch ? QStringList(unnamedObjectsLine(mif, 1)) : QStringList());
                QStringList defs;
                int vertices = 0;
                for (const DefPolygon& object : qAsConst(m_result)) {
                    defs.append(object.def);
                    vertices += object.contours.at(0).size();
                }
                QCOMPARE(
                    defs, objectSearch ? QStringList({ "1", "2", ":ЗУ1" }) : QStringList({ ":ЗУ1", ":ЗУ2", ":ЗУ3" }));
                QCOMPARE(vertices, 13);
            }
        }
    }

    // Blank lines at the end of a MID file of two columns are the empty values of the objects
    // left for them, and line ends left after that; in a table of one column each blank line is
    // a record, an object's null value. A record short, or an object short, is a cut.
    // Told alike in every setting of the name searches.
    void blankLastRecords_data() { blankLastRecordsData(); }

    void blankLastRecords()
    {
        QFETCH(int, objects);
        QString mif;
        QString mid;
        QVector<PeerObject> peer;
        const QString failure = writeBlankLastRecordsPair(m_dir.filePath(QTest::currentDataTag()), mif, mid, &peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(peer.size(), objects);
        const QString told = blankLastRecordsTold(mif, mid);
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                const QString at = QStringLiteral("points %1, objects %2: ").arg(pointSearch).arg(objectSearch);
                MifImport reader;
                configure(reader, mif, pointSearch, objectSearch);
                const bool read = reader.importMap();
                const QStringList status = takeReaderStatus();
                if (!told.isEmpty()) {
                    QVERIFY2(!read && reader.fileCut(), qPrintable(at + status.join('|')));
                    QCOMPARE(status, QStringList(told));
                    continue;
                }
                QVERIFY2(read, qPrintable(at + status.join('|')));
                QCOMPARE(status, blankLastRecordsUnnamed(mif, objectSearch));
                QStringList defs;
                for (int i = 0; i < m_result.size(); ++i) {
                    defs.append(m_result.at(i).def);
                    const QString difference = differenceFromPeer(contourPoints(m_result.at(i)), peer.at(i));
                    QVERIFY2(difference.isEmpty(), qPrintable(at + difference));
                }
                QCOMPARE(defs, blankLastRecordsNames(objectSearch));
                QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
            }
        }
    }

    // Quotes inside a name, which ogr2ogr doubles, are read as one quote each.
    void quotesInNamesFromOgr2ogr()
    {
        const QString folder = m_dir.filePath(QStringLiteral("quotes"));
        const QString failure = mifFromGeoJson(folder, QStringLiteral("quotes"), quotedNamesGeoJson);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        MifImport reader;
        configure(reader, folder + QStringLiteral("/quotes.mif"));
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QCOMPARE(m_result.size(), 2);
        QCOMPARE(m_result.at(0).def, QStringLiteral("ЗУ \"шестой\""));
        QCOMPARE(m_result.at(1).def, QStringLiteral("\"Б\", 2"));
    }

    // With no codec chosen ("Default", or a name that names none) each file is read in the
    // character set its Charset line names, the point file and the object file alike; without
    // one, or with "Neutral", in the system's codec. A codec chosen is used whatever the file
    // says.
    void fileCharset_data()
    {
        QTest::addColumn<QByteArray>("fileEncoding");
        QTest::addColumn<QByteArray>("chosen");
        // The codec the names are read with; empty for the one the file names.
        QTest::addColumn<QByteArray>("readWith");
        QTest::newRow("WindowsCyrillic, Default") << QByteArray("CP1251") << QByteArray("Default") << QByteArray();
        QTest::newRow("WindowsCyrillic, Windows-1251 chosen")
            << QByteArray("CP1251") << QByteArray("Windows-1251") << QByteArray();
        QTest::newRow("WindowsCyrillic, IBM866 chosen")
            << QByteArray("CP1251") << QByteArray("IBM866") << QByteArray("IBM866");
        QTest::newRow("WindowsCyrillic, a name that names no codec")
            << QByteArray("CP1251") << QByteArray("Кириллица") << QByteArray();
        QTest::newRow("ISO8859_5, Default") << QByteArray("ISO-8859-5") << QByteArray("Default") << QByteArray();
        QTest::newRow("CodePage855, Default") << QByteArray("CP855") << QByteArray("Default") << QByteArray();
        QTest::newRow("Neutral, Default") << QByteArray("UTF-8") << QByteArray("Default") << QByteArray("locale");
    }

    void fileCharset()
    {
        QFETCH(QByteArray, fileEncoding);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, readWith);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QStringList encoding = { QStringLiteral("-lco"), QStringLiteral("ENCODING=") + fileEncoding };
        QString failure = mifFromGeoJson(folder, QStringLiteral("plots"), charsetPlotsGeoJson, encoding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = mifFromGeoJson(folder, QStringLiteral("marks"), charsetMarksGeoJson, encoding);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString mif = folder + QStringLiteral("/plots.mif");
        QVector<PeerObject> peer;
        failure = ogrinfoObjects(mif, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVector<PeerObject> peerMarks;
        failure = ogrinfoObjects(folder + QStringLiteral("/marks.mif"), peerMarks);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The names as the peer reads them, in the file's character set, then as the codec
        // read with makes of their bytes.
        QTextCodec* fileCodec = QTextCodec::codecForName(fileEncoding);
        QTextCodec* reader = readWith == "locale" ? QTextCodec::codecForLocale() : QTextCodec::codecForName(readWith);
        auto read
            = [&](const QString& name) { return reader ? reader->toUnicode(fileCodec->fromUnicode(name)) : name; };
        QStringList names;
        for (const PeerObject& object : qAsConst(peer))
            names.append(read(object.values.value(0)));
        QCOMPARE(peer.size(), 2);
        QCOMPARE(peer.at(0).values.value(0), QStringLiteral("Дорога №2"));
        QCOMPARE(peerMarks.at(0).values.value(0), QStringLiteral("т1"));

        MifImport importer;
        configure(importer, mif, true, true);
        importer.pointFileName = folder + QStringLiteral("/marks.mif");
        importer.setEncoding(chosen);
        QVERIFY(importer.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QStringList defs;
        for (const DefPolygon& object : qAsConst(m_result))
            defs.append(object.def);
        QCOMPARE(defs, names);
        QCOMPARE(defsOf(m_result.at(1).contours.at(0)), QStringList({ "н3", "н4", read("т1"), "н5", "н3" }));
    }

    // Rectangles, arcs, ellipses, multipoints and texts, as MapInfo writes them, become no
    // object: they are told by kind with their count in every setting of the name searches,
    // and the objects beside them read as ogrinfo reads them. A point is a marker whose name
    // the point search reads, and is not told.
    void skippedShapes_data()
    {
        QTest::addColumn<QByteArray>("shapes");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QString>("told");
        const QByteArray rect = "Rect 100 200 120 230\n    Pen (1,2,0)\n    Brush (2,16777215,0)\n";
        const QByteArray roundRect = "Roundrect 100 200 120 230\n    5\n    Pen (1,2,0)\n    Brush (2,16777215,0)\n";
        const QByteArray arc = "Arc 100 200 120 230\n    0 90\n    Pen (1,2,0)\n";
        const QByteArray ellipse = "Ellipse 100 200 120 230\n    Pen (1,2,0)\n    Brush (2,16777215,0)\n";
        const QByteArray multipoint = "Multipoint 3\n1 1\n2 2\n3 5\n    Symbol (35,0,12)\n";
        const QByteArray text = "Text\n    \"ЗУ1\"\n    110 210 120 215\n    Font (\"Arial\",0,0,0)\n";
        const QByteArray point = "Point 10 10\n    Symbol (35,0,12)\n";
        QTest::newRow("all four shapes") << rect + roundRect + arc + ellipse << 4
                                         << "Rect: 1, RoundRect: 1, Arc: 1, Ellipse: 1";
        QTest::newRow("one rectangle") << rect << 1 << "Rect: 1";
        QTest::newRow("keywords in capitals") << rect.toUpper() + ellipse.toUpper() << 2 << "Rect: 1, Ellipse: 1";
        QTest::newRow("a text") << text << 1 << "Text: 1";
        QTest::newRow("a text on its keyword's line")
            << QByteArray("Text \"Дом\"\n    110 210 120 215\n") << 1 << "Text: 1";
        QTest::newRow("a multipoint") << multipoint << 1 << "Multipoint: 1";
        QTest::newRow("multipoints in capitals") << multipoint.toUpper() + multipoint << 2 << "Multipoint: 2";
        QTest::newRow("every kind, in the order of the line")
            << text + multipoint + ellipse + text + arc + roundRect + rect << 7
            << "Rect: 1, RoundRect: 1, Arc: 1, Ellipse: 1, Multipoint: 1, Text: 2";
        QTest::newRow("a point beside a text") << point + text << 2 << "Text: 1";
        QTest::newRow("a point alone") << point << 1 << "";
    }

    void skippedShapes()
    {
        QFETCH(QByteArray, shapes);
        QFETCH(int, objects);
        QFETCH(QString, told);
        const QByteArray region = "Region 1\n  4\n0 0\n10 0\n10 10\n0 10\n    Pen (1,2,0)\n";
        // A record for each object before the region, and one for the region.
        const QString mif = writeDrawing(
            QStringLiteral("shapes"), mifPeerHeader + shapes + region, QByteArray("\"Ф\"\n").repeated(objects + 1));
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(mif, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The peer makes polygons, lines and points of them: nothing is passed over unseen.
        QCOMPARE(peer.size(), objects + 1);
        const QStringList status = told.isEmpty() ? QStringList() : QStringList(skippedObjectsLine(mif, told));
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                const QString at = QStringLiteral("points %1, objects %2: ").arg(pointSearch).arg(objectSearch);
                MifImport reader;
                configure(reader, mif, pointSearch, objectSearch);
                QVERIFY2(reader.importMap(), qPrintable(at));
                QCOMPARE(takeReaderStatus(), status);
                QCOMPARE(m_result.size(), 1);
                const QString difference = differenceFromPeer(contourPoints(m_result.at(0)), peer.last());
                QVERIFY2(difference.isEmpty(), qPrintable(at + difference));
                QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
            }
        }
    }

    // A multi-line of one part, as ogr2ogr writes a GPX track or a one-part line of a GIS
    // export, is one object of one contour, as ogrinfo reads it.
    void oneSectionMultiLine_data()
    {
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("name");
        for (const bool cp1251 : { false, true }) {
            const QStringList encoding = cp1251 ? QStringList({ "-lco", "ENCODING=CP1251" }) : QStringList();
            const QByteArray codec = cp1251 ? "Windows-1251" : "UTF-8";
            // Taken into the plan's metres on the way, as a survey's objects are.
            QTest::addRow("GPX track, %s", codec.constData())
                << "track.gpx" << QByteArray(trackGpx) << QStringList({ "tracks", "-t_srs", "EPSG:32637" }) + encoding
                << codec << "Обход границы";
            QTest::addRow("GeoJSON, %s", codec.constData())
                << "lines.geojson" << QByteArray(multiLinesGeoJson) << encoding << codec << "Дорога";
        }
    }

    void oneSectionMultiLine()
    {
        QFETCH(QString, inputName);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, name);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString failure = mifFrom(folder, QStringLiteral("lines"), inputName, input, options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString mif = folder + QStringLiteral("/lines.mif");
        QVERIFY(readFile(mif).contains("\nPLINE MULTIPLE 1\n"));
        QVector<PeerObject> peer;
        const QString peerFailure = ogrinfoObjects(mif, peer);
        QVERIFY2(peerFailure.isEmpty(), qPrintable(peerFailure));
        for (const bool pointSearch : { false, true }) {
            MifImport reader;
            configure(reader, mif, pointSearch, true);
            reader.setEncoding(encoding);
            QVERIFY(reader.importMap());
            QCOMPARE(takeReaderStatus(), QStringList());
            QCOMPARE(m_result.size(), peer.size());
            QCOMPARE(m_result.at(0).def, name);
            for (int i = 0; i < m_result.size(); ++i) {
                const QString difference = differenceFromPeer(contourPoints(m_result.at(i)), peer.at(i));
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            }
            QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2", "н3" }));
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
        }
    }

    // A whole MIF whose last line, a whole style clause, lacks its line end is whole when its
    // MID records show that no object is missing; a clause cut short, or one without a MID
    // file to count, is a cut.
    void unendedStyleLine_data()
    {
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<bool>("withMid");
        QTest::addColumn<bool>("whole");
        const QList<QPair<const char*, bool>> clauses = { { "    Pen (1,2,0)", true },
            { "    Brush (2,16777215,0)", true }, { "Brush (1,0)", true }, { "  Symbol (35,0,12)", true },
            { "  Symbol (\"pin.bmp\",255,24,0)", true }, { "  Symbol (40,255,12,\"Map Symbols\",0,0)", true },
            { "  Font (\"Arial, Cyr\",0,9,0)", true }, { "  FONT (\"Arial\",0,9,0,16777215)", true },
            { "    Center 5 5", true }, { "    CENTER 2.5\t-1e3", true }, { "    Smooth", true },
            { "    Pen (1,2,", false }, { "    Pen (1,2,0", false }, { "    Pen (1,2)", false },
            { "    Brush (2", false }, { "  Font (\"Arial, Cy", false }, { "  Font (\"Arial\",0,9)", false },
            { "    Center 5", false }, { "    Center 5 x", false }, { "    Center 5 5 5", false },
            { "    Center", false }, { "    Smoo", false }, { "    Smooth 1", false }, { "    Pen", false } };
        for (const auto& clause : clauses) {
            for (const bool mid : { true, false })
                QTest::addRow("%s, MID %d", clause.first, mid)
                    << QByteArray(clause.first) << mid << (clause.second && mid);
        }
    }

    void unendedStyleLine()
    {
        QFETCH(QByteArray, last);
        QFETCH(bool, withMid);
        QFETCH(bool, whole);
        const QByteArray mif = mifHeader + "Line 0 0 1 1\n    Pen (1,2,0)\nRegion 1\n 4\n0 0\n5 0\n5 5\n0 0\n" + last;
        const QString path = writeDrawing(QStringLiteral("unended"), mif, "\"A\"\n\"B\"\n");
        if (!withMid)
            QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("unended.mid"))));
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                const QString at = QStringLiteral("points %1, objects %2: ").arg(pointSearch).arg(objectSearch);
                MifImport reader;
                configure(reader, path, pointSearch, objectSearch);
                const bool read = reader.importMap();
                const QStringList status = takeReaderStatus();
                // Without a MID file the names cannot be searched at all.
                if (!withMid && (pointSearch || objectSearch)) {
                    QVERIFY2(!read && !reader.fileCut(), qPrintable(at + status.join('|')));
                    continue;
                }
                if (whole) {
                    QVERIFY2(read && status.isEmpty(), qPrintable(at + status.join('|')));
                    QCOMPARE(m_result.size(), 2);
                    QCOMPARE(m_result.at(1).def, objectSearch ? QStringLiteral("B") : QStringLiteral(":ЗУ2"));
                } else {
                    QVERIFY2(!read && reader.fileCut(), qPrintable(at + status.join('|')));
                    QCOMPARE(status, QStringList(cutDrawingLine(path, mif.count('\n') + 1)));
                }
            }
        }
        // One object more in the MIF file than records: the MID file was cut.
        if (!whole)
            return;
        writeDrawing(QStringLiteral("unended"), mif, "\"A\"\n");
        MifImport shorter;
        configure(shorter, path);
        QVERIFY(!shorter.importMap());
        QVERIFY(shorter.fileCut());
        QCOMPARE(takeReaderStatus(), QStringList(cutDrawingLine(m_dir.filePath(QStringLiteral("unended.mid")), 2)));
    }

    // A MIF file cut anywhere before its objects, in its header or its Data line, is told as cut
    // in every setting of the name searches.
    void cutBeforeData()
    {
        const QByteArray mif = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nColumns 1\n  name "
                               "Char(10)\nData\n\nLine 0 0 1 1\n";
        const int dataEnd = mif.indexOf("Data\n") + 5;
        for (int size = 0; size <= dataEnd; ++size) {
            const QString path = writeDrawing(QStringLiteral("header"), mif.left(size), "\"A\"\n");
            for (const bool pointSearch : { false, true }) {
                for (const bool objectSearch : { false, true }) {
                    const QString at = QStringLiteral("cut at %1, points %2, objects %3: ")
                                           .arg(size)
                                           .arg(pointSearch)
                                           .arg(objectSearch);
                    MifImport reader;
                    configure(reader, path, pointSearch, objectSearch);
                    QVERIFY2(!reader.importMap(), qPrintable(at));
                    const QStringList status = takeReaderStatus();
                    QVERIFY2(reader.fileCut() && status.size() == 1
                            && status.first().startsWith(
                                QStringLiteral("Ошибка: файл обрезан, чтение остановлено в строке ")),
                        qPrintable(at + status.join('|')));
                    QVERIFY2(status.first().contains(QDir::toNativeSeparators(path)), qPrintable(at + status.first()));
                }
            }
        }
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QChar>("delimiter");
        QTest::newRow("lower case") << QByteArray("version 300\ncharset \"WindowsCyrillic\"\ndelimiter \",\"\n") << true
                                    << QChar(',');
        QTest::newRow("semicolon") << QByteArray("VERSION 450\nCHARSET \"Neutral\"\nDELIMITER \";\"\n") << true
                                   << QChar(';');
        QTest::newRow("tabs between") << QByteArray("Version\t300\nCharset\t\"Neutral\"\nDelimiter\t\t\";\"\n") << true
                                      << QChar(';');
        QTest::newRow("quoted tab") << QByteArray("Version 300\nCharset \"Neutral\"\nDelimiter \"\t\"\n") << true
                                    << QChar('\t');
        // The format's default is a tab.
        QTest::newRow("no delimiter line")
            << QByteArray("Version 300\nCharset \"Neutral\"\nColumns 1\n") << true << QChar('\t');
        // Column definitions are no header lines, whatever the columns are named.
        QTest::newRow("column named Delimiter") << QByteArray(
            "Version 300\nCharset \"Neutral\"\nDelimiter \";\"\nColumns 2\n  Delimiter Char(5)\n  "
            "columns Integer\n") << true << QChar(';');
        // Written by hand, the Charset line is left out as often as not.
        QTest::newRow("no Charset line") << QByteArray("Version 300\nDelimiter \";\"\n") << true << QChar(';');
        QTest::newRow("Charset line after the Delimiter line")
            << QByteArray("Version 300\nDelimiter \";\"\nCharset \"WindowsCyrillic\"\n") << true << QChar(';');
        QTest::newRow("version line alone") << QByteArray("VERSION 650\n") << true << QChar('\t');
        QTest::newRow("delimiter after other lines")
            << QByteArray("Version 300\nCharset \"Neutral\"\nUnique 2\nDelimiter \";\"\n") << true << QChar(';');
        QTest::newRow("version with more")
            << QByteArray("Version 300 1\nCharset \"Neutral\"\nDelimiter \",\"\n") << false << QChar(',');
        QTest::newRow("empty delimiter") << QByteArray("Version 300\nCharset \"Neutral\"\nDelimiter \"\"\n") << false
                                         << QChar(',');
        QTest::newRow("empty file") << QByteArray() << false << QChar(',');
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4) << false << QChar(',');
    }

    void header()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, valid);
        QFETCH(QChar, delimiter);
        const QString mif
            = writeDrawing(QStringLiteral("head"), head + "Columns 1\n  name Char(10)\nData\nLine 0 0 1 1\n",
                "\"a;b\"" + QByteArray(1, char(delimiter.unicode())) + "x\n");
        Reader reader;
        configure(reader, mif);
        reader.searchObjectDefs = true;
        QCOMPARE(reader.importMap(), valid);
        if (valid) {
            QCOMPARE(reader.delimiter, delimiter);
            QCOMPARE(takeReaderStatus(), QStringList());
            QCOMPARE(m_result.size(), 1);
            QCOMPARE(m_result.at(0).def, QStringLiteral("a;b"));
        } else {
            QCOMPARE(takeReaderStatus(),
                QStringList(
                    QStringLiteral("Ошибка. Файл %1 не соответствует формату MIF").arg(QDir::toNativeSeparators(mif))));
            QVERIFY(m_result.isEmpty());
        }
    }

    void extractDef_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("def");
        QTest::newRow("quoted with comma") << "   \"Участок, 1\",5"
                                           << "Участок, 1";
        QTest::newRow("unquoted with blanks") << "н12   ,7"
                                              << "н12";
        QTest::newRow("empty quotes") << "\"\",7"
                                      << "";
        QTest::newRow("quote inside") << "ab\"c,d\"e,f"
                                      << "abc,d";
        QTest::newRow("only field") << "  one two  "
                                    << "one two";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("unclosed quote") << "\"abc,def"
                                        << "abc,def";
        // As ogr2ogr writes a quote inside a name.
        QTest::newRow("doubled quotes") << "\"ЗУ \"\"шестой\"\"\",1"
                                        << "ЗУ \"шестой\"";
        QTest::newRow("doubled quote at the start") << "\"\"\"a\"\", b\",1"
                                                    << "\"a\", b";
        QTest::newRow("empty quotes then more") << "\"\"x,1"
                                                << "";
    }

    void extractDef()
    {
        QFETCH(QString, record);
        QFETCH(QString, def);
        MifImport reader;
        QCOMPARE(reader.extractDef(record), def);
    }

    // The MID file is found beside its MIF file whatever the case of its extension: the one
    // that mirrors the MIF file's case first, else the only one that differs from it in case.
    // Several that differ only in case are told, in every setting of the name searches.
    void midFileWhateverItsCase_data()
    {
        QTest::addColumn<QString>("mifName");
        QTest::addColumn<QStringList>("midNames");
        // The MID file whose records are read; -1 for none, -2 for several told.
        QTest::addColumn<int>("found");
        QTest::newRow("capitals") << "PLOTS.MIF" << QStringList({ "PLOTS.MID" }) << 0;
        QTest::newRow("capital MIF, small mid") << "PLOTS.MIF" << QStringList({ "PLOTS.mid" }) << 0;
        QTest::newRow("mixed") << "Plots.Mif" << QStringList({ "Plots.mID" }) << 0;
        QTest::newRow("last letter mirrored") << "plan.MIF" << QStringList({ "plan.MId" }) << 0;
        QTest::newRow("small pair") << "plots.mif" << QStringList({ "plots.mid" }) << 0;
        QTest::newRow("mirror first") << "PLOTS.MIF" << QStringList({ "PLOTS.mid", "PLOTS.MID" }) << 1;
        QTest::newRow("several") << "PLOTS.MIF" << QStringList({ "PLOTS.mid", "PLOTS.Mid" }) << -2;
        QTest::newRow("name differs too") << "PLOTS.MIF" << QStringList({ "plots.MID" }) << -1;
        QTest::newRow("no extension") << "PLOTF" << QStringList({ "PLOTd" }) << 0;
    }

    void midFileWhateverItsCase()
    {
        QFETCH(QString, mifName);
        QFETCH(QStringList, midNames);
        QFETCH(int, found);
        QTemporaryDir dir(m_dir.filePath(QStringLiteral("case-XXXXXX")));
        const QString mif = dir.filePath(mifName);
        const QByteArray lines = "Line 0 0 1 1\nLine 5 5 6 6\n";
        for (int i = 0; i < midNames.size(); ++i)
            writeFile(dir.filePath(midNames.at(i)), "\"a" + QByteArray::number(i) + "\"\n\"b\"\n");
        QString several;
        if (found == -2) {
            QStringList paths;
            for (const QString& name : qAsConst(midNames))
                paths.append(dir.filePath(name));
            std::sort(paths.begin(), paths.end());
            several = MidRecords::sameButCaseLine(mif, paths);
        }
        for (const bool pointSearch : { false, true }) {
            for (const bool objectSearch : { false, true }) {
                const QString at = QStringLiteral("points %1, objects %2").arg(pointSearch).arg(objectSearch);
                const bool midRead = pointSearch || objectSearch;
                // The whole pair.
                writeFile(mif, mifHeader + lines);
                MifImport whole;
                configure(whole, mif, pointSearch, objectSearch);
                const bool read = whole.importMap();
                const QStringList status = takeReaderStatus();
                if (found == -2) {
                    QVERIFY2(!read, qPrintable(at));
                    QVERIFY2(status == QStringList(several), qPrintable(at + status.join('|')));
                    continue;
                }
                if (found == -1 && midRead) {
                    QVERIFY2(!read, qPrintable(at));
                    QCOMPARE(status,
                        QStringList(QStringLiteral("Ошибка открытия MID файла ")
                            + QDir::toNativeSeparators(MidRecords::nameOf(mif))));
                    continue;
                }
                QVERIFY2(read, qPrintable(at + status.join('|')));
                QVERIFY2(status.isEmpty(), qPrintable(at + status.join('|')));
                QCOMPARE(m_result.size(), 2);
                QCOMPARE(m_result.at(0).def,
                    objectSearch ? QStringLiteral("a") + QString::number(found) : QStringLiteral(":ЗУ1"));

                // Cut between its objects: told, from the MID file's count when it is not read.
                writeFile(mif, mifHeader + "Line 0 0 1 1\n");
                MifImport cut;
                configure(cut, mif, pointSearch, objectSearch);
                QCOMPARE(cut.importMap(), found == -1);
                QCOMPARE(cut.fileCut(), found != -1);
                QCOMPARE(takeReaderStatus(),
                    found == -1 ? QStringList() : QStringList(cutDrawingLine(mif, mifHeader.count('\n') + 1)));
            }
        }
    }

    void pointPass_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("mid");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("status");
        QTest::addColumn<QStringList>("vertexDefs");
        // A point whose label is empty is named anew where a vertex meets it.
        QTest::newRow("named and unnamed")
            << QByteArray("Point 0 0\n    Symbol (35,0,12)\nRegion 1\n 4\n0 0\n5 0\n5 5\n0 0\nPoint 5 5\n")
            << QByteArray("\"A\",1\n\"R\",2\n\"\",3\n") << true << QStringList() << QStringList({ "A", "н1", "н2", "A" });
        // The drawing's own "н1" names its corner, and no other corner is named so.
        QTest::newRow("label meets a generated name")
            << QByteArray("Region 1\n 5\n100 200\n120 200\n120 220\n100 220\n100 200\nPoint 100 200\n")
            << QByteArray("\"R\"\n\"н1\"\n") << true << QStringList() << QStringList({ "н1", "н2", "н3", "н4", "н1" });
        // Two labels at one place: the first names the corner, the other is still the drawing's.
        QTest::newRow("labels at one place") << QByteArray(
            "Region 1\n 5\n100 200\n120 200\n120 220\n100 220\n100 200\nPoint 100 200\nPoint 100.005 200\n")
                                             << QByteArray("\"R\"\n\"н1\"\n\"н2\"\n") << true << QStringList()
                                             << QStringList({ "н1", "н3", "н4", "н5", "н1" });
        QTest::newRow("label at another place")
            << QByteArray("Region 1\n 5\n100 200\n120 200\n120 220\n100 220\n100 200\nPoint 5 5\n")
            << QByteArray("\"R\"\n\"н2\"\n") << true << QStringList() << QStringList({ "н1", "н3", "н4", "н5", "н1" });
        // A name the drawing gives two places names the first; the other point is named anew,
        // which is told. A corner drawn twice a centimetre or two apart is one point.
        QTest::newRow("one name at two places")
            << QByteArray("Region 1\n 5\n100 200\n120 200\n120 220\n100 220\n100 200\nPoint 100 200\nPoint 120 220\n")
            << QByteArray("\"R\"\n\"н1\"\n\"н1\"\n") << true
            << QStringList(repeatedPointNamesLine(m_dir.filePath("points.mif"), 1))
            << QStringList({ "н1", "н2", "н3", "н4", "н1" });
        QTest::newRow("one name at a corner drawn twice")
            << QByteArray("Region 1\n 5\n100 200\n120 200\n120 220\n100 220\n100 200\nPoint 100 200\n"
                          "Point 100.012 200.009\n")
            << QByteArray("\"R\"\n\"н1\"\n\"н1\"\n") << true << QStringList()
            << QStringList({ "н1", "н2", "н3", "н4", "н1" });
        QTest::newRow("bad point") << QByteArray("Point 0 0\nPoint 1 x\n") << QByteArray("\"A\"\n\"B\"\n") << false
                                   << QStringList(QStringLiteral("Ошибка чтения координат точки из строки: 6"))
                                   << QStringList();
        QTest::newRow("point without y") << QByteArray("Point 7\n") << QByteArray("\"A\"\n") << false
                                         << QStringList(QStringLiteral("Ошибка чтения координат точки из строки: 5"))
                                         << QStringList();
        // A blank record is an empty value: the point stays unnamed, and the vertex on it too.
        QTest::newRow("blank record for a point")
            << QByteArray("Point 0 0\nPoint 5 0\nRegion 1\n 4\n0 0\n5 0\n5 5\n0 0\n") << QByteArray("\"A\"\n\n\"R\"\n")
            << true << QStringList() << QStringList({ "A", "н1", "н2", "A" });
        QTest::newRow("blank record for another object")
            << QByteArray("Point 0 0\nText \"x\"\n 1 1 2 2\nRegion 1\n 4\n0 0\n5 0\n5 5\n0 0\n")
            << QByteArray("\"A\"\n  \n\"R\"\n") << true
            << QStringList(skippedObjectsLine(m_dir.filePath("points.mif"), QStringLiteral("Text: 1")))
            << QStringList({ "A", "н1", "н2", "A" });
        QTest::newRow("record left after a blank one")
            << QByteArray("Point 0 0\nPoint 1 1\n") << QByteArray("\"A\"\n\n\"C\"\n") << false
            << QStringList(cutDrawingLine(m_dir.filePath("points.mif"), 6)) << QStringList();
    }

    void pointPass()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, mid);
        QFETCH(bool, ok);
        QFETCH(QStringList, status);
        QFETCH(QStringList, vertexDefs);
        const QString mif = writeDrawing(QStringLiteral("points"), mifHeader + body, mid);
        MifImport reader;
        configure(reader, mif);
        reader.searchPointDefs = true;
        QCOMPARE(reader.importMap(), ok);
        QCOMPARE(takeReaderStatus(), status);
        if (ok) {
            QCOMPARE(m_result.size(), 1);
            QCOMPARE(defsOf(m_result.at(0).contours.at(0)), vertexDefs);
        } else {
            QVERIFY(m_result.isEmpty());
        }
    }

    // Broken object drawings: the line of the fault is reported, the objects before it are kept,
    // and counts the file does not hold cost nothing.
    void brokenObjects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("mid");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QString>("firstDef");
        const QByteArray ab = "\"A\"\n\"B\"\n\"C\"\n";
        QTest::newRow("polyline of one vertex") << QByteArray("Line 0 0 1 1\nPline 1\n5 5\n") << ab << false
                                                << "Ошибка чтения полилинии из строки: 6" << 2 << "A";
        QTest::newRow("count on its own line") << QByteArray("Pline\n3\n0 0\n1 1\n2 2\n") << ab << false
                                               << "Ошибка чтения полилинии из строки: 5" << 1 << "";
        QTest::newRow("region polygon of two")
            << QByteArray("Region 1\n 2\n0 0\n1 1\n") << ab << false << "Ошибка чтения области из строки: 6" << 1 << "";
        QTest::newRow("decimal comma") << QByteArray("Line 0,5 0 1 1\n") << ab << false
                                       << "Ошибка чтения линии из строки: 5" << 0 << "";
        QTest::newRow("line of three numbers")
            << QByteArray("Line 0 0 1\n") << ab << false << "Ошибка чтения линии из строки: 5" << 0 << "";
        QTest::newRow("not a number") << QByteArray("Line nan 0 1 1\n") << ab << false
                                      << "Ошибка чтения линии из строки: 5" << 0 << "";
        QTest::newRow("infinite vertex") << QByteArray("Line 0 0 1 1\nPline 2\n0 0\ninf 1\n") << ab << false
                                         << "Ошибка чтения полилинии из строки: 8" << 2 << "A";
        // A count the file does not hold runs into its end, which is where it was cut.
        QTest::newRow("huge vertex count") << QByteArray("Pline 2000000000\n0 0\n1 1\n") << ab << false
                                           << cutDrawingLine(m_dir.filePath("objects.mif"), 7) << 1 << "";
        QTest::newRow("huge polygon count") << QByteArray("Region 2000000000\n 3\n0 0\n1 0\n1 1\n") << ab << false
                                            << cutDrawingLine(m_dir.filePath("objects.mif"), 9) << 1 << "";
        QTest::newRow("huge section count") << QByteArray("Pline Multiple 2000000000\n 2\n0 0\n1 1\n") << ab << false
                                            << cutDrawingLine(m_dir.filePath("objects.mif"), 8) << 1 << "";
        // As ogr2ogr writes a multi-line of one part.
        QTest::newRow("one section") << QByteArray("Pline Multiple 1\n 2\n0 0\n1 1\n") << QByteArray("\"A\"\n") << true
                                     << "" << 1 << "A";
        QTest::newRow("no sections") << QByteArray("Pline Multiple 0\n") << ab << false
                                     << "Ошибка чтения полилинии из строки: 5" << 1 << "";
        QTest::newRow("count beyond int") << QByteArray("Pline 99999999999\n0 0\n1 1\n") << ab << false
                                          << "Ошибка чтения полилинии из строки: 5" << 1 << "";
        QTest::newRow("vertex of three numbers")
            << QByteArray("Pline 2\n0 0 0\n1 1\n") << ab << false << "Ошибка чтения полилинии из строки: 6" << 1 << "";
        // A blank record in the middle is an empty value: the object's name is made.
        QTest::newRow("blank record") << QByteArray("Line 0 0 1 1\nLine 2 2 3 3\nLine 4 4 5 5\n")
                                      << QByteArray("\"A\"\n\n\"C\"\n") << true
                                      << unnamedObjectsLine(m_dir.filePath("objects.mif"), 1) << 3 << "A";
        QTest::newRow("blank record of an unread object") << QByteArray("Line 0 0 1 1\nPoint 2 2\nLine 4 4 5 5\n")
                                                          << QByteArray("\"A\"\n  \n\"C\"\n") << true << "" << 2 << "A";
        QTest::newRow("record left after a blank one")
            << QByteArray("Line 0 0 1 1\nLine 2 2 3 3\n") << QByteArray("\"A\"\n\n\"C\"\n") << false
            << cutDrawingLine(m_dir.filePath("objects.mif"), 6) << 2 << "A";
        QTest::newRow("collection") << QByteArray("Line 0 0 1 1\nCollection 2\nLine 5 5 6 6\n") << ab << true
                                    << "Ошибка в стоке 6. Коллекции в MIF файлах не поддерживаются." << 1 << "A";
        QTest::newRow("region of no polygons")
            << QByteArray("Region 0\nLine 0 0 1 1\n") << QByteArray("\"A\"\n\"B\"\n") << true << "" << 2 << "A";
        QTest::newRow("styles and blank lines") << QByteArray("\n  Pen (1,2,0)\nLINE 0 0 1 1\n  Pen (1,2,0)\n\n")
                                                << QByteArray("\"A\"\n\n\n") << true << "" << 1 << "A";
        QTest::newRow("data without objects") << QByteArray() << QByteArray() << true << "" << 0 << "";
        // The header alone: the file was cut before its data.
        QTest::newRow("no data line") << QByteArray("-") << QByteArray() << false
                                      << cutDrawingLine(m_dir.filePath("objects.mif"), 3) << 0 << "";
    }

    void brokenObjects()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, mid);
        QFETCH(bool, ok);
        QFETCH(QString, status);
        QFETCH(int, objects);
        QFETCH(QString, firstDef);
        // "-" stands for the header without its Data line.
        const QByteArray content = body == "-" ? mifHeader.left(mifHeader.indexOf("Data")) : mifHeader + body;
        const QString mif = writeDrawing(QStringLiteral("objects"), content, mid);
        MifImport reader;
        configure(reader, mif);
        reader.objectPref = QString();
        reader.objectStartNum = 0;
        reader.searchObjectDefs = true;
        QCOMPARE(reader.importMap(), ok);
        QCOMPARE(takeReaderStatus(), status.isEmpty() ? QStringList() : QStringList(status));
        QCOMPARE(reader.fileCut(), status.contains(QStringLiteral("файл обрезан")));
        QCOMPARE(m_result.size(), objects);
        if (objects > 0)
            QCOMPARE(m_result.at(0).def, firstDef);
    }

    // A region's rings, as surveyors write them by hand with or without the first corner
    // repeated, close on their first corner as ogrinfo reads them: a last corner elsewhere keeps
    // a name of its own, and no name stands at two places.
    void regionRingsCloseOnTheirFirstCorner_data()
    {
        QTest::addColumn<QByteArray>("region");
        QTest::addColumn<QStringList>("defs");
        // Whether ogrinfo reads the same vertices: it closes a ring that ends within the
        // tolerance of its start on one more copy of the start, where the ring already ends
        // on the same point.
        QTest::addColumn<bool>("likePeer");
        QTest::newRow("first corner repeated")
            << QByteArray("Region 1\n  5\n100 200\n120 200\n120 220\n100 220\n100 200\n")
            << QStringList({ "н1 н2 н3 н4 н1" }) << true;
        QTest::newRow("first corner not repeated") << QByteArray("Region 1\n  4\n100 200\n120 200\n120 220\n100 220\n")
                                                   << QStringList({ "н1 н2 н3 н4 н1" }) << true;
        QTest::newRow("triangle not repeated")
            << QByteArray("Region 1\n  3\n0 0\n5 0\n0.5 0.5\n") << QStringList({ "н1 н2 н3 н1" }) << true;
        QTest::newRow("two rings, neither repeated")
            << QByteArray("Region 2\n  3\n0 0\n5 0\n0.5 0.5\n  4\n10 10\n11 10\n11 11\n10 11\n")
            << QStringList({ "н1 н2 н3 н1", "н4 н5 н6 н7 н4" }) << true;
        QTest::newRow("hole not repeated, outer ring repeated")
            << QByteArray("Region 2\n  5\n0 0\n10 0\n10 10\n0 10\n0 0\n  3\n2 2\n4 2\n4 4\n")
            << QStringList({ "н1 н2 н3 н4 н1", "н5 н6 н7 н5" }) << true;
        QTest::newRow("first corner repeated within the tolerance")
            << QByteArray("Region 1\n  5\n100 200\n120 200\n120 220\n100 220\n100.005 200\n")
            << QStringList({ "н1 н2 н3 н4 н1" }) << false;
    }

    void regionRingsCloseOnTheirFirstCorner()
    {
        QFETCH(QByteArray, region);
        QFETCH(QStringList, defs);
        QFETCH(bool, likePeer);
        const QString mif = writeDrawing(QStringLiteral("region"), mifPeerHeader + region, "\"R\"\n");
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(mif, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(peer.size(), 1);
        for (const bool pointSearch : { false, true }) {
            MifImport reader;
            configure(reader, mif, pointSearch, true);
            QVERIFY(reader.importMap());
            QCOMPARE(takeReaderStatus(), QStringList());
            QCOMPARE(m_result.size(), 1);
            QCOMPARE(m_result.at(0).def, QStringLiteral("R"));
            QStringList read;
            for (const QVector<DefPoint>& contour : qAsConst(m_result.at(0).contours))
                read.append(defsOf(contour).join(QLatin1Char(' ')));
            QCOMPARE(read, defs);
            QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
            const QString difference = differenceFromPeer(contourPoints(m_result.at(0)), peer.at(0));
            if (likePeer) {
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            } else {
                // The closing vertex keeps the coordinates the drawing gives it.
                QCOMPARE(m_result.at(0).contours.at(0).last().x, 100.005);
                QCOMPARE(peer.at(0).parts.at(0).size(), m_result.at(0).contours.at(0).size() + 1);
            }
        }
    }

    // Named points are kept only while they alone could still fit: a drawing of many stops
    // with the size line long before its end, though its one line would fit.
    void keptPointsAreBounded()
    {
        QByteArray body = "Line 0 0 1 1\n";
        QByteArray mid = "\"Дорога\"\n";
        const int many = 400;
        for (int i = 0; i < many; ++i) {
            body += "Point " + QByteArray::number(100 + i) + " 100.5\n";
            mid += "\"Участок " + QByteArray::number(i) + "\"\n";
        }
        const QString mif = writeDrawing(QStringLiteral("points"), mifHeader + body, mid);
        ObjectResultWriter writer;
        writer.limit = 8000;
        MifImport reader;
        configure(reader, mif);
        reader.searchPointDefs = true;
        reader.resultWriter = &writer;
        QVERIFY(!reader.importMap());
        QVERIFY(reader.resultTooBig());
        QCOMPARE(takeReaderStatus(), QStringList(writer.tooBigLine()));
        QVERIFY(reader.points.size() < many / 2);

        MifImport plain;
        configure(plain, mif);
        plain.resultWriter = &writer;
        QVERIFY(plain.importMap());
        QCOMPARE(m_result.size(), 1);
    }

    // A collection ends both passes over the drawing: it is told once.
    void collectionIsToldOnce()
    {
        const QString mif = writeDrawing(QStringLiteral("collection"),
            mifHeader + "Point 5 5\nLine 0 0 1 1\nCollection 2\nLine 5 5 6 6\n", "\"A\"\n\"B\"\n\"C\"\n\"D\"\n");
        MifImport reader;
        configure(reader, mif);
        reader.searchPointDefs = true;
        reader.searchObjectDefs = true;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(),
            QStringList(QStringLiteral("Ошибка в стоке 7. Коллекции в MIF файлах не поддерживаются.")));
        QCOMPARE(m_result.size(), 1);
    }

    // A quoted field may hold a line end (MapInfo's readers allow it): its record is one
    // record, read or counted, in every setting of the name searches. A doubled quote inside
    // the field, or a quote inside an unquoted field, opens nothing.
    void quotedLineEndsInRecords_data()
    {
        QTest::addColumn<bool>("objectSearch");
        QTest::addColumn<QByteArray>("mid");
        QTest::addColumn<QStringList>("defs");
        const QByteArray mid = "\"Уч\n1\",\"a\"\"\nb\"\n  \"Уч2\";1\nУч\"3,x\n\"Уч4\",\"\n\n\"\n";
        QTest::newRow("names read") << true << mid << QStringList({ "Уч\n1", "Уч2", "Уч3,x", "Уч4" });
        QTest::newRow("records counted") << false << mid << QStringList({ ":ЗУ1", ":ЗУ2", ":ЗУ3", ":ЗУ4" });
        QTest::newRow("semicolon delimiter, names read")
            << true << QByteArray("\"Уч\n1\";\"a;\nb\"\nУч2\nУч3\n\"Уч4\"\n")
            << QStringList({ "Уч\n1", "Уч2", "Уч3", "Уч4" });
    }

    void quotedLineEndsInRecords()
    {
        QFETCH(bool, objectSearch);
        QFETCH(QByteArray, mid);
        QFETCH(QStringList, defs);
        QByteArray mif = "Version 300\nCharset \"Neutral\"\nDelimiter \"";
        mif += mid.contains(';') && !mid.contains(',') ? ";" : ",";
        mif += "\"\nData\n";
        for (int i = 0; i < 4; ++i)
            mif += "Line " + QByteArray::number(i) + " 0 " + QByteArray::number(i) + " 1\n";
        MifImport reader;
        configure(reader, writeDrawing(QStringLiteral("quoted"), mif, mid));
        reader.searchObjectDefs = objectSearch;
        QVERIFY(reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList());
        QStringList read;
        for (const DefPolygon& object : qAsConst(m_result))
            read.append(object.def);
        QCOMPARE(read, defs);

        // One object more than records: the MID file ran short, at the line after its last.
        MifImport longer;
        configure(longer, writeDrawing(QStringLiteral("quoted"), mif + "Line 9 0 9 1\n", mid));
        longer.searchObjectDefs = objectSearch;
        QVERIFY(!longer.importMap());
        QCOMPARE(takeReaderStatus(),
            QStringList(cutDrawingLine(m_dir.filePath(QStringLiteral("quoted.mid")), mid.count('\n') + 1)));
    }

    // A MIF or MID file cut at any byte of its last lines is told and read no further; the
    // whole pair reads as before.
    void cutDrawing_data()
    {
        QTest::addColumn<bool>("cutMid");
        QTest::addColumn<bool>("pointSearch");
        QTest::newRow("MIF, objects named by MID") << false << false;
        QTest::newRow("MIF, points searched too") << false << true;
        QTest::newRow("MID, objects named by it") << true << false;
        QTest::newRow("MID, points searched too") << true << true;
    }

    void cutDrawing()
    {
        QFETCH(bool, cutMid);
        QFETCH(bool, pointSearch);
        // The last vertex's y reads as a number however it is cut; so does the last name.
        const QByteArray mif = mifHeader + "Line 0 0 1 1\nPline 3\n0 0\n10.5 0\n10.5 20.25\n";
        const QByteArray mid = "\"A\",1\n\"Bc\",2\n";
        const QByteArray& cutFile = cutMid ? mid : mif;
        const int firstCut = cutMid ? mid.indexOf("\"Bc") : mif.indexOf("Pline");
        for (int size = firstCut; size <= cutFile.size(); ++size) {
            const QByteArray part = cutFile.left(size);
            const QString path = writeDrawing(QStringLiteral("cut"), cutMid ? mif : part, cutMid ? part : mid);
            MifImport reader;
            configure(reader, path);
            reader.searchObjectDefs = true;
            reader.searchPointDefs = pointSearch;
            const QString at = QStringLiteral("cut at byte %1").arg(size);
            const bool whole = size == cutFile.size();
            QVERIFY2(reader.importMap() == whole, qPrintable(at));
            QVERIFY2(reader.fileCut() == !whole, qPrintable(at));
            const QStringList status = takeReaderStatus();
            if (whole) {
                QVERIFY2(status.isEmpty(), qPrintable(at + status.join(QLatin1Char('\n'))));
                QCOMPARE(m_result.size(), 2);
                QCOMPARE(m_result.at(1).def, QStringLiteral("Bc"));
                QCOMPARE(m_result.at(1).contours.at(0).last().y, 20.25);
                continue;
            }
            QVERIFY2(status.size() == 1, qPrintable(at + status.join(QLatin1Char('\n'))));
            QVERIFY2(status.first().startsWith(QStringLiteral("Ошибка: файл обрезан, чтение остановлено в строке ")),
                qPrintable(at + status.first()));
            const QString told = QDir::toNativeSeparators(cutMid ? m_dir.filePath("cut.mid") : path);
            QVERIFY2(status.first().contains(told), qPrintable(at + status.first()));
        }
    }
};

VERDANO_TEST_MAIN(TestMifImport)
#include "tst_mifimport.moc"
