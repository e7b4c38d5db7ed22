/*
 * Exercises NestTable, a table in which every row owns one nested table instance per nested
 * form-table control. The tests check that instances are created, renumbered and deleted along
 * with row operations. They check that the modified, empty, valid, empty-rows-valid and
 * GUID-regeneration status of instances reaches the owning tables in a fixed signal order, and
 * that labels, XML paths, references, searches and index lists include instances. The helpers
 * build a control tree, fill tables reproducibly from a seed and render a table recursively as
 * text, so that two tables can be compared line by line. SignalLog records the signals of one
 * table, and ChainLog merges those of several tables under their names so that the order across
 * levels shows. Long randomized runs compare the cached flags with a fresh walk of the tree after
 * every step.
 */
#include "samplepack.h"
#include "statuscollector.h"
#include "tabletrees.h"
#include "testenvironment.h"

#include "nesttable.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest>

#include <algorithm>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// An object table "Obj" (Name, Code) with a coordinate table "Pts" (X, Y) and a
// tag table "Tags" labelled by the object's name.
struct Tree
{
    PackControl* pack;
    // Outer control with two nested controls, so its tables have nestedCount 2, with Pts at nested
    // index 0 and Tags at index 1.
    FormTableControl* obj;
    FormTableControl* pts;
    FormTableControl* tags;
};

// onlyOne is set on the outer control before initTree; onlyOneGetsNoSecondInstance relies on it to
// keep such a table at one row.
Tree makeTree(bool onlyOne = false)
{
    Tree tree;
    tree.pack = pack();
    tree.obj = formTable(tree.pack, QStringLiteral("Obj"));
    tree.obj->onlyOne = onlyOne;
    input(tree.obj, QStringLiteral("Name"));
    input(tree.obj, QStringLiteral("Code"), Type::Integer);
    tree.pts = formTable(tree.obj, QStringLiteral("Pts"));
    tree.pts->spatial = true;
    input(tree.pts, QStringLiteral("X"), Type::Float);
    input(tree.pts, QStringLiteral("Y"), Type::Float);
    tree.tags = formTable(tree.obj, QStringLiteral("Tags"));
    // Column 0 of the outer row (Name) supplies the Tags label suffix; when Name is empty the
    // labels in these tests fall back to the row number.
    tree.tags->tabLabelParentColumn = 0;
    input(tree.tags, QStringLiteral("Tag"));
    // Called only after every control has been added, and before any NestTable is built on the
    // tree.
    initTree(tree.pack);
    return tree;
}

// Loaded, so that it starts as a saved table: not modified.
void loadEmptyRows(SingleTable& table, int count)
{
    // Rows appended between startLoading and finishLoading count as saved, so the first later edit
    // is what emits modified:1 in the tests.
    table.startLoading();
    table.appendRows(count);
    table.finishLoading();
}


// Predicate for findIf: matches a table whose cached valid flag is off.
bool isInvalid(NestTable* table)
{
    return !table->valid;
}

bool isNotEmpty(NestTable* table)
{
    return !table->empty;
}

// Some GUID cell of the table or of a table nested in it was never written.
bool walkHasNotRegeneratedGuids(const NestTable* table)
{
    // A difference between all GUID cells and regenerated ones at this level answers true at once,
    // without descending.
    if (table->guidCells != table->regeneratedGuidCells)
        return true;
    // Depth-first over the instances, so a single unwritten GUID cell anywhere below is enough.
    for (const NestTable* child : table->nestedChildren) {
        if (walkHasNotRegeneratedGuids(child))
            return true;
    }
    return false;
}

// The same seed gives the same objects: names, bad codes, points (some bad,
// some rows empty) and tags, some edited after loading.
void fillObjects(NestTable& obj, int rows, quint32 seed)
{
    // Every call on this generator happens in a fixed order, so two tables filled with the same
    // seed receive identical content.
    QRandomGenerator random(seed);
    // The outer rows are loaded, so their names and codes count as saved while the nested edits
    // below mark tables as modified.
    obj.startLoading();
    obj.appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        // bounded(3) returns 0 to 2, so about two rows in three get a name; unnamed rows stay in
        // emptyRows.
        if (random.bounded(3) > 0)
            obj.setData(r, 0, QStringLiteral("o%1").arg(r));
        // About one row in four gets a non-integer code in the Integer column, which marks that
        // cell invalid.
        if (random.bounded(4) == 0)
            obj.setData(r, 1, QStringLiteral("bad"));
    }
    obj.finishLoading();
    for (int r = 0; r < rows; ++r) {
        NestTable* pts = obj.nestedChild(r, 0);
        // Zero to three point rows per object; some instances stay empty.
        const int points = random.bounded(4);
        pts->appendRows(points);
        for (int p = 0; p < points; ++p) {
            if (random.bounded(4) > 0)
                pts->setData(p, 0, random.bounded(5) ? QVariant(p * 1.5) : QVariant(QStringLiteral("abc")));
        }
        if (random.bounded(3) == 0) {
            // About one object in three gets a single tag, labelled with the object's row number.
            obj.nestedChild(r, 1)->appendRows(1);
            obj.nestedChild(r, 1)->setData(0, 0, QStringLiteral("t%1").arg(r));
        }
        // This sometimes clears the modified flag of a Tags instance, touched or not, so the saved
        // state differs between instances.
        if (random.bounded(4) == 0)
            obj.nestedChild(r, 1)->setNotModified();
    }
}

// Everything a table shows of itself and of its nested instances, row by row.
QStringList describe(const NestTable* table)
{
    QStringList lines;
    // QSet iteration order is unspecified, so the sets are sorted before joining; without this,
    // two identical tables could describe themselves differently.
    auto sorted = [](const QSet<int>& set) {
        QList<int> values = set.values();
        std::sort(values.begin(), values.end());
        QStringList texts;
        for (int v : qAsConst(values))
            texts << QString::number(v);
        return texts.join(QLatin1Char(','));
    };
    // The header line carries the name-based path, counts, the cached flags, the GUID status, the
    // position among siblings and the three cell or row sets.
    lines << QStringLiteral("%1 rows %2 m%3 e%4 v%5 r%6 g%7 pos %8 empty rows [%9] dirty [%10] invalid [%11]")
                 .arg(table->xmlPath(true))
                 .arg(table->rowCount)
                 .arg(table->modified)
                 .arg(table->empty)
                 .arg(table->valid)
                 .arg(table->emptyRowsValid)
                 .arg(table->hasNotRegeneratedGuids())
                 .arg(table->position())
                 .arg(sorted(table->emptyRows), sorted(table->dirtyCells), sorted(table->invalidCells));
    // Each row is followed by the full descriptions of its instances, depth-first, so both the
    // order of instances and their contents are compared.
    for (int r = 0; r < table->rowCount; ++r) {
        QStringList cells;
        for (int c = 0; c < table->colCount; ++c)
            cells << table->data(r, c).toString();
        lines << cells.join(QLatin1Char('|'));
        for (int k = 0; k < table->nestedCount; ++k)
            lines << describe(table->nestedChild(r, k));
    }
    return lines;
}

