/*
 * Builds PackHolder documents from named package structures and checks how their tables are laid
 * out, filled from dictionaries and kept in step with the document's flags (modified, empty,
 * valid, emptyRowsValid). Each test edits tables through NestTable and reads the flags, signals
 * and status lines that follow; init clears the shared StatusCollector first, so a test sees only
 * the lines its own documents told. The three predicates in the anonymous namespace are handed to
 * both forms of findIf.
 */
#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "nesttable.h"
#include "packfixture.h"
#include "packholder.h"
#include "statuscollector.h"
#include "testenvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

namespace {

// Passes a table whose empty flag is false; over a freshly built Sample document no data table
// passes.
bool notEmpty(NestTable* t)
{
    return !t->empty;
}
// Accepts every table, so the list form of findIf collects each table it walks.
bool anyTable(NestTable*)
{
    return true;
}
// Passes a table whose control is marked spatial; in Sample the test finds these only among tables
// nested in Objects rows.
bool spatial(NestTable* t)
{
    return t->control->spatial;
}

} // namespace

class TestPackHolder : public QObject
{
    Q_OBJECT
private slots:
    // StatusCollector is shared by the whole process, so without this clear a test asserting on
    // lines would also see those of earlier tests.
    void init() { StatusCollector::instance().clear(); }

    // Sample has three top-level form tables; realChild finds them by name or by index, and -1, 3
    // and an unknown name all give null.
    void buildsOneTablePerFormTable()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        QCOMPARE(doc.objectName(), QString("Sample"));
        QCOMPARE(doc.tables.size(), 3);
        // Index 1 is Main, so the order of tables follows the structure, Dict at 0 and Objects at
        // 2.
        QCOMPARE(doc.realChild("Main"), doc.tables.at(1));
        QCOMPARE(doc.realChild(2)->objectName(), QString("Objects"));
        QVERIFY(!doc.realChild(-1));
        QVERIFY(!doc.realChild(3));
        QVERIFY(!doc.realChild("Nope"));
        // The tables are children of the document, so they are freed with it.
        QVERIFY(doc.tables.at(1)->parent() == &doc);

