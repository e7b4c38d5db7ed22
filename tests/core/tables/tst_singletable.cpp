/*
 * Tests SingleTable, a table model that keeps its cells in one flat row-major list and tracks
 * several marks: dirty cells, invalid cells, empty rows and GUID cells. It also keeps the
 * modified, empty, valid and emptyRowsValid flags. The helpers in the anonymous namespace build a
 * table definition through the tabletrees functions, fill a table from a pattern or from a seeded
 * generator, and compare every piece of state of two tables. The empty-row rule is also checked
 * against a brute-force count taken from the cells. Signal order is checked through SignalLog
 * lines or QSignalSpy counts. Most tests bracket bulk writes between startLoading and
 * finishLoading, because finishLoading is where the row-level checks run.
 */
#include "statuscollector.h"
#include "tabletrees.h"
#include "testenvironment.h"

#include "singletable.h"

#include <QRandomGenerator>
#include <QUuid>
#include <QtTest>

using namespace TableTrees;
using Type = InputControl::InputType;
// Registers the enum with the meta-type system so it can serve as a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(InputControl::InputType)

namespace {

// Switches for makeDefinition; the defaults give an ordinary table of three columns.
struct Shape
{
    // Relaxes the empty-row rule: bruteEmptyRowsValid allows separate inner empty rows only when
    // this is set.
    bool spatial = false;
    // Makes the table refuse any row after the first, as onlyOneRefusesSecondRow checks.
    bool onlyOne = false;
    // Adds a fourth GUID column, so cell indexes step by four per row: cell (1,3) is 1*4+3 = 7.
    bool guid = false;
};

// Columns: 0 "A" text, 1 "N" integer, 2 "R" required text (3 "G" GUID when asked).
FormTableControl* makeDefinition(const Shape& shape = Shape())
{
    // The name "T" becomes the table's objectName, and the tabletrees helpers derive the labels
    // and XML paths that construction expects from it.
    FormTableControl* table = formTable(pack(), QStringLiteral("T"));
    table->spatial = shape.spatial;
    table->onlyOne = shape.onlyOne;
    input(table, QStringLiteral("A"));
    input(table, QStringLiteral("N"), Type::Integer);
    // The last argument marks the column required, so it turns invalid when its row holds a value
    // elsewhere and the column itself is empty.
    input(table, QStringLiteral("R"), Type::Text, true);
    if (shape.guid)
        input(table, QStringLiteral("G"), Type::Guid);
    // Every definition in this file gets initTree after its last input and before any SingleTable
    // is built from it.
    initTree(table);
    return table;
}

// 'x' rows get a value in column 0 and the required column, '.' rows stay empty.
void loadRows(SingleTable& table, const QString& pattern)
{
    // Writes made while loading only mark invalid cells and leave modified false; emptiness and
    // required cells are settled in finishLoading.
    table.startLoading();
    table.appendRows(pattern.size());
    for (int r = 0; r < pattern.size(); ++r) {
        if (pattern.at(r) == QLatin1Char('x')) {
            // The row number keeps the values distinct, for example "v0" and "v2" for the pattern
            // "x.x".
            table.setData(r, 0, QStringLiteral("v%1").arg(r));
            // Filling the required column keeps loaded 'x' rows valid, so only the '.' rows, which
            // stay all null, count as empty.
            table.setData(r, 2, QStringLiteral("req"));
        }
    }
    table.finishLoading();
}

// Wrapping the brace list in a call keeps its commas from splitting QCOMPARE's macro arguments.
QSet<int> setOf(std::initializer_list<int> values)
{
    return QSet<int>(values);
}

// Recomputes the empty-row rule from the cells alone, so it does not depend on the table's own
// counting. With zero or one row, or no empty row, the result is valid. An ordinary table may not
// keep an empty row among two or more rows. A spatial table may keep empty rows only inside the
// table and never two side by side, so "x.x.x" passes and "x..x" fails.
bool bruteEmptyRowsValid(const SingleTable& table)
{
    QList<int> emptyRows;
    for (int r = 0; r < table.rowCount; ++r) {
        bool allNull = true;
        for (int c = 0; c < table.colCount; ++c)
            allNull = allNull && table.data(r, c).isNull();
        if (allNull)
            emptyRows.append(r);
    }
    // A single empty row is valid even in an ordinary table, which emptyRowsRule checks with the
    // pattern ".".
    if (emptyRows.isEmpty() || table.rowCount <= 1)
        return true;
    if (!table.control->spatial)
        return false;
    // The rows were collected in rising order, so first and last are the lowest and highest empty
    // rows.
    if (emptyRows.first() == 0 || emptyRows.last() == table.rowCount - 1)
        return false;
    for (int i = 1; i < emptyRows.size(); ++i) {
        if (emptyRows.at(i) == emptyRows.at(i - 1) + 1)
            return false;
    }
    return true;
}

// A table of random state: values, bad numbers, empty rows, edits after loading
// and, with a GUID column, some GUIDs written anew. The same seed gives the same table.
void fillRandomly(SingleTable& table, int rows, quint32 seed)
{
    // Two tables filled with the same seed draw the same sequence and end up with identical cells,
    // marks and flags.
    QRandomGenerator random(seed);
    table.startLoading();
    table.appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        // About one row in three is skipped and stays entirely null, so it counts as an empty row.
        if (random.bounded(3) == 0)
            continue;
        table.setData(r, 0, QStringLiteral("v%1").arg(r));
        // Text in the integer column cannot be parsed, so the cell is kept as text and marked
        // invalid.
        if (random.bounded(4) == 0)
            table.setData(r, 1, QStringLiteral("bad"));
        // About one filled row in three lacks the required value and ends with an invalid required
        // cell.
        if (random.bounded(3) > 0)
            table.setData(r, 2, QStringLiteral("req"));
    }
    table.finishLoading();
    // These writes come after finishLoading, so they count as edits: they set dirty marks and the
    // modified flag, and they can empty or fill rows.
    for (int edit = 0; edit < rows / 2; ++edit) {
        const int r = random.bounded(rows);
        const int c = random.bounded(table.colCount);
        // Column 3 exists only in a GUID definition. A GUID built from r+1 differs per row, and
        // writing it counts as a GUID written anew.
        if (c == 3)
            table.setData(r, c, QUuid(quint32(r + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        else if (random.bounded(3) == 0)
            table.setData(r, c, QVariant());
        else
            table.setData(r, c, QStringLiteral("e%1").arg(edit));
    }
}

// Compares all stored state of two tables. It also checks emptyRowsValid against the brute-force
// rule, so a counting error that both tables share still fails.
void compareTables(const SingleTable& actual, const SingleTable& expected)
{
    QCOMPARE(actual.rowCount, expected.rowCount);
    QCOMPARE(actual.cells, expected.cells);
    QCOMPARE(actual.dirtyCells, expected.dirtyCells);
    QCOMPARE(actual.invalidCells, expected.invalidCells);
    QCOMPARE(actual.emptyRows, expected.emptyRows);
    QCOMPARE(actual.guidCells, expected.guidCells);
    QCOMPARE(actual.regeneratedGuidCells, expected.regeneratedGuidCells);
    QCOMPARE(actual.modified, expected.modified);
    QCOMPARE(actual.empty, expected.empty);
    QCOMPARE(actual.valid, expected.valid);
    QCOMPARE(actual.emptyRowsValid, expected.emptyRowsValid);
    QCOMPARE(actual.emptyRowsValid, bruteEmptyRowsValid(actual));
    QCOMPARE(actual.hasNotRegeneratedGuids(), expected.hasNotRegeneratedGuids());
}

} // namespace

// QtTest runs the private slots as tests, and each slot ending in _data supplies the rows for the
// test slot of the same name.
class TestSingleTable : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void outOfRangeAccess_data();
    void outOfRangeAccess();
    void editSignalSequence();
    void emptyingRowSignalSequence();
    void unchangedWriteDoesNothing();
    void everyChangeOfTheStoredValueIsStored_data();
    void everyChangeOfTheStoredValueIsStored();
    void unparsableValueStaysInvalid_data();
    void unparsableValueStaysInvalid();
    void requiredCellInvalidOnlyInFilledRow();
    void loadingMarksInvalidOnly();
    void stringAndNormData();
    void emptyRowsRule_data();
    void emptyRowsRule();
    void emptyRowsRuleFollowsRowOperations();
    void onlyOneRefusesSecondRow();
    void insertRenumbersMarks();
    void removeRenumbersMarks();
    void correctIndexes_data();
    void correctIndexes();
    void appendSignalSequence();
    void clearSignalSequence();
    void clearWithoutRowsResetsFlags();
    void setNotModifiedDropsMarks();
    void guidTracking();
    void removeRowSetMatchesRunByRun_data();
    void removeRowSetMatchesRunByRun();
    void removeRowSetSignals_data();
    void removeRowSetSignals();
    void myIndexData();
    void keyRowsFollowTheTable_data();
    void keyRowsFollowTheTable();
};

void TestSingleTable::construction()
{
    QObject holder;
    // A fresh table has no rows; it is unmodified, empty, valid and its empty rows are valid.
    SingleTable table(makeDefinition(), &holder);
    QCOMPARE(table.objectName(), QStringLiteral("T"));
    QCOMPARE(table.colCount, 3);
    QCOMPARE(table.rowCount, 0);
    QVERIFY(!table.modified);
    QVERIFY(table.empty);
    QVERIFY(table.valid);
    QVERIFY(table.emptyRowsValid);
    QVERIFY(table.checkEmpty());
    QVERIFY(!table.hasNotRegeneratedGuids());
    QCOMPARE(table.labelText(false), QStringLiteral("T-label"));
    QCOMPARE(table.labelPath(false, false), QStringLiteral("P-label/T-label"));
    // Without names the path addresses the table by position; with names it selects it by its Name
    // attribute.
    QCOMPARE(table.xmlPath(false), QStringLiteral("Pack/FormTable[1]"));
    QCOMPARE(table.xmlPath(true), QStringLiteral("Pack/FormTable[@Name=\"T\"]"));
}

// Each row puts one index just outside a table of two rows and three columns: -1 or the row count
// 2, -1 or the column count 3.
void TestSingleTable::outOfRangeAccess_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("negative row") << -1 << 0;
    QTest::newRow("row count") << 2 << 0;
    QTest::newRow("negative column") << 0 << -1;
    QTest::newRow("column count") << 0 << 3;
}