QVector<NestTable*> childrenOf(const NestTable& table)
{
    // Copies the current instance pointers, so that the order before a row operation can be
    // compared with the order after it.
    return QVector<NestTable*>(table.nestedChildren.begin(), table.nestedChildren.end());
}

// Flag, status and GUID signals of several tables in one list, each line led by
// the table's name, so that the order between the levels shows.
class ChainLog : public QObject
{
public:
    void watch(SingleTable* table, const QString& name)
    {
        // Every line is prefixed with the watched table's name, and all tables append to the one
        // shared list, so the interleaving of levels is kept.
        auto add = [this, name](const QString& text) { lines.append(name + QLatin1Char(' ') + text); };
        connect(table, &SingleTable::modifiedStatusChanged, this,
            [add](bool v) { add(QStringLiteral("modified:%1").arg(v)); });
        connect(
            table, &SingleTable::emptyStatusChanged, this, [add](bool v) { add(QStringLiteral("empty:%1").arg(v)); });
        connect(
            table, &SingleTable::validStatusChanged, this, [add](bool v) { add(QStringLiteral("valid:%1").arg(v)); });
        connect(table, &SingleTable::emptyRowsValidStatusChanged, this,
            [add](bool v) { add(QStringLiteral("emptyRowsValid:%1").arg(v)); });
        // The argument is the table whose status changed, which may sit below the emitting table;
        // it is shown by its watched name, or "?" if it was never watched.
        connect(table, &SingleTable::tableStatusChanged, this,
            [this, add](SingleTable* t) { add(QStringLiteral("table:") + m_names.value(t, QStringLiteral("?"))); });
        connect(table, &SingleTable::allGuidsRegenerated, this, [add] { add(QStringLiteral("guids")); });
        // Filled after the connections, which is harmless because the name is looked up only when
        // a signal arrives.
        m_names.insert(table, name);
    }

    // Returns the lines collected so far and clears them, so each comparison sees only the signals
    // since the previous take.
    QStringList take()
    {
        QStringList result = lines;
        lines.clear();
        return result;
    }

    QStringList lines;

private:
    QHash<const SingleTable*, QString> m_names;
};

} // namespace

class TestNestTable : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void appendCreatesInstances();
    void insertCreatesInstancesInPlace();
    void removeDeletesInstancesFirst();
    void instancesAndMarksFollowRowOperations();
    void removeRowSetMatchesRunByRun();
    void onlyOneGetsNoSecondInstance();
    void clearDeletesInstances();
    void nestedEditReachesParent();
    void signalsOfThreeLevelsInOrder();
    void removingInvalidInstanceRestoresParent();
    void statusFollowsInstances();
    void dictionaryInstancesDoNotCount();
    void setNotModifiedReachesInstances();
    void labels();
    void xmlPaths();
    void referenceBindsSameRow();
    void findIf();
    void indexesIncludeInstances();
    void guidsOfInstances();
    void guidStatusFollowsInstances();
    void sampleObjectTable();
};

void TestNestTable::construction()
{
    Tree tree = makeTree();
    QObject holder;
    // The holder is the Qt parent, and the table's index among the holder's children appears in
    // its XML path.
    NestTable obj(tree.obj, &holder);
    QCOMPARE(obj.colCount, 2);
    QCOMPARE(obj.nestedCount, 2);
    QCOMPARE(obj.packControl, tree.pack);
    QVERIFY(obj.nestedChildren.isEmpty());
    // With no rows there are no instances, and nestedChild answers nullptr for any row, by index
    // or by name.
    QCOMPARE(obj.nestedChild(0, 0), nullptr);
    QCOMPARE(obj.nestedChild(0, QStringLiteral("Pts")), nullptr);
    // Without a parent object the path index is 0, whereas tables under a holder count from 1 in
    // creation order (see xmlPaths).
    NestTable orphan(tree.obj, nullptr);
    QCOMPARE(orphan.xmlPath(false), QStringLiteral("Pack/FormTable[0]"));
}

void TestNestTable::appendCreatesInstances()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    // The loaded row already has its two instances and starts out unmodified.
    loadEmptyRows(obj, 1);
    QCOMPARE(obj.nestedChildren.size(), 2);
    SignalLog log(&obj);

    // The rows are announced first, then the flag changes, then the instances; the instance range
    // 2,5 is row * nestedCount for rows 1 and 2, that is 1*2 to 2*2+1.
    obj.appendRows(2);
    QCOMPARE(log.take(),
        QStringList({ "beginInsertRows:1,2", "endInsertRows", "modified:1", "table", "emptyRowsValid:0", "table",
            "beginInsertChilds:2,5", "endInsertChilds" }));
    QCOMPARE(obj.nestedChildren.size(), 6);
    for (int i = 0; i < 6; ++i) {
        NestTable* child = obj.nestedChildren.at(i);
        QCOMPARE(child->parent(), &obj);
        // Each instance is named after its nested control, and even positions hold Pts.
        QCOMPARE(child->objectName(), i % 2 ? QStringLiteral("Tags") : QStringLiteral("Pts"));
        QVERIFY(child->empty && child->valid && !child->modified);
        // Instance i sits at row i / nestedCount and nested index i % nestedCount; for example, i
        // = 5 gives row 2, Tags.
        QCOMPARE(obj.nestedChild(i / 2, i % 2), child);
    }
    QCOMPARE(obj.nestedChild(2, QStringLiteral("Tags")), obj.nestedChildren.at(5));
    QCOMPARE(obj.nestedChild(2, QStringLiteral("None")), nullptr);
    // Row 3 and nested index 2 are both out of range, and each gives nullptr.
    QCOMPARE(obj.nestedChild(3, 0), nullptr);
    QCOMPARE(obj.nestedChild(0, 2), nullptr);
}

