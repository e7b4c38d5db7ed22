#include "blankrecords.h"
#include "coordinatereader.h"
#include "coordinatetablemodel.h"
#include "cutdrawing.h"
#include "dialog.h"
#include "drawingcuts.h"
#include "drawingpeers.h"
#include "filequestion.h"
#include "importgeometryinterface.h"
#include "importinterface.h"
#include "importplugin.h"
#include "midrecords.h"
#include "pluginharness.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

const QString fromMif = QStringLiteral("Координаты из MIF");
const QString fromDxf = QStringLiteral("Координаты из DXF");

const QByteArray mifHead
    = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nColumns 1\n  name Char(10)\nData\n\n";
const QByteArray dxfHead = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
const QByteArray dxfTail = "0\nENDSEC\n0\nEOF\n";

QByteArray lwpolyline(int flags)
{
    return "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n" + QByteArray::number(flags)
        + "\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n";
}

QByteArray polyline(int flags)
{
    return "0\nPOLYLINE\n8\n0\n66\n1\n70\n" + QByteArray::number(flags)
        + "\n0\nVERTEX\n8\n0\n10\n1\n20\n2\n0\nVERTEX\n8\n0\n10\n3\n20\n4\n0\nSEQEND\n8\n0\n";
}

const char* const peerGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Polygon","coordinates":[[[100.25,200.125],[110,200.125],[110,210],[100.25,200.125]]]}},
{"type":"Feature","properties":{"name":"b"},"geometry":{"type":"LineString","coordinates":[[1,2],[3.5,4],[5,6]]}}
]})";

const char* const peerDxfScript = R"(import sys, ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], close=True)
msp.add_polyline2d([(1, 2), (3, 4)])
msp.add_line((7, 8), (9, 10))
doc.saveas(sys.argv[1])
)";

void chooseFile(QDialog* dialog, const QString& path)
{
    answerNextFileQuestion(path);
    child<QPushButton>(dialog, "pushButton")->click();
}

// The table as "designation|X|Y" per row, an empty string for a separator row.
QStringList tableRows(QDialog* dialog)
{
    QStringList rows;
    QAbstractItemModel* model = child<QTableView>(dialog, "tableView")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        bool empty = true;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QVariant value = model->index(row, column).data(Qt::EditRole);
            empty = empty && !value.isValid();
            cells.append(value.toString());
        }
        rows.append(empty ? QString() : cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The dialog's message line as the user sees it: empty while hidden.
QString shownMessage(QDialog* dialog)
{
    auto* label = child<QLabel>(dialog, "messageLabel");
    return label->isVisible() ? label->text() : QString();
}

// The dialog's word that the file `path` added no row.
QString nothingAddedLine(const QString& path)
{
    return QStringLiteral("Из файла %1 ничего не добавлено: в нём нет ни одной линии, полилинии или области.")
        .arg(QDir::toNativeSeparators(path));
}

// What the dialog shows once a file is chosen: its message line and the table's rows.
struct ChosenFileShown
{
    QString message;
    QStringList rows;
};

} // namespace

