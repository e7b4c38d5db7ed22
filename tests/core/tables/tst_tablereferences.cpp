/*
 * Exercises how NestTable links select columns to dictionary and external tables, builds and
 * resets its key/value lookups, turns typed text into keys through a column's normaliser, and
 * marks dependent selects whose row filter rejects their key. Standalone tables share one QObject
 * parent, which lets findTableOnParents find them by name; document tables come from a PackHolder
 * through realChild. The Land fixture builds a package whose uses depend on the category of their
 * plot. StatusCollector gathers the messages of failed bindings, and init clears it before each
 * test.
 */
#include "statuscollector.h"
#include "tabletrees.h"
#include "testenvironment.h"

#include "inputnormalizer.h"
#include "nesttable.h"
#include "packholder.h"

#include <QtTest>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// A code/name table: a dictionary when ref is set.
FormTableControl* codeTable(AbstractControl* parent, const QString& name, bool ref)
{
    // Code is column 0 and Title is column 1, the pair the lookups below use as key and value.
    FormTableControl* table = formTable(parent, name);
    table->ref = ref;
    input(table, QStringLiteral("Code"));
    input(table, QStringLiteral("Title"));
    return table;
}

void fill(SingleTable& table, const QList<QPair<QString, QString>>& rows)
{
    // Each pair appends one row; rowCount - 1 addresses that row when its key and title are set.
    table.startLoading();
    for (const auto& row : rows) {
        table.appendRows(1);
        table.setData(table.rowCount - 1, 0, row.first);
        table.setData(table.rowCount - 1, 1, row.second);
    }
    table.finishLoading();
}

// CategoryCol and MainUseCol are the positions of Category and MainUse among the columns of Plots.
enum LandColumn { CategoryCol, MainUseCol };

// Plots of a land category; the uses of a plot, nested, and its main use, in
// its own row, may only be uses of that category.
PackControl* landTree()
{
    // The static lambda builds the definition once, and every Land wraps this same tree in its own
    // PackHolder, so initTree runs a single time.
    static PackControl* root = [] {
        PackControl* p = pack(QStringLiteral("Land"));
        FormTableControl* plots = formTable(p, QStringLiteral("Plots"));
        select(plots, QStringLiteral("Category"), QStringLiteral("dCategories"));
        // A select over dUses that reads Plots' Category through its external column. filterColumn
        // 2 is dUses' own Category, after Code and Title, and the tests show only uses whose
        // category matches the plot's passing.
        const auto dependent = [](AbstractControl* parent, const QString& name) {
            InputControl* use = select(parent, name, QStringLiteral("dUses"));
            use->extended = true;
            use->externalFormTable = QStringLiteral("Plots");
            use->externalColumn = CategoryCol;
            use->filterColumn = 2;
        };
        dependent(plots, QStringLiteral("MainUse"));
        FormTableControl* uses = formTable(plots, QStringLiteral("Usage"));
        // LandUse lives in the nested Usage table, yet still points at Plots, so each use follows
        // the category of the plot row it belongs to.
        dependent(uses, QStringLiteral("LandUse"));
        codeTable(p, QStringLiteral("dCategories"), true);
        FormTableControl* dUses = codeTable(p, QStringLiteral("dUses"), true);
        input(dUses, QStringLiteral("Category"));
        initTree(p);
        return p;
    }();
    return root;
}

// The land package with its dictionaries and one plot of category 01 with one use.
struct Land
{
    Land()
        : holder(landTree(), nullptr)
    {
        NestTable* categories = holder.realChild(QStringLiteral("dCategories"));
        // Two categories, keyed "01" and "02".
        fill(*categories, { { "01", "Сельскохозяйственного назначения" }, { "02", "Населенных пунктов" } });
        NestTable* uses = holder.realChild(QStringLiteral("dUses"));
        uses->startLoading();
        // Each row holds code, title and category. Codes 101 and 102 belong to category 01, codes
        // 203 and 204 to category 02.
        const char* rows[][3] = { { "101", "Растениеводство", "01" }, { "102", "Магазин сельский", "01" },
            { "203", "Магазины", "02" }, { "204", "Растениеводство в теплицах", "02" } };
        for (const auto& row : rows) {
            uses->appendRows(1);
            for (int c = 0; c < 3; ++c)
                uses->setData(uses->rowCount - 1, c, QString::fromUtf8(row[c]));
        }
        uses->finishLoading();
        plots = holder.realChild(QStringLiteral("Plots"));
        // One plot of category 01, whose nested Usage gets one empty row.
        plots->appendRows(1);
        plots->setData(0, CategoryCol, QStringLiteral("01"));
        usage = plots->nestedChild(0, QStringLiteral("Usage"));
        usage->appendRows(1);
    }

