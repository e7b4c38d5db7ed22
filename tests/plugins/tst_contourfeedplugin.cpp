/*
 * Tests the contourfeed geometry import plug-in by driving its modal dialog through widget object
 * names and checking the object list, the point table, the status lines and the returned XML. Each
 * test calls run, which arms whenModalShown with an action and then calls operation, which blocks
 * in the dialog's exec until the action closes it with OK or Cancel. init clears the plug-in's
 * settings group, the collected status lines and the queue of file answers; cleanup checks that
 * every queued answer was taken. Drawings come from ogr2ogr, Python with ezdxf, fixtures and
 * hand-written bytes.
 */
#include "blankrecords.h"
#include "cutdrawing.h"
#include "dialog.h"
#include "drawingcuts.h"
#include "drawingpeers.h"
#include "drawingreadertools.h"
#include "filequestion.h"
#include "importgeometryinterface.h"
#include "importinterface.h"
#include "importplugin.h"
#include "objectresultwriter.h"
#include "pluginharness.h"
#include "statusrelay.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The two operation names the plug-in offers; contract expects exactly these, in this order.
const QString fromMif = QStringLiteral("Объекты из MIF");
const QString fromDxf = QStringLiteral("Объекты из DXF");

// A plot with a hole, a plot sharing its edge, and a polyline; names that sort differently
// from the drawing order.
const char* const plotsGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Б10"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10.126,0],[10.126,10],[0,10],[0,0]],[[2,2],[4,2],[4,4],[2,2]]]}},
{"type":"Feature","properties":{"name":"Б2"},"geometry":{"type":"Polygon","coordinates":[[[10.126,0],[20,0],[20,10],[10.126,10],[10.126,0]]]}},
{"type":"Feature","properties":{"name":"А"},"geometry":{"type":"LineString","coordinates":[[0,20],[5,25],[1234567.891,7654321.5]]}}
]})";

// Named points on two corners of the plots above.
const char* const pointsGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"т1"},"geometry":{"type":"Point","coordinates":[10.126,10]}},
{"type":"Feature","properties":{"name":"т2"},"geometry":{"type":"Point","coordinates":[20.004,0.003]}}
]})";

// Told when OK is pressed before any run, or after a last run that read no object and told nothing
// else.
const QString nothingImported
    = QStringLiteral("Ничего не импортировано: файл не обработан или в нём не найдено ни одного объекта.");

// Designation in column 0, X in 1, Y in 2 and no leading empty cells, judging by the cells
// otherLayout and mifResult expect.
const GeometryInfo plainLayout { 0, 1, 2, 0 };

// Reads a key of the plug-in's settings group as text; a missing key gives an empty string.
QString settingsValue(const QString& key)
{
    return QSettings().value(QStringLiteral("contourfeed/") + key).toString();
}

} // namespace

// One test object runs every slot in turn, so m_dir and its generated drawings are shared by all
// tests.
class TestContourfeedPlugin : public QObject
{
    Q_OBJECT
private:
    // Holds the drawings ogr2ogr and the scripts write; cleanup sets its removal after each test,
    // so the last test's outcome decides whether it is kept.
    QTemporaryDir m_dir;
    // The instance the loader made from the library, used by contract to check its identity and
    // operations.
    ImportGeometryInterface* m_module = nullptr;
    // The tests call operation on this object, built from the plug-in's own header, while m_module
    // comes from the loaded library.
    ImportPlugin m_plugin;
    // Written once in initTestCase from plotsGeoJson; holds the three objects Б10, Б2 and А.
    QString m_plotsMif;

    // A null act arms no watcher, for operations expected to return without a dialog. Status lines
    // go to pluginStatusLines; table and coordTable give the Name attributes of the result's outer
    // and inner FormTable elements.
    QString run(const QString& op, std::function<void(QDialog*)> act, const GeometryInfo& info = plainLayout,
        const QString& table = QStringLiteral("Objects"), const QString& coordTable = QStringLiteral("Coords"))
    {
        if (act)
            whenModalShown(act);
        // Blocks until the dialog closes; whenModalShown's timer runs act from inside the dialog's
        // own event loop.
        return m_plugin.operation(op, QStringLiteral("Pack"), table, coordTable, info, &collectPluginStatus);
    }

    // The path of a copy of fixture `name` in a folder apart from the peers' drawings, written
    // unless `write` is false.
    QString fixtureCopy(const QString& name, bool write = true)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("fixtures"));
        const QString path = m_dir.filePath(QStringLiteral("fixtures/") + name);
        // A name with no fixture behind it, such as the nolabels files, only gets a path, and the
        // caller writes the content.
        if (write && QFile::exists(TestEnvironment::sourcePath(QStringLiteral("tests/fixtures/drawings/") + name)))
            writeFile(path, drawingFixture(name));
        return path;
    }

    // One run of processEach: listed are the list's object names, vertices the first table column
    // joined by spaces, and told the status lines of that run alone.
    struct CutOutcome
    {
        QStringList listed;
        QString vertices;
        QStringList told;
    };

    // Processes `drawing` `count` times in one dialog, after `prepare` wrote the files of run
    // i, as a user processes again; what each run listed and told.
    QVector<CutOutcome> processEach(const QString& op, const QString& drawing, int count,
        const std::function<void(int)>& prepare, const QString& pointFile = QString())
    {
        QVector<CutOutcome> outcomes;
        run(op, [&](QDialog* d) {
            // Set once before the runs; an empty pointFile leaves the field empty.
            child<QLineEdit>(d, "pointFileNameEdit")->setText(pointFile);
            for (int i = 0; i < count; ++i) {
                prepare(i);
                // Cleared before each run, so told never carries lines of an earlier run in the
                // same dialog.
                pluginStatusLines().clear();
                process(d, drawing);
                outcomes.append({ listed(d), tableColumn(d, 0).join(QLatin1Char(' ')), pluginStatusLines() });
            }
            // Cancel ends the dialog after the last run; callers look only at the outcomes, not at
            // the returned result.
            clickButton(d, QDialogButtonBox::Cancel);
        });
        return outcomes;
    }

    // Types the drawing in, processes it and leaves the dialog open.
    static void process(QDialog* dialog, const QString& drawing)
    {
        // UTF-8 is chosen on every run so the reading does not follow the Default choice, which
        // takes the encoding from the drawing's Charset line.
        child<QComboBox>(dialog, "encodingCombo")->setCurrentText(QStringLiteral("UTF-8"));
        child<QLineEdit>(dialog, "objectFileNameEdit")->setText(drawing);
        child<QPushButton>(dialog, "startButton")->click();
    }

    // The display text of each row of the object list, in list order.
    static QStringList listed(QDialog* dialog)
    {
        QStringList defs;
        QAbstractItemModel* model = child<QListView>(dialog, "listView")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            defs.append(model->index(row, 0).data().toString());
        return defs;
    }

    // EditRole gives each cell as stored; an empty row between two contours comes back as an empty
    // string, which shows as a double space when joined.
    static QStringList tableColumn(QDialog* dialog, int column)
    {
        QStringList cells;
        QAbstractItemModel* model = child<QTableView>(dialog, "tableView")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->index(row, column).data(Qt::EditRole).toString());
        return cells;
    }