class TestPointfeedPlugin : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    ImportInterface* m_module = nullptr;
    ImportPlugin m_plugin;

    QString run(const QString& op, std::function<void(QDialog*)> act)
    {
        if (act)
            whenModalShown(act);
        return m_plugin.operation(op, QStringLiteral("Pack"), QStringLiteral("Table"));
    }

    QString drawing(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, content);
        return path;
    }

    // Chooses one file in the dialog of `op`, and cancels it.
    ChosenFileShown chooseAlone(const QString& op, const QString& path)
    {
        ChosenFileShown shown;
        run(op, [&](QDialog* d) {
            chooseFile(d, path);
            shown.message = shownMessage(d);
            shown.rows = tableRows(d);
            clickButton(d, QDialogButtonBox::Cancel);
        });
        return shown;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QObject* instance = loadImportPlugin(QStringLiteral("libpointfeed"));
        QVERIFY(instance);
        m_module = qobject_cast<ImportInterface*>(instance);
        QVERIFY(m_module);
    }

    void init()
    {
        QSettings().remove(QStringLiteral("pointfeed"));
        answerFileQuestions();
    }
    void cleanup()
    {
        m_dir.setAutoRemove(!QTest::currentTestFailed());
        // Each answer was asked for: the dialog asks through the hook, never a window of its own.
        QVERIFY(fileAnswers().isEmpty());
    }

    void contract()
    {
        QPluginLoader loader(QCoreApplication::applicationDirPath() + QStringLiteral("/imports/libpointfeed.so"));
        QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(),
            QStringLiteral("ru.talvik.Verdano.ImportInterface"));
        QCOMPARE(loader.metaData().value(QStringLiteral("className")).toString(), QStringLiteral("ImportPlugin"));
        QObject* instance = loader.instance();
        QCOMPARE(instance->metaObject()->className(), "ImportPlugin");
        QVERIFY(instance->qt_metacast(ImportInterface_iid));
        QVERIFY(!qobject_cast<ImportGeometryInterface*>(instance));
        QCOMPARE(m_module->operations(), QStringList({ fromMif, fromDxf }));
    }

    void unknownOperation()
    {
        QSettings().setValue(QStringLiteral("pointfeed/lastPath"), QStringLiteral("/где-то/файл.mif"));
        QTest::ignoreMessage(QtDebugMsg, "Unsupported operation");
        QCOMPARE(run(QStringLiteral("Объекты из MIF"), nullptr), QString());
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("pointfeed/lastPath")).toString(), QStringLiteral("/где-то/файл.mif"));
        QCOMPARE(settings.value(QStringLiteral("pointfeed/pref")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("pointfeed/swapXY")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("pointfeed/size")).toSize(), QSize(400, 600));
    }

    // Each switch the dialog stores reads as the program reads its own switches; the dialog
    // itself writes a checked box as 2, which keeps the default.
    void storedSwitches_data()
    {
        addStoredSwitchColumns();
        addStoredSwitchRows(QStringLiteral("pref"), "checkBoxPref", true);
        addStoredSwitchRows(QStringLiteral("swapXY"), "checkBoxSwapXY", true);
    }

    void storedSwitches()
    {
        QFETCH(bool, checked);
        const StoredSwitchSeen seen = openWithStoredSwitch(
            QStringLiteral("pointfeed"), [this](std::function<void(QDialog*)> act) { run(fromMif, act); });
        QCOMPARE(seen.shown, checked);
        QCOMPARE(seen.written.toInt(), checked ? 2 : 0);
    }

    void cancelAndEmpty()
    {
        const QString path = drawing(QStringLiteral("one.mif"), mifHead + "Pline 2\n1 2\n3 4\n");
        QCOMPARE(run(fromMif,
                     [path](QDialog* d) {
                         chooseFile(d, path);
                         clickButton(d, QDialogButtonBox::Cancel);
                     }),
            QString());
    }

    // Return in the file field asks for the file instead of pressing OK; with nothing chosen it
    // leaves the dialog as it was.
    void returnInFileField()
    {
        const QString path = drawing(QStringLiteral("one.mif"), mifHead + "Pline 2\n1 2\n3 4\n");
        QStringList seen;
        const QString result = run(fromMif, [path, &seen](QDialog* d) {
            auto* field = child<QLineEdit>(d, "fileLineEdit");
            field->setFocus();
            answerNextFileQuestion(QString());
            QTest::keyClick(field, Qt::Key_Return);
            // Not even a press of OK: that would have put up the nothing-to-import word.
            seen << QString::number(d->isVisible()) << QString::number(tableRows(d).size())
                 << QString::number(child<QLabel>(d, "messageLabel")->isVisible());
            answerNextFileQuestion(path);
            QTest::keyClick(field, Qt::Key_Return);
            seen << QString::number(d->isVisible()) << tableRows(d);
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, QStringList({ "1", "0", "0", "1", "н1|2|1", "н2|4|3" }));
        QVERIFY2(result.contains(QStringLiteral("<Cell>н2</Cell>")), qPrintable(result));
    }

    // OK with no point in the table says so in the dialog and leaves it open, rather than
    // closing as if an empty table were the import; a file read after that clears the word.
    void okWithNothingRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file chosen") << QByteArray();
        QTest::newRow("file without points") << mifHead + "Point 1 2\n";
    }

    void okWithNothingRead()
    {
        QFETCH(QByteArray, content);
        const QString empty = drawing(QStringLiteral("empty.mif"), content);
        const QString good = drawing(QStringLiteral("good.mif"), mifHead + "Pline 2\n1 2\n3 4\n");
        QStringList seen;
        const QString result = run(fromMif, [&](QDialog* d) {
            if (!content.isEmpty())
                chooseFile(d, empty);
            clickButton(d, QDialogButtonBox::Ok);
            auto* message = child<QLabel>(d, "messageLabel");
            seen << QString::number(d->isVisible()) << QString::number(message->isVisible()) << message->text();
            chooseFile(d, good);
            seen << QString::number(message->isVisible());
            clickButton(d, QDialogButtonBox::Ok);
            seen << QString::number(d->isVisible());
        });
        QCOMPARE(seen,
            QStringList({ "1", "1",
                QStringLiteral("Нечего импортировать: файл не выбран или в нём нет ни одной точки."), "0", "0" }));
        QVERIFY2(result.contains(QStringLiteral("<Cell>н2</Cell>")), qPrintable(result));

        // Cancel after the word still brings nothing back.
        QCOMPARE(run(fromMif,
                     [](QDialog* d) {
                         clickButton(d, QDialogButtonBox::Ok);
                         clickButton(d, QDialogButtonBox::Cancel);
                     }),
            QString());
    }

    // Where a file stopped being read is told in the dialog's message line; the rows read
    // until then stay in the table.
    void readingStopIsShown_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::newRow("MIF read whole") << "a.mif" << mifHead + "Pline 2\n1 1\n2 2\n" << QString() << 2;
        QTest::newRow("MIF decimal comma") << "a.mif" << mifHead + "Pline 2\n1 1\n2 2\nPline 2\n1,5 2\n3 4\n"
                                           << "Ошибка чтения MIF файла в строке: 12" << 3;
        QTest::newRow("MIF Pline of one vertex") << "a.mif" << mifHead + "Pline 1\n5 5\n"
                                                 << "Ошибка чтения MIF файла в строке: 8" << 0;
        QTest::newRow("MIF without Version") << "a.mif" << QByteArray("Data\nPline 2\n1 1\n2 2\n")
                                             << "Ошибка. Файл %1 не соответствует формату MIF" << 0;
        QTest::newRow("DXF read whole") << "a.dxf" << dxfHead + polyline(0) + dxfTail + "\n\n" << QString() << 2;
        QTest::newRow("DXF nan vertex") << "a.dxf" << dxfHead + polyline(0) + "0\nLINE\n10\n1\n20\nnan\n" + dxfTail
                                        << "Ошибка чтения DXF файла в строке: 48" << 3;
        QTest::newRow("DXF group code cut off") << "a.dxf" << dxfHead + polyline(0) + "0\nLINE\n10\n"
                                                << cutDrawingLine("%1", 45) << 0;
        // Minimal writers leave the HEADER out, and people begin with a comment.
        QTest::newRow("DXF without its header") << "a.dxf"
                                                << "0\nSECTION\n2\nENTITIES\n" + polyline(0) + dxfTail
                                                << QString() << 2;
        QTest::newRow("DXF with a comment first") << "a.dxf" << "999\nby hand\n" + dxfHead + polyline(0) + dxfTail
                                                  << QString() << 2;
        QTest::newRow("DXF of a comment only") << "a.dxf" << QByteArray("999\nby hand\n")
                                               << "Ошибка. Файл %1 не соответствует формату DXF" << 0;
        QTest::newRow("file that does not open") << "missing/a.dxf" << QByteArray() << "Ошибка открытия файла %1" << 0;
    }

    void readingStopIsShown()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(int, rows);
        const QString path = content.isEmpty() ? m_dir.filePath(fileName) : drawing(fileName, content);
        const ChosenFileShown shown = chooseAlone(fromDxf, path);
        QCOMPARE(shown.message, message.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(shown.rows.size(), rows);
    }

    // A drawing cut at any byte of its last lines is told and taken back out of the table,
    // the rows before it kept; a DXF that closed its last section and a MIF cut at the line
    // end before a style clause after its last object read whole.
    void cutDrawing_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("firstCut");
        QTest::addColumn<int>("wholeFrom");
        QTest::addColumn<int>("rows");
        // A cut here too reads whole: nothing tells it from a whole file.
        QTest::addColumn<QList<int>>("alsoWhole");
        const QByteArray mif = mifHead + "Pline 2\n1 2\n3 4\nPline 3\n0 0\n10.5 0\n10.5 20.25\n";
        QTest::newRow("MIF") << "a.mif" << mif << mif.indexOf("Pline 3") + 1 << mif.size() << 6 << QList<int>();
        const QByteArray styled = mifHead + "Pline 2\n1 2\n3 4\n    Brush (2,16777215,16777215)\n";
        QTest::newRow("MIF ending in a style clause") << "a.mif" << styled << styled.indexOf("3 4") << styled.size()
                                                      << 2 << QList<int>({ styled.indexOf("    Brush") });
        const QByteArray dxf = dxfHead + polyline(0) + "0\nLINE\n10\n1\n20\n2\n11\n3\n21\n10\n" + dxfTail;
        QTest::newRow("DXF") << "a.dxf" << dxf << dxf.lastIndexOf("0\nLINE") << dxf.lastIndexOf("ENDSEC") + 6 << 5
                             << QList<int>();
    }

    void cutDrawing()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, firstCut);
        QFETCH(int, wholeFrom);
        QFETCH(int, rows);
        QFETCH(QList<int>, alsoWhole);
        const QString before = drawing(QStringLiteral("before.mif"), mifHead + "Pline 2\n5 6\n7 8\n");
        for (int size = firstCut; size <= content.size(); ++size) {
            const QString path = drawing(fileName, content.left(size));
            CoordinateTableModel model(QStringList({ "N", "X", "Y" }), nullptr);
            CoordinateReader reader(&model);
            QCOMPARE(reader.readMifFile(before), QString());
            const bool dxf = fileName.endsWith(QLatin1String(".dxf"));
            const QString stop = dxf ? reader.readDxfFile(path) : reader.readMifFile(path);
            const QString at = QStringLiteral("cut at byte %1: ").arg(size);
            if (size >= wholeFrom || alsoWhole.contains(size)) {
                QVERIFY2(stop.isEmpty(), qPrintable(at + stop));
                QCOMPARE(model.rowCount(), 3 + rows);
                continue;
            }
            QVERIFY2(stop.startsWith(cutPrefix), qPrintable(at + stop));
            QVERIFY2(stop.contains(QDir::toNativeSeparators(path)), qPrintable(at + stop));
            QCOMPARE(model.rowCount(), 2);
            // The numbering goes on from the rows kept.
            QCOMPARE(reader.readMifFile(before), QString());
            QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("н3"));
        }
    }

    // Among several files, a MIF cut at any line boundary, or its MID file beside, is told and
    // taken back out; the MID file is only counted. Cut after its last object's data, the MIF
    // reads as the whole. A DXF cut between its sections before the entities is told too.
    void cutAmongSeveralFiles_data()
    {
        QTest::addColumn<QString>("cutFile");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("MIF") << "plots.mif"
                             << "plots.mif";
        QTest::newRow("MID") << "plots.mid"
                             << "plots.mif";
        QTest::newRow("DXF") << "plots.dxf"
                             << "plots.dxf";
    }

    void cutAmongSeveralFiles()
    {
        QFETCH(QString, cutFile);
        QFETCH(QString, chosen);
        const QString before = drawing(QStringLiteral("before.mif"), mifHead + "Pline 2\n5 6\n7 8\n");
        for (const QString& name :
            { QStringLiteral("plots.mif"), QStringLiteral("plots.mid"), QStringLiteral("plots.dxf") })
            writeFile(m_dir.filePath(name), drawingFixture(name));
        const QByteArray whole = drawingFixture(cutFile);
        const QString cutPath = m_dir.filePath(cutFile);
        const QString chosenPath = m_dir.filePath(chosen);
        auto readWhole = [&](int size) {
            if (size == whole.size())
                return true;
            if (cutFile == QLatin1String("plots.mif"))
                return size == whole.indexOf("Line 0 20 5 25\n") + 15;
            if (cutFile == QLatin1String("plots.dxf"))
                return dxfCutReadsWhole(whole, size);
            return false;
        };
        const int wholeRows = chosen.endsWith(QLatin1String(".mif")) ? 12 : 8;
        for (const int size : lineBoundaries(whole)) {
            writeFile(cutPath, whole.left(size));
            QStringList rows;
            QString message;
            run(fromMif, [&](QDialog* d) {
                chooseFile(d, before);
                chooseFile(d, chosenPath);
                rows = tableRows(d);
                message = shownMessage(d);
                clickButton(d, QDialogButtonBox::Cancel);
            });
            const QString at = QStringLiteral("%1 cut at byte %2: ").arg(cutFile).arg(size);
            if (readWhole(size)) {
                QVERIFY2(message.isEmpty(), qPrintable(at + message));
                QCOMPARE(rows.size(), 3 + wholeRows);
                continue;
            }
            QVERIFY2(!message.isEmpty(), qPrintable(at + rows.join('/')));
            QVERIFY2(rows.size() == 2, qPrintable(at + message));
            if (cutFile == QLatin1String("plots.dxf") && size < whole.indexOf("HEADER\n") + 7)
                continue;
            QVERIFY2(message.startsWith(cutPrefix) && message.contains(QDir::toNativeSeparators(cutPath)),
                qPrintable(at + message));
        }
    }

    // A pair named in capitals is counted as a pair: whole it reads, cut between two objects it
    // is told and taken back out. MID files that differ only in case are told.
    void upperCasePair_data()
    {
        QTest::addColumn<QStringList>("midNames");
        QTest::addColumn<bool>("several");
        QTest::newRow("capitals") << QStringList({ "PLOTS.MID" }) << false;
        QTest::newRow("small mid") << QStringList({ "PLOTS.mid" }) << false;
        QTest::newRow("mirror among others") << QStringList({ "PLOTS.mid", "PLOTS.MID" }) << false;
        QTest::newRow("several") << QStringList({ "PLOTS.mid", "PLOTS.Mid" }) << true;
    }

    void upperCasePair()
    {
        QFETCH(QStringList, midNames);
        QFETCH(bool, several);
        QTemporaryDir dir(m_dir.filePath(QStringLiteral("case-XXXXXX")));
        const QString path = dir.filePath(QStringLiteral("PLOTS.MIF"));
        QStringList midPaths;
        for (const QString& name : qAsConst(midNames)) {
            writeFile(dir.filePath(name), drawingFixture(QStringLiteral("plots.mid")));
            midPaths.append(dir.filePath(name));
        }
        std::sort(midPaths.begin(), midPaths.end());
        const QByteArray mif = drawingFixture(QStringLiteral("plots.mif"));
        for (const int size : { int(mif.size()), int(mif.indexOf("Pline 3")) }) {
            writeFile(path, mif.left(size));
            const ChosenFileShown shown = chooseAlone(fromMif, path);
            const QString at = QStringLiteral("cut at byte %1: ").arg(size);
            if (several) {
                QCOMPARE(shown.message, MidRecords::sameButCaseLine(path, midPaths));
                continue;
            }
            if (size == mif.size()) {
                QVERIFY2(shown.message.isEmpty(), qPrintable(at + shown.message));
                QCOMPARE(shown.rows.size(), 12);
            } else {
                QCOMPARE(shown.message, cutDrawingLine(path, mif.left(size).count('\n')));
                QCOMPARE(shown.rows.size(), 0);
            }
        }
    }

    // A one-column table whose last value is null, as ogr2ogr writes it, ends with a blank
    // record, which is counted: the pair reads whole.
    void nullLastValueOfOneColumn()
    {
        const QString folder = m_dir.filePath(QStringLiteral("null"));
        const QString failure = mifFromGeoJson(folder, QStringLiteral("null"), nullLastGeoJson);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString path = folder + QStringLiteral("/null.mif");
        QVERIFY(readFile(folder + QStringLiteral("/null.mid")).endsWith("\n\n"));
        CoordinateTableModel model(QStringList({ "N", "X", "Y" }), nullptr);
        CoordinateReader reader(&model);
        QCOMPARE(reader.readMifFile(path), QString());
        // Two squares and a line of three points, each square closed on its first point.
        QCOMPARE(model.rowCount(), 5 + 1 + 5 + 1 + 3);
    }

    // Blank lines at the end of a MID file of two columns are the empty values of the objects
    // left for them, and line ends left after that; in a table of one column each blank line is
    // a record, an object's null value. A record short, or an object short, is a cut.
    void blankLastRecords_data() { blankLastRecordsData(); }

    void blankLastRecords()
    {
        QFETCH(int, objects);
        QString mif;
        QString mid;
        const QString failure = writeBlankLastRecordsPair(m_dir.filePath(QTest::currentDataTag()), mif, mid);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString told = blankLastRecordsTold(mif, mid);
        const ChosenFileShown shown = chooseAlone(fromMif, mif);
        QCOMPARE(shown.message, told);
        // Three points an object, objects apart by an empty row; nothing of a cut pair.
        QCOMPARE(shown.rows.size(), told.isEmpty() ? objects * 4 - 1 : 0);
    }

    // A MIF whose last line, a whole style clause, lacks its line end is whole when a MID file
    // beside it has a record for each object; a clause cut short, or one without a MID file to
    // count, is a cut.
    void unendedStyleLine_data()
    {
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<bool>("withMid");
        QTest::addColumn<bool>("whole");
        QTest::newRow("pen") << QByteArray("    Pen (1,2,0)") << true << true;
        QTest::newRow("font") << QByteArray("  Font (\"Arial, Cyr\",0,9,0)") << true << true;
        QTest::newRow("symbol") << QByteArray("  Symbol (35,0,12)") << true << true;
        QTest::newRow("pen without MID") << QByteArray("    Pen (1,2,0)") << false << false;
        QTest::newRow("pen cut") << QByteArray("    Pen (1,2,") << true << false;
        QTest::newRow("brush cut") << QByteArray("    Brush (2,1677") << true << false;
        QTest::newRow("centre") << QByteArray("    Center 5 5") << true << true;
        QTest::newRow("smooth") << QByteArray("    Smooth") << true << true;
        QTest::newRow("centre without MID") << QByteArray("    Center 5 5") << false << false;
        QTest::newRow("centre cut") << QByteArray("    Center 5") << true << false;
        QTest::newRow("smooth cut") << QByteArray("    Smoo") << true << false;
    }

    void unendedStyleLine()
    {
        QFETCH(QByteArray, last);
        QFETCH(bool, withMid);
        QFETCH(bool, whole);
        const QByteArray mif = mifHead + "Pline 2\n1 2\n3 4\n    Pen (1,2,0)\nLine 5 5 6 6\n" + last;
        const QString path = drawing(QStringLiteral("unended.mif"), mif);
        QFile::remove(m_dir.filePath(QStringLiteral("unended.mid")));
        if (withMid)
            drawing(QStringLiteral("unended.mid"), "a\nb\n");
        CoordinateTableModel model(QStringList({ "N", "X", "Y" }), nullptr);
        CoordinateReader reader(&model);
        const QString stop = reader.readMifFile(path);
        if (whole) {
            QCOMPARE(stop, QString());
            QCOMPARE(model.rowCount(), 5);
        } else {
            QCOMPARE(stop, cutDrawingLine(path, mif.count('\n') + 1));
            QCOMPARE(model.rowCount(), 0);
        }
    }

    // Block references and curves are told with how many were left out, beside the word that
    // the file added nothing when it did not; those inside blocks are not.
    void leftOutEntitiesAreTold_data()
    {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<int>("references");
        QTest::addColumn<int>("curves");
        QTest::addColumn<int>("rows");
        const QByteArray insert = "0\nINSERT\n2\nMARK\n10\n1\n20\n1\n";
        const QByteArray curves = "0\nARC\n10\n5\n20\n5\n40\n2\n50\n0\n51\n90\n0\nCIRCLE\n10\n5\n20\n5\n40\n1\n0\n"
                                  "ELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n0\nSPLINE\n70\n8\n10\n0\n20\n0\n";
        QTest::newRow("references beside a polyline") << insert + polyline(0) + insert << 2 << 0 << 2;
        QTest::newRow("a reference alone") << insert << 1 << 0 << 0;
        QTest::newRow("none") << polyline(0) << 0 << 0 << 2;
        QTest::newRow("curves beside a polyline") << curves + polyline(0) << 0 << 4 << 2;
        QTest::newRow("curves and a reference alone") << curves + insert << 1 << 4 << 0;
        QTest::newRow("a curve in lower case") << QByteArray("0\narc\n10\n5\n20\n5\n") + polyline(0) << 0 << 0 << 2;
    }

    void leftOutEntitiesAreTold()
    {
        QFETCH(QByteArray, entities);
        QFETCH(int, references);
        QFETCH(int, curves);
        QFETCH(int, rows);
        const QByteArray blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nMARK\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nINSERT\n2\n"
                                  "DOT\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n";
        const QString path = drawing(QStringLiteral("blocks.dxf"),
            "0\nSECTION\n2\nHEADER\n0\nENDSEC\n" + blocks + "0\nSECTION\n2\nENTITIES\n" + entities + dxfTail);
        const ChosenFileShown shown = chooseAlone(fromDxf, path);
        QStringList lines;
        if (references > 0)
            lines.append(skippedBlocksLine(path, references));
        if (curves > 0)
            lines.append(skippedCurvesLine(path, curves));
        if (rows == 0)
            lines.append(nothingAddedLine(path));
        QCOMPARE(shown.message, lines.join(QLatin1Char('\n')));
        QCOMPARE(shown.rows.size(), rows);
    }

    // Drawings of every version ezdxf writes come in as ogrinfo reads them: each polyline's
    // points in order and closed where it is closed, its arc as ogrinfo's points; the block
    // references and the curves are told, and no number stands at two places.
    void ezdxfAsOgrReadsIt_data() { addEzdxfVersionRows(); }

    void ezdxfAsOgrReadsIt()
    {
        QFETCH(QString, version);
        const QString dxf = m_dir.filePath(QStringLiteral("survey-%1.dxf").arg(version));
        QString failure = writeWithEzdxf(surveyScript, dxf, version);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVector<PeerObject> peer;
        failure = ogrinfoObjects(dxf, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QVector<PeerObject> lines = peerLines(peer);

        const ChosenFileShown shown = chooseAlone(fromDxf, dxf);
        QCOMPARE(shown.message, skippedBlocksLine(dxf, 4) + QLatin1Char('\n') + skippedCurvesLine(dxf, 2));
        QVector<QStringList> objects(1);
        for (const QString& row : shown.rows) {
            if (row.isEmpty())
                objects.append(QStringList());
            else
                objects.last().append(row);
        }
        // ogrinfo makes lines of the arc and the circle too.
        QCOMPARE(objects.size() + 2, lines.size());
        QHash<QString, QString> places;
        for (int i = 0; i < objects.size(); ++i) {
            const QVector<QPointF> line = lines.at(i).parts.value(0);
            QCOMPARE(objects.at(i).size(), line.size());
            for (int k = 0; k < objects.at(i).size(); ++k) {
                const QStringList cells = objects.at(i).at(k).split(QLatin1Char('|'));
                // The axes are swapped, as the dialog starts.
                const QString at = QStringLiteral("object %1, row %2: %3").arg(i).arg(k).arg(objects.at(i).at(k));
                QVERIFY2(qAbs(cells.at(2).toDouble() - line.at(k).x()) < 1e-7, qPrintable(at));
                QVERIFY2(qAbs(cells.at(1).toDouble() - line.at(k).y()) < 1e-7, qPrintable(at));
                const QString place = cells.at(1) + QLatin1Char(' ') + cells.at(2);
                QVERIFY2(places.value(cells.at(0), place) == place, qPrintable(at));
                places.insert(cells.at(0), place);
            }
        }
    }

    // A plot that ogr2ogr writes from a polygon, a HATCH by default, comes in as the rings
    // ogrinfo reads, each closed, apart by an empty row.
    void polygonFromOgr2ogr()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ogrpolygon"));
        QString failure = ogr2ogrFromGeoJson(
            folder, QStringLiteral("plot"), holedPlotGeoJson, { "-f", "DXF", "plot.dxf", "plot.geojson" });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString dxf = folder + QStringLiteral("/plot.dxf");
        QVector<PeerObject> peer;
        failure = ogrinfoObjects(dxf, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(peer.size(), 1);
        const ChosenFileShown shown = chooseAlone(fromDxf, dxf);
        QCOMPARE(shown.message, QString());
        QVector<QStringList> rings(1);
        for (const QString& row : shown.rows) {
            if (row.isEmpty())
                rings.append(QStringList());
            else
                rings.last().append(row);
        }
        QCOMPARE(rings.size(), peer.at(0).parts.size());
        for (int i = 0; i < rings.size(); ++i) {
            const QVector<QPointF>& ring = peer.at(0).parts.at(i);
            QCOMPARE(rings.at(i).size(), ring.size());
            for (int k = 0; k < ring.size(); ++k) {
                const QStringList cells = rings.at(i).at(k).split(QLatin1Char('|'));
                // The axes are swapped, as the dialog starts.
                const QString at = QStringLiteral("ring %1, row %2: %3").arg(i).arg(k).arg(rings.at(i).at(k));
                QVERIFY2(qAbs(cells.at(2).toDouble() - ring.at(k).x()) < 1e-7, qPrintable(at));
                QVERIFY2(qAbs(cells.at(1).toDouble() - ring.at(k).y()) < 1e-7, qPrintable(at));
            }
        }
    }

    // An arc of a polyline comes in as points every 4 degrees at most, on the closing edge
    // too, with the closing copy after them; the entity's last pair is read for its bulge
    // and the next entity is read all the same.
    void bulgesBecomePoints_data()
    {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<int>("points");
        // A half circle: 45 steps, 44 points between the vertices.
        QTest::newRow("LWPOLYLINE, closing edge") << QByteArray(
            "0\nLWPOLYLINE\n90\n2\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n42\n1\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n")
                                                  << 2 + 44 + 1;
        QTest::newRow("LWPOLYLINE, first edge, open") << QByteArray(
            "0\nLWPOLYLINE\n90\n2\n70\n0\n10\n0\n20\n0\n42\n-1\n10\n10\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n")
                                                      << 2 + 44;
        QTest::newRow("POLYLINE, closing edge")
            << QByteArray("0\nPOLYLINE\n66\n1\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n10\n20\n0\n42\n1\n0\n"
                          "SEQEND\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n")
            << 2 + 44 + 1;
        QTest::newRow("POLYLINE, bulge 0") << QByteArray("0\nPOLYLINE\n66\n1\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n42\n0\n0\n"
                                                         "VERTEX\n10\n10\n20\n0\n0\nSEQEND\n0\nLINE\n10\n0\n20\n0\n"
                                                         "11\n1\n21\n1\n")
                                           << 2;
    }

    void bulgesBecomePoints()
    {
        QFETCH(QByteArray, entities);
        QFETCH(int, points);
        const ChosenFileShown shown = chooseAlone(fromDxf, drawing(QStringLiteral("arcs.dxf"), dxfHead + entities + dxfTail));
        QCOMPARE(shown.message, QString());
        QCOMPARE(shown.rows.size(), points + 3);
        QCOMPARE(shown.rows.at(points), QString());
        QVERIFY2(shown.rows.at(points + 1).endsWith(QLatin1String("|0|0")), qPrintable(shown.rows.at(points + 1)));
        QVERIFY2(shown.rows.last().endsWith(QLatin1String("|1|1")), qPrintable(shown.rows.last()));
        // Every point lies on the circle of the half turn from (0, 0) to (10, 0).
        for (int i = 0; i < points; ++i) {
            const QStringList cells = shown.rows.at(i).split(QLatin1Char('|'));
            const double radius = std::hypot(cells.at(2).toDouble() - 5, cells.at(1).toDouble());
            QVERIFY2(qAbs(radius - 5) < 1e-9, qPrintable(shown.rows.at(i)));
        }
    }

    // Rectangles, arcs, ellipses, multipoints and texts of a MIF file, of which no points are
    // read, are told by kind with how many were left out, beside the word that the file added
    // nothing when it did not.
    void mifShapesAreTold_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("rows");
        const QByteArray shapes = "Rect 0 0 10 5\n    Pen (1,2,0)\nArc 0 0 10 10\n  0 90\nellipse 0 0 4 2\n";
        const QByteArray multipoint = "Multipoint 3\n1 1\n2 2\n3 5\n    Symbol (35,0,12)\n";
        const QByteArray text = "Text\n    \"ЗУ1\"\n    110 210 120 215\n    Font (\"Arial\",0,0,0)\n";
        QTest::newRow("beside a polyline") << shapes + "Pline 2\n1 2\n3 4\n" << "Rect: 1, Arc: 1, Ellipse: 1" << 2;
        QTest::newRow("alone") << QByteArray("Roundrect 0 0 10 5\n  1\n") << "RoundRect: 1" << 0;
        QTest::newRow("multipoint and texts beside a polyline")
            << text + multipoint + "Pline 2\n1 2\n3 4\nTEXT \"Дом\"\n    0 0 5 1\n" << "Multipoint: 1, Text: 2" << 2;
        QTest::newRow("a multipoint alone") << multipoint << "Multipoint: 1" << 0;
        QTest::newRow("none") << QByteArray("Pline 2\n1 2\n3 4\n") << "" << 2;
    }

    void mifShapesAreTold()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, told);
        QFETCH(int, rows);
        const QString path = drawing(QStringLiteral("shapes.mif"), mifHead + body);
        QFile::remove(m_dir.filePath(QStringLiteral("shapes.mid")));
        const ChosenFileShown shown = chooseAlone(fromMif, path);
        QStringList lines;
        if (!told.isEmpty())
            lines.append(skippedObjectsLine(path, told));
        if (rows == 0)
            lines.append(nothingAddedLine(path));
        QCOMPARE(shown.message, lines.join(QLatin1Char('\n')));
        QCOMPARE(shown.rows.size(), rows);
    }

    // A MIF file cut anywhere before its objects, in its header or its Data line, is told as
    // cut, never as a file that adds nothing or one of another format.
    void cutBeforeData()
    {
        const QByteArray mif = mifHead + "Pline 2\n1 2\n3 4\n";
        const int dataEnd = mif.indexOf("Data\n") + 5;
        drawing(QStringLiteral("header.mid"), "a\n");
        for (int size = 0; size <= dataEnd; ++size) {
            const QString path = drawing(QStringLiteral("header.mif"), mif.left(size));
            const ChosenFileShown shown = chooseAlone(fromMif, path);
            const QString at = QStringLiteral("cut at byte %1: ").arg(size);
            QVERIFY2(shown.message.startsWith(cutPrefix) && shown.message.contains(QDir::toNativeSeparators(path)),
                qPrintable(at + shown.message));
            QCOMPARE(shown.rows.size(), 0);
        }
    }

    // The MID records counted beside a MIF file follow its delimiter, a tab among them: a
    // quoted field that holds a line end is one record, and the file reads whole.
    void quotedLineEndsInCountedRecords_data()
    {
        QTest::addColumn<QByteArray>("delimiter");
        QTest::addColumn<QByteArray>("records");
        QTest::newRow("comma") << QByteArray(",") << QByteArray("\"a,\nb\",1\nc, \"2\n\"\n");
        QTest::newRow("tab") << QByteArray("\t") << QByteArray("\"a\t\nb\"\t1\nc\t\"2\n\"\n");
        QTest::newRow("semicolon") << QByteArray(";") << QByteArray("a;\"b\nc\"\n\"d\";2\n");
    }

    void quotedLineEndsInCountedRecords()
    {
        QFETCH(QByteArray, delimiter);
        QFETCH(QByteArray, records);
        const QString path = drawing(QStringLiteral("quoted.mif"),
            "Version 300\nCharset \"Neutral\"\nDelimiter \"" + delimiter + "\"\nData\nLine 0 0 1 1\nLine 2 2 3 3\n");
        drawing(QStringLiteral("quoted.mid"), records);
        const ChosenFileShown whole = chooseAlone(fromMif, path);
        QCOMPARE(whole.message, QString());
        QCOMPARE(whole.rows.size(), 5);

        // A record more than objects: the MIF file lost its end.
        drawing(QStringLiteral("quoted.mid"), records + "d\n");
        const ChosenFileShown cut = chooseAlone(fromMif, path);
        QCOMPARE(cut.message, cutDrawingLine(path, 6));
        QCOMPARE(cut.rows.size(), 0);
    }

    // A file that adds no row is told by its name, among the rows of another file too; a DXF
    // that has neither its entities nor its end marker was cut, and is told so.
    void fileAddingNothingIsNamed_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cut");
        QTest::newRow("MIF without lines") << "points.mif" << mifHead + "Point 1 2\n    Symbol (35,0,12)\n" << false;
        QTest::newRow("MIF without objects") << "empty.mif" << mifHead << false;
        QTest::newRow("DXF without entities")
            << "empty.dxf" << QByteArray("0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n") << false;
        QTest::newRow("DXF of points only") << "points.dxf" << drawingFixture(QStringLiteral("labels.dxf")) << false;
        QTest::newRow("DXF without entities and end")
            << "cut.dxf" << QByteArray("0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nENDSEC\n") << true;
    }

    void fileAddingNothingIsNamed()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(bool, cut);
        const QString good = drawing(QStringLiteral("good.mif"), mifHead + "Pline 2\n1 2\n3 4\n");
        const QString path = drawing(fileName, content);
        const QString named = cut
            ? cutDrawingLine(path, content.count('\n'))
            : nothingAddedLine(path);
        QStringList seen;
        run(fromDxf, [&](QDialog* d) {
            auto* label = child<QLabel>(d, "messageLabel");
            for (const QString& file : { good, path, good, path }) {
                chooseFile(d, file);
                seen << (label->isVisible() ? label->text() : QString());
            }
            seen << QString::number(tableRows(d).size());
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen, QStringList({ QString(), named, QString(), named, "5" }));

        // Alone, the file is told by its name as well, and OK says there is nothing to import.
        seen.clear();
        run(fromDxf, [&](QDialog* d) {
            auto* label = child<QLabel>(d, "messageLabel");
            chooseFile(d, path);
            seen << label->text();
            clickButton(d, QDialogButtonBox::Ok);
            seen << label->text();
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen,
            QStringList(
                { named, QStringLiteral("Нечего импортировать: файл не выбран или в нём нет ни одной точки.") }));
    }

    // A file whose rows would make the result too big is taken back out of the table as soon
    // as the count passes, and said so; the table and the numbering go on as before it. A table
    // edited past the limit is refused at OK, in the message line, and nothing comes back.
    void resultPastItsLimit()
    {
        QByteArray big = mifHead;
        for (int i = 0; i < 400; ++i)
            big += "Pline 3\n" + QByteArray::number(i) + " 0\n1 " + QByteArray::number(i) + "\n2.5 2\n";
        big += "Pline 2\n1,5 2\n";
        const QString bigPath = drawing(QStringLiteral("big.mif"), big);
        const QString small = drawing(QStringLiteral("small.mif"), mifHead + "Pline 2\n1 2\n3 4\n");
        QStringList seen;
        const QString result = run(fromMif, [&](QDialog* d) {
            auto* dialog = qobject_cast<Dialog*>(d);
            QVERIFY(dialog);
            dialog->setResultLimit(20000);
            auto* label = child<QLabel>(d, "messageLabel");
            chooseFile(d, small);
            chooseFile(d, bigPath);
            seen << label->text() << tableRows(d);
            chooseFile(d, small);
            seen << QString::number(label->isVisible()) << tableRows(d);
            dialog->setResultLimit(100);
            clickButton(d, QDialogButtonBox::Ok);
            seen << QString::number(d->isVisible()) << label->text();
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen,
            QStringList({ QStringLiteral("Ошибка. Результат импорта больше 0 млн символов: файл %1 не добавлен. "
                                         "Разделите чертёж на части.")
                              .arg(QDir::toNativeSeparators(bigPath)),
                "н1|2|1", "н2|4|3", "0", "н1|2|1", "н2|4|3", "", "н3|2|1", "н4|4|3", "1",
                "Ошибка. Результат импорта больше 0 млн символов: импорт остановлен, пакет не изменён. Разделите "
                "чертёж на части." }));
        QCOMPARE(result, QString());
    }

    // The count made while reading is never below the text: a limit one below the result's
    // length refuses the file, whatever its numbers and closing copies.
    void countCoversTheResult_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("MIF region and lines")
            << "a.mif" << mifHead + "Region 1\n  4\n0 0\n10 0\n10 10\n0 0\nLine 1 2 3 4\n";
        QTest::newRow("MIF every digit and far numbers")
            << "a.mif" << mifHead + "Pline 3\n-1234567.123456789 0.000001\n1e20 -3e-9\n-1.7976931348623157e308 5\n";
        QTest::newRow("DXF closed polylines") << "a.dxf" << dxfHead + lwpolyline(1) + polyline(1) + dxfTail;
    }

    void countCoversTheResult()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        const QString path = drawing(fileName, content);
        const QString whole = run(fromDxf, [&](QDialog* d) {
            chooseFile(d, path);
            clickButton(d, QDialogButtonBox::Ok);
        });
        QVERIFY(!whole.isEmpty());
        QStringList seen;
        run(fromDxf, [&](QDialog* d) {
            qobject_cast<Dialog*>(d)->setResultLimit(whole.size() - 1);
            chooseFile(d, path);
            seen << QString::number(child<QLabel>(d, "messageLabel")->isVisible()) << tableRows(d);
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen, QStringList(QStringLiteral("1")));

        // The count is the text itself: a limit of exactly its length takes the file in.
        const QString fitting = run(fromDxf, [&](QDialog* d) {
            qobject_cast<Dialog*>(d)->setResultLimit(whole.size());
            chooseFile(d, path);
            QVERIFY(!child<QLabel>(d, "messageLabel")->isVisible());
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(fitting, whole);
    }

    // A coordinate opened in the table's editor and confirmed unchanged keeps every digit.
    void editedCoordinateKeepsItsDigits()
    {
        const QString path = drawing(QStringLiteral("fine.mif"), mifHead + "Pline 2\n1234.56789 2.5\n3 4\n");
        const QString result = run(fromMif, [path](QDialog* d) {
            chooseFile(d, path);
            auto* table = child<QTableView>(d, "tableView");
            for (int column : { 1, 2 }) {
                const QModelIndex cell = table->model()->index(0, column);
                table->setCurrentIndex(cell);
                table->edit(cell);
                const auto editors = table->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
                QCOMPARE(editors.size(), 1);
                QPointer<QWidget> editor = editors.first();
                QTest::keyClick(editor, Qt::Key_Return);
                VERDANO_TRY_VERIFY(editor.isNull());
            }
            clickButton(d, QDialogButtonBox::Ok);
        });
        QVERIFY2(result.contains(QStringLiteral("<Cell>1234.56789</Cell>")), qPrintable(result));
    }

    // Coordinates go out as plain decimals with every digit, never in exponent form, which
    // a whole-number or text field of the package would not take as the number.
    void resultNumbers_data()
    {
        QTest::addColumn<QByteArray>("vertex");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("round millions") << QByteArray("1000000 2200000") << QStringList({ "2200000", "1000000" });
        QTest::newRow("tiny fraction") << QByteArray("0.00001 -0.0001") << QStringList({ "-0.0001", "0.00001" });
        QTest::newRow("every digit") << QByteArray("12.3456 6543210.987654")
                                     << QStringList({ "6543210.987654", "12.3456" });
        QTest::newRow("exponent read") << QByteArray("1e7 2.5e-5") << QStringList({ "0.000025", "10000000" });
    }

    void resultNumbers()
    {
        QFETCH(QByteArray, vertex);
        QFETCH(QStringList, cells);
        const QString path = drawing(QStringLiteral("numbers.mif"), mifHead + "Line " + vertex + " 1 2\n");
        const QString result = run(fromMif, [path](QDialog* d) {
            chooseFile(d, path);
            clickButton(d, QDialogButtonBox::Ok);
        });
        const QString expected
            = QStringLiteral("<Row>\n    <Cell>н1</Cell>\n    <Cell>%1</Cell>\n    <Cell>%2</Cell>\n</Row>")
                  .arg(cells.at(0), cells.at(1));
        QVERIFY2(result.contains(expected), qPrintable(result));
    }

    void reading_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("MIF Pline, axes swapped")
            << fromMif << "a.mif" << mifHead + "Pline 3\n1 2\n3 4\n5.25 6\n    Pen (1,2,0)\n"
            << QStringList({ "н1|2|1", "н2|4|3", "н3|6|5.25" });
        QTest::newRow("MIF two objects") << fromMif << "a.mif" << mifHead + "Pline 2\n1 2\n3 4\nline 5 6 7 8\n"
                                         << QStringList({ "н1|2|1", "н2|4|3", "", "н3|6|5", "н4|8|7" });
        QTest::newRow("MIF Region closes on its first number")
            << fromMif << "a.mif" << mifHead + "Region 1\n  5\n0 0\n10 0\n10 10\n0 10\n0 0\nPline 2\n1 1\n2 2\n"
            << QStringList({ "н1|0|0", "н2|0|10", "н3|10|10", "н4|10|0", "н1|0|0", "", "н5|1|1", "н6|2|2" });
        QTest::newRow("MIF Pline Multiple")
            << fromMif << "a.mif" << mifHead + "PLINE MULTIPLE 2\n  2\n1 1\n2 2\n  2\n3 3\n4 4\n"
            << QStringList({ "н1|1|1", "н2|2|2", "", "н3|3|3", "н4|4|4" });
        QTest::newRow("MIF Pline of one vertex stops")
            << fromMif << "a.mif" << mifHead + "Pline 2\n1 1\n2 2\nPline 1\n5 5\nPline 2\n3 3\n4 4\n"
            << QStringList({ "н1|1|1", "н2|2|2" });
        QTest::newRow("MIF counts of zero read nothing")
            << fromMif << "a.mif" << mifHead + "Pline Multiple 0\nRegion 0\nPline 2\n1 1\n2 2\n"
            << QStringList({ "н1|1|1", "н2|2|2" });
        QTest::newRow("MIF Pline keyword alone is no object")
            << fromMif << "a.mif" << mifHead + "Pline\n2\n1 1\n2 2\nLine 1 2 3 4\n"
            << QStringList({ "н1|2|1", "н2|4|3" });
        QTest::newRow("MIF decimal comma stops")
            << fromMif << "a.mif" << mifHead + "Pline 2\n1 1\n2 2\nPline 2\n1,5 2\n3 4\nPline 2\n5 5\n6 6\n"
            << QStringList({ "н1|1|1", "н2|2|2", "" });
        QTest::newRow("MIF three numbers stop") << fromMif << "a.mif" << mifHead + "Pline 3\n1 1\n2 2 2\n3 3\n"
                                                << QStringList({ "н1|1|1" });
        // Hand-written files put tabs between the numbers.
        QTest::newRow("MIF tabs between numbers")
            << fromMif << "a.mif" << QByteArray("Version\t300\n") + mifHead.mid(12) + "Pline\t2\n1\t1\n 2 \t 2.5\t\n"
            << QStringList({ "н1|1|1", "н2|2.5|2" });
        QTest::newRow("MIF nan stops") << fromMif << "a.mif" << mifHead + "Pline 2\n1 1\nnan 2\nPline 2\n3 3\n4 4\n"
                                       << QStringList({ "н1|1|1" });
        QTest::newRow("MIF inf in a Line stops")
            << fromMif << "a.mif" << mifHead + "Line 1 2 inf 4\nPline 2\n3 3\n4 4\n"
            << QStringList();
        QTest::newRow("MIF without Version")
            << fromMif << "a.mif" << QByteArray("Version\nData\nPline 2\n1 1\n2 2\n") << QStringList();
        QTest::newRow("MIF ending read in the DXF operation")
            << fromDxf << "upper.MIF" << mifHead + "Pline 2\n1 2\n3 4\n"
            << QStringList({ "н1|2|1", "н2|4|3" });

        QTest::newRow("DXF LWPOLYLINE closed") << fromDxf << "a.dxf" << dxfHead + lwpolyline(1) + dxfTail
                                               << QStringList({ "н1|0|0", "н2|0|10", "н3|10|10", "н4|10|0", "н1|0|0" });
        QTest::newRow("DXF LWPOLYLINE closed with the plinegen bit")
            << fromDxf << "a.dxf" << dxfHead + lwpolyline(129) + dxfTail
            << QStringList({ "н1|0|0", "н2|0|10", "н3|10|10", "н4|10|0", "н1|0|0" });
        QTest::newRow("DXF LWPOLYLINE open") << fromDxf << "a.dxf" << dxfHead + lwpolyline(0) + dxfTail
                                             << QStringList({ "н1|0|0", "н2|0|10", "н3|10|10", "н4|10|0" });
        QTest::newRow("DXF POLYLINE closed")
            << fromDxf << "a.dxf" << dxfHead + polyline(1) + dxfTail << QStringList({ "н1|2|1", "н2|4|3", "н1|2|1" });
        // The closed flag is a bit beside others: 8 a 3D polyline, 128 linetype generation.
        QTest::newRow("DXF POLYLINE 129 closed") << fromDxf << "a.dxf" << dxfHead + polyline(129) + dxfTail
                                                 << QStringList({ "н1|2|1", "н2|4|3", "н1|2|1" });
        QTest::newRow("DXF POLYLINE 9 closed")
            << fromDxf << "a.dxf" << dxfHead + polyline(9) + dxfTail << QStringList({ "н1|2|1", "н2|4|3", "н1|2|1" });
        QTest::newRow("DXF POLYLINE 8 open")
            << fromDxf << "a.dxf" << dxfHead + polyline(8) + dxfTail << QStringList({ "н1|2|1", "н2|4|3" });
        // A vertex's own flags follow its coordinates: 1 there is a vertex made by curve fitting.
        QTest::newRow("DXF vertex flags 1 leave the polyline open")
            << fromDxf << "a.dxf"
            << dxfHead + "0\nPOLYLINE\n66\n1\n70\n0\n0\nVERTEX\n10\n1\n20\n2\n70\n1\n0\nVERTEX\n10\n3\n20\n4\n70\n1\n0\nSEQEND\n"
                + dxfTail
            << QStringList({ "н1|2|1", "н2|4|3" });
        // A closed polyline drawn back onto its first vertex closes there: one name at one place,
        // and the next point goes on with the next number.
        QTest::newRow("DXF LWPOLYLINE closed on its repeated start")
            << fromDxf << "a.dxf"
            << dxfHead + "0\nLWPOLYLINE\n90\n5\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n10\n0.005\n20\n0\n"
                + polyline(0) + dxfTail
            << QStringList({ "н1|0|0", "н2|0|10", "н3|10|10", "н4|10|0", "н1|0|0.005", "", "н5|2|1", "н6|4|3" });
        QTest::newRow("DXF POLYLINE closed on its repeated start")
            << fromDxf << "a.dxf"
            << dxfHead
                + "0\nPOLYLINE\n66\n1\n70\n1\n0\nVERTEX\n10\n1\n20\n2\n0\nVERTEX\n10\n3\n20\n4\n0\nVERTEX\n10\n5\n20\n2\n"
                  "0\nVERTEX\n10\n1\n20\n2\n0\nSEQEND\n"
                + dxfTail
            << QStringList({ "н1|2|1", "н2|4|3", "н3|2|5", "н1|2|1" });
        QTest::newRow("DXF open polyline back on its start keeps both numbers")
            << fromDxf << "a.dxf"
            << dxfHead + "0\nLWPOLYLINE\n90\n3\n70\n0\n10\n0\n20\n0\n10\n10\n20\n0\n10\n0\n20\n0\n" + dxfTail
            << QStringList({ "н1|0|0", "н2|0|10", "н3|0|0" });
        QTest::newRow("DXF LINE and objects apart")
            << fromDxf << "a.dxf"
            << dxfHead + "0\nLINE\n8\n0\n10\n1.5\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n" + polyline(0) + dxfTail
            << QStringList({ "н1|2|1.5", "н2|4|3", "", "н3|2|1", "н4|4|3" });
        QTest::newRow("DXF blocks passed over") << fromDxf << "a.dxf"
                                                << "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
                + lwpolyline(1) + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + polyline(0) + dxfTail
                                                << QStringList({ "н1|2|1", "н2|4|3" });
        QTest::newRow("DXF starting with ENTITIES")
            << fromDxf << "a.dxf"
            << "0\nSECTION\n2\nENTITIES\n" + polyline(0) + dxfTail << QStringList({ "н1|2|1", "н2|4|3" });
        QTest::newRow("DXF section in lower case")
            << fromDxf << "a.dxf"
            << "0\nsection\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + polyline(0) + dxfTail << QStringList();
        // A line past the bound is cut there and its tail passed over, as the object import
        // does: without the bound one line without an end holds the whole file in memory.
        QTest::newRow("MIF overlong line is cut")
            << fromMif << "a.mif" << mifHead + QByteArray(70000, ' ') + "Line 1 2 3 4\nPline 2\n5 6\n7 8\n"
            << QStringList({ "н1|6|5", "н2|8|7" });
        QTest::newRow("DXF overlong group code line stops")
            << fromDxf << "a.dxf" << dxfHead + polyline(0) + QByteArray(70000, ' ') + polyline(0) + dxfTail
            << QStringList({ "н1|2|1", "н2|4|3" });
        QTest::newRow("DXF nan vertex stops")
            << fromDxf << "a.dxf"
            << dxfHead + polyline(0) + "0\nLINE\n10\n1\n20\nnan\n11\n3\n21\n4\n" + polyline(0) + dxfTail
            << QStringList({ "н1|2|1", "н2|4|3", "" });
    }

    void reading()
    {
        QFETCH(QString, op);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, rows);
        const QString path = drawing(fileName, content);
        QStringList seen;
        run(op, [path, &seen](QDialog* d) {
            chooseFile(d, path);
            seen = tableRows(d);
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen, rows);
    }

    // Drawings written by hand as surveyors write them, read in the dialog as ogrinfo reads
    // them: every ring closed on its first corner, each part of an object apart, and the
    // designations of each part.
    void handWrittenLikePeer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("region without its first corner repeated")
            << QByteArray("Region 1\n  4\n100 200\n120 200\n120 220\n100 220\n    Pen (1,2,0)\n") << 1
            << QStringList({ "н1 н2 н3 н4 н1" });
        QTest::newRow("region with its first corner repeated")
            << QByteArray("Region 1\n  5\n100 200\n120 200\n120 220\n100 220\n100 200\n") << 1
            << QStringList({ "н1 н2 н3 н4 н1" });
        QTest::newRow("two rings, one repeated, and a line")
            << QByteArray("Region 2\n  3\n0 0\n5 0\n0.5 0.5\n  4\n10 10\n11 10\n11 11\n10 10\nLine 7 7 8 8\n") << 2
            << QStringList({ "н1 н2 н3 н1", "н4 н5 н6 н4", "н7 н8" });
        QTest::newRow("tabs between the numbers")
            << QByteArray("Region 1\n\t4\n100\t200\n120\t200\n120 \t220\n\t100\t220\t\nPline 2\n1\t1\n2\t2\n") << 2
            << QStringList({ "н1 н2 н3 н4 н1", "н5 н6" });
        QTest::newRow("multi-line of one part") << QByteArray("PLINE MULTIPLE 1\n  3\n0 0\n1 1\n2 0\n    Pen (1,2,0)\n")
                                                << 1 << QStringList({ "н1 н2 н3" });
    }

    void handWrittenLikePeer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, objects);
        QFETCH(QStringList, parts);
        const QString folder = m_dir.filePath(QStringLiteral("hand/") + QString::fromLatin1(QTest::currentDataTag()));
        const QString path = folder + QStringLiteral("/plan.mif");
        writeFile(path, mifHead + body);
        writeFile(folder + QStringLiteral("/plan.mid"), QByteArray("\"A\"\n").repeated(objects));
        QVector<PeerObject> peer;
        const QString failure = ogrinfoObjects(path, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(peer.size(), objects);
        const ChosenFileShown shown = chooseAlone(fromMif, path);
        QCOMPARE(shown.message, QString());
        // The dialog's parts, its axes swapped back, beside the peer's parts in order.
        QStringList defs;
        QVector<QVector<QPointF>> read(1);
        for (const QString& row : shown.rows) {
            if (row.isEmpty()) {
                read.append(QVector<QPointF>());
                continue;
            }
            const QStringList cells = row.split(QLatin1Char('|'));
            read.last().append(QPointF(cells.at(2).toDouble(), cells.at(1).toDouble()));
            if (read.last().size() == 1)
                defs.append(cells.at(0));
            else
                defs.last() += QLatin1Char(' ') + cells.at(0);
        }
        PeerObject all;
        for (const PeerObject& object : qAsConst(peer))
            all.parts += object.parts;
        const QString difference = differenceFromPeer(read, all);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(defs, parts);
    }

    // The host reads the result as XML: a table that ends in a separator row, left there by an
    // object that failed after good ones, must still close it.
    void resultIsWellFormed_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("DXF LWPOLYLINE of count 1 after good rows")
            << fromDxf << "a.dxf"
            << dxfHead + lwpolyline(1) + "0\nLWPOLYLINE\n8\n0\n90\n1\n70\n0\n10\n5\n20\n5\n" + dxfTail
            << QStringList({ "н1|0|0", "н2|0|10", "н3|10|10", "н4|10|0", "н1|0|0", "" });
        QTest::newRow("MIF object failing after a good one")
            << fromMif << "a.mif" << mifHead + "Pline 2\n1 2\n3 4\nPline 2\n5 x\n"
            << QStringList({ "н1|2|1", "н2|4|3", "" });
        QTest::newRow("DXF number that is not finite")
            << fromDxf << "a.dxf" << dxfHead + polyline(0) + "0\nLINE\n10\n1\n20\ninf\n11\n3\n21\n4\n" + dxfTail
            << QStringList({ "н1|2|1", "н2|4|3", "" });
    }

    void resultIsWellFormed()
    {
        QFETCH(QString, op);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, rows);
        const QString path = drawing(fileName, content);
        QStringList seen;
        const QString result = run(op, [path, &seen](QDialog* d) {
            chooseFile(d, path);
            seen = tableRows(d);
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, rows);
        // Each row as the host reads it: its cells joined, a separator as an empty string.
        QStringList read;
        QXmlStreamReader reader(QStringLiteral("<ImportData>") + result + QStringLiteral("</ImportData>"));
        reader.readNextStartElement();
        while (reader.readNextStartElement()) {
            QStringList cells;
            while (reader.readNextStartElement())
                cells.append(reader.readElementText());
            read.append(cells.join(QLatin1Char('|')));
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString() + QLatin1Char('\n') + result));
        QCOMPARE(read, rows);
    }

    // A second file continues the numbering after one more separator; the prefix and the axes
    // switch back and forth; the result keeps every digit the view rounds away.
    void peerDrawingsAndResult()
    {
        QString failure = mifFromGeoJson(m_dir.path(), QStringLiteral("peer"), peerGeoJson);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString python = ezdxfPython();
        QVERIFY2(!python.isEmpty(), "python3-ezdxf is needed");
        const QString script = drawing(QStringLiteral("peer.py"), peerDxfScript);
        const QString dxf = m_dir.filePath(QStringLiteral("peer.dxf"));
        failure = runPeer(python, { script, dxf }, m_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString mif = m_dir.filePath(QStringLiteral("peer.mif"));

        QStringList seen;
        const QString result = run(fromMif, [&](QDialog* d) {
            QAbstractItemModelTester tester(
                child<QTableView>(d, "tableView")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            chooseFile(d, mif);
            seen << child<QLineEdit>(d, "fileLineEdit")->text();
            chooseFile(d, dxf);
            seen << tableRows(d);
            auto* table = child<QTableView>(d, "tableView");
            seen << table->model()->index(0, 1).data().toString();
            table->model()->setData(table->model()->index(1, 0), QStringLiteral("т12а"));
            child<QCheckBox>(d, "checkBoxPref")->setChecked(false);
            seen << tableRows(d).mid(0, 2);
            child<QCheckBox>(d, "checkBoxPref")->setChecked(true);
            child<QCheckBox>(d, "checkBoxSwapXY")->setChecked(false);
            seen << tableRows(d).mid(0, 2);
            child<QCheckBox>(d, "checkBoxSwapXY")->setChecked(true);
            child<QCheckBox>(d, "checkBoxSwapXY")->setChecked(false);
            // Points read now follow the boxes as they are.
            chooseFile(d, drawing(QStringLiteral("late.mif"), mifHead + "Pline 2\n1 2\n3 4\n"));
            seen << tableRows(d).mid(19);
            d->grab().save(m_dir.filePath(QStringLiteral("pointfeed.png")));
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen,
            QStringList({ QDir::toNativeSeparators(mif), "н1|200.125|100.25", "н2|200.125|110", "н3|210|110",
                "н1|200.125|100.25", "", "н4|2|1", "н5|4|3.5", "н6|6|5", "", "н7|0|0", "н8|0|10", "н9|10|10", "н7|0|0",
                "", "н10|2|1", "н11|4|3", "", "н12|8|7", "н13|10|9", "200,13", "1|200.125|100.25", "12|200.125|110",
                "н1|100.25|200.125", "н12|110|200.125", "", "н14|1|2", "н15|3|4" }));
        QVERIFY2(result.startsWith(QStringLiteral(R"(
<Row>
    <Cell>н1</Cell>
    <Cell>100.25</Cell>
    <Cell>200.125</Cell>
</Row>
<Row>
    <Cell>н12</Cell>)")),
            qPrintable(result));
        QVERIFY(result.contains(QStringLiteral("</Row>\n<Row/>\n<Row>\n    <Cell>н4</Cell>")));
        QVERIFY(result.trimmed().endsWith(
            QStringLiteral("<Row>\n    <Cell>н15</Cell>\n    <Cell>3</Cell>\n    <Cell>4</Cell>\n</Row>")));
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("pointfeed/pref")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("pointfeed/swapXY")).toInt(), 0);
        QCOMPARE(settings.value(QStringLiteral("pointfeed/lastPath")).toString(),
            m_dir.filePath(QStringLiteral("late.mif")));

        // The next dialog starts from the stored boxes and numbers from 1 again.
        run(fromDxf, [this, &seen](QDialog* d) {
            QStringList fileDialog;
            answerNextFileQuestion(m_dir.filePath(QStringLiteral("peer.dxf")), &fileDialog);
            child<QPushButton>(d, "pushButton")->click();
            seen = fileDialog + tableRows(d).mid(0, 1);
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen,
            QStringList({ "Выбрать файл", m_dir.filePath(QStringLiteral("late.mif")), "Файлы dxf (*.dxf)", "н1|0|0" }));
    }
};

VERDANO_TEST_MAIN(TestPointfeedPlugin)
#include "tst_pointfeedplugin.moc"