void TestNestTable::insertCreatesInstancesInPlace()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    const QVector<NestTable*> before = childrenOf(obj);
    SignalLog log(&obj);
    // Inserting two rows at 1 creates instances 2 to 5; the old row 1 instances move from
    // positions 2 and 3 to 6 and 7, as the next comparisons check.
    obj.insertRows(1, 2);
    QCOMPARE(log.take(),
        QStringList({ "beginInsertRows:1,2", "endInsertRows", "beginInsertChilds:2,5", "endInsertChilds" }));
    QCOMPARE(obj.nestedChildren.size(), 8);
    QCOMPARE(childrenOf(obj).mid(0, 2), before.mid(0, 2));
    QCOMPARE(childrenOf(obj).mid(6, 2), before.mid(2, 2));
    // The new row 3 (0-based) has no name, so its label shows row number 4.
    QCOMPARE(obj.nestedChild(3, 1)->labelText(false), QStringLiteral("Tags-label, Ряд 4"));
}

void TestNestTable::removeDeletesInstancesFirst()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(3);
    // QPointer turns null when the instance is deleted, which proves that removal destroys the
    // instances and does not just detach them.
    QPointer<NestTable> gone0 = obj.nestedChildren.at(2);
    QPointer<NestTable> gone1 = obj.nestedChildren.at(3);
    NestTable* moved0 = obj.nestedChildren.at(4);
    NestTable* moved1 = obj.nestedChildren.at(5);
    SignalLog log(&obj);

    // Removal runs in the opposite order to insertion: the instances of row 1 (positions 2 and 3)
    // go before the row itself.
    obj.removeRows(1, 1);
    QCOMPARE(log.take(),
        QStringList({ "beginRemoveChilds:2,3", "endRemoveChilds", "beginRemoveRows:1,1", "endRemoveRows" }));
    QVERIFY(gone0.isNull() && gone1.isNull());
    QCOMPARE(childrenOf(obj), (QVector<NestTable*> { obj.nestedChildren.at(0), obj.nestedChildren.at(1), moved0, moved1 }));
    QCOMPARE(obj.nestedChild(1, 1), moved1);
    // The old row 2 instance now belongs to row 1, and its label is renumbered to match.
    QCOMPARE(moved1->labelText(false), QStringLiteral("Tags-label, Ряд 2"));
}

// Rows inserted and removed at the start, at the end and in ranges: every
// instance still knows its row, and the outer table's marks moved with the rows.
void TestNestTable::instancesAndMarksFollowRowOperations()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(4);
    QStringList names = { "a", "b", "c", "d" };
    for (int r = 0; r < names.size(); ++r) {
        obj.setData(r, 0, names.at(r));
        // Odd rows get a non-integer code, so their cell r * colCount + 1 must stay in
        // invalidCells as the rows move.
        obj.setData(r, 1, r % 2 ? QStringLiteral("bad") : QStringLiteral("7"));
    }
    const auto check = [&] {
        QCOMPARE(obj.rowCount, names.size());
        QCOMPARE(obj.nestedChildren.size(), names.size() * obj.nestedCount);
        for (int i = 0; i < obj.nestedChildren.size(); ++i) {
            const NestTable* instance = obj.nestedChildren.at(i);
            // Recomputes each instance's row from its position; position(), the path and the label
            // must all agree with it.
            const int row = i / obj.nestedCount;
            QCOMPARE(instance->position(), i);
            QCOMPARE(instance->xmlPath(false),
                QStringLiteral("Pack/FormTable[1]/Row[%1]/FormTable[%2]").arg(row + 1).arg(i % obj.nestedCount + 1));
            const QString label = names.at(row).isEmpty() ? QStringLiteral("Ряд %1").arg(row + 1) : names.at(row);
            if (i % obj.nestedCount == 1)
                QCOMPARE(instance->labelText(false), QStringLiteral("Tags-label, ") + label);
        }
        for (int r = 0; r < obj.rowCount; ++r) {
            const bool filled = !names.at(r).isEmpty();
            // Cell marks are indexed r * colCount + c; for example, with colCount 2 the name of
            // row 3 is cell 6 and its code is cell 7.
            QCOMPARE(obj.emptyRows.contains(r), !filled);
            QCOMPARE(obj.dirtyCells.contains(r * obj.colCount), filled);
            QCOMPARE(obj.invalidCells.contains(r * obj.colCount + 1), obj.data(r, 1) == QStringLiteral("bad"));
        }
    };
    check();
    obj.insertRows(0, 2);
    // names mirrors the expected rows: inserted rows are unnamed, and removed entries are dropped
    // at the same places.
    names = QStringList({ "", "" }) + names;
    check();
    obj.insertRows(obj.rowCount, 1);
    names.append("");
    check();
    obj.insertRows(3, 3);
    names = names.mid(0, 3) + QStringList({ "", "", "" }) + names.mid(3);
    check();
    obj.removeRows(0, 1);
    names.removeFirst();
    check();
    obj.removeRows(obj.rowCount - 2, 2);
    names = names.mid(0, names.size() - 2);
    check();
    obj.removeRows(1, 4);
    names = names.mid(0, 1) + names.mid(5);
    check();
}

// Many runs at once: the instances go run by run, the rows in one pass, and the
// result is what removing the runs one by one gives.
void TestNestTable::removeRowSetMatchesRunByRun()
{
    Tree tree = makeTree();
    for (quint32 seed = 1; seed <= 10; ++seed) {
        const int rows = 60;
        QObject batchHolder;
        QObject singleHolder;
        // Allocated on the heap with a holder as parent, so both tables are freed when the holders
        // go out of scope at the end of each seed.
        auto* batch = new NestTable(tree.obj, &batchHolder);
        auto* single = new NestTable(tree.obj, &singleHolder);
        fillObjects(*batch, rows, seed);
        fillObjects(*single, rows, seed);
        // Both tables must start identical; otherwise the final comparison would prove nothing.
        QCOMPARE(describe(batch), describe(single));

        // A separate generator picks about half the rows, in ascending order.
        QRandomGenerator random(seed * 104729);
        QVector<int> doomed;
        for (int r = 0; r < rows; ++r) {
            if (random.bounded(2) == 0)
                doomed.append(r);
        }
        SignalLog log(batch);
        batch->removeRowSet(doomed);
        int runs = 0;
        // Walks the sorted rows from the end, extending each run down over consecutive indices,
        // and removes the runs from the highest one down so the lower indices stay valid. For
        // example, {2,3,4,7} gives removeRows(7,1) and then removeRows(2,3), so runs is 2.
        for (int i = doomed.size() - 1; i >= 0;) {
            const int last = doomed.at(i);
            while (i > 0 && doomed.at(i - 1) == doomed.at(i) - 1)
                --i;
            single->removeRows(doomed.at(i), last - doomed.at(i) + 1);
            --i;
            ++runs;
        }
        // Ensures that the sets chosen are fragmented enough to test more than one run.
        QVERIFY(runs > 8);
        QCOMPARE(describe(batch), describe(single));
        const QStringList lines = log.take();
        // Instances are removed run by run, while the rows of the outer table go in one reset
        // rather than in per-run row removals.
        QCOMPARE(lines.filter(QStringLiteral("beginRemoveChilds")).size(), runs);
        QCOMPARE(lines.filter(QStringLiteral("Rows")), QStringList({ "beginResetRows", "endResetRows" }));
        for (int i = 0; i < batch->nestedChildren.size(); ++i)
            QCOMPARE(batch->nestedChildren.at(i)->position(), i);
    }
}