// Every accessor must reject an index outside the table. Writers and mark setters return false,
// readers return null or empty text, and revalidation leaves the marks untouched. No signal is
// emitted.
void TestSingleTable::outOfRangeAccess()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(2);
    // The log starts after appendRows, so it holds only what the out-of-range calls might emit.
    SignalLog log(&table);
    QVERIFY(!table.setData(row, col, QStringLiteral("x")));
    QVERIFY(table.data(row, col).isNull());
    QVERIFY(table.normData(row, col).isNull());
    QVERIFY(table.stringData(row, col, true).isEmpty());
    QVERIFY(!table.setCellInvalid(row, col, true));
    QVERIFY(!table.setCellDirty(row, col, true));
    table.revalidateData(row, col);
    QVERIFY(log.lines.isEmpty());
    QVERIFY(table.invalidCells.isEmpty());
}

// Traces the signals of the first edit of a loaded, empty, single-row table, and then the filling
// of its required cell.
void TestSingleTable::editSignalSequence()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    // One empty row is allowed even in an ordinary table, so the table starts unmodified and with
    // valid empty rows.
    loadRows(table, QStringLiteral("."));
    SignalLog log(&table);

    // Leading and trailing spaces are dropped and inner runs of spaces collapse to one, as the
    // next comparison shows.
    QVERIFY(table.setData(0, 0, QStringLiteral("  first   value ")));
    QCOMPARE(table.data(0, 0), QVariant(QStringLiteral("first value")));
    // The row stops being empty, so its empty required cell becomes invalid.
    QCOMPARE(log.take(),
        QStringList({ "cell:0,0", "value:0,0", "cell:0,2", "valid:0", "table", "row:0", "modified:1", "table",
            "empty:0", "table" }));
    // Index 0 is row 0, column 0; index 2 below is row 0's required column.
    QCOMPARE(table.dirtyCells, setOf({ 0 }));
    QCOMPARE(table.invalidCells, setOf({ 2 }));
    QVERIFY(table.emptyRows.isEmpty());

    QVERIFY(table.setData(0, 2, QStringLiteral("r")));
    // Modified and empty are already set, so filling the required cell only adds its cell notices
    // and the return to valid.
    QCOMPARE(log.take(), QStringList({ "cell:0,2", "cell:0,2", "value:0,2", "valid:1", "table" }));
    QCOMPARE(table.dirtyCells, setOf({ 0, 2 }));
    QVERIFY(table.invalidCells.isEmpty());
}

