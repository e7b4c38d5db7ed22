/*
 * Exercises the checks a NestTable runs on its rows: invalid cells, empty rows, unclosed contours,
 * duplicated coordinate rows, empty required items, exclusive groups filled together, and the
 * table predicates a document searches with. Each test builds a form definition with formTable,
 * input and group, calls initTree, then wraps it in a standalone NestTable or a PackHolder. Rows
 * go in through loadRows, which wraps the edits in the startLoading/finishLoading pair. Results
 * that are cell positions are compared as text through indexText. Each data-driven check has a
 * _data slot that supplies the columns its twin slot fetches.
 */
#include "statustrees.h"
#include "testenvironment.h"

#include "emptyrequireditem.h"
#include "nesttable.h"
#include "packholder.h"
#include "tablechecks.h"

#include <QtTest>

using namespace TableTrees;
using Type = InputControl::InputType;

// Registers MyIndex with Qt's meta-type system so the test framework can hold it in a QVariant.
Q_DECLARE_METATYPE(MyIndex)

namespace {

// Rows as texts: cells separated by ',', an empty text an empty row, "-" an
// empty cell. Read with the loading bracket, as from a file.
void loadRows(NestTable& table, const QStringList& rows)
{
    // The whole edit sits inside the loading pair, so the checks read afterwards see the table as
    // it stands after a load.
    table.startLoading();
    // All rows are appended before any cell is set, so every setData below addresses a row that
    // exists, and an empty text leaves its row with no cell set.
    table.appendRows(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).isEmpty())
            continue;
        // For example "A,-,1" sets column 0 to "A" and column 2 to "1" and leaves column 1 unset;
        // columns beyond the last comma stay unset as well.
        const QStringList cells = rows.at(r).split(',');
        for (int c = 0; c < cells.size(); ++c) {
            if (cells.at(c) != "-")
                table.setData(r, c, cells.at(c));
        }
    }
    table.finishLoading();
}

// "x" a filled row, "." an empty one, in a table of one text column.
QStringList pattern(const QString& rows)
{
    QStringList result;
    // For example "x.x" gives {"v", "", "v"}, which loadRows turns into a filled row, an empty row
    // and a filled row.
    for (QChar c : rows)
        result << (c == 'x' ? QString("v") : QString());
    return result;
}

// Point name, X, Y.
FormTableControl* coordinates(bool alwaysClosed)
{
    // The columns come in the order N, X, Y, so the rows in the tests read "name,x,y". initTree is
    // called only after every input has been added.
    FormTableControl* table = formTable(pack(), "Points");
    table->spatial = true;
    table->alwaysClosed = alwaysClosed;
    input(table, "N");
    input(table, "X", Type::Float);
    input(table, "Y", Type::Float);
    initTree(table);
    return table;
}

QString indexText(const MyIndex& index, const SingleTable* table)
{
    // An index with no table means the check found nothing.
    if (!index.table)
        return QString("none");
    // Gives "row,col", prefixed with "other:" when the index points into a table other than the
    // one passed. Row 1, column 4 of the same table gives "1,4"; an item with no column of its own
    // shows as e.g. "0,-1".
    return QString("%1%2,%3").arg(index.table == table ? "" : "other:").arg(index.row).arg(index.col);
}

} // namespace

// QtTest runs each private slot as a test, feeding every slot named with _data into the slot of
// the same name without it.
class TestTableChecks : public QObject
{
    Q_OBJECT
private slots:
    void firstInvalidCellIsTheLowest()
    {
        FormTableControl* def = formTable(pack(), "T");
        for (int c = 0; c < 5; ++c)
            input(def, QString("C%1").arg(c));
        initTree(def);
        NestTable table(def, nullptr);
        table.appendRows(5);
        // Before any cell is marked, the result has no table and reads "none".
        QCOMPARE(indexText(table.firstInvalidCell(), &table), QString("none"));
        table.setCellInvalid(3, 1, true);
        table.setCellInvalid(1, 4, true);
        // Rows are compared before columns: (1,4) wins over (3,1) although its column is higher.
        QCOMPARE(indexText(table.firstInvalidCell(), &table), QString("1,4"));
    }