void TestNestTable::onlyOneGetsNoSecondInstance()
{
    Tree tree = makeTree(true);
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(1);
    SignalLog log(&obj);
    // Neither a second append nor an insert at the front takes effect, and neither emits anything.
    obj.appendRows(1);
    obj.insertRows(0, 1);
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(obj.rowCount, 1);
    QCOMPARE(obj.nestedChildren.size(), 2);
}

void TestNestTable::clearDeletesInstances()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    obj.nestedChild(1, 0)->appendRows(1);
    // An invalid float in a nested table makes the outer table both invalid and non-empty.
    obj.nestedChild(1, 0)->setData(0, 0, QStringLiteral("bad"));
    QVERIFY(!obj.valid && !obj.empty);
    QPointer<NestTable> child = obj.nestedChild(1, 0);
    SignalLog log(&obj);
    obj.clear();
    // Clearing removes all four instances, then both rows, and then restores each flag with its
    // own status signal.
    QCOMPARE(log.take(),
        QStringList({ "beginRemoveChilds:0,3", "endRemoveChilds", "beginRemoveRows:0,1", "endRemoveRows", "modified:0",
            "table", "empty:1", "table", "valid:1", "table", "emptyRowsValid:1", "table" }));
    QVERIFY(child.isNull());
    QVERIFY(obj.nestedChildren.isEmpty());
    // Clearing an already empty table emits nothing.
    obj.clear();
    QVERIFY(log.lines.isEmpty());
    obj.appendRows(1);
    // A row added after clearing is valid and empty, so no stale counts from the deleted instances
    // remain.
    QVERIFY(obj.checkValid() && obj.checkEmpty());
}

// Filling a cell of a nested table marks the outer table at once, with the
// nested table named in the relayed status signal; the outer row itself keeps
// its place among the empty rows until one of its own cells changes.
void TestNestTable::nestedEditReachesParent()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    // Loaded, so the first nested change is what turns the outer table modified.
    loadEmptyRows(obj, 1);
    NestTable* pts = obj.nestedChild(0, 0);
    SignalLog log(&obj);

    pts->appendRows(1);
    // The relayed status signal names the nested table by its index path.
    const QString path = QStringLiteral("table:Pack/FormTable[1]/Row[1]/FormTable[1]");
    QCOMPARE(log.take(), QStringList({ "modified:1", "table", path }));
    QVERIFY(pts->setData(0, 0, QStringLiteral("1.5")));
    QCOMPARE(log.take(), QStringList({ "empty:0", "table", path }));
    QVERIFY(pts->setData(0, 1, QStringLiteral("abc")));
    QCOMPARE(log.take(), QStringList({ "valid:0", "table", path }));
    // The outer row stays in the cached emptyRows set, while checkEmptyRow(0), computed afresh,
    // already sees the filled instance.
    QCOMPARE(obj.emptyRows, QSet<int> { 0 });
    QVERIFY(!obj.checkEmptyRow(0));

    QVERIFY(pts->setData(0, 1, QStringLiteral("2")));
    QCOMPARE(log.take(), QStringList({ "valid:1", "table", path }));
    // Two trailing empty rows after a filled one turn emptyRowsValid off; filling the last one,
    // leaving one empty row between filled rows, turns it back on.
    pts->appendRows(2);
    QCOMPARE(log.take(), QStringList({ "emptyRowsValid:0", "table", path }));
    pts->setData(2, 0, QStringLiteral("3"));
    QCOMPARE(log.take(), QStringList({ "emptyRowsValid:1", "table", path }));
}