// Traces a row that is filled and then emptied again in an ordinary table of two rows.
void TestSingleTable::emptyingRowSignalSequence()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    loadRows(table, QStringLiteral("x."));
    // The loaded second row is empty, and an ordinary two-row table may not keep one.
    QVERIFY(!table.emptyRowsValid);
    QVERIFY(table.setData(1, 1, QStringLiteral("7")));
    // Index 5 is row 1, column 2: the required cell of the row that just got a value.
    QCOMPARE(table.invalidCells, setOf({ 5 }));
    QVERIFY(table.emptyRowsValid);
    SignalLog log(&table);

    // The last value of the row goes: its invalid mark goes with it, and an
    // ordinary table of two rows may not keep an empty one.
    QVERIFY(table.setData(1, 1, QStringLiteral("   ")));
    // No "cell:1,1" notice appears, because the cell was already dirty from the previous write.
    QCOMPARE(
        log.take(), QStringList({ "value:1,1", "cell:1,2", "valid:1", "table", "row:1", "emptyRowsValid:0", "table" }));
    QCOMPARE(table.emptyRows, setOf({ 1 }));
    QVERIFY(table.invalidCells.isEmpty());
    // Index 4 is row 1, column 1; its dirty mark stays even though the cell is null again.
    QCOMPARE(table.dirtyCells, setOf({ 4 }));
}

// Writes that normalise to what is already stored are refused: " 1 2 " and 12 both match the
// stored integer 12, and blank text matches a null cell. They return false and emit nothing.
void TestSingleTable::unchangedWriteDoesNothing()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(1);
    QVERIFY(table.setData(0, 1, QStringLiteral("12")));
    SignalLog log(&table);
    QVERIFY(!table.setData(0, 1, QStringLiteral(" 1 2 ")));
    QVERIFY(!table.setData(0, 1, 12));
    QVERIFY(!table.setData(0, 0, QStringLiteral("  ")));
    QVERIFY(!table.setData(0, 0, QVariant()));
    QVERIFY(log.lines.isEmpty());
}

// Each row gives a column type, a first and a second value, whether the second write counts as a
// change, and the text stored afterwards. At two decimals, .2549 rounds to the stored .25, and
// "1,50" equals 1.5. The integers differ only in their last digit near 2^62, beyond the 53-bit
// precision of a double, so they must be compared exactly.
void TestSingleTable::everyChangeOfTheStoredValueIsStored_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("after");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("float cent of a large number")
        << Type::Float << QVariant("123456789012.25") << QVariant("123456789012.26") << true << "123456789012.26";
    QTest::newRow("float cent as a double")
        << Type::Float << QVariant(123456789012.25) << QVariant(123456789012.26) << true << "123456789012.26";
    QTest::newRow("float rounds to the same")
        << Type::Float << QVariant("123456789012.25") << QVariant("123456789012.2549") << false << "123456789012.25";
    QTest::newRow("float same value other text")
        << Type::Float << QVariant("1.5") << QVariant("1,50") << false << "1.50";
    QTest::newRow("integer near 2^62") << Type::Integer << QVariant("4611686018427387904")
                                       << QVariant("4611686018427387905") << true << "4611686018427387905";
    QTest::newRow("kept text becomes a number") << Type::Integer << QVariant("12x") << QVariant("12") << true << "12";
    QTest::newRow("text differs in case") << Type::Text << QVariant("abc") << QVariant("ABC") << true << "ABC";
}