    PackHolder holder;
    NestTable* plots = nullptr;
    NestTable* usage = nullptr;
};

} // namespace

class TestTableReferences : public QObject
{
    Q_OBJECT

private slots:
    // Cleared before every test, so takeLines sees only the messages of that test.
    void init() { StatusCollector::instance().clear(); }
    void binding();
    void dictionaryFilledAfterBinding();
    void laterRowOfSameKeyWins();
    void editOfReferencedValueShows();
    void removingReferencedRowsRebuilds();
    void unrelatedEditKeepsDictionary();
    void lookupsOutsideTheTable();
    void findTableOnParents();
    void indexesByInputType_data();
    void indexesByInputType();
    void dependentSelectTakesOnlyItsFiltersEntries_data();
    void dependentSelectTakesOnlyItsFiltersEntries();
    void controllingChangeMarksTheUsesThatNoLongerFit();
    void loadedUseOutsideItsFilterIsMarked();
};

void TestTableReferences::binding()
{
    // T's columns are S 0 (dictionary D), M 1 (missing dictionary), X 2 (external Nowhere), Y 3
    // (external T, column 0) and Z 4 (external T, no external column).
    PackControl* p = pack();
    FormTableControl* dict = codeTable(p, QStringLiteral("D"), true);
    FormTableControl* main = formTable(p, QStringLiteral("T"));
    select(main, QStringLiteral("S"), QStringLiteral("D"));
    select(main, QStringLiteral("M"), QStringLiteral("Missing"));
    InputControl* lost = select(main, QStringLiteral("X"), QStringLiteral("D"));
    lost->extended = true;
    lost->externalFormTable = QStringLiteral("Nowhere");
    lost->externalColumn = 0;
    InputControl* linked = select(main, QStringLiteral("Y"), QStringLiteral("D"));
    linked->extended = true;
    linked->externalFormTable = QStringLiteral("T");
    linked->externalColumn = 0;
    InputControl* noColumn = select(main, QStringLiteral("Z"), QStringLiteral("D"));
    noColumn->extended = true;
    noColumn->externalFormTable = QStringLiteral("T");
    initTree(p);

    QObject holder;
    // Both tables share holder, which is how T finds D and itself by name.
    NestTable d(dict, &holder);
    NestTable t(main, &holder);
    t.bindForeignExternalTables();
    // Every column but M is bound to D.
    QCOMPARE(t.foreignTables.keys().size(), 4);
    QVERIFY(!t.foreignTables.contains(1));
    for (int c : { 0, 2, 3, 4 })
        QCOMPARE(t.foreignTables.value(c), &d);
    // Only Y gets an external table. X's is missing and reported, while Z, with no external
    // column, gets neither a binding nor a message.
    QCOMPARE(t.externalTables.keys(), QList<int> { 3 });
    QCOMPARE(t.externalTables.value(3), &t);
    QCOMPARE(StatusCollector::instance().takeLines(),
        QStringList({ "Не найдена справочная таблица Missing для поля M в таблице T",
            "Не найдена внешняя таблица Nowhere для поля X в таблице T" }));
    // The normaliser checks keys against the very dictionary the table keeps.
    QCOMPARE(static_cast<InputControl*>(main->realChildren.at(0))->normalizer->dictionary,
        d.keyValueHash.value(qMakePair(0, 1)));
    QVERIFY(!d.keyValueHash.value(qMakePair(0, 1)).isNull());

    // Bound columns stay bound; a missing table is reported at every attempt.
    t.bindForeignExternalTables();
    QCOMPARE(StatusCollector::instance().takeLines(),
        QStringList({ "Не найдена справочная таблица Missing для поля M в таблице T",
            "Не найдена внешняя таблица Nowhere для поля X в таблице T" }));

    // An unbound column shows no text and takes any key.
    t.appendRows(1);
    QVERIFY(t.setData(0, 1, QStringLiteral("anything")));
    QVERIFY(t.invalidCells.isEmpty());
    QCOMPARE(t.stringData(0, 1, true), QString());
    QCOMPARE(t.stringData(0, 1, false), QStringLiteral("anything"));
}