        // The dictionary is filled while the document is built, with three rows, and stays
        // unmodified.
        NestTable* dict = doc.realChild("Dict");
        QCOMPARE(dict->rowCount, 3);
        QCOMPARE(dict->data(2, 1).toString(), QString("Сарай"));
        QVERIFY(!dict->modified);
        // The filled dictionary leaves the document as a new one.
        QVERIFY(!doc.modified);
        QVERIFY(doc.empty);
        QVERIFY(doc.valid);
        QVERIFY(doc.emptyRowsValid);
        QVERIFY(doc.fileName.isEmpty());
        // No status line means every dictionary of Sample loaded without complaint.
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    void dictionariesFromTextAndQuery()
    {
        // The FromQuery dictionary's text is produced under the application data folder; removing
        // it first forces the first document to run the query and write it.
        const QString produced
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Queries/Dicts/FromQuery.txt";
        QFile::remove(produced);
        {
            PackHolder doc(fixturePack("Dicts"), nullptr);
            // A dictionary with neither a text file nor a query gets one line naming it, and its
            // table stays at zero rows.
            QVERIFY(StatusCollector::instance().contains(
                "Ошибка загрузки справочника: Missing. Не найден ни текстовый файл, ни файл запроса."));
            QCOMPARE(doc.realChild("Missing")->rowCount, 0);
            // A query that fails gets its own line, and no text file is written in its place, as
            // checked next.
            QVERIFY(StatusCollector::instance().contains(
                "Ошибка загрузки справочника: Broken. Ошибка исполнения запроса."));
            QVERIFY(!QFile::exists(QFileInfo(produced).absolutePath() + "/Broken.txt"));
            // An unreadable text file is told with its path in native separators.
            QVERIFY(StatusCollector::instance().contains("Ошибка чтения файла справочника: "
                + QDir::toNativeSeparators(
                    TestEnvironment::sourcePath("tests/fixtures/packholder/Queries/Dicts/Unreadable.txt"))));

            // The failure above does not keep the later dictionaries empty.
            NestTable* good = doc.realChild("Good");
            // Six rows come from the Good text; the code keeps its leading zero as "02", and an
            // empty field comes back as a null value rather than an empty string.
            QCOMPARE(good->rowCount, 6);
            QCOMPARE(good->data(1, 0).toString(), QString("02"));
            QVERIFY(good->data(1, 1).isNull());
            QCOMPARE(good->data(1, 2).toString(), QString("б"));
            QCOMPARE(good->data(2, 2).toString(), QString("в"));
            // Row 3 is empty and the table is marked invalid, with an empty row it does not allow.
            QVERIFY(good->checkEmptyRow(3));
            QVERIFY(!good->valid);
            QVERIFY(!good->emptyRowsValid);

            // The query's rows arrive with the ampersand kept as text, and its result is now
            // written to the produced file.
            NestTable* fromQuery = doc.realChild("FromQuery");
            QCOMPARE(fromQuery->rowCount, 2);
            QCOMPARE(fromQuery->data(1, 1).toString(), QString("два & три"));
            QVERIFY(QFile::exists(produced));

            // An invalid dictionary with a forbidden empty row never taints the document.
            QVERIFY(doc.valid);
            QVERIFY(doc.emptyRowsValid);
            QVERIFY(doc.empty);
            QVERIFY(!doc.modified);
        }
        // The produced file is read from now on; the query does not run again.
        writeFile(produced, "7\tсемь\n");
        // The produced file was rewritten above with a single row, and the second document shows
        // that row: the dictionary is read from the file instead of running the query again.
        PackHolder second(fixturePack("Dicts"), nullptr);
        QCOMPARE(second.realChild("FromQuery")->rowCount, 1);
        QCOMPARE(second.realChild("FromQuery")->data(0, 1).toString(), QString("семь"));

        // Bare has no dictionaries, so loading them has nothing to fail on and returns true.
        PackHolder bare(fixturePack("Bare"), nullptr);
        QVERIFY(bare.loadRefTables());
    }

    // Setting "1" into the select column stores the dictionary's code "01" at once; "99" is no
    // code, so the table and then the document turn invalid, and "10" makes them valid again.
    void selectKeysResolveBeforeAnyDisplay()
    {
        PackHolder doc(fixturePack("Dicts"), nullptr);
        NestTable* data = doc.realChild("Data");
        data->appendRows(1);
        data->setData(0, 0, "1");
        QCOMPARE(data->data(0, 0).toString(), QString("01"));
        QVERIFY(data->valid);
        data->setData(0, 0, "99");
        QVERIFY(!data->valid);
        QVERIFY(!doc.valid);
        data->setData(0, 0, "10");
        QVERIFY(doc.valid);
    }

    // Spies on both document signals while Main and Objects are edited.
    void statusFollowsDataTables()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        QSignalSpy statusSpy(&doc, &PackHolder::packHolderStatusChanged);
        QSignalSpy modifiedSpy(&doc, &PackHolder::modifiedStatusChanged);
        NestTable* main = doc.realChild("Main");
        NestTable* objects = doc.realChild("Objects");

        // Appending a row alone marks the document modified and emits modifiedStatusChanged once;
        // the later edits find it already modified and emit no more, as the count of 1 further
        // down shows.
        main->appendRows(1);
        QCOMPARE(modifiedSpy.count(), 1);
        // "abc" fails column 1's validation and "12" passes it; the document's valid flag follows
        // at each step.
        main->setData(0, 1, "abc");
        QVERIFY(doc.modified);
        QVERIFY(!doc.empty);
        QVERIFY(!doc.valid);
        main->setData(0, 1, "12");
        QVERIFY(doc.valid);