void TestSingleTable::everyChangeOfTheStoredValueIsStored()
{
    QFETCH(Type, type);
    QFETCH(QVariant, before);
    QFETCH(QVariant, after);
    QFETCH(bool, changed);
    QFETCH(QString, stored);
    FormTableControl* definition = formTable(pack(), QStringLiteral("T"));
    // Float columns get two decimals, so the stored text reads as "1.50" and similar; integer and
    // text columns get none.
    input(definition, QStringLiteral("V"), type)->decimals = type == Type::Float ? 2 : 0;
    initTree(definition);
    QObject holder;
    SingleTable table(definition, &holder);
    table.appendRows(1);
    QVERIFY(table.setData(0, 0, before));
    // Clearing modified here makes the later check of modified reflect only the second write.
    table.setNotModified();
    QCOMPARE(table.setData(0, 0, after), changed);
    QCOMPARE(table.stringData(0, 0, false), stored);
    QCOMPARE(table.modified, changed);
}

// The same unparsable write is checked once as an edit and once during loading.
void TestSingleTable::unparsableValueStaysInvalid_data()
{
    QTest::addColumn<bool>("load");
    QTest::newRow("edit of an empty row") << false;
    QTest::newRow("load") << true;
}

void TestSingleTable::unparsableValueStaysInvalid()
{
    QFETCH(bool, load);
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    if (load)
        table.startLoading();
    table.appendRows(1);
    QVERIFY(table.setData(0, 1, QStringLiteral("abc")));
    QVERIFY(table.setData(0, 2, QStringLiteral("r")));
    if (load)
        table.finishLoading();

    // The raw text "abc" is kept and index 1, row 0's integer cell, is marked invalid; loading
    // leaves modified false, while an edit sets it.
    QCOMPARE(table.data(0, 1), QVariant(QStringLiteral("abc")));
    QCOMPARE(table.invalidCells, setOf({ 1 }));
    QVERIFY(!table.valid);
    QCOMPARE(table.modified, !load);
    // Revalidating the row does not drop the mark, because the text still fails to parse.
    table.revalidateRow(0);
    QCOMPARE(table.invalidCells, setOf({ 1 }));
}

void TestSingleTable::requiredCellInvalidOnlyInFilledRow()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(2);
    QVERIFY(table.setData(0, 0, QStringLiteral("a")));
    // Only row 0 has a value, so only its required cell (index 2) is invalid; row 1's required
    // cell (index 5) stays unmarked.
    QCOMPARE(table.invalidCells, setOf({ 2 }));
    QVERIFY(!table.invalidCells.contains(5));
    // Revalidation does not ask whether the row is empty.
    table.revalidateData(1, 2);
    QCOMPARE(table.invalidCells, setOf({ 2, 5 }));
}

// Traces what loading defers: dirty marks, row emptiness and required cells wait for
// finishLoading.
void TestSingleTable::loadingMarksInvalidOnly()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    SignalLog log(&table);
    table.startLoading();
    table.appendRows(3);
    QVERIFY(table.setData(0, 1, QStringLiteral("x1")));
    QVERIFY(table.setData(2, 0, QStringLiteral("b")));
    // Besides the row insertion, only the invalid mark of the unparsable cell (0,1) is announced
    // while loading.
    QCOMPARE(log.take(), QStringList({ "beginInsertRows:0,2", "endInsertRows", "cell:0,1" }));
    QCOMPARE(table.invalidCells, setOf({ 1 }));
    QVERIFY(table.dirtyCells.isEmpty());
    // All three rows still count as empty, because row emptiness is settled only in finishLoading.
    QCOMPARE(table.emptyRows, setOf({ 0, 1, 2 }));

    table.finishLoading();
    // Finishing marks the required cells of rows 0 and 2, indexes 2 and 8, and clears those rows
    // from the empty set. Row 1 stays empty between them, which an ordinary table does not allow.
    QCOMPARE(log.take(),
        QStringList({ "valid:0", "table", "cell:0,2", "row:0", "emptyRowsValid:0", "table", "cell:2,2", "row:2",
            "empty:0", "table" }));
    QCOMPARE(table.emptyRows, setOf({ 1 }));
    QCOMPARE(table.invalidCells, setOf({ 1, 2, 8 }));
    QVERIFY(!table.modified);
    QVERIFY(!table.emptyRowsValid);
}

// Covers a float column with two decimals and an integer column holding unparsable text.
void TestSingleTable::stringAndNormData()
{
    QObject holder;
    FormTableControl* definition = formTable(pack(), QStringLiteral("F"));
    InputControl* amount = input(definition, QStringLiteral("Sum"), Type::Float);
    amount->decimals = 2;
    input(definition, QStringLiteral("Count"), Type::Integer);
    initTree(definition);
    SingleTable table(definition, &holder);
    table.appendRows(1);
    QVERIFY(table.setData(0, 0, QStringLiteral("3.7")));
    QVERIFY(table.setData(0, 1, QStringLiteral("many")));
    QCOMPARE(table.stringData(0, 0, false), QStringLiteral("3.70"));
    // The boolean switches this float text to a comma decimal separator: "3.70" becomes "3,70".
    QCOMPARE(table.stringData(0, 0, true), QStringLiteral("3,70"));
    QCOMPARE(table.stringData(0, 1, false), QStringLiteral("many"));
    QCOMPARE(table.normData(0, 0), QVariant(3.7));
    QCOMPARE(table.data(0, 1), QVariant(QStringLiteral("many")));
    // data keeps the raw text of an unparsable cell, while normData gives null for it.
    QVERIFY(table.normData(0, 1).isNull());
}