// The document binds before it fills its dictionaries: the shared dictionary
// fills at the first lookup and the normaliser sees it from then on.
void TestTableReferences::dictionaryFilledAfterBinding()
{
    PackControl* p = pack();
    FormTableControl* dict = codeTable(p, QStringLiteral("D"), true);
    FormTableControl* main = formTable(p, QStringLiteral("T"));
    select(main, QStringLiteral("S"), QStringLiteral("D"));
    initTree(p);
    QObject holder;
    NestTable d(dict, &holder);
    NestTable t(main, &holder);
    t.bindForeignExternalTables();
    fill(d, { { "01", "Alpha" }, { "02", "Beta" } });
    t.appendRows(2);

    QVERIFY(t.setData(0, 0, QStringLiteral("01")));
    QCOMPARE(t.stringData(0, 0, true), QStringLiteral("Alpha"));
    QCOMPARE(t.stringData(0, 0, false), QStringLiteral("01"));
    // The typed "2" is stored as the key "02".
    QVERIFY(t.setData(1, 0, QStringLiteral("2")));
    QCOMPARE(t.data(1, 0), QVariant(QStringLiteral("02")));
    QCOMPARE(t.stringData(1, 0, true), QStringLiteral("Beta"));
    QVERIFY(t.invalidCells.isEmpty());
    // The unknown key is kept and setData still succeeds, but the cell is marked invalid.
    QVERIFY(t.setData(1, 0, QStringLiteral("99")));
    QCOMPARE(t.invalidCells, QSet<int> { 1 });
    // A key the dictionary lacks shows as itself, as the file holds it.
    QCOMPARE(t.stringData(1, 0, true), QStringLiteral("99"));
}

void TestTableReferences::laterRowOfSameKeyWins()
{
    PackControl* p = pack();
    FormTableControl* dict = codeTable(p, QStringLiteral("D"), true);
    initTree(p);
    QObject holder;
    NestTable d(dict, &holder);
    // Key "k" appears twice. The later row's title is the one kept.
    fill(d, { { "k", "first" }, { "j", "other" }, { "k", "second" } });
    QCOMPARE(d.keyValueData(QStringLiteral("k"), 0, 1), QStringLiteral("second"));
    QCOMPARE(d.keyValueData(QStringLiteral("j"), 0, 1), QStringLiteral("other"));
    QCOMPARE(d.keyValueData(QStringLiteral("absent"), 0, 1), QString());
    // The reverse lookup, title to key, is built on request as well.
    QCOMPARE(d.getColPairKeyValueHash(1, 0)->value(QStringLiteral("second")), QStringLiteral("k"));
    // Building both directions makes both columns key and value columns.
    QCOMPARE(d.keyCols, (QSet<int> { 0, 1 }));
    QCOMPARE(d.valueCols, (QSet<int> { 0, 1 }));
}

void TestTableReferences::editOfReferencedValueShows()
{
    PackControl* p = pack();
    FormTableControl* ref = codeTable(p, QStringLiteral("R"), false);
    FormTableControl* main = formTable(p, QStringLiteral("T"));
    select(main, QStringLiteral("S"), QStringLiteral("R"));
    initTree(p);
    QObject holder;
    NestTable r(ref, &holder);
    NestTable t(main, &holder);
    t.bindForeignExternalTables();
    // R is not a dictionary (ref is false), so the normaliser gets no shared lookup, but display
    // text is still looked up.
    QVERIFY(static_cast<InputControl*>(main->realChildren.at(0))->normalizer->dictionary.isNull());
    fill(r, { { "1", "One" } });
    t.appendRows(1);
    t.setData(0, 0, QStringLiteral("1"));
    QCOMPARE(t.stringData(0, 0, true), QStringLiteral("One"));
    QVERIFY(r.setData(0, 1, QStringLiteral("Uno")));
    QCOMPARE(t.stringData(0, 0, true), QStringLiteral("Uno"));
    // With key 1 gone from R, the cell shows its raw key.
    QVERIFY(r.setData(0, 0, QStringLiteral("7")));
    QCOMPARE(t.stringData(0, 0, true), QStringLiteral("1"));
}

