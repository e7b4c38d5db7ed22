/*
 * Tests drive MapImport's importMap through ScriptedImport, a subclass whose point pass adds given
 * named points and whose object pass appends given contours. They check the designations given to
 * vertices and objects, the start numbers left for the next import, the matching tolerance,
 * tie-breaking against the separate PlainNaming model and the result-length limit counted for
 * ObjectResultWriter. They also cover the thinning of the point list, failures to open or read,
 * the choice of encoding and the cutting of overlong lines. Each test calls configure first, which
 * empties the shared m_result, points the reader at it and at a small drawing file in m_dir, and
 * sets the prefixes н and :ЗУ, both numbered from 1.
 */
#include "drawingreadertools.h"
#include "mapimport.h"
#include "objectresultwriter.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Builds a point at (x, y) with designation def; the empty default stands for a point the drawing
// gives without a name.
DefPoint point(double x, double y, const QString& def = QString())
{
    DefPoint p;
    p.def = def;
    p.x = x;
    p.y = y;
    return p;
}

using Contour = QVector<QPointF>;

// A reader whose passes are given by the test: the points it finds and the objects it draws.
class ScriptedImport : public MapImport
{
public:
    // Added to the reader's points on every point pass, which then returns pointPassResult.
    QVector<DefPoint> pointsToFind;
    bool pointPassResult = true;
    QVector<QVector<Contour>> objects; // each contour closed when it returns to its start
    QStringList objectDefs;
    // Counts the point passes importMap ran; the tests expect 0 when searchPointDefs is off or the
    // point file does not open.
    int pointPasses = 0;
    // When set, replaces the scripted object pass, for tests that call the append functions or
    // readInLine themselves.
    std::function<void()> objectPass;

    using MapImport::appendEmptyContour;
    using MapImport::appendEmptyPolygon;
    using MapImport::appendVert;
    using MapImport::codec;
    using MapImport::encoding;
    using MapImport::inStream;
    using MapImport::line;
    using MapImport::lineNum;
    using MapImport::readInLine;
    using MapImport::setLastPolygonDef;

protected:
    bool loadPoints() override
    {
        ++pointPasses;
        points += pointsToFind;
        return pointPassResult;
    }
    bool loadPolygons() override
    {
        // A set objectPass replaces the whole pass and always reports success. Otherwise the
        // scripted loop also stops once atInputEnd() reports true, which
        // countedLengthCoversTheText relies on to see the reading stop early.
        if (objectPass) {
            objectPass();
            return true;
        }
        // Each object stands for the lines a reader would read for it.
        for (int i = 0; i < objects.size() && !atInputEnd(); ++i) {
            appendEmptyPolygon();
            for (const Contour& contour : objects.at(i)) {
                appendEmptyContour();
                for (int k = 0; k < contour.size(); ++k) {
                    // Only the last vertex of a contour of at least two vertices that lies exactly
                    // on the first counts as closing: for {0,0},{10,0},{10,10},{0,10},{0,0} that
                    // is just k = 4.
                    const bool closing = k > 0 && k == contour.size() - 1 && contour.at(k) == contour.first();
                    appendVert(contour.at(k).x(), contour.at(k).y(), closing);
                }
            }
            // value() gives an empty string past the end of objectDefs, so such an object gets a
            // generated designation.
            setLastPolygonDef(objectDefs.value(i));
        }
        return true;
    }
};

// The names the vertices get, by the rule's own steps over one plain sorted list: the lower
// bound, its predecessor, a scan forward and a scan backward, each taking only a strictly
// nearer point; the tolerance applies to the nearest point alone; a new place joins the list
// before the first point not less than it.
class PlainNaming
{
public:
    explicit PlainNaming(QVector<DefPoint> named)
    {
        // Sorting and then comparing each point only with the last one kept drops a point whenever
        // it shares a place with its kept predecessor.
        std::sort(named.begin(), named.end());
        for (const DefPoint& p : qAsConst(named)) {
            if (m_known.isEmpty() || !m_known.last().isSamePlace(p))
                m_known.append(p);
        }
    }