void TestSingleTable::emptyRowsRule_data()
{
    QTest::addColumn<bool>("spatial");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("expected");
    QTest::newRow("no rows") << false << "" << true;
    QTest::newRow("one empty row") << false << "." << true;
    QTest::newRow("ordinary, inner empty row") << false << "x.x" << false;
    QTest::newRow("ordinary, full") << false << "xx" << true;
    QTest::newRow("spatial, one separator") << true << "x.x" << true;
    QTest::newRow("spatial, two separators") << true << "x.x.x" << true;
    QTest::newRow("spatial, adjacent separators") << true << "x..x" << false;
    QTest::newRow("spatial, empty first row") << true << ".xx" << false;
    QTest::newRow("spatial, empty last row") << true << "xx." << false;
}

// Loading a pattern leaves modified false; both the recomputed rule and the stored flag must give
// the expected result.
void TestSingleTable::emptyRowsRule()
{
    QFETCH(bool, spatial);
    QFETCH(QString, rows);
    QFETCH(bool, expected);
    Shape shape;
    shape.spatial = spatial;
    QObject holder;
    SingleTable table(makeDefinition(shape), &holder);
    loadRows(table, rows);
    QCOMPARE(table.checkEmptyRowsValid(), expected);
    QCOMPARE(table.emptyRowsValid, expected);
    QVERIFY(!table.modified);
}

// The coordinate-table rule is kept by counting, so follow it through a long
// run of edits, insertions and removals against a count from the cells.
void TestSingleTable::emptyRowsRuleFollowsRowOperations()
{
    Shape shape;
    shape.spatial = true;
    QObject holder;
    SingleTable table(makeDefinition(shape), &holder);
    QRandomGenerator random(7);
    for (int step = 0; step < 2000; ++step) {
        const int op = table.rowCount > 40 ? 2 : random.bounded(5);
        if (op == 0 || table.rowCount == 0) {
            table.appendRows(1 + random.bounded(3));
        } else if (op == 1) {
            table.insertRows(random.bounded(table.rowCount + 1), 1 + random.bounded(3));
        } else if (op == 2 && table.rowCount > 6) {
            const int first = random.bounded(table.rowCount);
            // The count is capped by the rows from first to the end, so the range never runs past
            // the table.
            table.removeRows(first, 1 + random.bounded(qMin(3, table.rowCount - first)));
        } else {
            const int row = random.bounded(table.rowCount);
            // Column 0 toggles between "p" and null, so edits can make rows empty or fill them
            // again.
            table.setData(row, 0, random.bounded(2) ? QVariant(QStringLiteral("p")) : QVariant());
        }
        QCOMPARE(table.cells.size(), table.rowCount * table.colCount);
        QCOMPARE(table.checkEmptyRowsValid(), bruteEmptyRowsValid(table));
        QCOMPARE(table.emptyRowsValid, table.checkEmptyRowsValid());
        for (int r = 0; r < table.rowCount; ++r)
            QCOMPARE(table.emptyRows.contains(r), table.checkEmptyRow(r));
        // The empty flag holds exactly when every row is in the empty set, including the case of
        // no rows.
        QCOMPARE(table.emptyRows.size() == table.rowCount, table.empty);
    }
}

// With onlyOne set, both a second append and an insert are ignored without any signal.
void TestSingleTable::onlyOneRefusesSecondRow()
{
    Shape shape;
    shape.onlyOne = true;
    QObject holder;
    SingleTable table(makeDefinition(shape), &holder);
    table.appendRows(1);
    SignalLog log(&table);
    table.appendRows(1);
    table.insertRows(0, 1);
    QCOMPARE(table.rowCount, 1);
    QVERIFY(log.lines.isEmpty());
}

// Inserting rows shifts every cell mark at or after the insertion point by count*colCount, and
// every empty-row number by count.
void TestSingleTable::insertRenumbersMarks()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(3);
    QVERIFY(table.setData(0, 0, QStringLiteral("a")));
    QVERIFY(table.setData(2, 1, QStringLiteral("bad")));
    QCOMPARE(table.dirtyCells, setOf({ 0, 7 }));
    // Index 7 is the bad integer at (2,1); indexes 2 and 8 are the required cells of the two
    // filled rows.
    QCOMPARE(table.invalidCells, setOf({ 2, 7, 8 }));
    QCOMPARE(table.emptyRows, setOf({ 1 }));
    SignalLog log(&table);

    table.insertRows(1, 2);
    QCOMPARE(log.take(), QStringList({ "beginInsertRows:1,2", "endInsertRows" }));
    QCOMPARE(table.rowCount, 5);
    QCOMPARE(table.data(4, 1), QVariant(QStringLiteral("bad")));
    QVERIFY(table.data(1, 0).isNull());
    // Inserting two rows at row 1 moves indexes from 3 upward by 2*3 = 6, so 7 becomes 13 and 8
    // becomes 14. Index 0 stays.
    QCOMPARE(table.dirtyCells, setOf({ 0, 13 }));
    QCOMPARE(table.invalidCells, setOf({ 2, 13, 14 }));
    // The old empty row 1 moves to 3, and the new rows 1 and 2 are empty.
    QCOMPARE(table.emptyRows, setOf({ 1, 2, 3 }));
}