// A change deep down reaches every level before the table that changed tells its
// own listeners: each owning table hears first, and a relayed status signal is
// heard at the top first.
void TestNestTable::signalsOfThreeLevelsInOrder()
{
    PackControl* p = pack();
    FormTableControl* top = formTable(p, QStringLiteral("Top"));
    input(top, QStringLiteral("Name"));
    FormTableControl* mid = formTable(top, QStringLiteral("Mid"));
    input(mid, QStringLiteral("Name"));
    FormTableControl* leaf = formTable(mid, QStringLiteral("Leaf"));
    // The Guid column gives the leaf table a GUID cell, which the allGuidsRegenerated step below
    // depends on.
    input(leaf, QStringLiteral("Id"), Type::Guid);
    input(leaf, QStringLiteral("X"), Type::Float);
    initTree(p);
    QObject holder;
    NestTable topTable(top, &holder);
    loadEmptyRows(topTable, 1);
    NestTable* midTable = topTable.nestedChild(0, 0);
    loadEmptyRows(*midTable, 1);
    NestTable* leafTable = midTable->nestedChild(0, 0);
    ChainLog log;
    log.watch(&topTable, QStringLiteral("T"));
    log.watch(midTable, QStringLiteral("M"));
    log.watch(leafTable, QStringLiteral("L"));

    // Each flag change goes top-down, T, then M, then L. After each table's own flag signal, the
    // tables from the top down to it relay a status signal naming it.
    leafTable->appendRows(1);
    QCOMPARE(log.take(),
        QStringList({ "T modified:1", "T table:T", "M modified:1", "T table:M", "M table:M", "L modified:1",
            "T table:L", "M table:L", "L table:L" }));
    // The bad float makes the chain invalid and non-empty; valid is reported through all levels
    // before empty is.
    QVERIFY(leafTable->setData(0, 1, QStringLiteral("abc")));
    QCOMPARE(log.take(),
        QStringList({ "T valid:0", "T table:T", "M valid:0", "T table:M", "M table:M", "L valid:0", "T table:L",
            "M table:L", "L table:L", "T empty:0", "T table:T", "M empty:0", "T table:M", "M table:M", "L empty:0",
            "T table:L", "M table:L", "L table:L" }));
    // Filling the only GUID cell emits allGuidsRegenerated top-down; nothing else is emitted, as
    // the chain is already non-empty.
    QVERIFY(leafTable->setData(0, 0, QUuid::createUuid()));
    QCOMPARE(log.take(), QStringList({ "T guids", "M guids", "L guids" }));
    leafTable->appendRows(1);
    QCOMPARE(log.take(),
        QStringList({ "T emptyRowsValid:0", "T table:T", "M emptyRowsValid:0", "T table:M", "M table:M",
            "L emptyRowsValid:0", "T table:L", "M table:L", "L table:L" }));
    leafTable->removeRows(1, 1);
    QCOMPARE(log.take(),
        QStringList({ "T emptyRowsValid:1", "T table:T", "M emptyRowsValid:1", "T table:M", "M table:M",
            "L emptyRowsValid:1", "T table:L", "M table:L", "L table:L" }));
    QVERIFY(leafTable->setData(0, 1, QStringLiteral("2")));
    QCOMPARE(log.take(),
        QStringList({ "T valid:1", "T table:T", "M valid:1", "T table:M", "M table:M", "L valid:1", "T table:L",
            "M table:L", "L table:L" }));
    // Clearing the modified flag runs bottom-up, L first and T last, the reverse of the direction
    // in which edits spread.
    topTable.setNotModified();
    QCOMPARE(log.take(),
        QStringList({ "L modified:0", "T table:L", "M table:L", "L table:L", "M modified:0", "T table:M",
            "M table:M", "T modified:0", "T table:T" }));
}

void TestNestTable::removingInvalidInstanceRestoresParent()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    obj.setData(0, 0, QStringLiteral("kept"));
    NestTable* tags = obj.nestedChild(1, 1);
    tags->appendRows(2);
    tags->setData(0, 0, QStringLiteral("t"));
    // A filled row followed by an empty one in Tags makes the outer table's empty rows invalid.
    QVERIFY(!obj.emptyRowsValid);
    NestTable* pts = obj.nestedChild(1, 0);
    pts->appendRows(1);
    pts->setData(0, 0, QStringLiteral("x"));
    QVERIFY(!obj.valid);
    SignalLog log(&obj);
    // Removing row 1 deletes both causes together; valid and emptyRowsValid come back after the
    // rows are gone, while row 0, named "kept", keeps the table non-empty.
    obj.removeRows(1, 1);
    QCOMPARE(log.take(),
        QStringList({ "beginRemoveChilds:2,3", "endRemoveChilds", "beginRemoveRows:1,1", "endRemoveRows", "valid:1",
            "table", "emptyRowsValid:1", "table" }));
    QVERIFY(!obj.empty);
}

// The outer flags are kept from counts of nested tables; follow them through a
// long run of changes against a walk over every nested table.
void TestNestTable::statusFollowsInstances()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    QRandomGenerator random(11);
    // A null value, a float, text and an integer text, written at random into both levels.
    const QVariant values[] = { QVariant(), QStringLiteral("1.5"), QStringLiteral("abc"), QStringLiteral("7") };
    for (int step = 0; step < 3000; ++step) {
        const int op = random.bounded(8);
        // An empty table always grows; the outer table is capped at 12 rows.
        if (obj.rowCount == 0 || (op == 0 && obj.rowCount < 12)) {
            obj.appendRows(1 + random.bounded(2));
        } else if (op == 1 && obj.rowCount < 12) {
            obj.insertRows(random.bounded(obj.rowCount + 1), 1);
        } else if (op == 2) {
            const int first = random.bounded(obj.rowCount);
            // The count stays in range: when first is the last row, qMin gives 1, bounded(1) is 0,
            // and one row goes.
            obj.removeRows(first, 1 + random.bounded(qMin(2, obj.rowCount - first)));
        } else if (op == 3) {
            obj.setData(random.bounded(obj.rowCount), random.bounded(2), values[random.bounded(4)]);
        } else if (op == 4) {
            obj.setNotModified();
        } else {
            NestTable* child = obj.nestedChildren.at(random.bounded(obj.nestedChildren.size()));
            // An instance with no rows always gets one, so the setData and removeRows below never
            // receive row 0 of an empty table.
            if (child->rowCount == 0 || (op == 5 && child->rowCount < 6))
                child->insertRows(random.bounded(child->rowCount + 1), 1);
            else if (op == 6)
                child->removeRows(random.bounded(child->rowCount), 1);
            else
                child->setData(
                    random.bounded(child->rowCount), random.bounded(child->colCount), values[random.bounded(4)]);
        }

        // Recomputes the outer aggregates from scratch over all instances, to compare with the
        // counts that NestTable keeps.
        bool childrenEmpty = true, childrenValid = true, childrenRowsValid = true, childModified = false;
        for (int i = 0; i < obj.nestedChildren.size(); ++i) {
            const NestTable* child = obj.nestedChildren.at(i);
            childrenEmpty = childrenEmpty && child->empty;
            childrenValid = childrenValid && child->valid;
            childrenRowsValid = childrenRowsValid && child->emptyRowsValid;
            childModified = childModified || child->modified;
            QCOMPARE(obj.nestedChild(i / 2, i % 2), child);
        }
        QCOMPARE(obj.nestedChildren.size(), obj.rowCount * 2);
        // The instances are the table's Qt children, each once.
        const QObjectList& kids = obj.children();
        QCOMPARE(kids.size(), obj.nestedChildren.size());
        QCOMPARE(QSet<QObject*>(kids.begin(), kids.end()),
            QSet<QObject*>(obj.nestedChildren.begin(), obj.nestedChildren.end()));
        // The check functions must equal the table's own state combined with that of every
        // instance.
        QCOMPARE(obj.checkEmpty(), obj.emptyRows.size() == obj.rowCount && childrenEmpty);
        QCOMPARE(obj.checkValid(), obj.invalidCells.isEmpty() && childrenValid);
        QCOMPARE(obj.checkEmptyRowsValid(), obj.SingleTable::checkEmptyRowsValid() && childrenRowsValid);
        // The cached flags must match the recomputed ones after every step.
        QCOMPARE(obj.empty, obj.checkEmpty());
        QCOMPARE(obj.valid, obj.checkValid());
        QCOMPARE(obj.emptyRowsValid, obj.checkEmptyRowsValid());
        // This holds in one direction only: a modified instance implies a modified outer table,
        // but the outer table can be modified while every instance is clean.
        QVERIFY(!childModified || obj.modified);
    }
}