private slots:
    void initTestCase()
    {
        // Every later test writes into m_dir, so an invalid temporary folder stops the run here.
        QVERIFY(m_dir.isValid());
        QObject* instance = loadImportPlugin(QStringLiteral("libcontourfeed"));
        QVERIFY(instance);
        m_module = qobject_cast<ImportGeometryInterface*>(instance);
        QVERIFY(m_module);

        // The GeoJSON is turned into a MIF and MID pair beside it; without ogr2ogr QVERIFY2 ends
        // initTestCase and no test runs.
        writeFile(m_dir.filePath(QStringLiteral("plots.geojson")), plotsGeoJson);
        const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
        QVERIFY2(!ogr2ogr.isEmpty(), "ogr2ogr (gdal-bin) is needed");
        const QString failure = runPeer(
            ogr2ogr, { "-f", "MapInfo File", "plots.mif", "plots.geojson", "-dsco", "FORMAT=MIF" }, m_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_plotsMif = m_dir.filePath(QStringLiteral("plots.mif"));
        // The named points т1 and т2 become points.mif, which pointFile hands in as a separate
        // point file.
        writeFile(m_dir.filePath(QStringLiteral("points.geojson")), pointsGeoJson);
        const QString pointsFailure = runPeer(
            ogr2ogr, { "-f", "MapInfo File", "points.mif", "points.geojson", "-dsco", "FORMAT=MIF" }, m_dir.path());
        QVERIFY2(pointsFailure.isEmpty(), qPrintable(pointsFailure));
    }

    void init()
    {
        // Removing the whole group makes each test start from the dialog's defaults, as firstUse
        // sees them.
        QSettings().remove(QStringLiteral("contourfeed"));
        pluginStatusLines().clear();
        // Installs the chooser hook and empties the queue, so an answer left over by a failed test
        // cannot reach the next one.
        answerFileQuestions();
    }

    void cleanup()
    {
        // Each call overrides the previous one, so the folder survives only when the last test run
        // failed.
        m_dir.setAutoRemove(!QTest::currentTestFailed());
        // Each answer was asked for: the dialog asks through the hook, never a window of its own.
        QVERIFY(fileAnswers().isEmpty());
    }

    void contract()
    {
        // Reads the metadata from the library file; the loader returns the same root object for a
        // library already loaded, so instance equals m_module.
        QPluginLoader loader(QCoreApplication::applicationDirPath() + QStringLiteral("/imports/libcontourfeed.so"));
        QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(),
            QStringLiteral("ru.talvik.Verdano.ImportGeometryInterface"));
        QCOMPARE(loader.metaData().value(QStringLiteral("className")).toString(), QStringLiteral("ImportPlugin"));
        QObject* instance = loader.instance();
        // dynamic_cast to QObject* reaches the whole object behind the interface pointer, so the
        // two pointers compare.
        QCOMPARE(instance, dynamic_cast<QObject*>(m_module));
        QCOMPARE(instance->metaObject()->className(), "ImportPlugin");
        QVERIFY(instance->qt_metacast("ImportPlugin"));
        QVERIFY(instance->qt_metacast("ImportGeometryInterface"));
        QVERIFY(instance->qt_metacast(ImportGeometryInterface_iid));
        // The library implements only the geometry interface; a cast to the plain import interface
        // must fail.
        QVERIFY(!qobject_cast<ImportInterface*>(instance));
        QCOMPARE(m_module->operations(), QStringList({ fromMif, fromDxf }));
    }

    // An operation not in the list returns an empty result and one error line without showing a
    // dialog, so act is null.
    void unknownOperation()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("contourfeed/pointPref"), QStringLiteral("т"));
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/3"), QStringLiteral("А"));
        settings.sync();

        // The seeded prefix and field pair must survive the settings write-back the plug-in still
        // does for the unknown operation.
        QCOMPARE(run(QStringLiteral("Точки из SHP"), nullptr), QString());
        QCOMPARE(pluginStatusLines(),
            QStringList(QStringLiteral("Ошибка. Операция импорта \"Точки из SHP\" планином не поддерживается.")));
        // Written back unchanged.
        QCOMPARE(settingsValue(QStringLiteral("pointPref")), QStringLiteral("т"));
        QCOMPARE(settingsValue(QStringLiteral("FieldNumValueMap/3")), QStringLiteral("А"));
        // No size was stored, yet 400 by 600 is there afterwards, the dialog's default size
        // written back.
        QCOMPARE(QSettings().value(QStringLiteral("contourfeed/size")).toSize(), QSize(400, 600));
    }

    // Each entry of seen matches one position of the expected list: title, height, width check,
    // prefixes, start numbers, the three switches, visibility and label, update, the first field
    // pair, the count of pairs, the encoding and the start button.
    void firstUse()
    {
        QStringList seen;
        const QString result = run(fromMif, [&seen](QDialog* d) {
            // Asked for 400 by 600; the layout keeps it at least as wide as its rows.
            seen << d->windowTitle() << QString::number(d->height()) << QString::number(d->width() >= 400)
                 << child<QLineEdit>(d, "pointPrefEdit")->text()
                 << QString::number(child<QSpinBox>(d, "pointStartNumSpin")->value())
                 << QString::number(child<QSpinBox>(d, "objectStartNumSpin")->value())
                 << child<QLineEdit>(d, "objectPrefEdit")->text()
                 << QString::number(child<QCheckBox>(d, "searchPointDefsCheck")->isChecked())
                 << QString::number(child<QCheckBox>(d, "searchObjectDefsCheck")->isChecked())
                 << QString::number(child<QCheckBox>(d, "usePointFileCheck")->isChecked())
                 << QString::number(child<QLineEdit>(d, "pointFileNameEdit")->isVisible())
                 << child<QLabel>(d, "objectFileLabel")->text()
                 << QString::number(child<QCheckBox>(d, "updateCheck")->isChecked())
                 << QString::number(child<QSpinBox>(d, "fieldSpin_0")->value())
                 << child<QLineEdit>(d, "fieldEdit_0")->text()
                 << QString::number(
                        d->findChildren<QSpinBox*>(QRegularExpression(QStringLiteral("^fieldSpin_"))).size())
                 << child<QComboBox>(d, "encodingCombo")->currentText()
                 << QString::number(child<QPushButton>(d, "startButton")->isEnabled());
            // The start button stays disabled until the object file field has text; checking
            // usePointFile then shows the point file field and renames the object file label.
            child<QLineEdit>(d, "objectFileNameEdit")->setText(QStringLiteral("x"));
            seen << QString::number(child<QPushButton>(d, "startButton")->isEnabled());
            child<QCheckBox>(d, "usePointFileCheck")->setChecked(true);
            seen << QString::number(child<QLineEdit>(d, "pointFileNameEdit")->isVisible())
                 << child<QLabel>(d, "objectFileLabel")->text();
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(result, QString());
        QCOMPARE(seen,
            QStringList({ "Импорт объектов с каталогами координат", "600", "1", "н", "1", "1", ":ЗУ", "1", "1", "0",
                "0", "Файл:", "0", "4", "", "1", "Default", "0", "1", "1", "Файл объектов:" }));
        // The dialog was cancelled, yet usePointFile is stored as the user left it: true.
        QCOMPARE(settingsValue(QStringLiteral("usePointFile")), QStringLiteral("true"));
        QCOMPARE(QSettings().value(QStringLiteral("contourfeed/objectStartNum")).toInt(), 1);
    }

    // The encoding box starts on "Default", which reads a drawing in the character set its
    // Charset line names; the last choice, picked from the list or typed, comes back in the
    // next dialog.
    void encodingBox()
    {
        // The MIF is written in Windows-1251; ogrinfo then checks the names independently before
        // the dialog reads the same file with Default.
        const QString folder = m_dir.filePath(QStringLiteral("charset"));
        QString failure = mifFromGeoJson(folder, QStringLiteral("plots"), plotsGeoJson, { "-lco", "ENCODING=CP1251" });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString mif = folder + QStringLiteral("/plots.mif");
        QVector<PeerObject> peer;
        failure = ogrinfoObjects(mif, peer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QStringList names;
        for (const PeerObject& object : qAsConst(peer))
            names.append(object.values.value(0));
        QCOMPARE(names, QStringList({ "Б10", "Б2", "А" }));

        QStringList seen;
        run(fromMif, [&](QDialog* d) {
            auto* combo = child<QComboBox>(d, "encodingCombo");
            seen << combo->currentText() << combo->toolTip();
            child<QLineEdit>(d, "objectFileNameEdit")->setText(mif);
            child<QPushButton>(d, "startButton")->click();
            seen << listed(d);
            combo->setFocus();
            // One step down from Default selects the next entry, which the expected list gives as
            // Windows-1251.
            QTest::keyClick(combo, Qt::Key_Down);
            seen << combo->currentText();
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(pluginStatusLines(), QStringList());
        // The tooltip says what "Default" reads a drawing in.
        const QString tip = QStringLiteral("Кодировка обрабатываемых файлов для чтения обозначений, Default - кодировка "
                                           "из строки Charset файла MIF, если она есть, иначе системная по умолчанию");
        QCOMPARE(seen, QStringList({ "Default", tip }) + names + QStringList({ "Windows-1251" }));
        // The choice is stored though the dialog was cancelled.
        QCOMPARE(settingsValue(QStringLiteral("encoding")), QStringLiteral("Windows-1251"));

        seen.clear();
        run(fromMif, [&](QDialog* d) {
            auto* combo = child<QComboBox>(d, "encodingCombo");
            seen << combo->currentText();
            // The combo box is editable: the typed KOI8-R replaces the selected text and comes
            // back in the next dialog.
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("KOI8-R"));
            clickButton(d, QDialogButtonBox::Cancel);
        });
        run(fromMif, [&](QDialog* d) {
            seen << child<QComboBox>(d, "encodingCombo")->currentText();
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(seen, QStringList({ "Windows-1251", "KOI8-R" }));
    }

    // Each switch the dialog stores reads as the program reads its own switches.
    void storedSwitches_data()
    {
        // The fallbacks match firstUse: both name searches on, point file and update off.
        addStoredSwitchColumns();
        addStoredSwitchRows(QStringLiteral("searchPointDefs"), "searchPointDefsCheck", true);
        addStoredSwitchRows(QStringLiteral("searchObjectDefs"), "searchObjectDefsCheck", true);
        addStoredSwitchRows(QStringLiteral("usePointFile"), "usePointFileCheck", false);
        addStoredSwitchRows(QStringLiteral("update"), "updateCheck", false);
    }

    void storedSwitches()
    {
        QFETCH(bool, checked);
        // Each row stores one text under contourfeed, opens the dialog through run and reads the
        // box before cancelling.
        const StoredSwitchSeen seen = openWithStoredSwitch(
            QStringLiteral("contourfeed"), [this](std::function<void(QDialog*)> act) { run(fromMif, act); });
        QCOMPARE(seen.shown, checked);
        // Written back as the switch the user saw.
        QCOMPARE(seen.written.toBool(), checked);
    }

    // Keys 3, 7, 25, -2, x and 9 are seeded; the dialog shows key k as number k+1, so 3 shows as 4
    // and 7 as 8, while 25 shows as 20.
    void fieldPairs()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/3"), QStringLiteral("а"));
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/7"), QStringLiteral("б"));
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/25"), QStringLiteral("в"));
        // A negative key, a key that is not a number and a key with an empty value are not shown
        // as pairs.
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/-2"), QStringLiteral("г"));
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/x"), QStringLiteral("д"));
        settings.setValue(QStringLiteral("contourfeed/FieldNumValueMap/9"), QString());
        settings.sync();

        QStringList shown;
        run(fromMif, [&shown](QDialog* d) {
            auto pairs = [d] {
                QStringList list;
                for (int i = 0; i < 6; ++i) {
                    auto* spin = d->findChild<QSpinBox*>(QStringLiteral("fieldSpin_%1").arg(i));
                    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fieldEdit_%1").arg(i));
                    if (spin && edit)
                        list << QStringLiteral("%1=%2").arg(spin->value()).arg(edit->text());
                }
                return list.join(QLatin1Char(' '));
            };
            shown << pairs();
            // Four clicks leave five rows, as the expected list shows; the added rows start at 20
            // with empty text.
            for (int i = 0; i < 4; ++i)
                child<QToolButton>(d, "plusToolButton")->click();
            shown << pairs();
            // A later pair with the same number wins; an empty text is not kept.
            d->findChild<QSpinBox*>(QStringLiteral("fieldSpin_3"))->setValue(8);
            d->findChild<QLineEdit*>(QStringLiteral("fieldEdit_3"))->setText(QStringLiteral("е"));
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(shown, QStringList({ "4=а 8=б 20=в", "4=а 8=б 20=в 20= 20=" }));
        // Stored keys are the shown numbers less one: 4 stores as 3, the changed row 8 as 7 with
        // its text е over б, and 20 as 19; the two empty rows are dropped.
        settings.beginGroup(QStringLiteral("contourfeed/FieldNumValueMap"));
        QCOMPARE(settings.childKeys(), QStringList({ "19", "3", "7" }));
        QCOMPARE(settings.value(QStringLiteral("7")).toString(), QStringLiteral("е"));
        QCOMPARE(settings.value(QStringLiteral("19")).toString(), QStringLiteral("в"));
        settings.endGroup();

        run(fromMif, [&shown](QDialog* d) {
            // Six clicks on minus leave one row, the first; the stored pairs then keep only key 3.
            for (int i = 0; i < 6; ++i)
                child<QToolButton>(d, "minusToolButton")->click();
            shown << QString::number(
                d->findChildren<QSpinBox*>(QRegularExpression(QStringLiteral("^fieldSpin_"))).size());
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(shown.last(), QStringLiteral("1"));
        QCOMPARE(settings.value(QStringLiteral("contourfeed/FieldNumValueMap/3")).toString(), QStringLiteral("а"));
        QVERIFY(!settings.contains(QStringLiteral("contourfeed/FieldNumValueMap/7")));
    }

    void mifResult()
    {
        // With update on the result carries the Update marker that otherLayout checks is absent
        // when the switch is off.
        QSettings().setValue(QStringLiteral("contourfeed/update"), true);
        QStringList seen;
        const QString result = run(
            fromMif,
            [this, &seen](QDialog* d) {
                child<QLineEdit>(d, "fieldEdit_0")->setText(QStringLiteral("ГП"));
                process(d, m_plotsMif);
                seen << listed(d).join(QLatin1Char(' ')) << tableColumn(d, 0).join(QLatin1Char(' '));
                // Changed after processing: neither the table nor the result takes it.
                child<QLineEdit>(d, "fieldEdit_0")->setText(QStringLiteral("поздно"));
                clickButton(d, QDialogButtonBox::Ok);
            },
            GeometryInfo { 0, 1, 2, 1 });
        QCOMPARE(pluginStatusLines(), QStringList());
        // Б10's outer ring and hole, separated by an empty row; the hole's corners continue the
        // numbering at н5.
        QCOMPARE(seen, QStringList({ "Б10 Б2 А", "н1 н2 н3 н4 н1  н5 н6 н7 н5" }));
        // The whole result, kept as a golden file beside the drawings.
        const QString expected = QString::fromUtf8(drawingFixture(QStringLiteral("plots-objects.xml")));
        QCOMPARE(result.trimmed(), expected.trimmed());
        // The extra value changed after processing is still stored.
        QCOMPARE(settingsValue(QStringLiteral("FieldNumValueMap/3")), QStringLiteral("поздно"));
    }

    // Designation, X and Y in other columns, no names and no update: the cells in between
    // stay empty, and every point row is as wide as the widest column.
    void otherLayout()
    {
        // With the object name search off, objects are numbered from the prefix, Уч5 to Уч7; an
        // empty point prefix from 100 makes the first vertex just 100.
        const QString result = run(
            fromMif,
            [this](QDialog* d) {
                child<QCheckBox>(d, "searchObjectDefsCheck")->setChecked(false);
                child<QLineEdit>(d, "objectPrefEdit")->setText(QStringLiteral("Уч"));
                child<QSpinBox>(d, "objectStartNumSpin")->setValue(5);
                child<QLineEdit>(d, "pointPrefEdit")->clear();
                child<QSpinBox>(d, "pointStartNumSpin")->setValue(100);
                process(d, m_plotsMif);
                clickButton(d, QDialogButtonBox::Ok);
            },
            GeometryInfo { 4, 1, 2, 0 }, QString(), QString());
        // Empty table names give a FormTable without a Name attribute; each point row has five
        // cells, the name in column 4 and cells 0 and 3 empty.
        const QString start = QStringLiteral(R"(<FormTable>
    <Row>
        <Cell>Уч5</Cell>
        <FormTable>
            <Row>
                <Cell/>
                <Cell>0.00</Cell>
                <Cell>0.00</Cell>
                <Cell/>
                <Cell>100</Cell>
            </Row>)");
        QVERIFY2(result.trimmed().startsWith(start), qPrintable(result));
        QVERIFY(result.contains(QStringLiteral("<Cell>Уч7</Cell>")));
        QVERIFY(!result.contains(QStringLiteral("Update")));
    }

    void pointFile_data()
    {
        QTest::addColumn<bool>("usePointFile");
        QTest::addColumn<QStringList>("shapes");
        // With the point file, т1 at 10.126,10 names that corner, and т2 at 20.004,0.003 names the
        // corner at 20,0; Б2 then reads н2 т2 н7 т1 н2, н7 being its one new corner.
        QTest::newRow("separate point file")
            << true << QStringList({ "н1 н2 т1 н3 н1  н4 н5 н6 н4", "н2 т2 н7 т1 н2" });
        // Unchecked, the chosen file is ignored and Б2's new corners take н8 and н9.
        QTest::newRow("point file unchecked")
            << false << QStringList({ "н1 н2 н3 н4 н1  н5 н6 н7 н5", "н2 н8 н9 н3 н2" });
    }

    void pointFile()
    {
        QFETCH(bool, usePointFile);
        QFETCH(QStringList, shapes);
        QStringList seen;
        run(fromMif, [&](QDialog* d) {
            child<QCheckBox>(d, "usePointFileCheck")->setChecked(usePointFile);
            // Queued in both rows because the button asks its file question either way, and
            // cleanup requires the answer to be taken.
            answerNextFileQuestion(m_dir.filePath(QStringLiteral("points.mif")));
            child<QPushButton>(d, "pointFileButton")->click();
            process(d, m_plotsMif);
            seen << tableColumn(d, 0).join(QLatin1Char(' '));
            auto* list = child<QListView>(d, "listView");
            // Row 1 is Б2; selecting it switches the table to its vertices.
            list->setCurrentIndex(list->model()->index(1, 0));
            seen << tableColumn(d, 0).join(QLatin1Char(' '));
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(pluginStatusLines(), QStringList());
        QCOMPARE(seen, shapes);
    }

    void unreadableDrawing()
    {
        // The file does not exist, so both the list and the table stay empty.
        const QString missing = m_dir.filePath(QStringLiteral("нет.mif"));
        QStringList seen;
        const QString result = run(fromMif, [&seen, missing](QDialog* d) {
            process(d, missing);
            seen << QString::number(child<QListView>(d, "listView")->model()->rowCount())
                 << QString::number(child<QTableView>(d, "tableView")->model()->rowCount());
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, QStringList({ "0", "0" }));
        // The point pass over the same drawing meets the same fault: told once.
        const QString line = QStringLiteral("Ошибка открытия файла ") + QDir::toNativeSeparators(missing);
        QCOMPARE(pluginStatusLines(), QStringList(line));
        // OK after the failed read returns only the empty outer table.
        QCOMPARE(result.trimmed(), QStringLiteral(R"(<FormTable Name="Objects"/>)"));
    }

    // Return in a file field reads the drawing and leaves the dialog open; in another field it
    // does nothing. OK before anything was read says that nothing is imported.
    void returnInFields()
    {
        QStringList seen;
        const QString result = run(fromMif, [&seen, this](QDialog* d) {
            child<QComboBox>(d, "encodingCombo")->setCurrentText(QStringLiteral("UTF-8"));
            auto* prefix = child<QLineEdit>(d, "pointPrefEdit");
            prefix->setFocus();
            // Return in the prefix field neither closes the dialog nor reads, so the list stays
            // empty.
            QTest::keyClick(prefix, Qt::Key_Return);
            auto* file = child<QLineEdit>(d, "objectFileNameEdit");
            file->setFocus();
            file->setText(m_plotsMif);
            seen << QString::number(d->isVisible()) << QString::number(listed(d).size());
            // Return in the object file field reads the drawing and keeps the dialog open with its
            // three objects.
            QTest::keyClick(file, Qt::Key_Return);
            seen << QString::number(d->isVisible()) << QString::number(listed(d).size());
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, QStringList({ "1", "0", "1", "3" }));
        QCOMPARE(result.count(QStringLiteral("<Row>")) >= 3, true);
        QVERIFY(!pluginStatusLines().contains(nothingImported));

        pluginStatusLines().clear();
        // OK straight away, with nothing read, gives the empty table and the nothing-imported
        // line.
        const QString empty = run(fromMif, [](QDialog* d) { clickButton(d, QDialogButtonBox::Ok); });
        QCOMPARE(empty.trimmed(), QStringLiteral(R"(<FormTable Name="Objects"/>)"));
        QCOMPARE(pluginStatusLines(), QStringList(nothingImported));
    }

    // A run that failed with its own line is told once: OK adds no second line. The word that
    // nothing is imported is for OK before any run, or after a run that said nothing.
    void failedReadIsToldOnce_data()
    {
        // Both name searches are off in failedReadIsToldOnce, so only the object reading can fail.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArrayList>("drawings");
        QTest::addColumn<QStringList>("lines");
        const QString path = m_dir.filePath(QStringLiteral("d"));
        const QByteArray mif = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nData\n";
        const QByteArray dxf = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        const QString mifFormat = QStringLiteral("Ошибка. Файл %1 не соответствует формату MIF").arg(path);
        QTest::newRow("no run") << fromMif << QByteArrayList() << QStringList(nothingImported);
        QTest::newRow("MIF header") << fromMif << QByteArrayList({ "Version\nData\n" }) << QStringList(mifFormat);
        QTest::newRow("MIF polyline") << fromMif << QByteArrayList({ mif + "Pline 2\n1 2\nx y\nLine 0 0 1 1\n" })
                                      << QStringList(QStringLiteral("Ошибка чтения полилинии из строки: 7"));
        // A lower-case section marker makes the file fail the format check rather than the entity
        // reading.
        QTest::newRow("DXF header") << fromDxf << QByteArrayList({ "0\nsection\n2\nENTITIES\n" })
                                    << QStringList(
                                           QStringLiteral("Ошибка. Файл %1 не соответствует формату DXF").arg(path));
        QTest::newRow("DXF entity") << fromDxf << QByteArrayList({ dxf + "0\nLINE\n10\n1\n20\nx\n0\nENDSEC\n0\nEOF\n" })
                                    << QStringList(QStringLiteral("Ошибка чтения DXF файла в строке: 16"));
        QTest::newRow("drawing without objects")
            << fromMif << QByteArrayList({ mif + "Point 1 2\n" }) << QStringList(nothingImported);
        // Each run decides for itself: the failed run tells its line, and the later run without
        // objects adds the nothing-imported line on OK.
        QTest::newRow("failed run, then one without objects")
            << fromMif << QByteArrayList({ mif + "Pline 2\n1 2\nx y\nLine 0 0 1 1\n", mif })
            << QStringList({ QStringLiteral("Ошибка чтения полилинии из строки: 7"), nothingImported });
        // The last run fails with its own line, so OK adds nothing.
        QTest::newRow("run without objects, then a failed one")
            << fromMif << QByteArrayList({ mif, mif + "Pline 2\n1 2\nx y\nLine 0 0 1 1\n" })
            << QStringList(QStringLiteral("Ошибка чтения полилинии из строки: 7"));
    }

    // A drawing cut short is told once, with where its reading stopped, and nothing of it is
    // listed or imported.
    void cutDrawingImportsNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<bool>("pointSearch");
        QTest::addColumn<int>("line");
        // Five lines, the last a whole Line object, so the cut falls in a later object.
        const QByteArray mif = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nData\nLine 0 0 1 1\n";
        const QByteArray dxf
            = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n"
              "21\n1\n";
        QTest::newRow("MIF, last vertex cut") << fromMif << mif + "Pline 2\n1 2\n3 4" << false << 8;
        QTest::newRow("MIF, last vertex missing") << fromMif << mif + "Pline 2\n1 2\n" << false << 7;
        QTest::newRow("DXF, last value cut") << fromDxf << dxf + "0\nLINE\n10\n2\n20\n2\n11\n3\n21\n1" << false << 30;
        // The entities section never ends; the last line present is 20. Only this row turns the
        // point name search on.
        QTest::newRow("DXF, no section end") << fromDxf << dxf << true << 20;
    }

    void cutDrawingImportsNothing()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, drawing);
        QFETCH(bool, pointSearch);
        QFETCH(int, line);
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), pointSearch);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), false);
        // One path is reused by every data row.
        const QString path = m_dir.filePath(QStringLiteral("cut"));
        writeFile(path, drawing);
        QStringList seen;
        const QString result = run(op, [&](QDialog* d) {
            process(d, path);
            seen << QString::number(listed(d).size());
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, QStringList("0"));
        QCOMPARE(pluginStatusLines(), QStringList(cutDrawingLine(path, line)));
        QVERIFY(!result.contains(QStringLiteral("<Row")));
    }

    // A MIF cut at any line boundary, in its header too, or inside the last line of its last
    // object, is told in every setting of the name searches, and nothing of it is listed: when
    // its names are not wanted, the MID file beside it is counted. Cut after its last object's
    // data, the MIF reads as the whole; so it does with its style lines cut at a line boundary,
    // where nothing tells the cut from a whole file, and inside them, where the count shows
    // no object missing after a whole clause.
    void cutMifAndMid_data()
    {
        QTest::addColumn<bool>("pointSearch");
        QTest::addColumn<bool>("objectSearch");
        for (const bool points : { false, true }) {
            for (const bool objects : { false, true })
                QTest::addRow("point names %d, object names %d", points, objects) << points << objects;
        }
    }

    void cutMifAndMid()
    {
        QFETCH(bool, pointSearch);
        QFETCH(bool, objectSearch);
        const QByteArray mif = drawingFixture(QStringLiteral("plots.mif"));
        const QByteArray mid = drawingFixture(QStringLiteral("plots.mid"));
        const QString mifPath = m_dir.filePath(QStringLiteral("cut.mif"));
        const QString midPath = m_dir.filePath(QStringLiteral("cut.mid"));
        const QStringList names
            = objectSearch ? QStringList({ "Уч1", "Уч2", "Уч3" }) : QStringList({ ":ЗУ1", ":ЗУ2", ":ЗУ3" });
        const int lastData = mif.indexOf("Line 0 20 5 25\n") + 15;
        // Each pair of the MIF cut to a size, and of the MID cut to a size (negative).
        QList<int> sizes = lineBoundaries(mif);
        // Every byte after the data, where the style lines follow, is tried, not only line
        // boundaries.
        for (int size = lastData + 1; size < mif.size(); ++size)
            sizes.append(size);
        for (const int size : lineBoundaries(mid))
            sizes.append(-size - 1);
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), pointSearch);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), objectSearch);
        const QVector<CutOutcome> outcomes = processEach(fromMif, mifPath, sizes.size(), [&](int i) {
            const int size = sizes.at(i);
            // Each run cuts one file and writes the other whole.
            writeFile(mifPath, size >= 0 ? mif.left(size) : mif);
            writeFile(midPath, size >= 0 ? mid : mid.left(-size - 1));
        });
        for (int i = 0; i < sizes.size(); ++i) {
            const CutOutcome& outcome = outcomes.at(i);
            // Undoes the encoding: -1 gives MID size 0.
            const int size = sizes.at(i) >= 0 ? sizes.at(i) : -sizes.at(i) - 1;
            const bool midCut = sizes.at(i) < 0;
            const QString at = QStringLiteral("%1 cut at byte %2: ").arg(midCut ? "MID" : "MIF").arg(size);
            // The last style clause whole but for its line end reads as the whole too.
            if (midCut ? size == mid.size() : size == lastData || size >= mif.size() - 1) {
                QVERIFY2(outcome.told.isEmpty(), qPrintable(at + outcome.told.join('|')));
                QCOMPARE(outcome.listed, names);
                continue;
            }
            // Every other cut lists nothing and tells exactly one line, starting with cutPrefix
            // and ending with the cut file's path.
            QVERIFY2(outcome.listed.isEmpty(), qPrintable(at + outcome.listed.join('|')));
            QVERIFY2(outcome.told.size() == 1, qPrintable(at + outcome.told.join('|')));
            const QString told = outcome.told.first();
            QVERIFY2(told.startsWith(cutPrefix), qPrintable(at + told));
            const QString cutPath = QDir::toNativeSeparators(midCut ? midPath : mifPath);
            QVERIFY2(told.endsWith(cutPath + QStringLiteral(". Из этого файла ничего не импортировано.")),
                qPrintable(at + told));
        }
    }

    // A pair named in capitals, as copied from another system, is read as a pair in every
    // setting of the name searches: whole, and told when cut between two objects.
    void upperCasePair_data()
    {
        QTest::addColumn<bool>("pointSearch");
        QTest::addColumn<bool>("objectSearch");
        QTest::addColumn<QString>("midName");
        for (const char* mid : { "PLOTS.MID", "PLOTS.mid" }) {
            for (const bool points : { false, true }) {
                for (const bool objects : { false, true })
                    QTest::addRow("%s, point names %d, object names %d", mid, points, objects)
                        << points << objects << QString::fromLatin1(mid);
            }
        }
    }

    void upperCasePair()
    {
        QFETCH(bool, pointSearch);
        QFETCH(bool, objectSearch);
        QFETCH(QString, midName);
        const QByteArray mif = drawingFixture(QStringLiteral("plots.mif"));
        QDir(m_dir.path()).mkpath(QStringLiteral("upper"));
        // The MIF is named in capitals; its MID is written in either case of the extension by the
        // data rows.
        const QString mifPath = m_dir.filePath(QStringLiteral("upper/PLOTS.MIF"));
        writeFile(m_dir.filePath(QStringLiteral("upper/") + midName), drawingFixture(QStringLiteral("plots.mid")));
        // The whole file, and the file cut just before Pline 3, which falls between two objects.
        const QList<int> sizes = { int(mif.size()), int(mif.indexOf("Pline 3")) };
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), pointSearch);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), objectSearch);
        const QVector<CutOutcome> outcomes
            = processEach(fromMif, mifPath, sizes.size(), [&](int i) { writeFile(mifPath, mif.left(sizes.at(i))); });
        // The whole pair reads without a line and lists the three objects under either name
        // setting.
        QCOMPARE(outcomes.at(0).told, QStringList());
        QCOMPARE(outcomes.at(0).listed,
            objectSearch ? QStringList({ "Уч1", "Уч2", "Уч3" }) : QStringList({ ":ЗУ1", ":ЗУ2", ":ЗУ3" }));
        QCOMPARE(outcomes.at(1).listed, QStringList());
        QCOMPARE(outcomes.at(1).told.size(), 1);
        QVERIFY2(outcomes.at(1).told.first().startsWith(cutPrefix), qPrintable(outcomes.at(1).told.first()));
    }

    // Drawings written by hand as surveyors write them, processed with both searches on: the
    // objects listed, the designations of the first object's vertices, and what is told.
    void handWrittenDrawings_data()
    {
        QTest::addColumn<QByteArray>("mif");
        QTest::addColumn<QByteArray>("mid");
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<QStringList>("firstObject");
        // The objects told as left out, by kind, as "Rect: 1, Text: 2".
        QTest::addColumn<QString>("skipped");
        // The line where the reading stops as cut, else 0.
        QTest::addColumn<int>("cutAt");
        const QByteArray head
            = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nColumns 1\n  name Char(10)\nData\n\n";
        // The region's first corner is not repeated; the table still closes the ring with н1.
        QTest::newRow("region without its first corner repeated")
            << head + "Region 1\n  4\n100 200\n120 200\n120 220\n100 220\n    Pen (1,2,0)\n"
            << QByteArray("\"ЗУ1\"\n") << QStringList({ "ЗУ1" })
            << QStringList({ "н1|100.00|200.00", "н2|120.00|200.00", "н3|120.00|220.00", "н4|100.00|220.00",
                   "н1|100.00|200.00" })
            << QString() << 0;
        const QByteArray track = "PLINE MULTIPLE 1\n  3\n413282.961437828 6179253.68466255\n413321.283429374 "
                                 "6179286.31837741\n413303.342425697 6179331.20599164\n    Pen (1,2,0)\n";
        const QStringList trackRows
            = { "н1|413282.96|6179253.68", "н2|413321.28|6179286.32", "н3|413303.34|6179331.21" };
        // A multi-line of one part is read as one object, its vertices rounded to two places in
        // the table.
        QTest::newRow("multi-line of one part, as ogr2ogr writes a GPS track")
            << head + track << QByteArray("\"Обход\"\n") << QStringList({ "Обход" }) << trackRows << QString() << 0;
        QTest::newRow("no Charset line") << "Version 300\nDelimiter \",\"\nColumns 1\n  name Char(10)\nData\n" + track
                                         << QByteArray("\"Обход\"\n") << QStringList({ "Обход" }) << trackRows << QString()
                                         << 0;
        // Without Charset and Delimiter lines the MID fields are divided by the tab; the object
        // keeps the first field.
        QTest::newRow("no Charset line, no Delimiter line, tabs")
            << "Version\t300\nColumns 2\n  name Char(10)\n  kind Char(10)\nData\n" + track
            << QByteArray("Обход\tграница\n") << QStringList({ "Обход" }) << trackRows << QString() << 0;
        const QByteArray region = "Region 1\n  4\n100 200\n120 200\n120 220\n100 220\n    Pen (1,2,0)\n";
        // A last style line without its line end still reads whole; the first object is the line
        // Д.
        QTest::newRow("last line a centre without its line end")
            << head + "Line 1 1 2 2\n" + region + "    Brush (2,16777215,0)\n    Center 110 210"
            << QByteArray("\"Д\"\n\"ЗУ1\"\n") << QStringList({ "Д", "ЗУ1" })
            << QStringList({ "н1|1.00|1.00", "н2|2.00|2.00" }) << QString() << 0;
        QTest::newRow("last line smooth without its line end")
            << head + "Pline 3\n0 0\n1 1\n2 0\n    Pen (1,2,0)\n    Smooth" << QByteArray("\"Д\"\n")
            << QStringList({ "Д" }) << QStringList({ "н1|0.00|0.00", "н2|1.00|1.00", "н3|2.00|0.00" }) << QString() << 0;
        QTest::newRow("last line a centre cut short")
            << head + region + "    Brush (2,16777215,0)\n    Center 110" << QByteArray("\"ЗУ1\"\n") << QStringList()
            << QStringList() << QString() << 16;
        // The rectangle and arc are left out and told by kind, yet their MID records are still
        // passed over, so the region keeps ЗУ1.
        QTest::newRow("rectangle and arc beside a region")
            << head + "Rect 0 0 10 5\n    Pen (1,2,0)\nArc 0 0 10 10\n  0 90\n" + region
            << QByteArray("\"П\"\n\"Д\"\n\"ЗУ1\"\n") << QStringList({ "ЗУ1" })
            << QStringList({ "н1|100.00|200.00", "н2|120.00|200.00", "н3|120.00|220.00", "н4|100.00|220.00",
                   "н1|100.00|200.00" })
            << QStringLiteral("Rect: 1, Arc: 1") << 0;
        // Text and TEXT count together as two Text objects; the fourth MID record belongs to the
        // second text.
        QTest::newRow("multipoint and texts beside a region, as MapInfo writes them")
            << head + "Multipoint 3\n1 1\n2 2\n3 5\n    Symbol (35,0,12)\nText\n    \"ЗУ1\"\n    110 210 120 215\n"
                   "    Font (\"Arial\",0,0,0)\n" + region + "TEXT \"Дом\"\n    0 0 5 1\n"
            << QByteArray("\"М\"\n\"Т\"\n\"ЗУ1\"\n\"Т\"\n") << QStringList({ "ЗУ1" })
            << QStringList({ "н1|100.00|200.00", "н2|120.00|200.00", "н3|120.00|220.00", "н4|100.00|220.00",
                   "н1|100.00|200.00" })
            << QStringLiteral("Multipoint: 1, Text: 2") << 0;
    }

    void handWrittenDrawings()
    {
        QFETCH(QByteArray, mif);
        QFETCH(QByteArray, mid);
        QFETCH(QStringList, objects);
        QFETCH(QStringList, firstObject);
        QFETCH(QString, skipped);
        QFETCH(int, cutAt);
        // A folder per data tag keeps each row's files apart, and a kept m_dir shows them by name.
        const QString folder = m_dir.filePath(QStringLiteral("hand/") + QString::fromLatin1(QTest::currentDataTag()));
        const QString path = folder + QStringLiteral("/plan.mif");
        writeFile(path, mif);
        writeFile(folder + QStringLiteral("/plan.mid"), mid);
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), true);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), true);
        QStringList seen;
        QStringList rows;
        run(fromMif, [&](QDialog* d) {
            process(d, path);
            seen = listed(d);
            const QStringList names = tableColumn(d, 0);
            const QStringList xs = tableColumn(d, 1);
            const QStringList ys = tableColumn(d, 2);
            for (int row = 0; row < names.size(); ++row)
                rows.append(names.at(row) + QLatin1Char('|') + xs.at(row) + QLatin1Char('|') + ys.at(row));
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QStringList told;
        // The expected lines are built in the plug-in's order: the cut line first, then the
        // skipped-objects line.
        if (cutAt > 0)
            told.append(cutDrawingLine(path, cutAt));
        if (!skipped.isEmpty())
            told.append(skippedObjectsLine(path, skipped));
        QCOMPARE(pluginStatusLines(), told);
        QCOMPARE(seen, objects);
        QCOMPARE(rows, firstObject);
    }

    // A plot that ogr2ogr writes from a polygon, a HATCH by default, is listed with its hole:
    // the dialog no longer says that nothing was found. Its name, which ogr2ogr does not write,
    // is made and told.
    void polygonFromOgr2ogr()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ogrpolygon"));
        // The DXF is written by ogr2ogr from holedPlotGeoJson, so the plot comes as a hatch with a
        // hole and no name.
        const QString failure = ogr2ogrFromGeoJson(
            folder, QStringLiteral("plot"), holedPlotGeoJson, { "-f", "DXF", "plot.dxf", "plot.geojson" });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString path = folder + QStringLiteral("/plot.dxf");
        const QVector<CutOutcome> outcomes = processEach(fromDxf, path, 1, [](int) {});
        QCOMPARE(outcomes.at(0).listed, QStringList(":ЗУ1"));
        // The name :ЗУ1 is made and told with one line naming the drawing and the count 1.
        QCOMPARE(outcomes.at(0).told, QStringList(unnamedObjectsLine(path, 1)));
        // Four corners and the closing one, an empty row, three corners of the hole and theirs.
        QCOMPARE(outcomes.at(0).vertices, QStringLiteral("н1 н2 н3 н4 н1  н5 н6 н7 н5"));
    }

    // A MID file ending in blank lines is read as the MIF file's objects want it with the
    // searches on: a null value of one column, a line end left after two; a record or an
    // object short is told as cut.
    void blankLastRecords_data() { blankLastRecordsData(); }

    void blankLastRecords()
    {
        QString mif;
        QString mid;
        // Writes the MIF and MID pair of the current data row into a folder named by its tag and
        // gives their paths.
        const QString failure = writeBlankLastRecordsPair(m_dir.filePath(QTest::currentDataTag()), mif, mid);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString told = blankLastRecordsTold(mif, mid);
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), true);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), true);
        const QVector<CutOutcome> outcomes = processEach(fromMif, mif, 1, [](int) {});
        // A pair that reads whole tells only its unnamed-objects lines and lists its names;
        // otherwise one cut line and an empty list.
        QCOMPARE(outcomes.at(0).told, told.isEmpty() ? blankLastRecordsUnnamed(mif, true) : QStringList(told));
        QCOMPARE(outcomes.at(0).listed, told.isEmpty() ? blankLastRecordsNames(true) : QStringList());
    }

    // A MIF without a Delimiter line, whose MID fields the format's default tab divides, and
    // one whose Delimiter line names a tab, are read with their names, as the coordinate
    // import reads them.
    void tabDelimitedPair_data()
    {
        QTest::addColumn<QByteArray>("delimiterLine");
        QTest::newRow("no Delimiter line") << QByteArray();
        QTest::newRow("tab") << QByteArray("Delimiter \"\t\"\n");
    }

    void tabDelimitedPair()
    {
        QFETCH(QByteArray, delimiterLine);
        QDir(m_dir.path()).mkpath(QStringLiteral("tab"));
        const QString path = m_dir.filePath(QStringLiteral("tab/plan.mif"));
        writeFile(path,
            "Version 300\nCharset \"WindowsCyrillic\"\n" + delimiterLine
                + "Columns 2\n  name Char(20)\n  kind Char(20)\nData\nLine 0 0 1 1\nLine 2 2 3 3\n");
        // The comma in the first record is not a delimiter here, and the quoted tab in the second
        // stays in the name.
        writeFile(m_dir.filePath(QStringLiteral("tab/plan.mid")), "Уч, 1\tдорога\n\"Уч\t2\"\tпроезд\n");
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), true);
        const QVector<CutOutcome> outcomes = processEach(fromMif, path, 1, [](int) {});
        QCOMPARE(outcomes.at(0).told, QStringList());
        QCOMPARE(outcomes.at(0).listed, QStringList({ "Уч, 1", "Уч\t2" }));
    }

    // A DXF drawing or its point file cut at any line boundary is told and nothing of it is
    // listed, by the same rule for both files: a cut inside a section, or before the entities
    // when the end marker is missing too. Cut after the entities, the file reads as the whole.
    void cutDxfWithPointFile_data()
    {
        QTest::addColumn<QString>("cutFile");
        QTest::addColumn<bool>("objectSearch");
        for (const char* file : { "labels.dxf", "plots.dxf" }) {
            for (const bool objects : { false, true })
                QTest::addRow("%s cut, object names %d", file, objects) << QString::fromLatin1(file) << objects;
        }
    }

    void cutDxfWithPointFile()
    {
        QFETCH(QString, cutFile);
        QFETCH(bool, objectSearch);
        // The whole content of the file this row cuts; the other file stays whole in the fixture
        // folder.
        const QByteArray whole = drawingFixture(cutFile);
        const QString objectsPath = fixtureCopy(QStringLiteral("plots.dxf"));
        const QString labelsPath = fixtureCopy(QStringLiteral("labels.dxf"));
        const QString cutPath = fixtureCopy(cutFile);
        // With the object search on, the names come from the drawing; with it off they are
        // numbered from :ЗУ1.
        const QStringList names = objectSearch ? QStringList({ ":ЗУ7", ":ЗУ8" }) : QStringList({ ":ЗУ1", ":ЗУ2" });
        const QList<int> sizes = lineBoundaries(whole);
        QSettings().setValue(QStringLiteral("contourfeed/usePointFile"), true);
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), true);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), objectSearch);
        // The point file field gets labelsPath once; each run rewrites cutPath before processing
        // plots.dxf.
        const QVector<CutOutcome> outcomes = processEach(
            fromDxf, objectsPath, sizes.size(), [&](int i) { writeFile(cutPath, whole.left(sizes.at(i))); },
            labelsPath);
        for (int i = 0; i < sizes.size(); ++i) {
            const CutOutcome& outcome = outcomes.at(i);
            const int size = sizes.at(i);
            const QString at = QStringLiteral("%1 cut at byte %2: ").arg(cutFile).arg(size);
            if (size == whole.size() || dxfCutReadsWhole(whole, size)) {
                QVERIFY2(outcome.told.isEmpty(), qPrintable(at + outcome.told.join('|')));
                QCOMPARE(outcome.listed, names);
                // The vertices carry the numbers the label file gives them.
                QCOMPARE(outcome.vertices, QStringLiteral("1 2 3 4 1"));
                continue;
            }
            QVERIFY2(outcome.listed.isEmpty(), qPrintable(at + outcome.listed.join('|')));
            QVERIFY2(outcome.told.size() == 1, qPrintable(at + outcome.told.join('|')));
            const QString told = outcome.told.first();
            // HEADER with its line end is 7 bytes; a cut before its end fails the format check,
            // and any later cut gets the cut line naming the cut file.
            if (size < whole.indexOf("HEADER\n") + 7)
                QVERIFY2(told.contains(QStringLiteral("не соответствует формату DXF")), qPrintable(at + told));
            else
                QVERIFY2(told.startsWith(cutPrefix) && told.contains(QDir::toNativeSeparators(cutPath)),
                    qPrintable(at + told));
        }
    }

    // A point file that names no point is said; the objects still come, their vertices named
    // anew. The same drawing searched for its own points says nothing.
    void pointFileWithoutNames_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("objects");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QByteArray>("pointContent");
        QTest::addColumn<QByteArray>("pointRecords");
        // Points found without a name are named anew where a vertex meets them.
        QTest::addColumn<QString>("vertices");
        const QByteArray labels = drawingFixture(QStringLiteral("labels.dxf"));
        QByteArray unnamed = labels;
        // Each TEXT entity turns into SOLID, so the points remain but no label names them.
        unnamed.replace("0\nTEXT\n", "0\nSOLID\n");
        QTest::newRow("DXF points without texts") << fromDxf << "plots.dxf"
                                                  << "nolabels.dxf" << unnamed << QByteArray() << "н1 н2 н3 н4 н1";
        // A point is named only by a label that looks like a point number.
        QTest::newRow("DXF points beside a plot's name only") << fromDxf << "plots.dxf"
                                                               << "nolabels.dxf"
                                                               << QByteArray("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n0\n20\n0\n0\n"
                                                                             "TEXT\n10\n0.5\n20\n0.5\n1\n:ЗУ1\n0\nENDSEC\n0\nEOF\n")
                                                               << QByteArray() << "н1 н2 н3 н4 н1";
        QTest::newRow("DXF texts without points")
            << fromDxf << "plots.dxf"
            << "nolabels.dxf" << QByteArray(labels).replace("0\nPOINT\n", "0\nSOLID\n") << QByteArray()
            << "н1 н2 н3 н4 н1";
        const QByteArray mifPoints = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nData\nPoint 0 0\nPoint 10 0\n";
        // Both records have empty names, the second with spaces around its quotes.
        QTest::newRow("MIF points with empty names")
            << fromMif << "plots.mif"
            << "nolabels.mif" << mifPoints << QByteArray("\"\",1\n  \"\" ,2\n") << "н1 н2 н3 н4 н1";
        QTest::newRow("MIF without points")
            << fromMif << "plots.mif"
            << "nolabels.mif" << QByteArray("Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nData\n") << QByteArray()
            << "н1 н2 н3 н4 н1";
    }

    void pointFileWithoutNames()
    {
        QFETCH(QString, op);
        QFETCH(QString, objects);
        QFETCH(QString, points);
        QFETCH(QByteArray, pointContent);
        QFETCH(QByteArray, pointRecords);
        QFETCH(QString, vertices);
        for (const QString& name :
            { QStringLiteral("plots.mif"), QStringLiteral("plots.mid"), QStringLiteral("plots.dxf") })
            fixtureCopy(name);
        const QString pointPath = fixtureCopy(points);
        writeFile(pointPath, pointContent);
        // The MID path replaces the last character with d: nolabels.mif gives nolabels.mid, and
        // for a DXF an unused nolabels.dxd.
        writeFile(pointPath.left(pointPath.size() - 1) + QLatin1Char('d'), pointRecords);
        QSettings().setValue(QStringLiteral("contourfeed/usePointFile"), true);
        // With the object search off, the objects are numbered, so seen.first depends only on the
        // drawing's object count.
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), false);
        QStringList seen;
        run(op, [&](QDialog* d) {
            child<QLineEdit>(d, "pointFileNameEdit")->setText(pointPath);
            process(d, fixtureCopy(objects, false));
            seen << listed(d).join(QLatin1Char(' ')) << tableColumn(d, 0).join(QLatin1Char(' '));
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(pluginStatusLines(),
            QStringList(QStringLiteral("Внимание: в файле точек %1 не найдено ни одного обозначения точки, точкам даны "
                                       "новые обозначения.")
                            .arg(QDir::toNativeSeparators(pointPath))));
        // The DXF fixture has two objects and the MIF three.
        QCOMPARE(seen.first(), op == fromDxf ? QStringLiteral(":ЗУ1 :ЗУ2") : QStringLiteral(":ЗУ1 :ЗУ2 :ЗУ3"));
        QCOMPARE(seen.last(), vertices);

        // Without a point file the drawing's own points are searched, and may name nothing.
        pluginStatusLines().clear();
        QSettings().setValue(QStringLiteral("contourfeed/usePointFile"), false);
        run(op, [&](QDialog* d) {
            process(d, fixtureCopy(objects, false));
            clickButton(d, QDialogButtonBox::Cancel);
        });
        QCOMPARE(pluginStatusLines(), QStringList());
    }

    void failedReadIsToldOnce()
    {
        QFETCH(QString, op);
        QFETCH(QByteArrayList, drawings);
        QFETCH(QStringList, lines);
        // Both name searches are off, so only the object reading can tell a line.
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), false);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), false);
        const QString path = m_dir.filePath(QStringLiteral("d"));
        // All drawings of a row are written in turn to one path and processed in the same dialog
        // before one OK.
        run(op, [&](QDialog* d) {
            for (const QByteArray& drawing : qAsConst(drawings)) {
                writeFile(path, drawing);
                process(d, path);
            }
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(pluginStatusLines(), lines);
    }

    // A drawing whose result cannot fit stops being read as soon as the count of its text
    // passes the limit, with one line said then; nothing of it is offered for import.
    void drawingPastTheLimitStopsWhileRead_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QString>("whole");
        QByteArray mif = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nData\n";
        QByteArray dxf = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        // 500 polylines of three vertices each; for i = 1 the vertices are 10 0, 10 5 and 105 5.
        for (int i = 0; i < 500; ++i) {
            const QByteArray x = QByteArray::number(i * 10);
            mif += "Pline 3\n" + x + " 0\n" + x + " 5\n" + x + "5 5\n";
            dxf += "0\nLWPOLYLINE\n90\n3\n10\n" + x + "\n20\n0\n10\n" + x + "\n20\n5\n10\n" + x + "5\n20\n5\n";
        }
        // Past the limit, the rest of the drawing would fail: that is never read nor told.
        mif += "Pline 2\n1 x\n";
        dxf += "0\nLINE\n10\nx\n0\nENDSEC\n0\nEOF\n";
        // Read whole, the MIF drawing keeps the object that fails at its end.
        QTest::newRow("MIF") << fromMif << mif << "501";
        QTest::newRow("DXF") << fromDxf << dxf << "500";
    }

    void drawingPastTheLimitStopsWhileRead()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, drawing);
        QFETCH(QString, whole);
        QSettings().setValue(QStringLiteral("contourfeed/searchPointDefs"), false);
        QSettings().setValue(QStringLiteral("contourfeed/searchObjectDefs"), false);
        const QString path = m_dir.filePath(QStringLiteral("big"));
        writeFile(path, drawing);
        const QString tooBig = QStringLiteral("Ошибка. Результат импорта больше 0 млн символов: импорт остановлен, "
                                              "пакет не изменён. Разделите чертёж на части.");
        QStringList seen;
        const QString result = run(op, [&](QDialog* d) {
            // setResultLimit belongs to the plug-in's Dialog class; the cast fails, and the test
            // with it, if the plug-in shows another dialog.
            auto* dialog = qobject_cast<Dialog*>(d);
            QVERIFY(dialog);
            // 20000 characters is passed well before the end of 500 objects, so the reading stops
            // with one line and lists nothing.
            dialog->setResultLimit(20000);
            process(d, path);
            seen << pluginStatusLines() << QString::number(listed(d).size());
            // A limit of ten million lets the same drawing read whole.
            dialog->setResultLimit(10000000);
            process(d, path);
            seen << QString::number(listed(d).size());
            // The third run stops at the low limit again; OK after it returns the empty table.
            dialog->setResultLimit(20000);
            process(d, path);
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, QStringList({ tooBig, "0", whole }));
        // Exactly three lines: the limit line, one line from the whole run, which is not checked,
        // and the limit line again; OK adds none.
        QCOMPARE(pluginStatusLines().mid(1), QStringList({ pluginStatusLines().value(1), tooBig }));
        QCOMPARE(result.trimmed(), QStringLiteral(R"(<FormTable Name="Objects"/>)"));
    }

    // The result of a huge drawing would pass the largest string Qt holds and end the program
    // with the user's package: its size is checked as it grows, and past the limit the import
    // stops with a status line and gives nothing to import.
    void resultPastItsLimitStops()
    {
        // 40 objects of one contour with four vertices each, named :ЗУ0 to :ЗУ39 and н0 to н159.
        QVector<DefPolygon> objects(40);
        for (int i = 0; i < objects.size(); ++i) {
            objects[i].def = QStringLiteral(":ЗУ%1").arg(i);
            objects[i].contours.append(QVector<DefPoint>());
            for (int k = 0; k < 4; ++k)
                objects[i].contours[0].append(DefPoint { QStringLiteral("н%1").arg(4 * i + k), 10.0 * i + k, 5.0 });
        }
        // The writer is used outside run, so its status lines are routed directly here and the
        // function is reset to null at the end.
        contourfeed::setStatusFunc(&collectPluginStatus);
        ObjectResultWriter writer;
        writer.tableName = QStringLiteral("Objects");
        writer.geometryInfo = plainLayout;
        const QString whole = writer.write(objects);
        QVERIFY(whole.trimmed().endsWith(QStringLiteral("</FormTable>")));
        // One row per object and one per vertex: 40 + 160 = 200.
        QCOMPARE(whole.count(QStringLiteral("<Row>")), 40 + 160);
        QCOMPARE(pluginStatusLines(), QStringList());

        // Half the whole result's size makes the writer stop partway and return an empty string.
        writer.limit = whole.size() / 2;
        QCOMPARE(writer.write(objects), QString());
        QCOMPARE(pluginStatusLines(),
            QStringList({ QStringLiteral("Ошибка. Результат импорта больше 0 млн символов: импорт остановлен, пакет не "
                                         "изменён. Разделите чертёж на части.") }));
        contourfeed::setStatusFunc(nullptr);
    }

    void renameSortAndReprocess()
    {
        QStringList seen;
        const QString result = run(fromMif, [this, &seen](QDialog* d) {
            process(d, m_plotsMif);
            QAbstractItemModel* list = child<QListView>(d, "listView")->model();
            QAbstractItemModel* table = child<QTableView>(d, "tableView")->model();
            // The testers check the list and table models stay consistent through the selection,
            // sort, edits and reprocessing that follow, failing through QtTest.
            QAbstractItemModelTester listTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
            QAbstractItemModelTester tableTester(table, QAbstractItemModelTester::FailureReportingMode::QtTest);
            // Row 2 is А, the polyline; its three vertices follow Б10's seven and Б2's two, so
            // they are н10 to н12.
            child<QListView>(d, "listView")->setCurrentIndex(list->index(2, 0));
            seen << tableColumn(d, 0).join(QLatin1Char(' '));
            child<QPushButton>(d, "sortButton")->click();
            // Sorting orders by the number in the name, А Б2 Б10, and the selection follows А to
            // row 0 while the table still shows its points.
            seen << listed(d).join(QLatin1Char(' ')) << tableColumn(d, 0).join(QLatin1Char(' '))
                 << QString::number(child<QListView>(d, "listView")->currentIndex().row());
            // Renamed in place: the object in the list, a point in the table.
            list->setData(list->index(0, 0), QStringLiteral("Дорога"));
            table->setData(table->index(1, 0), QStringLiteral("т5"));
            // Processing again replaces the objects and forgets the edits.
            process(d, m_plotsMif);
            seen << listed(d).join(QLatin1Char(' '));
            child<QPushButton>(d, "sortButton")->click();
            // Sorted again and renamed again, so the result lists Дорога before Б2 before Б10,
            // with т5 in place of н11.
            list->setData(list->index(0, 0), QStringLiteral("Дорога"));
            table->setData(table->index(1, 0), QStringLiteral("т5"));
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(seen, QStringList({ "н10 н11 н12", "А Б2 Б10", "н10 н11 н12", "0", "Б10 Б2 А" }));
        QVERIFY2(result.indexOf(QStringLiteral("Дорога")) < result.indexOf(QStringLiteral("Б2")), qPrintable(result));
        QVERIFY(result.indexOf(QStringLiteral("Б2")) < result.indexOf(QStringLiteral("Б10")));
        QVERIFY(result.contains(QStringLiteral("<Cell>т5</Cell>")));
        QVERIFY(!result.contains(QStringLiteral("<Cell>н11</Cell>")));
    }

    void dxfThroughFileDialog()
    {
        const QString python = ezdxfPython();
        QVERIFY2(!python.isEmpty(), "python3-ezdxf is needed");
        const QString script = m_dir.filePath(QStringLiteral("plots.py"));
        writeFile(script, plotsDxfScript);
        const QString drawing = m_dir.filePath(QStringLiteral("plots.dxf"));
        const QString failure = runPeer(python, { script, drawing }, m_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The stored last path is offered as the file question's start folder.
        QSettings().setValue(QStringLiteral("contourfeed/lastPath"), m_dir.filePath(QStringLiteral("old.dxf")));

        QStringList fileDialog;
        QStringList seen;
        const QString result = run(fromDxf, [&](QDialog* d) {
            answerNextFileQuestion(drawing, &fileDialog);
            child<QPushButton>(d, "objectFileButton")->click();
            seen << child<QLineEdit>(d, "objectFileNameEdit")->text();
            child<QComboBox>(d, "encodingCombo")->setCurrentText(QStringLiteral("UTF-8"));
            child<QPushButton>(d, "startButton")->click();
            seen << listed(d).join(QLatin1Char(' ')) << tableColumn(d, 0).join(QLatin1Char(' '));
            // A picture of the dialog is saved in m_dir, which is kept when the test fails.
            d->grab().save(m_dir.filePath(QStringLiteral("contourfeed.png")));
            clickButton(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(fileDialog,
            QStringList({ "Выбрать файл", m_dir.filePath(QStringLiteral("old.dxf")), "Файлы dxf (*.dxf)" }));
        // The file field shows the chosen path with native separators; the drawing's own names
        // :ЗУ7 and :ЗУ8 are listed.
        QCOMPARE(seen, QStringList({ QDir::toNativeSeparators(drawing), ":ЗУ7 :ЗУ8", "н1 н2 н3 н4 н1" }));
        QCOMPARE(settingsValue(QStringLiteral("lastPath")), drawing);
        QVERIFY2(result.contains(QStringLiteral(R"(<Cell>:ЗУ8</Cell>
        <FormTable Name="Coords">
            <Row>
                <Cell>н5</Cell>
                <Cell>0.00</Cell>
                <Cell>20.00</Cell>
            </Row>
            <Row>
                <Cell>н6</Cell>
                <Cell>5.50</Cell>
                <Cell>25.00</Cell>
            </Row>
        </FormTable>)")),
            qPrintable(result));
    }
};

VERDANO_TEST_MAIN(TestContourfeedPlugin)
#include "tst_contourfeedplugin.moc"