// Removing a row drops that row's marks and moves later marks back by colCount.
void TestSingleTable::removeRenumbersMarks()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(4);
    QVERIFY(table.setData(1, 0, QStringLiteral("a")));
    QVERIFY(table.setData(2, 1, QStringLiteral("bad")));
    // Index 5 is row 1's required cell; 7 and 8 come from row 2.
    QCOMPARE(table.invalidCells, setOf({ 5, 7, 8 }));
    SignalLog log(&table);

    table.removeRows(1, 1);
    QCOMPARE(log.take(), QStringList({ "beginRemoveRows:1,1", "endRemoveRows" }));
    QCOMPARE(table.rowCount, 3);
    // Row 1's marks 3 and 5 go with the row; 7 becomes 7-3 = 4 and 8 becomes 5. The old empty row
    // 3 becomes row 2.
    QCOMPARE(table.dirtyCells, setOf({ 4 }));
    QCOMPARE(table.invalidCells, setOf({ 4, 5 }));
    QCOMPARE(table.emptyRows, setOf({ 0, 2 }));
    QCOMPARE(table.data(1, 1), QVariant(QStringLiteral("bad")));
}

// Index sets before and after a shift. Inserting 2 at position 3 moves values from 3 upward by
// two; inserting past every value changes nothing. Removing 2 at position 2 drops 2 and 3 and
// moves 4 and 5 down to 2 and 3.
void TestSingleTable::correctIndexes_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("insert in the middle") << true << 3 << 2 << QList<int> { 0, 2, 3, 5 } << QList<int> { 0, 2, 5, 7 };
    QTest::newRow("insert at the end") << true << 6 << 4 << QList<int> { 0, 5 } << QList<int> { 0, 5 };
    QTest::newRow("insert at the start") << true << 0 << 1 << QList<int> { 0, 5 } << QList<int> { 1, 6 };
    QTest::newRow("remove in the middle") << false << 2 << 2 << QList<int> { 0, 2, 3, 4, 5 } << QList<int> { 0, 2, 3 };
    QTest::newRow("remove at the end") << false << 4 << 2 << QList<int> { 1, 4, 5 } << QList<int> { 1 };
    QTest::newRow("remove at the start") << false << 0 << 2 << QList<int> { 0, 1, 2 } << QList<int> { 0 };
}

void TestSingleTable::correctIndexes()
{
    QFETCH(bool, insert);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    const QSet<int> expected(after.begin(), after.end());
    // Without a bound, and with bounds that make either way of walking the shorter.
    for (int end : { -1, 6, 1000 }) {
        // The correct functions change the set in place, so each bound gets a fresh copy.
        QSet<int> set(before.begin(), before.end());
        if (insert)
            SingleTable::correctIndexesForInsert(position, count, set, end);
        else
            SingleTable::correctIndexesForRemove(position, count, set, end);
        QCOMPARE(set, expected);
    }
}

// Appending two empty rows sets modified and makes an ordinary table's empty rows invalid. The
// table was empty and stays empty, so no empty notice follows.
void TestSingleTable::appendSignalSequence()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    SignalLog log(&table);
    table.appendRows(2);
    QCOMPARE(log.take(),
        QStringList({ "beginInsertRows:0,1", "endInsertRows", "modified:1", "table", "emptyRowsValid:0", "table" }));
    QCOMPARE(table.cells.size(), 6);
    QCOMPARE(table.emptyRows, setOf({ 0, 1 }));
    // Appending zero rows emits nothing.
    table.appendRows(0);
    QVERIFY(log.lines.isEmpty());
}

// Clear removes all rows in one pair of remove signals, then resets each flag. Each flag change is
// followed by its "table" notice.
void TestSingleTable::clearSignalSequence()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(2);
    QVERIFY(table.setData(0, 1, QStringLiteral("bad")));
    SignalLog log(&table);
    table.clear();
    QCOMPARE(log.take(),
        QStringList({ "beginRemoveRows:0,1", "endRemoveRows", "modified:0", "table", "empty:1", "table", "valid:1",
            "table", "emptyRowsValid:1", "table" }));
    QCOMPARE(table.rowCount, 0);
    QVERIFY(table.cells.isEmpty());
    QVERIFY(table.invalidCells.isEmpty() && table.dirtyCells.isEmpty() && table.emptyRows.isEmpty());
}

// A table whose rows were all removed is still modified; clearing it must
// reset that, or the next file's edits would never mark the document.
void TestSingleTable::clearWithoutRowsResetsFlags()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(1);
    table.removeRows(0, 1);
    QVERIFY(table.modified);
    SignalLog log(&table);
    table.clear();
    QCOMPARE(log.take(), QStringList({ "modified:0", "table" }));
    QVERIFY(!table.modified);
    table.appendRows(1);
    QVERIFY(table.modified);
}

// Dropping dirty marks emits one cell notice per dirty cell before the modified change.
void TestSingleTable::setNotModifiedDropsMarks()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    loadRows(table, QStringLiteral("xx"));
    QVERIFY(table.setData(0, 0, QStringLiteral("a")));
    QVERIFY(table.setData(0, 1, QStringLiteral("1")));
    QVERIFY(table.setData(1, 1, QStringLiteral("2")));
    SignalLog log(&table);
    table.setNotModified();
    QStringList lines = log.take();
    QCOMPARE(lines.mid(3), QStringList({ "modified:0", "table" }));
    lines = lines.mid(0, 3);
    // The cell notices follow set order, which QSet leaves unspecified, so they are sorted before
    // comparing.
    lines.sort();
    QCOMPARE(lines, QStringList({ "cell:0,0", "cell:0,1", "cell:1,1" }));
    QVERIFY(table.dirtyCells.isEmpty());
    // A second call finds nothing to drop and emits nothing.
    table.setNotModified();
    QVERIFY(log.lines.isEmpty());
}