        // A change back to the old value keeps the document modified.
        main->setData(0, 1, QVariant());
        QVERIFY(doc.modified);
        QVERIFY(doc.empty);

        // With two Objects rows and only the first filled, the empty second row is one the table
        // does not allow, so emptyRowsValid falls until that row gets a value too.
        objects->appendRows(2);
        objects->setData(0, 1, "1");
        QVERIFY(!doc.emptyRowsValid);
        objects->setData(1, 1, "2");
        QVERIFY(doc.emptyRowsValid);
        QCOMPARE(modifiedSpy.count(), 1);
        // Only a lower bound is checked: the edits above changed the document's flags at least
        // seven times.
        QVERIFY(statusSpy.count() >= 7);
    }

    void clearKeepsDictionariesAndFolder()
    {
        // The temporary folder is made current so that the clear below can be shown to leave the
        // current directory alone.
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        PackHolder doc(fixturePack("Sample"), nullptr);
        doc.fileName = dir.filePath("x.vdp");
        doc.fileDir = dir.path();
        doc.realChild("Objects")->appendRows(1);
        doc.realChild("Objects")->setData(0, 1, "1");
        QSignalSpy modifiedSpy(&doc, &PackHolder::modifiedStatusChanged);

        // clear empties the data tables, forgets the file name but keeps fileDir and the current
        // directory, leaves Dict's three rows, and emits modifiedStatusChanged once as modified
        // goes false.
        doc.clear();
        QCOMPARE(modifiedSpy.count(), 1);
        QVERIFY(!doc.modified);
        QVERIFY(doc.empty);
        QVERIFY(doc.fileName.isEmpty());
        QCOMPARE(doc.fileDir, dir.path());
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(doc.realChild("Objects")->rowCount, 0);
        QCOMPARE(doc.realChild("Dict")->rowCount, 3);
    }

    // A table made modified and then left without rows must not keep a stale mark past clear: an
    // edit after clear still sets the document's modified flag.
    void editAfterClearingRowlessModifiedTable()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* plain = doc.realChild("Plain");
        plain->appendRows(1);
        plain->removeRows(0, 1);
        doc.clear();
        QVERIFY(!doc.modified);
        plain->appendRows(1);
        plain->setData(0, 0, "x");
        QVERIFY(doc.modified);
    }

    // Dict has rows but findIf never offers it, so a fresh Sample document finds no non-empty
    // table.
    void findIfNeverReportsDictionaries()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        QVERIFY(!doc.findIf(notEmpty));

        NestTable* objects = doc.realChild("Objects");
        objects->appendRows(2);
        // Filling a Points table nested in Objects row 1 makes it the first non-empty table, ahead
        // of the top-level tables that stay empty.
        NestTable* points = objects->nestedChild(1, "Points");
        points->appendRows(1);
        points->setData(0, 1, "1");
        QCOMPARE(doc.findIf(notEmpty), points);

        QList<NestTable*> all;
        doc.findIf(all, anyTable);
        // Main and Objects, plus the four tables nested under Objects' two rows; Dict is not among
        // them and Main comes first.
        QCOMPARE(all.size(), 2 + 4);
        QVERIFY(!all.contains(doc.realChild("Dict")));
        QCOMPARE(all.first(), doc.realChild("Main"));

        // Only a nested table passes: the single search stops at the top level.
        QVERIFY(!doc.findIf(spatial));
        QList<NestTable*> spatials;
        doc.findIf(spatials, spatial);
        // The list form reaches the nested Points tables, in row order: row 0's first, then row
        // 1's.
        QCOMPARE(spatials, (QList<NestTable*> { objects->nestedChild(0, "Points"), points }));
    }

    void indexesByInputType()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* objects = doc.realChild("Objects");
        // Only row 1 gets a value in a Text column, so with both flags false only that row is
        // listed.
        objects->appendRows(2);
        objects->setData(1, 1, "n");
        QList<MyIndex> list;
        doc.getIndexesByInputType(list, InputControl::InputType::Text, false, false);
        QCOMPARE(list.size(), 1);
        // MyIndex holds a SingleTable pointer, so objects is cast to compare.
        QCOMPARE(list.first().table, static_cast<SingleTable*>(objects));
        QCOMPARE(list.first().row, 1);
        // With the last flag true the test expects eight entries in list after this call.
        doc.getIndexesByInputType(list, InputControl::InputType::Text, false, true);
        QCOMPARE(list.size(), 1 + 1 + 6);
    }

    // A new Main row needs its GUID; regenerateGuids fills column 4 with a non-null QUuid and
    // emits allGuidsRegenerated once.
    void regenerateGuids()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        QVERIFY(!doc.hasNotRegeneratedGuids());
        doc.realChild("Main")->appendRows(1);
        QVERIFY(doc.hasNotRegeneratedGuids());
        QSignalSpy spy(&doc, &PackHolder::allGuidsRegenerated);

        doc.regenerateGuids();
        const QVariant guid = doc.realChild("Main")->data(0, 4);
        QVERIFY(!guid.value<QUuid>().isNull());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!doc.hasNotRegeneratedGuids());

        // A second call has nothing left to do: the GUID is kept and no signal is emitted.
        doc.regenerateGuids();
        QCOMPARE(doc.realChild("Main")->data(0, 4), guid);
        QCOMPARE(spy.count(), 1);
    }

    void topLevelInputIsSkipped()
    {
        // The structure reader refuses such a pack; a tree built otherwise may still hold one.
        auto* pack = keepAlive(new PackControl(nullptr));
        pack->name = "Odd";
        // An InputControl placed directly under the pack, beside the form table.
        auto* stray = new InputControl(pack);
        stray->name = "stray";
        stray->initControl();
        auto* control = new FormTableControl(pack);
        control->name = "T";
        auto* column = new InputControl(control);
        column->name = "v";
        column->initControl();
        control->initControl();

        // The stray input is told in a status line and leaves a null entry at index 0 of tables,
        // so tables keeps one slot per child of the pack while realChild finds nothing under the
        // stray name.
        PackHolder doc(pack, nullptr);
        QVERIFY(StatusCollector::instance().contains("stray"));
        QCOMPARE(doc.tables.size(), 2);
        QVERIFY(!doc.tables.at(0));
        QVERIFY(!doc.realChild("stray"));
        QCOMPARE(doc.realChild("T"), doc.tables.at(1));
        // clear and findIf both pass over the null slot; findIf returns T, the only real table.
        doc.clear();
        QCOMPARE(doc.findIf(anyTable), doc.tables.at(1));
    }

    void dictionaryTextFormat()
    {
        // A dictionary is written as one line per row, cells separated by tabs, codes kept with
        // their leading zeros.
        PackHolder doc(fixturePack("Sample"), nullptr);
        QString text;
        QTextStream out(&text);
        QVERIFY(doc.saveTableToText(doc.realChild("Dict"), out, false));
        out.flush();
        QCOMPARE(text, QString("01\tЖилой дом\n02\tГараж\n10\tСарай\n"));

        // Without the loading bracket every value read counts as an edit.
        QString lines = "a\t\tc\textra\n\nx";
        // Three lines give three rows: the empty field leaves column 1 null, the fourth field
        // lands in column 3, and the empty middle line makes row 1 an empty row.
        QTextStream in(&lines);
        PackHolder bare(fixturePack("Bare"), nullptr);
        QVERIFY(bare.loadTableFromText(bare.realChild("Plain"), in, false));
        NestTable* table = bare.realChild("Plain");
        QCOMPARE(table->rowCount, 3);
        QVERIFY(table->data(0, 1).isNull());
        QCOMPARE(table->data(0, 3).toString(), QString("extra"));
        QVERIFY(table->checkEmptyRow(1));
        QVERIFY(bare.modified);
    }
};

VERDANO_TEST_MAIN(TestPackHolder)
#include "tst_packholder.moc"