    void firstIvalidEmptyRow_data()
    {
        QTest::addColumn<bool>("spatial");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("expected");

        // Rows are written as for pattern: 'x' filled, '.' empty. expected is the row
        // firstIvalidEmptyRow reports, -1 for none; these cases fix which row wins when a table
        // holds several empty rows.
        QTest::newRow("ordinary, inner and last") << false << "xx.xx." << 5;
        QTest::newRow("ordinary, inner ones") << false << "x.x.x" << 1;
        QTest::newRow("ordinary, first") << false << "xx.x.x" << 2;
        QTest::newRow("first row wins") << false << ".x.x." << 0;
        QTest::newRow("none empty") << false << "xxx" << -1;
        QTest::newRow("one row") << false << "." << -1;
        // In a coordinate table a single empty row between filled rows is accepted as a separator.
        QTest::newRow("spatial, separators allowed") << true << "xx.xx.x" << -1;
        // The first adjacent pair of empty rows is rows 3 and 4, and the second of them, row 4, is
        // reported.
        QTest::newRow("spatial, adjacent pair") << true << "x.x..x..x" << 4;
        QTest::newRow("spatial, first") << true << ".xx" << 0;
        QTest::newRow("spatial, last") << true << "x.xx." << 4;
    }

    void firstIvalidEmptyRow()
    {
        QFETCH(bool, spatial);
        QFETCH(QString, rows);
        QFETCH(int, expected);
        FormTableControl* def = formTable(pack(), "T");
        def->spatial = spatial;
        input(def, "A");
        initTree(def);
        NestTable table(def, nullptr);
        loadRows(table, pattern(rows));
        // emptyRowsValid agrees with the search: it is true only in the cases where no row is
        // reported.
        QCOMPARE(table.emptyRowsValid, expected < 0);
        QCOMPARE(table.firstIvalidEmptyRow(), expected);
    }