// With a GUID column the stride is four, so the GUID cells of rows 0 and 1 are 3 and 7. Both are
// tracked, including the one left null.
void TestSingleTable::guidTracking()
{
    Shape shape;
    shape.guid = true;
    QObject holder;
    SingleTable table(makeDefinition(shape), &holder);
    table.startLoading();
    table.appendRows(2);
    table.setData(0, 3, QStringLiteral("{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}"));
    table.finishLoading();
    QCOMPARE(table.data(0, 3).toUuid().toString(QUuid::WithoutBraces),
        QStringLiteral("0e1d2c3b-4a59-6877-8695-a4b3c2d1e0f0"));
    QCOMPARE(table.guidCells, setOf({ 3, 7 }));
    // A loaded GUID does not count as regenerated.
    QVERIFY(table.hasNotRegeneratedGuids());

    // allGuidsRegenerated fires once, when the last tracked GUID cell gets a new value.
    QSignalSpy spy(&table, &SingleTable::allGuidsRegenerated);
    QVERIFY(table.setData(0, 3, QUuid::createUuid()));
    QCOMPARE(spy.count(), 0);
    QVERIFY(table.setData(1, 3, QUuid::createUuid()));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!table.hasNotRegeneratedGuids());

    // A new row brings a GUID cell that was never written.
    table.insertRows(0, 1);
    QCOMPARE(table.guidCells, setOf({ 3, 7, 11 }));
    QCOMPARE(table.regeneratedGuidCells, setOf({ 7, 11 }));
    QVERIFY(table.hasNotRegeneratedGuids());
    table.removeRows(0, 1);
    // Removing the new row leaves only regenerated GUID cells again.
    QVERIFY(!table.hasNotRegeneratedGuids());
}

// For keepOneIn above 1, a row is picked unless bounded(keepOneIn) returns 0, so 4 removes about
// three rows in four and 2 about half. The value 1 instead picks about one row in fifteen.
void TestSingleTable::removeRowSetMatchesRunByRun_data()
{
    QTest::addColumn<bool>("spatial");
    QTest::addColumn<bool>("guid");
    QTest::addColumn<int>("keepOneIn");
    QTest::newRow("plain, most rows") << false << false << 4;
    QTest::newRow("plain, every other row") << false << false << 2;
    QTest::newRow("coordinates, a few rows") << true << false << 1;
    QTest::newRow("coordinates, many rows") << true << false << 2;
    QTest::newRow("guids") << false << true << 2;
    QTest::newRow("coordinates with guids, most rows") << true << true << 5;
}

// The one-pass removal leaves exactly what removing the runs one by one leaves,
// also for the edits that follow it, which rely on the count of adjacent empty rows.
void TestSingleTable::removeRowSetMatchesRunByRun()
{
    QFETCH(bool, spatial);
    QFETCH(bool, guid);
    QFETCH(int, keepOneIn);
    Shape shape;
    shape.spatial = spatial;
    shape.guid = guid;
    FormTableControl* definition = makeDefinition(shape);
    for (quint32 seed = 1; seed <= 20; ++seed) {
        const int rows = 60;
        QObject holder;
        SingleTable batch(definition, &holder);
        SingleTable single(definition, &holder);
        fillRandomly(batch, rows, seed);
        fillRandomly(single, rows, seed);
        compareTables(batch, single);

        QRandomGenerator random(seed * 7919);
        QVector<int> doomed;
        QVector<bool> selected(rows, false);
        for (int r = 0; r < rows; ++r) {
            // keepOneIn 1: a handful of rows only, the run-by-run road of the table.
            const bool pick = keepOneIn == 1 ? random.bounded(15) == 0 : random.bounded(keepOneIn) != 0;
            if (pick) {
                doomed.prepend(r); // any order, with a repeat
                selected[r] = true;
            }
        }
        // Appending the first picked row again gives the set a duplicate.
        if (!doomed.isEmpty())
            doomed.append(doomed.first());
        // rows + 3 lies past the table; the comparison below expects removeRowSet to leave the
        // table as if that entry were absent.
        doomed.append(rows + 3);
        batch.removeRowSet(doomed);
        // Runs are removed from the bottom up, so the row numbers of runs still to be removed do
        // not move. For example, picked rows 3 to 5 give last 5, r stops at 2, and removeRows(3,
        // 3).
        for (int r = rows - 1; r >= 0;) {
            if (!selected.at(r)) {
                --r;
                continue;
            }
            const int last = r;
            while (r >= 0 && selected.at(r))
                --r;
            single.removeRows(r + 1, last - r);
        }
        compareTables(batch, single);

        // Both tables get the same whole-row writes of null or "x", which empty or fill rows after
        // the removal.
        for (int edit = 0; edit < 30 && single.rowCount > 0; ++edit) {
            const int r = random.bounded(single.rowCount);
            const QVariant value = random.bounded(2) ? QVariant() : QVariant(QStringLiteral("x"));
            for (int c = 0; c < single.colCount; ++c) {
                batch.setData(r, c, value);
                single.setData(r, c, value);
            }
            compareTables(batch, single);
        }
    }
}