    // Names every vertex of every contour in order and returns one flat list, the same order in
    // which the test collects the reader's names.
    QStringList name(const QVector<QVector<Contour>>& objects)
    {
        QStringList defs;
        for (const QVector<Contour>& object : objects) {
            for (const Contour& contour : object) {
                for (int k = 0; k < contour.size(); ++k) {
                    const bool closing = k > 0 && k == contour.size() - 1 && contour.at(k) == contour.first();
                    // A closing vertex copies its contour's first name: after k names of this
                    // contour that name is k back, e.g. with 4 added it sits at defs.size() - 4.
                    defs.append(closing ? defs.at(defs.size() - k) : vertexName(contour.at(k)));
                }
            }
        }
        return defs;
    }

private:
    QString vertexName(const QPointF& v)
    {
        const int nearest = nearestIndex(v);
        // The tolerance is checked per axis against the nearest known point alone; a farther point
        // within tolerance is never tried.
        if (nearest >= 0 && qAbs(m_known.at(nearest).x - v.x()) <= DefPoint::epsilon
            && qAbs(m_known.at(nearest).y - v.y()) <= DefPoint::epsilon)
            return m_known.at(nearest).def;
        // New places get н plus a counter that skips no names, so the model matches the reader
        // only while the named points carry no names of that form.
        const DefPoint made = point(v.x(), v.y(), QStringLiteral("н%1").arg(m_next++));
        int at = 0;
        // A linear search for the first point not less than the new one keeps m_known sorted for
        // later lookups.
        while (at < m_known.size() && m_known.at(at) < made)
            ++at;
        m_known.insert(at, made);
        return made.def;
    }

    // Returns the index of the nearest known point, or -1 when none is known. Among equally near
    // points the first one weighed wins, because only a strictly smaller distance replaces best.
    int nearestIndex(const QPointF& v) const
    {
        const int n = m_known.size();
        if (n == 0)
            return -1;
        auto distance = [&](int i) {
            const double dx = m_known.at(i).x - v.x();
            const double dy = m_known.at(i).y - v.y();
            return dx * dx + dy * dy;
        };
        auto xDistance = [&](int i) {
            const double dx = m_known.at(i).x - v.x();
            return dx * dx;
        };
        int lower = 0;
        // lower ends at the first index whose x is not less than the vertex's x, or at n when
        // every x is less.
        while (lower < n && m_known.at(lower).x < v.x())
            ++lower;
        int best = -1;
        auto consider = [&](int i) {
            if (best < 0 || distance(i) < distance(best))
                best = i;
        };
        // The lower bound is weighed before its predecessor. For v = (0, 0) between A(-e, 0) and
        // B(e, 0), lower is B's index, and the equally far A does not replace it.
        if (lower < n)
            consider(lower);
        if (lower > 0)
            consider(lower - 1);
        // Scans forward, then backward, from the pair already weighed. Each scan stops once the x
        // gap alone exceeds the best distance, since no point beyond can be nearer; an equal gap
        // is still scanned.
        if (lower < n) {
            for (int i = lower + 1; i < n && !(xDistance(i) > distance(best)); ++i)
                consider(i);
        }
        for (int i = lower - 2; i >= 0 && !(xDistance(i) > distance(best)); --i)
            consider(i);
        return best;
    }

    // Known places, kept sorted, growing as new vertices are named.
    QVector<DefPoint> m_known;
    // Number of the next generated name.
    int m_next = 1;
};

// Flattens a contour into its designations for comparison.
QStringList defsOf(const QVector<DefPoint>& vertices)
{
    QStringList defs;
    for (const DefPoint& p : vertices)
        defs.append(p.def);
    return defs;
}

} // namespace

// Registered so that these types can serve as columns of the data tables below.
Q_DECLARE_METATYPE(GeometryInfo)
Q_DECLARE_METATYPE(QVector<DefPoint>)
Q_DECLARE_METATYPE(QVector<QVector<Contour>>)

class TestMapImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Receives the reader's objects; configure links it and clears it.
    QVector<DefPolygon> m_result;

    // Writes a one-line file so that the reader's object file opens.
    QString drawing()
    {
        const QString path = m_dir.filePath(QStringLiteral("drawing.txt"));
        writeFile(path, "any\n");
        return path;
    }

    void configure(ScriptedImport& reader)
    {
        m_result.clear();
        reader.result = &m_result;
        reader.objectFileName = drawing();
        reader.pointPref = QStringLiteral("н");
        reader.pointStartNum = 1;
        reader.objectPref = QStringLiteral(":ЗУ");
        reader.objectStartNum = 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Status lines are gathered from here on.
        startCollectingReaderStatus();
    }

    // Drains lines left by an earlier test so each test sees only its own.
    void init() { takeReaderStatus(); }
    // Keeps the temporary files on disk after a failed test.
    void cleanup() { m_dir.setAutoRemove(!QTest::currentTestFailed()); }

    void neighboursShareCorners()
    {
        ScriptedImport reader;
        configure(reader);
        reader.objects = { { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } } },
            { { { 10, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 }, { 10, 0 } } } };
        // The second square shares (10, 0) and (10, 10) with the first, so it reuses н2 and н3 and
        // adds only н5 and н6.
        QVERIFY(reader.importMap());
        QCOMPARE(m_result.size(), 2);
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2", "н3", "н4", "н1" }));
        QCOMPARE(defsOf(m_result.at(1).contours.at(0)), QStringList({ "н2", "н5", "н6", "н3", "н2" }));
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
        QCOMPARE(m_result.at(1).def, QStringLiteral(":ЗУ2"));
        // Six point names and two object names were used, so the next import starts at н7 and
        // :ЗУ3. No point pass ran because searchPointDefs is off.
        QCOMPARE(reader.pointStartNum, 7);
        QCOMPARE(reader.objectStartNum, 3);
        QCOMPARE(reader.pointPasses, 0);
    }

    void givenObjectDefsAreKept()
    {
        ScriptedImport reader;
        configure(reader);
        reader.objects = { { { { 0, 0 }, { 1, 0 } } }, { { { 5, 0 }, { 6, 0 } } }, { { { 7, 0 }, { 8, 0 } } } };
        reader.objectDefs = QStringList({ QString(), QStringLiteral("Дом"), QString() });
        QVERIFY(reader.importMap());
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
        // A given designation is kept and takes no number, so the third object gets :ЗУ2.
        QCOMPARE(m_result.at(1).def, QStringLiteral("Дом"));
        QCOMPARE(m_result.at(2).def, QStringLiteral(":ЗУ2"));
    }

    // A generated designation never takes one the drawing gives a point elsewhere: its number
    // is passed over, so no name stands for two places.
    void generatedNamesSkipGivenOnes_data()
    {
        QTest::addColumn<QVector<DefPoint>>("given");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("defs");
        QTest::addColumn<int>("nextNumber");
        // The label sits on the first vertex, so that vertex keeps н1 and numbering goes on from
        // н2.
        QTest::newRow("label on the first corner")
            << QVector<DefPoint>({ point(100, 200, QStringLiteral("н1")) }) << QStringLiteral("н")
            << QStringList({ "н1", "н2", "н3", "н4", "н1" }) << 5;
        // н1 and н3 stand elsewhere, so the generated names run н2, н4, н5, н6 and the next number
        // is 7.
        QTest::newRow("labels away from the contour")
            << QVector<DefPoint>({ point(500, 500, QStringLiteral("н1")), point(600, 600, QStringLiteral("н3")) })
            << QStringLiteral("н") << QStringList({ "н2", "н4", "н5", "н6", "н2" }) << 7;
        // Names that are not the prefix plus a number, like т1 or a bare 1 under prefix н, block
        // no number.
        QTest::newRow("labels of another prefix")
            << QVector<DefPoint>({ point(500, 500, QStringLiteral("т1")), point(600, 600, QStringLiteral("1")) })
            << QStringLiteral("н") << QStringList({ "н1", "н2", "н3", "н4", "н1" }) << 5;
        // With an empty prefix, bare numbers count: the given 2 on the second vertex is kept, the
        // others get 1, 3 and 4, and н1 blocks nothing.
        QTest::newRow("no prefix") << QVector<DefPoint>(
            { point(120, 200, QStringLiteral("2")), point(600, 600, QStringLiteral("н1")) })
                                   << QString() << QStringList({ "1", "2", "3", "4", "1" }) << 5;
        // An unnamed point that no vertex meets takes no number.
        QTest::newRow("unnamed point") << QVector<DefPoint>({ point(500, 500) }) << QStringLiteral("н")
                                       << QStringList({ "н1", "н2", "н3", "н4", "н1" }) << 5;
    }

    void generatedNamesSkipGivenOnes()
    {
        QFETCH(QVector<DefPoint>, given);
        QFETCH(QString, prefix);
        QFETCH(QStringList, defs);
        QFETCH(int, nextNumber);
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointPref = prefix;
        reader.pointsToFind = given;
        reader.objects = { { { { 100, 200 }, { 120, 200 }, { 120, 220 }, { 100, 220 }, { 100, 200 } } } };
        QVERIFY(reader.importMap());
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), defs);
        QCOMPARE(reader.pointStartNum, nextNumber);
        // Object designations are another set of names: they are not skipped.
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
    }

    void tolerance_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<QString>("def");
        // Offsets of 0.005 are expected to fall within DefPoint::epsilon and offsets of 0.02
        // outside it, in either direction.
        QTest::newRow("0.005 both ways") << 0.005 << 0.005 << "A";
        QTest::newRow("0.005 below") << -0.005 << -0.005 << "A";
        QTest::newRow("0.02 in x") << 0.02 << 0.0 << "н1";
        QTest::newRow("0.02 in y") << 0.0 << -0.02 << "н1";
    }

    void tolerance()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(QString, def);
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind = { point(100, 200, QStringLiteral("A")) };
        reader.objects = { { { { 100 + dx, 200 + dy }, { 300, 300 } } } };
        QVERIFY(reader.importMap());
        const DefPoint vertex = m_result.at(0).contours.at(0).at(0);
        QCOMPARE(vertex.def, def);
        // The vertex keeps its own place also when it takes a known point's name.
        QCOMPARE(vertex.x, 100 + dx);
        QCOMPARE(vertex.y, 200 + dy);
    }

    // Positions met while the objects are read are kept apart from the point list until the
    // pass ends, so that no vertex moves half the list; a vertex still takes the nearest of all
    // known points, and the list ends sorted with every position once.
    void vertexTakesTheNearestOfAllKnownPoints()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind = { point(10, 10, QStringLiteral("A")) };
        for (int i = 0; i < 37; ++i) {
            // 17 and 37 share no factor, so k visits 0 to 36 once each in a scrambled order, and
            // squares meet neighbours named long before.
            const int k = (i * 17) % 37;
            reader.objects.append({ { { double(k), 0 }, { k + 1.0, 0 }, { k + 1.0, 1 }, { double(k), 1 } } });
        }
        // (10.012, 10) is too far from A and gets a new name. (10.007, 10) is 0.005 from that
        // vertex but 0.007 from A, so it takes the nearer new name.
        reader.objects.append({ { { 10.012, 10 }, { 10.007, 10 } } });
        QVERIFY(reader.importMap());

        QHash<QPair<double, double>, QString> names;
        for (const DefPolygon& object : qAsConst(m_result)) {
            for (const DefPoint& vertex : object.contours.at(0)) {
                const auto place = qMakePair(vertex.x, vertex.y);
                QVERIFY(!vertex.def.isEmpty());
                // A place must carry the same name wherever it appears.
                QCOMPARE(names.value(place, vertex.def), vertex.def);
                names.insert(place, vertex.def);
            }
        }
        const QVector<DefPoint> last = m_result.last().contours.at(0);
        QVERIFY(last.at(0).def != QLatin1String("A"));
        QCOMPARE(last.at(1).def, last.at(0).def);
        QVERIFY(std::is_sorted(reader.points.cbegin(), reader.points.cend()));
        // There are 38 x-positions on each of the lines y = 0 and y = 1, plus A and (10.012, 10);
        // (10.007, 10) adds nothing because it matched.
        QCOMPARE(reader.points.size(), 38 * 2 + 2);
    }

    // Exact ties between known points go to the one a walk out from the lower bound finds
    // first, whether the points were named by the point pass or met as vertices before.
    void lookUpMatchesPlainNaming_data()
    {
        QTest::addColumn<QVector<DefPoint>>("named");
        QTest::addColumn<QVector<QVector<Contour>>>("objects");
        // Points set exactly e away lie at the tolerance's edge, where ties are exact.
        const double e = DefPoint::epsilon;
        auto single = [](const Contour& vertices) { return QVector<QVector<Contour>>({ { vertices } }); };

        // Both points lie exactly e from the vertex; the expected name is whichever one
        // PlainNaming's walk chooses.
        QTest::newRow("tie on both sides of x")
            << QVector<DefPoint>({ point(-e, 0, "A"), point(e, 0, "B") }) << single({ { 0, 0 }, { 5, 5 } });
        QTest::newRow("tie at equal x") << QVector<DefPoint>({ point(0, e, "A"), point(0, -e, "B") })
                                        << single({ { 0, 0 }, { 5, 5 } });
        QTest::newRow("tie on four corners at the tolerance's edge")
            << QVector<DefPoint>({ point(-e, -e, "A"), point(-e, e, "B"), point(e, -e, "C"), point(e, e, "D") })
            << single({ { 0, 0 }, { 5, 5 } });
        QTest::newRow("predecessor beats a later point")
            << QVector<DefPoint>({ point(-e, 0, "A"), point(0, 5, "L"), point(e, 0, "B") })
            << single({ { 0, 0 }, { 9, 9 } });
        QTest::newRow("a later point beats an earlier one")
            << QVector<DefPoint>({ point(-e, 0, "A"), point(-e / 2, 7, "P"), point(0, 5, "L"), point(e, 0, "B") })
            << single({ { 0, 0 }, { 9, 9 } });
        // Vertices of earlier objects act as known points for later ones, so ties arise without
        // any named point.
        QTest::newRow("tie between points met as vertices")
            << QVector<DefPoint>()
            << QVector<QVector<Contour>>({ { { { -e, 0 }, { e, 0 }, { 3, 3 } } }, { { { 0, 0 }, { 0, 3 } } },
                   { { { 0.5, -e }, { 0.5, e }, { 0.5, 0 } } } });
        QTest::newRow("tie between a named point and a vertex met")
            << QVector<DefPoint>({ point(-e, 50, "A") })
            << QVector<QVector<Contour>>({ { { { e, 50 }, { 300, 300 } } }, { { { 0, 50 }, { 1, 1 } } } });
        // Offsets such as 0.01 are not exact in binary, so these distances differ slightly and no
        // exact tie arises.
        QTest::newRow("no exact tie near decimal places")
            << QVector<DefPoint>({ point(99.99, 200, "A"), point(100.01, 200, "B"), point(100, 199.99, "C") })
            << single({ { 100, 200 }, { 100.005, 199.995 } });

        // Vertices on a grid finer than the tolerance, met in a scrambled order: most of them
        // are equally far from two or four known places.
        const double step = 1.0 / 128;
        // A fixed seed keeps the data the same on every run, and 1/128 is exact in binary, so
        // equal distances compare equal.
        QRandomGenerator random(49);
        QVector<DefPoint> named;
        QSet<QPair<int, int>> taken;
        for (int i = 0; i < 60; ++i) {
            // Cells are multiples of 3 steps, and a taken cell is skipped, so every named place is
            // distinct.
            const QPair<int, int> cell(3 * random.bounded(30), 3 * random.bounded(30));
            if (!taken.contains(cell))
                named.append(point(step * cell.first, step * cell.second, QStringLiteral("т%1").arg(i)));
            taken.insert(cell);
        }
        QVector<QVector<Contour>> objects;
        for (int i = 0; i < 200; ++i) {
            Contour contour;
            // Vertices fall on a 90 by 90 grid of steps, among and between the named places.
            for (int k = 0; k < 4; ++k)
                contour.append({ step * random.bounded(90), step * random.bounded(90) });
            objects.append({ contour });
        }
        QTest::newRow("grid of ties") << named << objects;
    }

    void lookUpMatchesPlainNaming()
    {
        QFETCH(QVector<DefPoint>, named);
        QFETCH(QVector<QVector<Contour>>, objects);
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind = named;
        reader.objects = objects;
        QVERIFY(reader.importMap());
        QStringList defs;
        for (const DefPolygon& object : qAsConst(m_result)) {
            for (const auto& contour : object.contours)
                defs += defsOf(contour);
        }
        // The reader's names must equal the model's vertex for vertex, every tie included.
        QCOMPARE(defs, PlainNaming(named).name(objects));
    }

    // The reader counts the result's text on the safe side: a limit one below the text stops
    // the reading, whatever the layout, names and numbers; twice the text does not.
    void countedLengthCoversTheText_data()
    {
        QTest::addColumn<GeometryInfo>("info");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<double>("origin");
        // Braced values fill nCol, xCol, yCol and leadingEmptyCells in that order, as the plug-in
        // test reads them back.
        QTest::newRow("plain") << GeometryInfo { 0, 1, 2, 0 } << QString() << QStringLiteral("н") << 0.0;
        QTest::newRow("leading cells, far columns")
            << GeometryInfo { 3, 5, 4, 2 } << QStringLiteral("текст") << QStringLiteral("т") << 123456.785;
        QTest::newRow("escaped names and fields")
            << GeometryInfo { 0, 1, 2, 1 } << QStringLiteral("<&\">") << QStringLiteral("<a&b>") << -9.999;
        QTest::newRow("huge numbers") << GeometryInfo { 0, 1, 2, 0 } << QString() << QString() << -1e300;
    }

    void countedLengthCoversTheText()
    {
        QFETCH(GeometryInfo, info);
        QFETCH(QString, field);
        QFETCH(QString, prefix);
        QFETCH(double, origin);
        ObjectResultWriter writer;
        writer.tableName = QStringLiteral("Участки & <части>");
        writer.coordTableName = QStringLiteral("Координаты");
        writer.update = true;
        writer.geometryInfo = info;
        // Two field cells are filled so that the counted text includes fields as well as
        // coordinates.
        if (!field.isEmpty())
            writer.fieldNumValueMap = { { 6, field }, { 1, field } };
        // Imports 30 objects, each a closed triangle plus a two-point line, under the given limit.
        // It reports whether the reading ended whole, stopped as too big, or neither; "neither"
        // fails every comparison.
        auto read = [&](int limit) -> QString {
            ScriptedImport reader;
            configure(reader);
            reader.pointPref = prefix;
            reader.objectPref = prefix;
            for (int i = 0; i < 30; ++i) {
                const double x = origin + i * 0.5;
                reader.objects.append(
                    { { { x, 0 }, { x, 0.25 }, { x + 0.25, 0.25 }, { x, 0 } }, { { x, 2 }, { x, 3 } } });
            }
            writer.limit = limit;
            reader.resultWriter = &writer;
            const bool whole = reader.importMap();
            return whole && !reader.resultTooBig() ? QStringLiteral("whole")
                : !whole && reader.resultTooBig()  ? QStringLiteral("too big")
                                                   : QStringLiteral("neither");
        };
        // An unlimited read gives the full result, and the text's real length is measured from it.
        QCOMPARE(read(std::numeric_limits<int>::max()), QStringLiteral("whole"));
        QCOMPARE(takeReaderStatus(), QStringList());
        // Measured on the unlimited result before later reads clear m_result.
        const int length = writer.write(m_result).size();
        QCOMPARE(read(2 * length), QStringLiteral("whole"));
        QCOMPARE(read(length - 1), QStringLiteral("too big"));
        // The only status line reported is the writer's too-big line.
        QCOMPARE(takeReaderStatus(), QStringList(writer.tooBigLine()));
        // The reading stops as soon as the count passes: by half the text, half the objects.
        QCOMPARE(read(length / 2), QStringLiteral("too big"));
        // Half the text holds about 15 of the 30 objects; 16 allows for the object during which
        // the count passes.
        QVERIFY2(m_result.size() <= 16, qPrintable(QString::number(m_result.size())));
    }

    void pointPassIsSortedAndThinned()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind = { point(5, 5, QStringLiteral("C")), point(1.005, 2.005, QStringLiteral("B")),
            point(1, 2, QStringLiteral("A")), point(1, 2.5, QStringLiteral("D")), point(5, 5, QStringLiteral("E")) };
        reader.objects = { { { { 1.005, 2.005 }, { 1, 2.5 } } } };
        QVERIFY(reader.importMap());
        QCOMPARE(reader.pointPasses, 1);
        // Each point is weighed against every point kept before it, not only the last: B lies
        // with A though D comes between them in (x, y) order, and a vertex there is A.
        QCOMPARE(defsOf(reader.points).mid(0, 2), QStringList({ "A", "D" }));
        // Five points reduce to three: B is dropped as being at A's place, and one of C and E is
        // dropped at (5, 5).
        QCOMPARE(reader.points.size(), 3);
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "A", "D" }));
    }

    // A point the drawing gives without a name (a MIF point whose label is empty, a DXF
    // marker without text) is named where a vertex first meets it, and every later vertex
    // there takes the same name.
    void unnamedPointsAreNamed()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind
            = { point(0, 0), point(10, 0, QStringLiteral("н1")), point(10, 10, QString::fromLatin1("")) };
        reader.objects = { { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } } },
            { { { 10, 10 }, { 20, 10 }, { 0, 0 } } } };
        QVERIFY(reader.importMap());
        // (0, 0) and (10, 10) have no names and are named where first met; н1 is given elsewhere,
        // so they take н2 and н3, and (0, 10) takes н4.
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н2", "н1", "н3", "н4", "н2" }));
        // The second object reuses н3 and н2. Its final (0, 0) is not closing, because this
        // contour starts at (10, 10).
        QCOMPARE(defsOf(m_result.at(1).contours.at(0)), QStringList({ "н3", "н5", "н2" }));
        QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
    }

    // No name stands at two places: of points the drawing names alike, letter case aside, the
    // first in (x, y) order keeps the name and the others are named anew; a generated name
    // passes over the drawing's names in either case.
    void eachNameStandsAtOnePlace_data()
    {
        QTest::addColumn<QVector<DefPoint>>("given");
        QTest::addColumn<QStringList>("defs");
        // (0, 0) comes first in (x, y) order and keeps 5; the corner (10, 10) is named anew as н2.
        QTest::newRow("one name at two corners")
            << QVector<DefPoint>({ point(10, 10, QStringLiteral("5")), point(0, 0, QStringLiteral("5")) })
            << QStringList({ "5", "н1", "н2", "н3", "5" });
        // (0, 10) precedes (10, 0), so it keeps н2. Н2 is renamed, and generated names pass over
        // 2.
        QTest::newRow("one name in two letter cases")
            << QVector<DefPoint>({ point(10, 0, QStringLiteral("Н2")), point(0, 10, QStringLiteral("н2")) })
            << QStringList({ "н1", "н3", "н4", "н2", "н1" });
        // Н1 stands away from the contour, yet still blocks н1.
        QTest::newRow("a generated name passes over another case")
            << QVector<DefPoint>({ point(500, 500, QStringLiteral("Н1")) })
            << QStringList({ "н2", "н3", "н4", "н5", "н2" });
        // (-50, 0) comes first, so it keeps н3, and the corner (10, 10) gets н4.
        QTest::newRow("one name at a corner and away from the contour")
            << QVector<DefPoint>({ point(-50, 0, QStringLiteral("н3")), point(10, 10, QStringLiteral("н3")) })
            << QStringList({ "н1", "н2", "н4", "н5", "н1" });
    }

    void eachNameStandsAtOnePlace()
    {
        QFETCH(QVector<DefPoint>, given);
        QFETCH(QStringList, defs);
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind = given;
        reader.objects = { { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } } } };
        QVERIFY(reader.importMap());
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), defs);
        QCOMPARE(namesAtTwoPlaces(m_result), QStringList());
    }

    void emptyPointPassNamesEveryVertex()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.objects = { { { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 0 } } } };
        QVERIFY(reader.importMap());
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2", "н3", "н1" }));
    }

    void closingVertexTakesTheFirstName()
    {
        ScriptedImport reader;
        configure(reader);
        reader.objectPass = [&reader] {
            reader.appendEmptyPolygon();
            reader.appendEmptyContour();
            reader.appendVert(0, 0, false);
            reader.appendVert(5, 0, false);
            // The closing flag makes (3, 3) take the first vertex's name although it lies
            // elsewhere; it keeps its own place and adds no point.
            reader.appendVert(3, 3, true);
            reader.setLastPolygonDef(QString());
        };
        QVERIFY(reader.importMap());
        const auto contour = m_result.at(0).contours.at(0);
        QCOMPARE(defsOf(contour), QStringList({ "н1", "н2", "н1" }));
        QCOMPARE(contour.at(2).x, 3.0);
        QCOMPARE(reader.points.size(), 2);
    }

    void pointFileDoesNotOpen()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        // The directory does not exist, so the point file cannot open. The import still goes on
        // with generated names, and X is never seen.
        reader.pointFileName = m_dir.filePath(QStringLiteral("missing/points.txt"));
        reader.pointsToFind = { point(0, 0, QStringLiteral("X")) };
        reader.objects = { { { { 0, 0 }, { 1, 0 } } } };
        QVERIFY(reader.importMap());
        QCOMPARE(reader.pointPasses, 0);
        QCOMPARE(takeReaderStatus(), QStringList(QStringLiteral("Ошибка открытия файла ") + reader.pointFileName));
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2" }));
    }

    void objectFileDoesNotOpen()
    {
        ScriptedImport reader;
        configure(reader);
        reader.objectFileName = m_dir.filePath(QStringLiteral("missing.mif"));
        reader.objects = { { { { 0, 0 }, { 1, 0 } } } };
        // Without its object file the import fails and yields no objects.
        QVERIFY(!reader.importMap());
        QCOMPARE(takeReaderStatus(), QStringList(QStringLiteral("Ошибка открытия файла ") + reader.objectFileName));
        QVERIFY(m_result.isEmpty());
    }

    void failedPointPassReadsNoObjects()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointPassResult = false;
        reader.objects = { { { { 0, 0 }, { 1, 0 } } } };
        // A failed point pass ends the import before any object is read.
        QVERIFY(!reader.importMap());
        QVERIFY(m_result.isEmpty());
    }

    void setEncoding_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("codec");
        const QByteArray locale = QTextCodec::codecForLocale()->name();
        // Default and an unknown name both fall back to the locale's codec, while encoding keeps
        // the name as given.
        QTest::newRow("Default") << QByteArray("Default") << locale;
        QTest::newRow("unknown") << QByteArray("no-such-encoding") << locale;
        QTest::newRow("Windows-1251") << QByteArray("Windows-1251") << QByteArray("windows-1251");
        QTest::newRow("IBM866") << QByteArray("IBM866") << QByteArray("IBM866");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8");
    }

    void setEncoding()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, codec);
        ScriptedImport reader;
        reader.setEncoding(name);
        QCOMPARE(reader.encoding, name);
        QCOMPARE(reader.codec->name(), codec);
    }

    // A file without line ends costs no more memory than the bound: the overlong line is cut
    // and the next line still reads as itself.
    void overlongLineIsCut()
    {
        const QString path = m_dir.filePath(QStringLiteral("long.txt"));
        // 300 KiB of text with no line end stand between first and next.
        writeFile(path, "first\n" + QByteArray(300 * 1024, 'x') + "\nnext\n");
        ScriptedImport reader;
        configure(reader);
        reader.objectFileName = path;
        QStringList lines;
        reader.objectPass = [&] {
            while (reader.readInLine())
                lines.append(reader.line.left(10) + QString::number(reader.line.size()));
        };
        QVERIFY(reader.importMap());
        // The long line comes back cut to 65536 characters, and the line after it is intact.
        QCOMPARE(lines, QStringList({ "first5", "xxxxxxxxxx65536", "next4" }));
    }
};

VERDANO_TEST_MAIN(TestMapImport)
#include "tst_mapimport.moc"