    void firstUnclosedRow_data()
    {
        QTest::addColumn<bool>("alwaysClosed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("expected");

        // Rows 0–2 form one contour whose last point (1,1) equals its first, so it is closed even
        // though the names A and A' differ. Row 3 separates it from the second contour, which
        // starts at C (5,5) and ends at C' (5,6), so row 6 is reported.
        const QStringList twoContours { "A,1,1", "B,2,1", "A',1,1", "", "C,5,5", "D,6,5", "C',5,6" };
        QTest::newRow("second contour open") << true << twoContours << 6;
        QStringList closed = twoContours;
        // Moving C' to (5,5) closes the second contour as well.
        closed[6] = "C',5,5";
        QTest::newRow("both closed") << true << closed << -1;
        // With alwaysClosed off, the open contour is not reported.
        QTest::newRow("not asked to be closed") << false << twoContours << -1;
        QTest::newRow("one contour, open") << true << QStringList { "A,1,1", "B,2,2", "C,3,1" } << 2;
        QTest::newRow("one contour, closed") << true << QStringList { "A,1,1", "B,2,2", "A,1,1" } << -1;
        // The first contour ends open at row 1, which is reported. The second one closes because D
        // repeats C's coordinates.
        QTest::newRow("first contour open") << true << QStringList { "A,1,1", "B,2,2", "", "C,1,1", "D,1,1" } << 1;
        // With an empty first row nothing is reported, although the contour that follows is open.
        QTest::newRow("empty first row stops") << true << QStringList { "", "A,1,1", "B,2,2" } << -1;
        QTest::newRow("empty last row, closed before") << true << QStringList { "A,1,1", "B,2,2", "A,1,1", "" } << -1;
        // A trailing empty row still lets the contour before it be checked, so its last row, 1, is
        // reported.
        QTest::newRow("empty last row, open before") << true << QStringList { "A,1,1", "B,2,2", "" } << 1;
        // Cells with no X and no Y count as equal points here, so A and C close the contour.
        QTest::newRow("empty coordinates are equal") << true << QStringList { "A,-,-", "B,2,2", "C,-,-" } << -1;
    }

    void firstUnclosedRow()
    {
        QFETCH(bool, alwaysClosed);
        QFETCH(QStringList, rows);
        QFETCH(int, expected);
        NestTable table(coordinates(alwaysClosed), nullptr);
        loadRows(table, rows);
        QCOMPARE(table.firstUnclosedRow(), expected);
    }

    void contourChecksNeedTheirColumns_data()
    {
        QTest::addColumn<int>("xCol");
        QTest::addColumn<int>("yCol");
        QTest::newRow("X beyond the columns") << 3 << 2;
        QTest::newRow("Y negative") << 1 << -1;
    }

    void contourChecksNeedTheirColumns()
    {
        QFETCH(int, xCol);
        QFETCH(int, yCol);
        // xCol and yCol are changed after initTree and before the table is built.
        FormTableControl* def = coordinates(true);
        def->xCol = xCol;
        def->yCol = yCol;
        NestTable table(def, nullptr);
        loadRows(table, { "A,1,1", "B,1,1", "C,2,2" });
        // The rows form an open contour and A and B share (1,1), yet with a coordinate column out
        // of range neither check reports a row.
        QCOMPARE(table.firstUnclosedRow(), -1);
        QCOMPARE(table.firstDublicatedRow(), -1);
    }

    void firstDublicatedRow_data()
    {
        QTest::addColumn<bool>("spatial");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("expected");

        // Rows 2, 3 and 4 share (3,3); the second row of the first matching pair, 3, is reported.
        QTest::newRow("rows 2 and 3") << true << QStringList { "A,1,1", "B,2,1", "C,3,3", "D,3,3", "E,3,3" } << 3;
        // Both coordinates have to match.
        QTest::newRow("same X only") << true << QStringList { "A,1,1", "B,1,2" } << -1;
        QTest::newRow("empty rows never match") << true << QStringList { "A,1,1", "", "", "B,2,2" } << -1;
        // Unlike the contour check, missing coordinates never match here.
        QTest::newRow("one coordinate missing") << true << QStringList { "A,1,-", "B,1,-" } << -1;
        QTest::newRow("not a coordinate table") << false << QStringList { "A,1,1", "B,1,1" } << -1;
    }

    void firstDublicatedRow()
    {
        QFETCH(bool, spatial);
        QFETCH(QStringList, rows);
        QFETCH(int, expected);
        // Not asked to be closed: duplicates are found all the same.
        FormTableControl* def = coordinates(false);
        def->spatial = spatial;
        NestTable table(def, nullptr);
        loadRows(table, rows);
        QCOMPARE(table.firstDublicatedRow(), expected);
    }

    void emptyRequiredItem_data()
    {
        // expected is indexText of findFirstEmptyRequiredItem: "row,col", with col -1 when the
        // missing item has no column of its own, such as a nested table or a group without
        // children.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("nestedRows"); // per row: 'x' its nested table holds a row
        QTest::addColumn<QString>("expected");

        // Columns: 0 Z | Opt: 1 A*, 2 B | Outer: 3 O | Outer/Inner*: 4 I* | Outer/Hollow* (no children)
        // | Nest: Sub* (nested) , 5 W
        QTest::newRow("empty table") << QStringList() << ""
                                     << "none";
        // Row 0 leaves Opt untouched, which asks for nothing. Row 1 fills B of Opt but not its
        // required A, so column 1 of row 1 is reported.
        QTest::newRow("group partly filled") << QStringList { "z", "z,-,b" } << ".."
                                             << "1,1";
        QTest::newRow("group empty") << QStringList { "z" } << "."
                                     << "none";
        QTest::newRow("required group stands by its first column") << QStringList { "z,a,b,o" } << "."
                                                                   << "0,4";
        QTest::newRow("required group without children stands for itself") << QStringList { "z,a,b,o,i" } << "."
                                                                           << "0,-1";
        // Filling W of Nest makes the required Sub table needed; it has no rows, so column -1 is
        // reported.
        QTest::newRow("nested table missing") << QStringList { "z,-,-,-,-,w" } << "."
                                              << "0,-1";
        QTest::newRow("nested table filled") << QStringList { "z,-,-,-,-,w" } << "x"
                                             << "none";
        QTest::newRow("empty row asks nothing") << QStringList { "z", "", "z" } << "..."
                                                << "none";
    }

    void emptyRequiredItem()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, nestedRows);
        QFETCH(QString, expected);

        FormTableControl* def = formTable(pack(), "T");
        input(def, "Z");
        GroupControl* opt = group(def, "Opt");
        input(opt, "A", Type::Text, true);
        input(opt, "B");
        GroupControl* outer = group(def, "Outer");
        input(outer, "O");
        // The true here matches the '*' on Inner in the column map above.
        input(group(outer, "Inner", true), "I", Type::Text, true);
        group(outer, "Hollow", true);
        GroupControl* nest = group(def, "Nest");
        FormTableControl* sub = formTable(nest, "Sub");
        sub->required = true;
        input(sub, "S");
        input(nest, "W");
        initTree(def);