// Up to eight separate runs are announced with one remove pair each; nine or more are announced
// with a single reset.
void TestSingleTable::removeRowSetSignals_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("removes");
    QTest::addColumn<int>("resets");
    QTest::newRow("one run") << 1 << 1 << 0;
    QTest::newRow("eight runs") << 8 << 8 << 0;
    QTest::newRow("nine runs") << 9 << 0 << 1;
    QTest::newRow("fifty runs") << 50 << 0 << 1;
}

// A few runs are announced one by one, so views keep their selections; more
// are announced once, as a reset, and the flags still follow.
void TestSingleTable::removeRowSetSignals()
{
    QFETCH(int, runs);
    QFETCH(int, removes);
    QFETCH(int, resets);
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    // Fifty pairs of "x." give 100 rows in which every odd row is empty. Removing the first runs
    // odd rows makes that many separate runs, since no two of them are adjacent.
    QString pattern;
    for (int i = 0; i < 50; ++i)
        pattern += QStringLiteral("x.");
    loadRows(table, pattern);
    QVERIFY(!table.emptyRowsValid);
    QVector<int> doomed;
    for (int i = 0; i < runs; ++i)
        doomed.append(2 * i + 1); // the empty rows
    QSignalSpy removeSpy(&table, &SingleTable::beginRemoveRows);
    QSignalSpy endRemoveSpy(&table, &SingleTable::endRemoveRows);
    QSignalSpy resetSpy(&table, &SingleTable::beginResetRows);
    QSignalSpy endResetSpy(&table, &SingleTable::endResetRows);
    QSignalSpy modifiedSpy(&table, &SingleTable::modifiedStatusChanged);
    QSignalSpy emptyRowsSpy(&table, &SingleTable::emptyRowsValidStatusChanged);
    table.removeRowSet(doomed);
    // However many runs go, modified changes only once. The empty rows become valid only when all
    // 50 are removed.
    QCOMPARE(table.rowCount, 100 - runs);
    QCOMPARE(removeSpy.count(), removes);
    QCOMPARE(endRemoveSpy.count(), removes);
    QCOMPARE(resetSpy.count(), resets);
    QCOMPARE(endResetSpy.count(), resets);
    QCOMPARE(modifiedSpy.count(), 1);
    QVERIFY(table.modified);
    QCOMPARE(table.emptyRowsValid, runs == 50);
    QCOMPARE(emptyRowsSpy.count(), runs == 50 ? 1 : 0);
}

// MyIndex reads through its table. The integer text "5" comes back as a qlonglong; a row outside
// the table and a default index, whose row and column are -1, give null.
void TestSingleTable::myIndexData()
{
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(1);
    table.setData(0, 1, QStringLiteral("5"));
    QCOMPARE((MyIndex { &table, 0, 1 }).data(), QVariant(qlonglong(5)));
    QVERIFY((MyIndex { &table, 3, 1 }).data().isNull());
    QVERIFY(MyIndex().data().isNull());
    QCOMPARE(MyIndex().row, -1);
    QCOMPARE(MyIndex().col, -1);
}

// The key texts read for showing a select keep the first row of each key, and
// a change that could move or alter a key leaves the rows unknown, never wrong.
void TestSingleTable::keyRowsFollowTheTable_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("row");
    QTest::newRow("a key twice: its first row") << "" << "k" << true << 1;
    QTest::newRow("the last row") << "" << "z" << true << 3;
    QTest::newRow("no such key") << "" << "нет" << true << -1;
    QTest::newRow("a row inserted before") << "insert" << "k" << false << -1;
    QTest::newRow("a row appended") << "append" << "k" << true << 1;
    QTest::newRow("a key changed") << "rekey" << "k" << false << -1;
    QTest::newRow("a text changed") << "retext" << "k" << false << -1;
    QTest::newRow("a row removed, read again") << "remove" << "z" << true << 2;
}

void TestSingleTable::keyRowsFollowTheTable()
{
    QFETCH(QString, change);
    QFETCH(QString, key);
    QFETCH(bool, known);
    QFETCH(int, row);
    QObject holder;
    SingleTable table(makeDefinition(), &holder);
    table.appendRows(4);
    const char* keys[] = { "a", "k", "k", "z" };
    for (int r = 0; r < 4; ++r) {
        table.setData(r, 0, QString::fromUtf8(keys[r]));
        table.setData(r, 2, QStringLiteral("t%1").arg(r));
    }
    bool read = true;
    // Before any key text has been read, the rows are not known and the flag comes back false.
    table.firstRowOfKey(0, key, &read);
    QVERIFY(!read);
    // Reading "k" gives "t2", from the second of its two rows, while firstRowOfKey below expects
    // row 1, its first.
    QCOMPARE(table.keyValueData(QStringLiteral("k"), 0, 2), QStringLiteral("t2"));
    if (change == QLatin1String("insert"))
        table.insertRows(0, 1);
    else if (change == QLatin1String("append"))
        table.appendRows(1);
    else if (change == QLatin1String("rekey"))
        table.setData(1, 0, QStringLiteral("b"));
    else if (change == QLatin1String("retext"))
        table.setData(1, 2, QStringLiteral("другой"));
    else if (change == QLatin1String("remove"))
        table.removeRows(0, 1);
    // After a removal the key texts are read again, so "z", now at row 2, is known.
    if (change == QLatin1String("remove"))
        table.keyValueData(key, 0, 2);
    // Starting the flag at the opposite of the expected value shows that the call really sets it.
    bool found = !known;
    QCOMPARE(table.firstRowOfKey(0, key, &found), row);
    QCOMPARE(found, known);
}

VERDANO_TEST_MAIN(TestSingleTable)
#include "tst_singletable.moc"