void TestNestTable::dictionaryInstancesDoNotCount()
{
    PackControl* p = pack();
    FormTableControl* outer = formTable(p, QStringLiteral("Outer"));
    input(outer, QStringLiteral("Name"));
    FormTableControl* dict = formTable(outer, QStringLiteral("Dict"));
    // ref marks Dict as a dictionary table; the assertions below show that its instance is left
    // out of the outer flags.
    dict->ref = true;
    input(dict, QStringLiteral("Code"), Type::Integer);
    initTree(p);
    QObject holder;
    NestTable obj(outer, &holder);
    loadEmptyRows(obj, 1);
    NestTable* d = obj.nestedChild(0, 0);
    d->appendRows(3);
    d->setData(0, 0, QStringLiteral("word"));
    // The dictionary instance is non-empty, invalid, has bad empty rows and is modified.
    QVERIFY(!d->empty && !d->valid && !d->emptyRowsValid && d->modified);

    // None of those states reaches the outer table's empty, valid or empty-rows checks.
    QVERIFY(obj.checkEmptyRow(0));
    QVERIFY(obj.checkEmpty());
    QVERIFY(obj.checkValid());
    QVERIFY(obj.checkEmptyRowsValid());
    // Its modification still marks the outer table.
    QVERIFY(obj.modified);
    obj.setNotModified();
    QVERIFY(!obj.modified);
    // setNotModified on the outer table leaves the dictionary instance modified.
    QVERIFY(d->modified);
}

void TestNestTable::setNotModifiedReachesInstances()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    NestTable* tags = obj.nestedChild(1, 1);
    tags->appendRows(1);
    tags->setData(0, 0, QStringLiteral("t"));
    QVERIFY(tags->modified);
    obj.setNotModified();
    // Clearing the flag also empties the instance's dirty cell marks.
    QVERIFY(!tags->modified && tags->dirtyCells.isEmpty());
    QVERIFY(!obj.modified);
    // A nested change after the save marks the outer table again.
    tags->setData(0, 0, QStringLiteral("u"));
    QVERIFY(obj.modified);
}

void TestNestTable::labels()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    obj.setData(0, 0, QStringLiteral("House"));
    // required is changed after the instances exist, and the labels read it when asked for; with
    // true, labelText adds the asterisk.
    tree.tags->required = true;
    QCOMPARE(obj.nestedChild(0, 1)->labelText(false), QStringLiteral("Tags-label, House"));
    QCOMPARE(obj.nestedChild(1, 1)->labelText(true), QStringLiteral("Tags-label*, Ряд 2"));
    QCOMPARE(obj.nestedChild(0, 0)->labelText(false), QStringLiteral("Pts-label, Ряд 1"));
    tree.tags->required = false;
    QCOMPARE(obj.labelText(false), QStringLiteral("Obj-label"));
    // labelPath joins the labels of the pack and the enclosing tables with '/'.
    QCOMPARE(obj.labelPath(false, false), QStringLiteral("P-label/Obj-label"));
    QCOMPARE(obj.nestedChild(0, 1)->labelPath(false, false), QStringLiteral("P-label/Obj-label/Tags-label, House"));
    // With the second argument true the pack level is left out.
    QCOMPARE(obj.nestedChild(1, 0)->labelPath(false, true), QStringLiteral("Obj-label/Pts-label, Ряд 2"));
}

void TestNestTable::xmlPaths()
{
    Tree tree = makeTree();
    FormTableControl* other = formTable(tree.pack, QStringLiteral("Other"));
    QObject holder;
    NestTable first(other, &holder);
    // Two tables created under the holder before obj push its index to FormTable[3].
    NestTable second(other, &holder);
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    QCOMPARE(obj.xmlPath(false), QStringLiteral("Pack/FormTable[3]"));
    QCOMPARE(obj.nestedChild(1, 0)->xmlPath(false), QStringLiteral("Pack/FormTable[3]/Row[2]/FormTable[1]"));
    // With true, indices are replaced by Name predicates at each level.
    QCOMPARE(obj.nestedChild(1, 1)->xmlPath(true),
        QStringLiteral("Pack/FormTable[@Name=\"Obj\"]/Row[2]/FormTable[@Name=\"Tags\"]"));
}

// A reference between two nested tables of one row binds within that row, so
// removing rows leaves no table pointing at a deleted one.
void TestNestTable::referenceBindsSameRow()
{
    // Cleared first, so the emptiness check below sees only the messages of this test.
    StatusCollector::instance().clear();
    PackControl* p = pack();
    FormTableControl* codes = formTable(p, QStringLiteral("Codes"));
    input(codes, QStringLiteral("Code"));
    input(codes, QStringLiteral("Title"));
    FormTableControl* outer = formTable(p, QStringLiteral("Outer"));
    input(outer, QStringLiteral("Name"));
    FormTableControl* use = formTable(outer, QStringLiteral("Use"));
    // Use refers to its sibling control Names and to the top-level Codes; foreignTables keeps the
    // same order.
    select(use, QStringLiteral("Pick"), QStringLiteral("Names"));
    select(use, QStringLiteral("Top"), QStringLiteral("Codes"));
    FormTableControl* names = formTable(outer, QStringLiteral("Names"));
    input(names, QStringLiteral("Code"));
    input(names, QStringLiteral("Title"));
    FormTableControl* deep = formTable(use, QStringLiteral("Deep"));
    // Deep, two levels below the outer table, also refers to Names.
    select(deep, QStringLiteral("Far"), QStringLiteral("Names"));
    initTree(p);

    QObject holder;
    NestTable top(codes, &holder);
    NestTable obj(outer, &holder);
    obj.appendRows(3);
    for (int r = 0; r < 3; ++r) {
        NestTable* useTable = obj.nestedChild(r, 0);
        NestTable* namesTable = obj.nestedChild(r, 1);
        // Each Use instance binds to the Names instance of its own row, and to the single
        // top-level table.
        QCOMPARE(useTable->foreignTables.value(0), namesTable);
        QCOMPARE(useTable->foreignTables.value(1), &top);
        useTable->appendRows(1);
        // The Deep instance of a row binds to that same row's Names instance.
        QCOMPARE(useTable->nestedChild(0, 0)->foreignTables.value(0), namesTable);
        namesTable->appendRows(1);
        namesTable->setData(0, 0, QStringLiteral("k"));
        namesTable->setData(0, 1, QStringLiteral("Title %1").arg(r));
        useTable->setData(0, 0, QStringLiteral("k"));
    }
    QVERIFY(StatusCollector::instance().takeLines().isEmpty());
    // With true, stringData shows the Title of the referenced row rather than the stored code.
    QCOMPARE(obj.nestedChild(2, 0)->stringData(0, 0, true), QStringLiteral("Title 2"));

    // After the first two rows go, the remaining row is the old row 2; its binding, resolved title
    // and path follow it.
    obj.removeRows(0, 2);
    NestTable* useTable = obj.nestedChild(0, 0);
    QCOMPARE(useTable->foreignTables.value(0), obj.nestedChild(0, 1));
    QCOMPARE(useTable->stringData(0, 0, true), QStringLiteral("Title 2"));
    QCOMPARE(useTable->nestedChild(0, 0)->xmlPath(false),
        QStringLiteral("Pack/FormTable[2]/Row[1]/FormTable[1]/Row[1]/FormTable[1]"));
}