        NestTable table(def, nullptr);
        loadRows(table, rows);
        for (int r = 0; r < nestedRows.size(); ++r) {
            if (nestedRows.at(r) == 'x')
                loadRows(*table.nestedChild(r, 0), { "s" });
        }
        QCOMPARE(indexText(table.findFirstEmptyRequiredItem(), &table), expected);
        // The predicate follows whether the table has rows, not whether anything is missing: it is
        // true even in the cases that report "none".
        QCOMPARE(tableIsNotEmptyHasConditionalRequiredChildren(&table), !rows.isEmpty());
    }

    void emptyRowWithRequiredColumns_data()
    {
        QTest::addColumn<bool>("spatial");
        QTest::addColumn<int>("emptyRow");
        // An ordinary table may not keep the empty row: it is reported as such.
        QTest::newRow("ordinary table") << false << 1;
        // In a coordinate table it separates two contours: nothing is missing.
        QTest::newRow("coordinate table") << true << -1;
    }

    void emptyRowWithRequiredColumns()
    {
        QFETCH(bool, spatial);
        QFETCH(int, emptyRow);
        // Required N, X, Y and a conditional group; the middle row holds nothing.
        PackControl* root = pack("Doc");
        FormTableControl* def = formTable(root, "T");
        def->spatial = spatial;
        input(def, "N", Type::Text, true);
        input(def, "X", Type::Float, true);
        input(def, "Y", Type::Float, true);
        GroupControl* opt = group(def, "Opt");
        input(opt, "A", Type::Text, true);
        input(opt, "B");
        initTree(root);
        // The PackHolder builds the real tables for the pack, and realChild fetches the one for
        // "T".
        PackHolder doc(root, nullptr);
        NestTable* table = doc.realChild("T");
        // Column 3 is A and column 4 is B, after N, X and Y.
        loadRows(*table, { "a,1,1,a", "", "b,2,2,a,b" });
        // The empty middle row marks no cell invalid, although it leaves the required N, X and Y
        // empty.
        QCOMPARE(indexText(table->firstInvalidCell(), table), QString("none"));
        QCOMPARE(table->firstIvalidEmptyRow(), emptyRow);
        QCOMPARE(doc.emptyRowsValid, emptyRow < 0);
        // findIf returns the first table the predicate accepts, or nullptr when none does.
        QCOMPARE(doc.findIf(tableIsEmptyRowsInvalid), emptyRow < 0 ? nullptr : table);
        QCOMPARE(indexText(table->findFirstEmptyRequiredItem(), table), QString("none"));
        // Clearing A while B stays filled leaves Opt partly filled in row 2, so A's cell is
        // reported.
        table->setData(2, 3, QVariant());
        QCOMPARE(indexText(table->findFirstEmptyRequiredItem(), table), QString("2,3"));
    }

    void conditionalItemsWithoutColumnsAreChecked()
    {
        // Neither structure has a conditionally required column: a required
        // nested table, or a required group with nothing in it, is enough.
        FormTableControl* withNested = formTable(pack(), "T");
        GroupControl* nest = group(withNested, "Nest");
        input(nest, "W");
        FormTableControl* sub = formTable(nest, "Sub");
        sub->required = true;
        input(sub, "S");
        initTree(withNested);
        NestTable nested(withNested, nullptr);
        loadRows(nested, { "w" });
        QVERIFY(tableIsNotEmptyHasConditionalRequiredChildren(&nested));
        // Both structures report row 0 with column -1, since the missing item has no column.
        QCOMPARE(indexText(nested.findFirstEmptyRequiredItem(), &nested), QString("0,-1"));

        FormTableControl* withHollow = formTable(pack(), "T");
        GroupControl* outer = group(withHollow, "Outer");
        input(outer, "O");
        group(outer, "Hollow", true);
        initTree(withHollow);
        NestTable hollow(withHollow, nullptr);
        loadRows(hollow, { "o" });
        QVERIFY(tableIsNotEmptyHasConditionalRequiredChildren(&hollow));
        QCOMPARE(indexText(hollow.findFirstEmptyRequiredItem(), &hollow), QString("0,-1"));
    }

    void nestedTableFillsItsRowForRequiredItems()
    {
        // An absolutely required nested table beside a conditional group.
        FormTableControl* def = formTable(pack(), "T");
        GroupControl* opt = group(def, "Opt");
        input(opt, "A", Type::Text, true);
        input(opt, "B");
        FormTableControl* sub = formTable(def, "Sub");
        sub->required = true;
        input(sub, "S");
        initTree(def);
        NestTable table(def, nullptr);
        // Both rows fill A and B, so Opt is complete and only the nested Sub decides.
        loadRows(table, { "a,b", "a,b" });
        loadRows(*table.nestedChild(0, 0), { "s" });
        // Row 0's Sub now has a row, so row 1's empty Sub is reported with column -1.
        QCOMPARE(indexText(table.findFirstEmptyRequiredItem(), &table), QString("1,-1"));
        loadRows(*table.nestedChild(1, 0), { "s" });
        QCOMPARE(indexText(table.findFirstEmptyRequiredItem(), &table), QString("none"));
    }

    void exclusiveItemsFilledTogether_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("nestedRows");
        QTest::addColumn<QStringList>("lines");

        // Columns: 0 Z | X^: 1 A, 2 B | Y^: Sub1, Sub2 (nested tables only)
        const QString both = "z,a,b";
        // Rows are counted from 1 in the lines: indexes 1 and 4, which fill both A and B, become
        // rows 2 and 5. The first line is the table's label, and each group is named by its label
        // path.
        QTest::newRow("rows 2 and 5") << QStringList { "z,a", both, "z,-,b", "z", both } << "....."
                                      << QStringList { "T-label", "для записи (ряда) 2 - T-label/X",
                                             "для записи (ряда) 5 - T-label/X" };
        // Filling one member of a group per row is allowed.
        QTest::newRow("one at a time") << QStringList { "z,a", "z,-,b" } << ".." << QStringList();
        QTest::newRow("empty table") << QStringList() << "" << QStringList();
        // Row 0 fills both nested tables of Y and is reported as row 1. Row 1 fills only A.
        QTest::newRow("nested tables filled together")
            << QStringList { "z", "z,a" } << "x." << QStringList { "T-label", "для записи (ряда) 1 - T-label/Y" };
        QTest::newRow("both groups in one row")
            << QStringList { both } << "x" << QStringList { "T-label", "для записи (ряда) 1 - T-label/X, T-label/Y" };
    }

    void exclusiveItemsFilledTogether()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, nestedRows);
        QFETCH(QStringList, lines);

        FormTableControl* def = formTable(pack(), "T");
        input(def, "Z");
        // The fourth argument matches the '^' on X and Y in the column map above.
        GroupControl* x = group(def, "X", false, true);
        input(x, "A");
        input(x, "B");
        GroupControl* y = group(def, "Y", false, true);
        input(formTable(y, "Sub1"), "S");
        input(formTable(y, "Sub2"), "S");
        initTree(def);

        NestTable table(def, nullptr);
        loadRows(table, rows);
        for (int r = 0; r < nestedRows.size(); ++r) {
            if (nestedRows.at(r) == 'x') {
                // nestedChild(r, 0) and nestedChild(r, 1) are Sub1 and Sub2 of row r.
                loadRows(*table.nestedChild(r, 0), { "s" });
                loadRows(*table.nestedChild(r, 1), { "s" });
            }
        }
        QStringList list { "heading" };
        // warnExclusiveFilledItems adds its lines after what the list already holds and returns
        // whether it added any.
        QCOMPARE(table.warnExclusiveFilledItems(list), !lines.isEmpty());
        QCOMPARE(list, QStringList { "heading" } + lines);
        // As with the conditional predicate, this follows whether the table has rows.
        QCOMPARE(tableIsNotEmptyHasExclusiveChildren(&table), !rows.isEmpty());
    }

    void exclusiveNestedTablesAloneAreChecked()
    {
        FormTableControl* def = formTable(pack(), "T");
        input(def, "Z");
        GroupControl* y = group(def, "Y", false, true);
        input(formTable(y, "Sub1"), "S");
        input(formTable(y, "Sub2"), "S");
        initTree(def);
        NestTable table(def, nullptr);
        loadRows(table, { "z" });
        loadRows(*table.nestedChild(0, 0), { "s" });
        loadRows(*table.nestedChild(0, 1), { "s" });
        QVERIFY(tableIsNotEmptyHasExclusiveChildren(&table));
        QStringList list;
        QVERIFY(table.warnExclusiveFilledItems(list));
        QCOMPARE(list, (QStringList { "T-label", "для записи (ряда) 1 - T-label/Y" }));
    }

    void predicates()
    {
        // Each predicate returns false for a null table.
        QVERIFY(!tableIsInvalid(nullptr));
        QVERIFY(!tableIsEmptyRowsInvalid(nullptr));
        QVERIFY(!tableIsNotEmptySpatial(nullptr));
        QVERIFY(!tableIsNotEmptyHasExclusiveChildren(nullptr));
        QVERIFY(!tableIsNotEmptyHasConditionalRequiredChildren(nullptr));

        NestTable points(coordinates(true), nullptr);
        QVERIFY(!tableIsNotEmptySpatial(&points));
        // Rows 1 and 2 are an adjacent empty pair, which a coordinate table rejects.
        loadRows(points, { "A,1,1", "", "", "B,2,2" });
        QVERIFY(tableIsNotEmptySpatial(&points));
        QVERIFY(tableIsEmptyRowsInvalid(&points));
        QVERIFY(!tableIsInvalid(&points));
        // Text in the Float column X marks the cell invalid.
        points.setData(0, 1, "not a number");
        QVERIFY(tableIsInvalid(&points));
        // Neither exclusive nor conditional items in a coordinate table.
        QVERIFY(!tableIsNotEmptyHasExclusiveChildren(&points));
        QVERIFY(!tableIsNotEmptyHasConditionalRequiredChildren(&points));

        // The form table itself exclusive.
        FormTableControl* def = formTable(pack(), "T");
        // An exclusive form table with no exclusive group inside it counts only once it has a row.
        def->exclusive = true;
        input(def, "A");
        initTree(def);
        NestTable table(def, nullptr);
        QVERIFY(!tableIsNotEmptyHasExclusiveChildren(&table));
        loadRows(table, { "a" });
        QVERIFY(tableIsNotEmptyHasExclusiveChildren(&table));
        QVERIFY(!tableIsNotEmptySpatial(&table));
    }

    void predicatesChooseTablesOfADocument()
    {
        // Pack: Objects (Name, nested Points) | Plain
        PackControl* root = pack("Doc");
        FormTableControl* objects = formTable(root, "Objects");
        input(objects, "Name");
        FormTableControl* points = formTable(objects, "Points");
        points->spatial = true;
        input(points, "N");
        input(points, "X", Type::Float);
        input(points, "Y", Type::Float);
        input(formTable(root, "Plain"), "A", Type::Integer);
        initTree(root);
        PackHolder doc(root, nullptr);
        NestTable* table = doc.realChild("Objects");
        // Only rows 0 and 2 get a Points table with rows. Row 1's stays empty.
        loadRows(*table, { "a", "b", "c" });
        loadRows(*table->nestedChild(0, 0), { "p,1,1" });
        // "abc" in the Float column X of row 1 is invalid.
        loadRows(*table->nestedChild(2, 0), { "p,1,1", "q,abc,2" });
        loadRows(*doc.realChild("Plain"), { "1" });

        // findIf reaches nested tables, and the first invalid table is row 2's Points.
        QCOMPARE(doc.findIf(tableIsInvalid), table->nestedChild(2, 0));
        QVERIFY(!doc.findIf(tableIsEmptyRowsInvalid));
        QList<NestTable*> list;
        // This overload collects every table that matches, in order. Row 1's empty Points is left
        // out, as is Plain, which is not spatial.
        doc.findIf(list, tableIsNotEmptySpatial);
        QCOMPARE(list, (QList<NestTable*> { table->nestedChild(0, 0), table->nestedChild(2, 0) }));
        QCOMPARE(doc.findIf(tableIsInvalid)->firstInvalidCell().row, 1);
    }

    void treeIsKeptAndDescribesTheLastRow()
    {
        FormTableControl* def = formTable(pack(), "T");
        GroupControl* opt = group(def, "Opt");
        input(opt, "A", Type::Text, true);
        input(opt, "B");
        initTree(def);
        NestTable table(def, nullptr);
        loadRows(table, { "a,b", "-,b" });
        // fillEmptyRequiredItem(0) builds the tree of required items for row 0 and keeps it in
        // emptyRequiredItem.
        table.fillEmptyRequiredItem(0);
        EmptyRequiredItem* tree = table.emptyRequiredItem;
        QVERIFY(tree);
        QVERIFY(!tree->findChild("A")->empty);
        QCOMPARE(indexText(table.findFirstEmptyRequiredItem(), &table), QString("1,0"));
        // The search reuses the same tree object instead of building a new one.
        QCOMPARE(table.emptyRequiredItem, tree);
        // Its flags now show row 1, where A is empty and B is filled.
        QVERIFY(tree->findChild("A")->empty);
        QVERIFY(!tree->findChild("B")->empty);
    }
};

VERDANO_TEST_MAIN(TestTableChecks)
#include "tst_tablechecks.moc"