void TestTableReferences::removingReferencedRowsRebuilds()
{
    PackControl* p = pack();
    FormTableControl* ref = codeTable(p, QStringLiteral("R"), false);
    initTree(p);
    QObject holder;
    NestTable r(ref, &holder);
    fill(r, { { "1", "One" }, { "2", "Two" } });
    QCOMPARE(r.keyValueData(QStringLiteral("1"), 0, 1), QStringLiteral("One"));
    // Removing a row empties the lookups. keyCols keeps 0, and the next lookup rebuilds from the
    // remaining rows.
    r.removeRows(0, 1);
    QVERIFY(r.keyValueHash.isEmpty());
    QCOMPARE(r.keyCols, QSet<int> { 0 });
    QCOMPARE(r.keyValueData(QStringLiteral("1"), 0, 1), QString());
    QCOMPARE(r.keyValueData(QStringLiteral("2"), 0, 1), QStringLiteral("Two"));
}

void TestTableReferences::unrelatedEditKeepsDictionary()
{
    PackControl* p = pack();
    FormTableControl* ref = codeTable(p, QStringLiteral("R"), false);
    input(ref, QStringLiteral("Note"));
    initTree(p);
    QObject holder;
    NestTable r(ref, &holder);
    fill(r, { { "1", "One" } });
    const QSharedPointer<KeyValueDictionary> dictionary = r.getColPairKeyValueHash(0, 1);
    QCOMPARE(dictionary->size(), 1);
    // Column 2 is Note, which takes part in no lookup.
    r.setData(0, 2, QStringLiteral("note"));
    QCOMPARE(dictionary->size(), 1);
    // A change of a key empties the same object in place, for all who share it.
    r.setData(0, 0, QStringLiteral("5"));
    QVERIFY(dictionary->isEmpty());
    // Asking again returns the same object, now refilled from the current rows.
    QCOMPARE(r.getColPairKeyValueHash(0, 1), dictionary);
    QCOMPARE(dictionary->value(QStringLiteral("5")), QStringLiteral("One"));
}

void TestTableReferences::lookupsOutsideTheTable()
{
    PackControl* p = pack();
    FormTableControl* ref = codeTable(p, QStringLiteral("R"), false);
    initTree(p);
    QObject holder;
    NestTable r(ref, &holder);
    fill(r, { { "1", "One" } });
    // Column 2 or -1 lies outside R's two columns: the result is empty and no lookup is built.
    QCOMPARE(r.keyValueData(QStringLiteral("1"), 0, 2), QString());
    QCOMPARE(r.keyValueData(QStringLiteral("1"), -1, 1), QString());
    QVERIFY(r.keyValueHash.isEmpty());
    // Column 0 of R has no foreign table, and (5,9) is no cell at all. Both give empty text.
    QCOMPARE(r.foreignData(0, 0), QString());
    QCOMPARE(r.foreignData(5, 9), QString());
}

void TestTableReferences::findTableOnParents()
{
    PackControl* p = pack();
    FormTableControl* a = codeTable(p, QStringLiteral("A"), false);
    FormTableControl* b = codeTable(p, QStringLiteral("B"), false);
    initTree(p);
    QObject holder;
    NestTable first(a, &holder);
    NestTable second(b, &holder);
    // again also uses definition A, but the search returns first, which was created earlier.
    NestTable again(a, &holder);
    QCOMPARE(second.findTableOnParents(QStringLiteral("A")), &first);
    QCOMPARE(first.findTableOnParents(QStringLiteral("B")), &second);
    // Names are matched exactly, so "a" does not find "A".
    QCOMPARE(first.findTableOnParents(QStringLiteral("a")), nullptr);
    QCOMPARE(first.findTableOnParents(QString()), nullptr);
    NestTable orphan(a, nullptr);
    // A table with no parent has no tables to search.
    QCOMPARE(orphan.findTableOnParents(QStringLiteral("A")), nullptr);
}