void TestNestTable::findIf()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(3);
    NestTable* tags1 = obj.nestedChild(1, 1);
    tags1->appendRows(1);
    tags1->setData(0, 0, QStringLiteral("t"));
    NestTable* pts2 = obj.nestedChild(2, 0);
    pts2->appendRows(1);
    pts2->setData(0, 0, QStringLiteral("bad"));
    // findIf returns the first match depth-first in row order; only pts2 holds the bad float.
    QCOMPARE(obj.findIf(isInvalid), pts2);
    // tags1 in row 1 comes before pts2 in row 2.
    QCOMPARE(obj.findIf(isNotEmpty), tags1);
    QList<NestTable*> list;
    // This overload appends every match in the same order.
    obj.findIf(list, isNotEmpty);
    QCOMPARE(list, (QList<NestTable*> { tags1, pts2 }));
    // Clearing the bad cell leaves no invalid instance.
    pts2->setData(0, 0, QVariant());
    QCOMPARE(obj.findIf(isInvalid), nullptr);
}

void TestNestTable::indexesIncludeInstances()
{
    Tree tree = makeTree();
    QObject holder;
    NestTable obj(tree.obj, &holder);
    obj.appendRows(2);
    obj.nestedChild(1, 0)->appendRows(2);
    obj.nestedChild(0, 0)->appendRows(1);
    QList<MyIndex> list;
    // With true, the Float cells of every instance are listed, instance by instance in row order
    // and row-major within each instance.
    obj.getIndexesByInputType(list, Type::Float, true);
    QStringList found;
    for (const MyIndex& index : list)
        found.append(QStringLiteral("%1:%2,%3").arg(index.table->xmlPath(false)).arg(index.row).arg(index.col));
    QCOMPARE(found,
        QStringList({ "Pack/FormTable[1]/Row[1]/FormTable[1]:0,0", "Pack/FormTable[1]/Row[1]/FormTable[1]:0,1",
            "Pack/FormTable[1]/Row[2]/FormTable[1]:0,0", "Pack/FormTable[1]/Row[2]/FormTable[1]:0,1",
            "Pack/FormTable[1]/Row[2]/FormTable[1]:1,0", "Pack/FormTable[1]/Row[2]/FormTable[1]:1,1" }));
    list.clear();
    // With false only the outer table's own columns are searched, and none of them is Float.
    obj.getIndexesByInputType(list, Type::Float, false);
    QVERIFY(list.isEmpty());
}

void TestNestTable::guidsOfInstances()
{
    PackControl* p = pack();
    FormTableControl* outer = formTable(p, QStringLiteral("Outer"));
    input(outer, QStringLiteral("Name"));
    FormTableControl* inner = formTable(outer, QStringLiteral("Inner"));
    input(inner, QStringLiteral("Id"), Type::Guid);
    FormTableControl* plain = formTable(p, QStringLiteral("Plain"));
    input(plain, QStringLiteral("Name"));
    initTree(p);
    QObject holder;
    NestTable without(plain, &holder);
    without.appendRows(1);
    // A table without GUID columns has nothing to regenerate.
    QVERIFY(!without.hasNotRegeneratedGuids());

    NestTable obj(outer, &holder);
    obj.startLoading();
    obj.appendRows(3);
    obj.finishLoading();
    // Rows exist, but the instances have no rows yet and so no GUID cells.
    QVERIFY(!obj.hasNotRegeneratedGuids());
    for (int r = 0; r < 3; ++r)
        obj.nestedChild(r, 0)->appendRows(1);
    // Three unwritten GUID cells, one in each instance.
    QVERIFY(obj.hasNotRegeneratedGuids());
    QSignalSpy spy(&obj, &SingleTable::allGuidsRegenerated);
    // Rows 2 and 0 are written first, so the signal can only come from the last remaining cell,
    // whatever the order.
    for (int r : { 2, 0 }) {
        QVERIFY(obj.nestedChild(r, 0)->setData(0, 0, QUuid::createUuid()));
        QCOMPARE(spy.count(), 0);
    }
    QVERIFY(obj.nestedChild(1, 0)->setData(0, 0, QUuid::createUuid()));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!obj.hasNotRegeneratedGuids());
}

