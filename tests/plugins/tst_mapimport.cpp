#include "drawingreadertools.h"
#include "mapimport.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <functional>

namespace {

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
    QVector<DefPoint> pointsToFind;
    bool pointPassResult = true;
    QVector<QVector<Contour>> objects; // each contour closed when it returns to its start
    QStringList objectDefs;
    int pointPasses = 0;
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
        if (objectPass) {
            objectPass();
            return true;
        }
        for (int i = 0; i < objects.size(); ++i) {
            appendEmptyPolygon();
            for (const Contour& contour : objects.at(i)) {
                appendEmptyContour();
                for (int k = 0; k < contour.size(); ++k) {
                    const bool closing = k > 0 && k == contour.size() - 1 && contour.at(k) == contour.first();
                    appendVert(contour.at(k).x(), contour.at(k).y(), closing);
                }
            }
            setLastPolygonDef(objectDefs.value(i));
        }
        return true;
    }
};

QStringList defsOf(const QVector<DefPoint>& vertices)
{
    QStringList defs;
    for (const DefPoint& p : vertices)
        defs.append(p.def);
    return defs;
}

} // namespace

class TestMapImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QVector<DefPolygon> m_result;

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
        startCollectingReaderStatus();
    }

    void init() { takeReaderStatus(); }
    void cleanup() { m_dir.setAutoRemove(!QTest::currentTestFailed()); }

    void neighboursShareCorners()
    {
        ScriptedImport reader;
        configure(reader);
        reader.objects = { { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } } },
            { { { 10, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 }, { 10, 0 } } } };
        QVERIFY(reader.importMap());
        QCOMPARE(m_result.size(), 2);
        QCOMPARE(defsOf(m_result.at(0).contours.at(0)), QStringList({ "н1", "н2", "н3", "н4", "н1" }));
        QCOMPARE(defsOf(m_result.at(1).contours.at(0)), QStringList({ "н2", "н5", "н6", "н3", "н2" }));
        QCOMPARE(m_result.at(0).def, QStringLiteral(":ЗУ1"));
        QCOMPARE(m_result.at(1).def, QStringLiteral(":ЗУ2"));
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
        QCOMPARE(m_result.at(1).def, QStringLiteral("Дом"));
        QCOMPARE(m_result.at(2).def, QStringLiteral(":ЗУ2"));
    }

    void tolerance_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<QString>("def");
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
            const int k = (i * 17) % 37;
            reader.objects.append({ { { double(k), 0 }, { k + 1.0, 0 }, { k + 1.0, 1 }, { double(k), 1 } } });
        }
        reader.objects.append({ { { 10.012, 10 }, { 10.007, 10 } } });
        QVERIFY(reader.importMap());

        QHash<QPair<double, double>, QString> names;
        for (const DefPolygon& object : qAsConst(m_result)) {
            for (const DefPoint& vertex : object.contours.at(0)) {
                const auto place = qMakePair(vertex.x, vertex.y);
                QVERIFY(!vertex.def.isEmpty());
                QCOMPARE(names.value(place, vertex.def), vertex.def);
                names.insert(place, vertex.def);
            }
        }
        const QVector<DefPoint> last = m_result.last().contours.at(0);
        QVERIFY(last.at(0).def != QLatin1String("A"));
        QCOMPARE(last.at(1).def, last.at(0).def);
        QVERIFY(std::is_sorted(reader.points.cbegin(), reader.points.cend()));
        QCOMPARE(reader.points.size(), 38 * 2 + 2);
    }

    void pointPassIsSortedAndThinned()
    {
        ScriptedImport reader;
        configure(reader);
        reader.searchPointDefs = true;
        reader.pointsToFind = { point(5, 5, QStringLiteral("C")), point(1.005, 2.005, QStringLiteral("B")),
            point(1, 2, QStringLiteral("A")), point(1, 2.5, QStringLiteral("D")), point(5, 5, QStringLiteral("E")) };
        QVERIFY(reader.importMap());
        QCOMPARE(reader.pointPasses, 1);
        // Each point is weighed against the last one kept in (x, y) order: B follows D there.
        QCOMPARE(defsOf(reader.points).mid(0, 3), QStringList({ "A", "D", "B" }));
        QCOMPARE(reader.points.size(), 4);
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
        QVERIFY(!reader.importMap());
        QVERIFY(m_result.isEmpty());
    }

    void setEncoding_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("codec");
        const QByteArray locale = QTextCodec::codecForLocale()->name();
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
        QCOMPARE(lines, QStringList({ "first5", "xxxxxxxxxx65536", "next4" }));
    }
};

VERDANO_TEST_MAIN(TestMapImport)
#include "tst_mapimport.moc"