void TestTableReferences::indexesByInputType_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("withNull");
    QTest::addColumn<int>("type");
    // Each found cell is encoded as row * 10 + col, so 12 is row 1, column 2.
    QTest::addColumn<QList<int>>("expected"); // row * 10 + col
    QTest::newRow("empty table") << 0 << false << int(Type::Select) << QList<int> {};
    QTest::newRow("empty table, with null") << 0 << true << int(Type::Select) << QList<int> {};
    QTest::newRow("filled") << 3 << false << int(Type::Select) << QList<int> { 0, 12 };
    // S1 and S2 are columns 0 and 2. With withNull set, every select cell counts, filled or not,
    // in row-then-column order. Without it, only the filled (0,0) and (1,2) are found.
    QTest::newRow("filled, with null") << 3 << true << int(Type::Select) << QList<int> { 0, 2, 10, 12, 20, 22 };
    QTest::newRow("no column of the kind") << 3 << true << int(Type::Date) << QList<int> {};
}

void TestTableReferences::indexesByInputType()
{
    QFETCH(int, rows);
    QFETCH(bool, withNull);
    QFETCH(int, type);
    QFETCH(QList<int>, expected);
    PackControl* p = pack();
    FormTableControl* main = formTable(p, QStringLiteral("T"));
    select(main, QStringLiteral("S1"), QString());
    input(main, QStringLiteral("Text"));
    select(main, QStringLiteral("S2"), QString());
    initTree(p);
    QObject holder;
    NestTable t(main, &holder);
    t.appendRows(rows);
    t.setData(0, 0, QStringLiteral("a"));
    t.setData(1, 2, QStringLiteral("b"));
    t.setData(2, 1, QStringLiteral("c"));

    QList<MyIndex> list;
    t.getIndexesByInputType(list, Type(type), withNull);
    QList<int> found;
    for (const MyIndex& index : list) {
        QCOMPARE(index.table, &t);
        found.append(index.row * 10 + index.col);
    }
    QCOMPARE(found, expected);
}

void TestTableReferences::dependentSelectTakesOnlyItsFiltersEntries_data()
{
    // typed is the entered text, stored is what the cell holds afterwards, and valid is whether
    // the row's filter accepted it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    QTest::newRow("a name of the category") << "Растениеводство"
                                            << "101" << true;
    QTest::newRow("a key of the category") << "101"
                                           << "101" << true;
    QTest::newRow("a name of another category") << "Магазины"
                                                << "Магазины" << false;
    QTest::newRow("a key of another category") << "203"
                                               << "203" << false;
    // This beginning also fits 203, but it resolves to 102, the only category-01 entry it fits.
    QTest::newRow("a beginning shared with another category") << "маг"
                                                              << "102" << true;
    QTest::newRow("a beginning of another category alone") << "Растениеводство в"
                                                           << "Растениеводство в" << false;
    QTest::newRow("a number naming no key of the category") << "3"
                                                            << "3" << false;
}

// Typed, pasted or imported, a dependent select's text becomes a key only of
// an entry its row's filter lets through; any other stays as typed, invalid,
// also after the same text was resolved where nothing filtered it.
void TestTableReferences::dependentSelectTakesOnlyItsFiltersEntries()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    Land land;
    // Plot row 1 has no category, so its uses are not filtered. The text is resolved there first,
    // then the row is removed, so only the category-01 plot is left.
    land.plots->appendRows(1);
    NestTable* unfiltered = land.plots->nestedChild(1, QStringLiteral("Usage"));
    unfiltered->appendRows(1);
    unfiltered->setData(0, 0, typed);
    land.plots->removeRows(1, 1);

    for (NestTable* table : { land.usage, static_cast<NestTable*>(land.plots) }) {
        // The nested use sits in Usage column 0 and the main use in Plots' MainUse column.
        const int col = table == land.usage ? 0 : int(MainUseCol);
        QVERIFY(table->setData(0, col, typed));
        QCOMPARE(table->data(0, col), QVariant(stored));
        QCOMPARE(table->invalidCells.contains(col), !valid);
        QCOMPARE(table->valid, valid);
        QCOMPARE(land.holder.valid, valid);
        // Clearing the cell brings the document back to valid before the next table is tried.
        table->setData(0, col, QVariant());
    }
}