// GUID status is kept by counting instances; follow it through a long run of
// row changes and GUID writes at every level against a walk of the tree, and
// expect the signal at the top whenever a write leaves nothing to regenerate.
void TestNestTable::guidStatusFollowsInstances()
{
    PackControl* p = pack();
    FormTableControl* outer = formTable(p, QStringLiteral("Outer"));
    input(outer, QStringLiteral("Name"));
    FormTableControl* plain = formTable(outer, QStringLiteral("Plain"));
    input(plain, QStringLiteral("Text"));
    FormTableControl* inner = formTable(outer, QStringLiteral("Inner"));
    input(inner, QStringLiteral("Id"), Type::Guid);
    FormTableControl* deep = formTable(inner, QStringLiteral("Deep"));
    input(deep, QStringLiteral("Id"), Type::Guid);
    initTree(p);
    QObject holder;
    NestTable obj(outer, &holder);
    QSignalSpy spy(&obj, &SingleTable::allGuidsRegenerated);
    QRandomGenerator random(5);
    QList<NestTable*> tables;
    for (int step = 0; step < 4000; ++step) {
        // findIf appends to the list, so seeding it with obj and matching everything lists the
        // whole tree.
        tables = { &obj };
        obj.findIf(tables, [](NestTable*) { return true; });
        NestTable* table = tables.at(random.bounded(tables.size()));
        const int op = random.bounded(10);
        spy.clear();
        bool wrote = false;
        // An empty table always grows, which keeps the random row indices below in range.
        if (table->rowCount == 0 || (op < 2 && table->rowCount < 4)) {
            table->insertRows(random.bounded(table->rowCount + 1), 1 + random.bounded(2));
        } else if (op < 4) {
            table->removeRows(random.bounded(table->rowCount), 1);
        } else if (op == 4 && table != &obj) {
            table->clear();
        } else if (table->control != outer && table->control != plain) {
            wrote = table->setData(random.bounded(table->rowCount), 0, QUuid::createUuid());
        }
        // The walk after the step is the reference for every cached status.
        const bool expected = walkHasNotRegeneratedGuids(&obj);
        tables = { &obj };
        obj.findIf(tables, [](NestTable*) { return true; });
        for (NestTable* t : qAsConst(tables))
            QCOMPARE(t->hasNotRegeneratedGuids(), walkHasNotRegeneratedGuids(t));
        if (wrote)
            QCOMPARE(spy.count(), expected ? 0 : 1);
        else
            QCOMPARE(spy.count(), 0);
    }
}

// The sample structure's parcels: each owns a contour table and a land use
// table whose choice refers to a top-level dictionary and is filtered by the
// parcel table around it.
void TestNestTable::sampleObjectTable()
{
    StatusCollector::instance().clear();
    PackControl* p = samplePack();
    QVERIFY(p);
    QObject holder;
    QHash<QString, NestTable*> tables;
    // One table per top-level control, keyed by name and created in order under the holder; the
    // cast treats every top-level child as a form table.
    for (AbstractControl* child : p->realChildren)
        tables.insert(child->name, new NestTable(static_cast<FormTableControl*>(child), &holder));
    NestTable* categories = tables.value("dLandCategories");
    NestTable* plots = tables.value("Plots");
    QVERIFY(categories && plots && tables.value("dLandUse"));
    // The dictionary is loaded, so its rows count as saved data.
    categories->startLoading();
    categories->appendRows(2);
    categories->setData(0, 0, QStringLiteral("01"));
    categories->setData(0, 1, QStringLiteral("Земли сельскохозяйственного назначения"));
    categories->setData(1, 0, QStringLiteral("02"));
    categories->setData(1, 1, QStringLiteral("Земли населенных пунктов"));
    categories->finishLoading();
    // Binding happens only after all top-level tables exist, since references are resolved among
    // them; dictionary tables are skipped.
    for (NestTable* table : qAsConst(tables)) {
        if (!table->control->ref)
            table->bindForeignExternalTables();
    }

    plots->appendRows(2);
    // Appending parcels binds their instances without any status messages.
    QVERIFY(StatusCollector::instance().takeLines().isEmpty());
    NestTable* usage = plots->nestedChild(0, QStringLiteral("Usage"));
    NestTable* contours = plots->nestedChild(0, QStringLiteral("Contours"));
    QVERIFY(usage && contours);
    // The land use choice refers to the top-level dictionary, and its filter table is the parcel
    // table that holds it.
    QCOMPARE(usage->foreignTables.value(0), tables.value("dLandUse"));
    QCOMPARE(usage->externalTables.value(0), plots);

    // The test expects "2" to be stored as the dictionary code "02", which the display text then
    // resolves.
    QVERIFY(plots->setData(0, 0, QStringLiteral("2")));
    QCOMPARE(plots->data(0, 0), QVariant(QStringLiteral("02")));
    QCOMPARE(plots->stringData(0, 0, true), QStringLiteral("Земли населенных пунктов"));
    plots->setData(0, 1, QStringLiteral(":ЗУ1"));
    plots->setData(0, 2, QStringLiteral("1500"));
    // After these writes the parcel row has no invalid cells.
    QCOMPARE(plots->invalidCells, QSet<int> {});

    // The fourth point repeats the first.
    const QStringList points[]
        = { { "н1", "100", "200" }, { "н2", "100", "300" }, { "н3", "200", "300" }, { "н1", "100", "200" } };
    contours->appendRows(4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            contours->setData(r, c, points[r].at(c));
    }
    QVERIFY(contours->valid && contours->emptyRowsValid && !contours->empty);
    QVERIFY(plots->valid && plots->modified);
    // The second parcel is still empty: an ordinary table may not keep it.
    QVERIFY(!plots->emptyRowsValid);
    // The contour label ends with the parcel's column 1 value.
    QCOMPARE(contours->labelText(false), QStringLiteral("Координаты контуров, :ЗУ1"));
    QCOMPARE(
        contours->labelPath(false, false), QStringLiteral("Межевой план/Образуемые участки/Координаты контуров, :ЗУ1"));
    // Plots is the fourth table created under the holder, hence FormTable[4].
    QCOMPARE(contours->xmlPath(false), QStringLiteral("Pack/FormTable[4]/Row[1]/FormTable[2]"));
    QCOMPARE(contours->xmlPath(true),
        QStringLiteral("Pack/FormTable[@Name=\"Plots\"]/Row[1]/FormTable[@Name=\"Contours\"]"));

    // An empty row inserted between filled contour rows keeps emptyRowsValid on.
    contours->insertRows(2, 1);
    QVERIFY(contours->emptyRowsValid);
    // Non-numeric text in a coordinate cell makes the contour table, and through it the parcel
    // table, invalid.
    QVERIFY(contours->setData(1, 1, QStringLiteral("сто")));
    QVERIFY(!plots->valid);
    QCOMPARE(plots->findIf(isInvalid), contours);
    // Removing the parcel restores valid, empty and empty-rows-valid; the remaining empty parcel's
    // Usage instance still filters by plots.
    plots->removeRows(0, 1);
    QVERIFY(plots->valid && plots->empty && plots->emptyRowsValid);
    QCOMPARE(plots->nestedChild(0, QStringLiteral("Usage"))->externalTables.value(0), plots);
}

VERDANO_TEST_MAIN(TestNestTable)
#include "tst_nesttable.moc"