void TestTableReferences::controllingChangeMarksTheUsesThatNoLongerFit()
{
    Land land;
    // Usage rows get 101 and 102, and MainUse gets 101, all of category 01. A second plot of
    // category 01 also uses 101.
    land.usage->appendRows(1);
    land.usage->setData(0, 0, QStringLiteral("101"));
    land.usage->setData(1, 0, QStringLiteral("102"));
    land.plots->setData(0, MainUseCol, QStringLiteral("101"));
    land.plots->appendRows(1);
    land.plots->setData(1, CategoryCol, QStringLiteral("01"));
    NestTable* otherUsage = land.plots->nestedChild(1, QStringLiteral("Usage"));
    otherUsage->appendRows(1);
    otherUsage->setData(0, 0, QStringLiteral("101"));
    QVERIFY(land.holder.valid);
    // SignalLog records what land.usage emits, so the category change must reach the nested table
    // as a notice for cell 0,0.
    SignalLog log(land.usage);

    // Moving plot 0 to category 02 rejects both of its uses and its main use.
    land.plots->setData(0, CategoryCol, QStringLiteral("02"));
    QCOMPARE(land.usage->invalidCells, QSet<int>({ 0, 1 }));
    QVERIFY(land.plots->invalidCells.contains(MainUseCol));
    QVERIFY(!land.usage->valid);
    QVERIFY(!land.holder.valid);
    QVERIFY(log.take().contains(QStringLiteral("cell:0,0")));
    // Another plot's uses follow their own plot.
    QVERIFY(otherUsage->invalidCells.isEmpty());

    // Going back to 01 removes every mark.
    land.plots->setData(0, CategoryCol, QStringLiteral("01"));
    QVERIFY(land.usage->invalidCells.isEmpty());
    QVERIFY(land.plots->invalidCells.isEmpty());
    QVERIFY(land.holder.valid);

    // Without a category nothing is filtered yet: the category cell itself is what is missing.
    land.plots->setData(0, CategoryCol, QStringLiteral("02"));
    land.plots->setData(0, CategoryCol, QVariant());
    QVERIFY(land.usage->invalidCells.isEmpty());
    QVERIFY(!land.plots->invalidCells.contains(MainUseCol));
}

void TestTableReferences::loadedUseOutsideItsFilterIsMarked()
{
    // The document is written inside the block and loaded into a fresh Land, so only the file
    // carries the data across.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("land.vdp"));
    {
        Land land;
        land.usage->setData(0, 0, QStringLiteral("101"));
        land.plots->setData(0, MainUseCol, QStringLiteral("101"));
        land.plots->appendRows(1);
        land.plots->setData(1, CategoryCol, QStringLiteral("02"));
        // Held by the file from before: the plot's category was changed elsewhere.
        land.plots->setData(0, CategoryCol, QStringLiteral("02"));
        QVERIFY(!land.holder.valid);
        QVERIFY(land.holder.save(file));
    }
    Land again;
    // The loaded use of 101 under category 02 is marked invalid again.
    QVERIFY(again.holder.load(file));
    NestTable* usage = again.plots->nestedChild(0, QStringLiteral("Usage"));
    QCOMPARE(usage->data(0, 0), QVariant(QStringLiteral("101")));
    QCOMPARE(usage->invalidCells, QSet<int> { 0 });
    QVERIFY(again.plots->invalidCells.contains(MainUseCol));
    QVERIFY(!again.holder.valid);
    // Marking cells while loading does not count as a change to the document.
    QVERIFY(!again.holder.modified);
}

VERDANO_TEST_MAIN(TestTableReferences)
#include "tst_tablereferences.moc"
