/*
 * Tests the status tree that TreeItem builds over a PackHolder document. The tests check that the
 * tree mirrors the document's tables, groups and nested tables, and that the modified, invalid and
 * empty flags climb to the root and settle back. Each test creates a holder from a pack definition
 * and builds the tree with createPackNodeItem. It then edits the document only through NestTable
 * and PackHolder calls, so the tree changes only in response to the document. The helpers render
 * flags as three letters, find nodes by label path, check the whole tree against the document with
 * mismatch(), and record signals through TreeLog or NodesLog.
 */
#include "samplepack.h"
#include "statuscollector.h"
#include "statustrees.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "nesttable.h"
#include "packholder.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "treeitem.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {


// Label paths in the form labelPath(false, true) returns, used with nodeAt and compared against
// logged status lines; the trailing '*' on the contours kind is part of that path.
const QString parcels = "Земельные участки";
const QString plots = "Земельные участки/Образуемые участки";
const QString usageKind = "Земельные участки/Образуемые участки/Виды разрешенного использования";
const QString contourKind = "Земельные участки/Образуемые участки/Координаты контуров*";

// Three characters in a fixed order: 'm' if modified, 'i' if not valid, 'e' if empty, '-'
// otherwise. For example, a modified row with a bad value gives "mi-", and an untouched empty
// table gives "--e".
QString flags(const TreeItem* item)
{
    return QString("%1%2%3").arg(
        item->isModified() ? "m" : "-", item->isValid() ? "-" : "i", item->isEmpty() ? "e" : "-");
}

// The first place where the tree does not mirror the document: nodes below
// every table for every row and kind, and group and kind flags that agree
// with the direct children.
QString mismatch(const TreeItem* node)
{
    // Returns an empty string when the subtree is consistent, otherwise the label path of the
    // first offending node and what is wrong with it.
    const QString here = node->labelPath(false, true);
    const int type = node->treeNodeType();
    // Group and kind nodes hold no data of their own, so their stored fields must equal the fold
    // over their direct children. Modified is true if any child is modified, valid only if all
    // children are valid, and empty only if all children are empty. A childless group must
    // therefore be unmodified, valid and empty.
    if (type == TreeItem::GroupNode || type == TreeItem::KindNode) {
        bool modified = false, valid = true, empty = true;
        for (const TreeItem* child : node->childItems) {
            modified = modified || child->isModified();
            valid = valid && child->isValid();
            empty = empty && child->isEmpty();
        }
        // Reads the raw fields rather than the accessors, so a stored value that is stale shows up
        // even if an accessor would recompute it.
        if (node->modified != modified || node->valid != valid || node->empty != empty)
            return here + ": flags " + flags(node);
    }
    // A node bound to a table has exactly one kind child per nested table kind of that table.
    if (node->table && node->table->nestedCount != node->childItems.size())
        return here + ": kinds";
    // Each kind node k holds one child per table row, and child r must point to nestedChild(r, k).
    // For example, 3 rows and 2 nested kinds give 2 kind nodes with 3 children each.
    for (int k = 0; node->table && k < node->childItems.size(); ++k) {
        const TreeItem* kind = node->childItems.at(k);
        if (kind->childItems.size() != node->table->rowCount)
            return here + QString(": %1 nodes in kind %2").arg(kind->childItems.size()).arg(k);
        for (int r = 0; r < node->table->rowCount; ++r) {
            if (kind->childItems.at(r)->table != node->table->nestedChild(r, k))
                return here + QString(": row %1 kind %2").arg(r).arg(k);
        }
    }
    for (const TreeItem* child : node->childItems) {
        // The tree keeps two links to the parent, the parentItem field and the QObject parent, and
        // both must point to this node.
        if (child->parentItem != node || child->parent() != node)
            return here + ": parent of a child";
        // Depth first, stopping at the first failure, so the message names the shallowest bad node
        // on the leftmost failing branch.
        const QString below = mismatch(child);
        if (!below.isEmpty())
            return below;
    }
    return QString();
}

// Breadth-first search that compares each node's labelPath(false, true) with the path and returns
// the first match, or nullptr if none matches.
TreeItem* nodeAt(TreeItem* root, const QString& path)
{
    QList<TreeItem*> pending { root };
    while (!pending.isEmpty()) {
        TreeItem* item = pending.takeFirst();
        if (item->labelPath(false, true) == path)
            return item;
        pending << item->childItems;
    }
    return nullptr;
}

// Direct children's labelText(false), in child order, which for a kind node follows the table's
// row order.
QStringList labels(const TreeItem* node)
{
    QStringList result;
    for (const TreeItem* child : node->childItems)
        result << child->labelText(false);
    return result;
}

void writeText(const QString& path, const QString& text)
{
    // The text is encoded as UTF-8 before writing, matching the encoding the sample file declares.
    writeFile(path, text.toUtf8());
}

QString plotRow(int number, const QString& contours)
{
    // Builds one Plots row. The number goes into the definition and into the area as 1000 plus the
    // number, Usage always gets one row, and Contours gets the given rows. For example, plotRow(2,
    // QString()) yields definition ":ЗУ2", area 1002 and an empty Contours table.
    return QString("<Row><Cell Name=\"Category\">02</Cell><Cell Name=\"Definition\">:ЗУ%1</Cell>"
                   "<Cell Name=\"Area\">%2</Cell>"
                   "<FormTable Name=\"Usage\"><Row><Cell Name=\"LandUse\">201</Cell></Row></FormTable>"
                   "<FormTable Name=\"Contours\">%3</FormTable></Row>")
        .arg(number)
        .arg(1000 + number)
        .arg(contours);
}

QString point(const QString& name, int x, int y)
{
    // One Contours row with its point name in the first column and the coordinates in the next
    // two.
    return QString("<Row><Cell Name=\"NumGeopoint\">%1</Cell><Cell Name=\"X\">%2</Cell><Cell Name=\"Y\">%3</Cell>"
                   "</Row>")
        .arg(name)
        .arg(x)
        .arg(y);
}

// The first and last points repeat the same name and coordinates, giving four rows in all.
const QString square = point("н1", 0, 0) + point("н2", 10, 0) + point("н3", 10, 10) + point("н1", 0, 0);

// Two plots, the second with a nested table that is still empty.
QString sampleFile()
{
    // The second plot's Contours table is empty, which the loading test expects to show as an
    // unmodified, valid, empty nested node.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pack Name=\"MezhevoiPlan\" "
           "xmlns=\"urn:verdano:mezhevoi-plan:1\"><FormTable Name=\"Plots\">"
        + plotRow(1, square) + plotRow(2, QString()) + "</FormTable></Pack>\n";
}

// Pack: Req* | Opt (A*, B) | Opt2 (D, Hollow* with nothing in it) | C | X^ (E1, E2, E3)
// | Obj (nested N*, nested L labelled by the object's first column)
PackControl* smallPack()
{
    PackControl* root = pack("Small");
    // Every table gets a single input column "V", so fill() can always write column 0. The
    // required flag is set before initTree runs.
    auto table = [](AbstractControl* parent, const QString& name, bool required = false) {
        FormTableControl* node = formTable(parent, name);
        node->required = required;
        input(node, "V");
        return node;
    };
    table(root, "Req", true);
    GroupControl* opt = group(root, "Opt");
    table(opt, "A", true);
    table(opt, "B");
    GroupControl* opt2 = group(root, "Opt2");
    table(opt2, "D");
    // Hollow is required but has no children. It is reported as missing only once its sibling D is
    // filled, as the "required group without children" data row shows.
    group(opt2, "Hollow", true);
    table(root, "C");
    // The fourth argument makes X exclusive, which isExclusive() reports on its node.
    GroupControl* exclusive = group(root, "X", false, true);
    table(exclusive, "E1");
    table(exclusive, "E2");
    table(exclusive, "E3");
    FormTableControl* objects = table(root, "Obj");
    table(objects, "N", true);
    // Nodes under the L kind take their label from column 0 of the object row, not from their own
    // row number.
    table(objects, "L")->tabLabelParentColumn = 0;
    // initTree runs after every control is added, so the definition is complete before any holder
    // is built from it.
    initTree(root);
    return root;
}

void fill(NestTable* table, const QString& value = "v")
{
    // Appends one row and writes into column 0 of that new row, so repeated calls add rows rather
    // than overwrite.
    table->appendRows(1);
    table->setData(table->rowCount - 1, 0, value);
}

// Top-level tables by name; "N" the nested table of the first object.
void fill(PackHolder& doc, const QString& name)
{
    // "N" resolves to nested kind 0 of object row 0, so "Obj" must already have been filled in the
    // same list. Every data row that lists "N" lists "Obj" before it.
    fill(name == "N" ? doc.realChild("Obj")->nestedChild(0, 0) : doc.realChild(name));
}

// Pack: Land (Obj (Name, nested Part (Code, nested Pts (X)))); the parts are
// labelled by their object's name, the points by their part's code if asked.
PackControl* deepStructure(bool pointsLabelledByPart)
{
    PackControl* root = pack("Deep");
    GroupControl* land = group(root, "Land");
    FormTableControl* objects = formTable(land, "Obj");
    input(objects, "Name");
    FormTableControl* parts = formTable(objects, "Part");
    // Part nodes are labelled by the object's Name column, so an object named "o2" shows its part
    // node as "o2".
    parts->tabLabelParentColumn = 0;
    input(parts, "Code");
    FormTableControl* points = formTable(parts, "Pts");
    // When points are labelled by part, a part row with an empty Code still shows a numbered
    // default label such as "Ряд 1".
    if (pointsLabelledByPart)
        points->tabLabelParentColumn = 0;
    // X is an integer column, so writing "abc" into it makes the row invalid.
    input(points, "X", Type::Integer);
    initTree(root);
    return root;
}

// Status, insertion and removal signals of several named nodes. Each signal
// becomes the node's label and what happened, followed by the names of the
// watched nodes that heard it, in the order they heard it; the order of the
// lines is the order of the announcements.
class NodesLog : public QObject
{
public:
    // Connects the node's status, insert and remove signals. Each signal becomes a text line, and
    // the watcher's name is appended to it.
    void watch(TreeItem* node, const QString& name)
    {
        auto add = [this, name](const QString& text) {
            // A signal with the same text as the previous line is merged into it, so one
            // announcement heard by R, then G, then T becomes "... RGT". Two back-to-back
            // emissions of the same text also merge, as in "TRGT".
            if (!m_lines.isEmpty() && m_lines.last().first == text)
                m_lines.last().second += name;
            else
                m_lines.append(qMakePair(text, name));
        };
        // Formats an inserted or removed child range as ":first,last", for example ":0,0" for a
        // single child at index 0.
        auto rows = [](int first, int last) { return QStringLiteral(":%1,%2").arg(first).arg(last); };
        connect(node, &TreeItem::itemStatusChanged, this,
            [add](TreeItem* item) { add(QStringLiteral("status ") + item->labelText(false)); });
        connect(node, &TreeItem::beginInsertChilds, this, [add, rows](TreeItem* item, int first, int last) {
            add(QStringLiteral("beginInsert ") + item->labelText(false) + rows(first, last));
        });
        connect(node, &TreeItem::endInsertChilds, this, [add] { add(QStringLiteral("endInsert")); });
        connect(node, &TreeItem::beginRemoveChilds, this, [add, rows](TreeItem* item, int first, int last) {
            add(QStringLiteral("beginRemove ") + item->labelText(false) + rows(first, last));
        });
        connect(node, &TreeItem::endRemoveChilds, this, [add] { add(QStringLiteral("endRemove")); });
    }

    // Returns "text names" for each recorded line and clears the record, so the next check sees
    // only what happened after this call.
    QStringList take()
    {
        QStringList result;
        for (const auto& line : qAsConst(m_lines))
            result << line.first + QLatin1Char(' ') + line.second;
        m_lines.clear();
        return result;
    }

private:
    // Pairs of announcement text and the concatenated names of the watchers that heard it, in
    // arrival order.
    QList<QPair<QString, QString>> m_lines;
};

} // namespace

class TestTreeItem : public QObject
{
    Q_OBJECT
private slots:
    // StatusCollector is a process-wide singleton, so it is cleared before every test slot to keep
    // each test independent of the others.
    void init() { StatusCollector::instance().clear(); }

    void mirrorsTheSampleStructure()
    {
        PackHolder doc(samplePack(), nullptr);
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&doc));
        QString listing;
        QTextStream stream(&listing);
        // Prints one line per node with its label and node type number, indented by depth. The
        // nested kinds sit three tabs deep under the plots table.
        TreeItem::printTreeItem(stream, root.get());
        stream.flush();
        QCOMPARE(listing,
            QString("Межевой план\tТИП: 0\n"
                    "\tКатегории земель\tТИП: 2\n"
                    "\tВиды разрешенного использования\tТИП: 2\n"
                    "\tОбщие сведения*\tТИП: 2\n"
                    "\tЗемельные участки*\tТИП: 1\n"
                    "\t\tОбразуемые участки*\tТИП: 2\n"
                    "\t\t\tВиды разрешенного использования\tТИП: 3\n"
                    "\t\t\tКоординаты контуров*\tТИП: 3\n"
                    "\tИсходные документы\tТИП: 2\n"));
        // An empty result means every table, kind and nested node agrees with the document and
        // with its children's flags.
        QCOMPARE(mismatch(root.get()), QString());

        // Index 2 is the third top-level entry in the listing above.
        TreeItem* general = root->childItems.at(2);
        QCOMPARE(general->table, doc.realChild("GeneralInfo"));
        QCOMPARE(general->holder, &doc);
        QCOMPARE(general->labelPath(false, true), QString("Общие сведения"));
        // With these arguments the path includes the root's label and keeps the '*' marker that
        // the shorter form drops for this node.
        QCOMPARE(general->labelPath(true, false), QString("Межевой план/Общие сведения*"));
        QCOMPARE(root->labelPath(false, true), QString());
        // itemFromTable matches by table pointer, so the same table name from a second holder
        // finds nothing.
        QCOMPARE(root->itemFromTable(doc.realChild("Plots")), nodeAt(root.get(), plots));
        PackHolder other(samplePack(), nullptr);
        QVERIFY(!root->itemFromTable(other.realChild("Plots")));

        // The dictionaries are filled, the package itself is new.
        QCOMPARE(flags(root->childItems.at(0)), QString("---"));
        QCOMPARE(flags(root.get()), QString("--e"));
        QCOMPARE(flags(nodeAt(root.get(), parcels)), QString("--e"));
        // A table can be required while the root and some kind nodes are not, so the required flag
        // is per node and is not folded upward.
        QVERIFY(root->isRequired() == false);
        QVERIFY(general->isRequired());
        QVERIFY(!nodeAt(root.get(), usageKind)->isRequired());
    }

    void editsClimbToTheRoot()
    {
        PackHolder doc(samplePack(), nullptr);
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&doc));
        // Created after the tree so it records only the edits below.
        TreeLog log(root.get());
        NestTable* table = doc.realChild("Plots");
        TreeItem* group = nodeAt(root.get(), parcels);
        TreeItem* contours = nodeAt(root.get(), contourKind);

        // One appended row first reports status from the plots table up to its group. It then
        // inserts one node at index 0 into each of the two nested kinds, with the begin signals
        // nested before either end.
        table->appendRows(1);
        QCOMPARE(log.take(),
            (QStringList { "status " + plots, "status " + parcels, "beginInsert " + usageKind + ":0,0",
                "beginInsert " + contourKind + ":0,0", "endInsert", "endInsert" }));
        // A nested node whose row has no definition yet shows a default numbered label.
        QCOMPARE(labels(contours), QStringList { "Ряд 1" });
        QCOMPARE(flags(group), QString("m-e"));
        QCOMPARE(flags(root.get()), QString("m-e"));

        // Writing the definition into column 1 relabels the row's nested nodes at once.
        table->setData(0, 1, ":ЗУ1");
        QCOMPARE(labels(contours), QStringList { ":ЗУ1" });
        QCOMPARE(log.statusPaths(), (QStringList { plots, parcels }));
        // An empty required category makes the row invalid.
        QCOMPARE(flags(group), QString("mi-"));
        QCOMPARE(flags(root.get()), QString("mi-"));

        // Category and area complete the row, so the row and every node above it turn valid again.
        table->setData(0, 0, "02");
        table->setData(0, 2, "1200");
        QCOMPARE(flags(group), QString("m--"));
        // Discards the lines from the previous edits so statusPaths below sees only the point
        // edit.
        log.take();

        // Nested kind 1 of row 0 is that plot's Contours table.
        NestTable* points = table->nestedChild(0, 1);
        // A point row with only X set lacks its name and Y, so it is invalid. Status climbs from
        // the plots table to the nested node, then its kind node and then the group.
        points->appendRows(1);
        points->setData(0, 1, "10");
        const QString pointsNode = contourKind + "/:ЗУ1";
        QCOMPARE(log.statusPaths(), (QStringList { plots, pointsNode, contourKind, parcels }));
        QCOMPARE(flags(contours->childItems.at(0)), QString("mi-"));
        QCOMPARE(flags(contours), QString("mi-"));
        QCOMPARE(flags(nodeAt(root.get(), plots)), QString("mi-"));
        QCOMPARE(flags(group), QString("mi-"));
        QCOMPARE(flags(root.get()), QString("mi-"));
        // The other nested kind is untouched: its only node is an empty table, so it stays
        // unmodified, valid and empty.
        QCOMPARE(flags(nodeAt(root.get(), usageKind)), QString("--e"));

        points->setData(0, 0, "н1");
        points->setData(0, 2, "20");
        QCOMPARE(flags(contours), QString("m--"));
        QCOMPARE(flags(group), QString("m--"));
        QCOMPARE(flags(root.get()), QString("m--"));
        QCOMPARE(mismatch(root.get()), QString());

        // Clearing the modified state on the holder resets the 'm' flag through every level of the
        // tree.
        doc.setNotModified();
        QCOMPARE(flags(contours), QString("---"));
        QCOMPARE(flags(group), QString("---"));
        QCOMPARE(flags(root.get()), QString("---"));
    }

    void groupsTurnBackWhenAllDirectChildrenAgree()
    {
        // Pack: Outer (T1, Inner (T2, T3))
        PackControl* root = pack("Nested");
        GroupControl* outer = group(root, "Outer");
        input(formTable(outer, "T1"), "V");
        GroupControl* inner = group(outer, "Inner");
        input(formTable(inner, "T2"), "V", Type::Integer);
        input(formTable(inner, "T3"), "V");
        initTree(root);
        PackHolder doc(root, nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        TreeLog log(tree.get());
        TreeItem* outerNode = tree->childItems.at(0);
        TreeItem* innerNode = outerNode->childItems.at(1);

        fill(doc.realChild("T2"), "1");
        // Status goes from the table node up through Inner to Outer, the order in which the groups
        // refold their flags.
        QCOMPARE(log.statusPaths(), (QStringList { "Outer/Inner/T2-label", "Outer/Inner", "Outer" }));
        QCOMPARE(flags(innerNode), QString("m--"));
        QCOMPARE(flags(outerNode), QString("m--"));
        fill(doc, "T3");
        fill(doc, "T1");

        // Text in an integer column invalidates T2, and the invalid flag climbs through both
        // groups.
        doc.realChild("T2")->setData(0, 0, "abc");
        QCOMPARE(flags(innerNode), QString("mi-"));
        QCOMPARE(flags(outerNode), QString("mi-"));
        doc.realChild("T2")->setData(0, 0, "5");
        QCOMPARE(flags(outerNode), QString("m--"));

        // Removing T2's only row leaves T2 empty, but Inner still holds T3's row, so it is not
        // empty yet.
        doc.realChild("T2")->removeRows(0, 1);
        QCOMPARE(flags(innerNode), QString("m--"));
        // T3's value is cleared before its row goes, so both of Inner's tables end up with no
        // rows.
        doc.realChild("T3")->setData(0, 0, QVariant());
        doc.realChild("T3")->removeRows(0, 1);
        QCOMPARE(flags(innerNode), QString("m-e"));
        QCOMPARE(flags(outerNode), QString("m--"));
        doc.realChild("T1")->removeRows(0, 1);
        // Outer turns empty once T1 is also emptied, but the modified flag stays set because the
        // rows were changed.
        QCOMPARE(flags(outerNode), QString("m-e"));
        QCOMPARE(flags(tree.get()), QString("m-e"));
        QCOMPARE(mismatch(tree.get()), QString());
    }

    void nestedNodesFollowInsertedAndRemovedRows()
    {
        PackHolder doc(samplePack(), nullptr);
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&doc));
        NestTable* table = doc.realChild("Plots");
        // Three definitions give the nested nodes labels that show where inserted rows land.
        table->appendRows(3);
        for (int r = 0; r < 3; ++r)
            table->setData(r, 1, QString(":ЗУ%1").arg(r + 1));
        // Created after the setup so that only the insertions and removals below are logged.
        TreeLog log(root.get());
        TreeItem* usage = nodeAt(root.get(), usageKind);
        TreeItem* contours = nodeAt(root.get(), contourKind);
        QCOMPARE(contours->childItems.at(2)->treeNodeType(), int(TreeItem::NestedTableNode));

        // Inserting two rows at index 1 announces the range 1..2 in each kind node, one kind after
        // the other, with both ends after both begins.
        table->insertRows(1, 2);
        QStringList lines = log.take();
        QCOMPARE(lines.filter("Insert"),
            (QStringList { "beginInsert " + usageKind + ":1,2", "beginInsert " + contourKind + ":1,2", "endInsert",
                "endInsert" }));
        // The inserted rows have no definition, so they take default labels numbered by their
        // position, 2 and 3. The original rows keep their definitions after them.
        QCOMPARE(labels(usage), (QStringList { ":ЗУ1", "Ряд 2", "Ряд 3", ":ЗУ2", ":ЗУ3" }));
        QCOMPARE(labels(contours), labels(usage));
        QCOMPARE(mismatch(root.get()), QString());

        // Row 3 is the original second plot after the insertion. Text in its X column makes that
        // nested table invalid.
        table->nestedChild(3, 1)->appendRows(1);
        table->nestedChild(3, 1)->setData(0, 1, "abc");
        QCOMPARE(flags(contours), QString("mi-"));
        log.take();

        // Removes exactly the two inserted rows, so the labels return to the original three.
        table->removeRows(1, 2);
        QCOMPARE(log.take().filter("Remove"),
            (QStringList { "beginRemove " + usageKind + ":1,2", "beginRemove " + contourKind + ":1,2", "endRemove",
                "endRemove" }));
        QCOMPARE(labels(usage), (QStringList { ":ЗУ1", ":ЗУ2", ":ЗУ3" }));
        QCOMPARE(mismatch(root.get()), QString());

        // Removing the one faulty nested table makes its kind valid and empty again.
        table->removeRows(1, 1);
        // The kind node recomputes all three flags from its remaining children. Both remaining
        // nested tables were never touched, so the modified flag also clears.
        QCOMPARE(flags(contours), QString("--e"));
        QCOMPARE(labels(contours), (QStringList { ":ЗУ1", ":ЗУ3" }));
        QVERIFY(log.statusPaths().contains(contourKind));
        QCOMPARE(mismatch(root.get()), QString());
    }

    // Many object rows removed at once leave the status tree that removing their
    // runs one by one leaves.
    void rowSetRemovalMatchesRunByRun()
    {
        // Breadth-first listing of every node's label path with its flags, so two trees compare
        // line by line.
        auto dump = [](const TreeItem* root) {
            QStringList lines;
            QList<const TreeItem*> pending { root };
            while (!pending.isEmpty()) {
                const TreeItem* item = pending.takeFirst();
                lines << item->labelPath(false, true) + QLatin1Char(' ') + flags(item);
                for (const TreeItem* child : item->childItems)
                    pending << child;
            }
            return lines;
        };
        // Both holders share one definition, so their trees have the same shape.
        PackControl* definition = smallPack();
        PackHolder batchDoc(definition, nullptr);
        PackHolder singleDoc(definition, nullptr);
        std::unique_ptr<TreeItem> batchTree(TreeItem::createPackNodeItem(&batchDoc));
        std::unique_ptr<TreeItem> singleTree(TreeItem::createPackNodeItem(&singleDoc));
        // Both documents get identical contents: thirty objects, with every fourth object from row
        // 1 left unnamed. N is filled in every fifth row and L in every seventh.
        for (PackHolder* doc : { &batchDoc, &singleDoc }) {
            NestTable* obj = doc->realChild("Obj");
            obj->appendRows(30);
            for (int r = 0; r < 30; ++r) {
                if (r % 4 != 1)
                    obj->setData(r, 0, QString("o%1").arg(r));
                if (r % 5 == 0)
                    fill(obj->nestedChild(r, 0));
                if (r % 7 == 0)
                    fill(obj->nestedChild(r, 1), "l");
            }
            // The same reset is applied in both documents, so any effect it has on the flags is
            // the same on both sides.
            doc->realChild("Obj")->nestedChild(6, 0)->setNotModified();
        }
        QCOMPARE(dump(batchTree.get()), dump(singleTree.get()));
        // The rows are r = 0, 3, …, 27, plus r + 1 for even r. That gives 15 ascending indices in
        // runs such as {0, 1} and {6, 7}, leaving 15 rows.
        QVector<int> doomed;
        for (int r = 0; r < 30; r += 3) {
            doomed << r;
            if (r % 2 == 0)
                doomed << r + 1;
        }
        batchDoc.realChild("Obj")->removeRowSet(doomed);
        // Removing from the highest index down keeps the lower indices pointing at the same rows.
        for (int i = doomed.size() - 1; i >= 0; --i)
            singleDoc.realChild("Obj")->removeRows(doomed.at(i), 1);
        QCOMPARE(batchDoc.realChild("Obj")->rowCount, 30 - doomed.size());
        QCOMPARE(mismatch(batchTree.get()), QString());
        QCOMPARE(dump(batchTree.get()), dump(singleTree.get()));
    }

    // A change far down is announced at the root first, then at every node on
    // the way down to the one that changed, and the groups and kind nodes settle
    // their flags before the next change climbs.
    void signalsAtEveryLevelInOrder()
    {
        PackControl* root = deepStructure(false);
        PackHolder doc(root, nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        NestTable* obj = doc.realChild("Obj");
        obj->appendRows(2);
        obj->setData(0, 0, "o1");
        obj->setData(1, 0, "o2");
        // The Part table of the second object, whose node is child 1 of the part kind.
        NestTable* part = obj->nestedChild(1, 0);
        TreeItem* landNode = tree->childItems.at(0);
        TreeItem* objNode = landNode->childItems.at(0);
        TreeItem* partKind = objNode->childItems.at(0);
        TreeItem* partNode = partKind->childItems.at(1);
        TreeItem* ptsKind = partNode->childItems.at(0);
        // R is the root, G the Land group, T the object table node, K the Part kind, N the second
        // object's part node and P its Pts kind.
        NodesLog log;
        log.watch(tree.get(), "R");
        log.watch(landNode, "G");
        log.watch(objNode, "T");
        log.watch(partKind, "K");
        log.watch(partNode, "N");
        log.watch(ptsKind, "P");

        // The status lines are heard only by the watched node that changed and its ancestors. The
        // new Pts node is inserted at index 0 and is heard by all six watchers.
        part->appendRows(1);
        QCOMPARE(log.take(),
            (QStringList { "status Obj-label RGT", "status o2 RGTK", "status Part-label RGTK", "status o2 N",
                "beginInsert Pts-label:0,0 RGTKNP", "endInsert RGTKNP" }));
        part->nestedChild(0, 0)->appendRows(1);
        const QStringList pointAppended { "status Obj-label RGT", "status o2 RGTKN", "status Ряд 1 RGTKNP",
            "status Pts-label RGTKNP" };
        QCOMPARE(log.take(), pointAppended);
        // Invalid, then not empty: the group turns at the first change only.
        part->nestedChild(0, 0)->setData(0, 0, "abc");
        const QStringList partChanged { "status Obj-label RGT", "status o2 RGTK", "status Part-label RGTK",
            "status o2 N" };
        // The first bad value also turns the Land group, which shows up as extra group-level
        // lines. The merged "TRGT" line is the same status emitted twice in a row, first heard by
        // T alone and then by R, G and T.
        QCOMPARE(log.take(),
            QStringList({ "status Obj-label RG", "status Land RG", "status Obj-label TRGT", "status o2 RGTK",
                "status Part-label RGTK", "status o2 N" })
                + pointAppended + partChanged + pointAppended);
        // The removal signals come before the status lines that follow the removal.
        part->removeRows(0, 1);
        QCOMPARE(log.take(),
            QStringList({ "beginRemove Pts-label:0,0 RGTKNP", "endRemove RGTKNP", "status Pts-label RGTKNP" })
                + partChanged
                + QStringList({ "status Obj-label RG", "status Land RG", "status Obj-label TRGT", "status o2 RGTK",
                    "status Part-label RGTK", "status o2 N" }));
        // Removing object row 0 removes its part node at index 0 of the part kind. Only watchers
        // on that path hear it, since N and P belong to the second object.
        obj->removeRows(0, 1);
        QCOMPARE(log.take(), (QStringList { "beginRemove Part-label:0,0 RGTK", "endRemove RGTK" }));
    }

    void nestedTablesInsideNestedTables()
    {
        PackControl* root = deepStructure(true);
        PackHolder doc(root, nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        TreeLog log(tree.get());
        NestTable* obj = doc.realChild("Obj");
        TreeItem* landNode = tree->childItems.at(0);
        // The Land group's first child is the object table node, and that node's first child is
        // the Part kind.
        TreeItem* partKind = landNode->childItems.at(0)->childItems.at(0);

        obj->appendRows(2);
        obj->setData(0, 0, "o1");
        obj->setData(1, 0, "o2");
        NestTable* part = obj->nestedChild(1, 0);
        part->appendRows(2);
        part->setData(1, 0, "p2");
        QCOMPARE(mismatch(tree.get()), QString());
        // The part node takes the object's name because parts are labelled by column 0 of their
        // object.
        TreeItem* partNode = partKind->childItems.at(1);
        QCOMPARE(partNode->labelText(false), QString("o2"));
        TreeItem* ptsKind = partNode->childItems.at(0);
        QCOMPARE(ptsKind->treeNodeType(), int(TreeItem::KindNode));
        // Row 0 of Part has no code and shows a default label, while row 1 shows its code.
        QCOMPARE(labels(ptsKind), (QStringList { "Ряд 1", "p2" }));
        QCOMPARE(ptsKind->childItems.at(1)->treeNodeType(), int(TreeItem::NestedTableNode));
        log.take();

        // A bad value two levels down climbs through both kind nodes and the group.
        part->nestedChild(1, 0)->appendRows(1);
        part->nestedChild(1, 0)->setData(0, 0, "abc");
        QCOMPARE(flags(ptsKind), QString("mi-"));
        QCOMPARE(flags(partKind), QString("mi-"));
        QCOMPARE(flags(landNode), QString("mi-"));
        QCOMPARE(flags(tree.get()), QString("mi-"));
        QVERIFY(log.statusPaths().contains("Land/Obj-label/Part-label/o2/Pts-label/p2"));
        part->nestedChild(1, 0)->setData(0, 0, "7");
        QCOMPARE(flags(partKind), QString("m--"));
        QCOMPARE(flags(landNode), QString("m--"));

        // Rows inserted into the inner table get their own kind nodes.
        part->insertRows(0, 1);
        QCOMPARE(log.take().filter("Insert"),
            (QStringList { "beginInsert Land/Obj-label/Part-label/o2/Pts-label:0,0", "endInsert" }));
        QCOMPARE(labels(ptsKind), (QStringList { "Ряд 1", "Ряд 2", "p2" }));
        QCOMPARE(mismatch(tree.get()), QString());

        // Removing the object removes the whole subtree; what is left is empty.
        obj->removeRows(1, 1);
        QCOMPARE(partKind->childItems.size(), 1);
        QCOMPARE(flags(partKind), QString("--e"));
        QCOMPARE(mismatch(tree.get()), QString());
        // The name is cleared before the last row is removed, and the group still ends up modified
        // but empty.
        obj->setData(0, 0, QVariant());
        obj->removeRows(0, 1);
        QCOMPARE(flags(landNode), QString("m-e"));
        QCOMPARE(mismatch(tree.get()), QString());
    }

    void loadsImportsAndClears()
    {
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        // The file is written into the temporary directory, so each run loads the same generated
        // sample.
        const QString file = dir.filePath("plan.vdp");
        writeText(file, sampleFile());
        PackHolder doc(samplePack(), nullptr);
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&doc));
        TreeLog log(root.get());
        TreeItem* group = nodeAt(root.get(), parcels);
        TreeItem* contours = nodeAt(root.get(), contourKind);

        // Loading leaves every node unmodified: the first plot's contours hold data, while the
        // second plot's are empty.
        QVERIFY(doc.load(file));
        QCOMPARE(mismatch(root.get()), QString());
        QCOMPARE(labels(contours), (QStringList { ":ЗУ1", ":ЗУ2" }));
        QCOMPARE(flags(contours->childItems.at(0)), QString("---"));
        QCOMPARE(flags(contours->childItems.at(1)), QString("--e"));
        QCOMPARE(flags(contours), QString("---"));
        QCOMPARE(flags(group), QString("---"));
        QCOMPARE(flags(root.get()), QString("---"));
        // The second plot's nested node arrives as an insertion at index 1.
        QVERIFY(log.take().contains("beginInsert " + contourKind + ":1,1"));

        // The fragment adds plot 3, with two identical points, and plot 4, with none.
        const QString fragment = "<FormTable Name=\"Plots\">" + plotRow(3, point("н9", 1, 1) + point("н9", 1, 1))
            + plotRow(4, QString()) + "</FormTable>";
        // The imported rows are appended after the loaded ones and marked modified, while the
        // loaded rows keep their unmodified state.
        QVERIFY(doc.import(fragment, nullptr));
        QCOMPARE(mismatch(root.get()), QString());
        QCOMPARE(labels(contours), (QStringList { ":ЗУ1", ":ЗУ2", ":ЗУ3", ":ЗУ4" }));
        QCOMPARE(flags(contours->childItems.at(2)), QString("m--"));
        QCOMPARE(flags(contours->childItems.at(0)), QString("---"));
        QCOMPARE(flags(contours), QString("m--"));
        QCOMPARE(flags(group), QString("m--"));
        QCOMPARE(flags(root.get()), QString("m--"));
        log.take();

        // Loading again clears first: every nested node goes, then the rows come back.
        QVERIFY(doc.load(file));
        const QStringList lines = log.take();
        // All four nested nodes go in one range, 0..3, before any row is inserted again.
        QVERIFY(lines.contains("beginRemove " + contourKind + ":0,3"));
        QVERIFY(lines.indexOf("beginRemove " + contourKind + ":0,3")
            < lines.indexOf("beginInsert " + contourKind + ":1,1"));
        QCOMPARE(mismatch(root.get()), QString());
        QCOMPARE(labels(contours), (QStringList { ":ЗУ1", ":ЗУ2" }));
        QCOMPARE(flags(contours), QString("---"));
        QCOMPARE(flags(group), QString("---"));
        QCOMPARE(flags(root.get()), QString("---"));

        // Clearing removes every row, so each kind loses all its nodes. With no children, the
        // folded flags become unmodified, valid and empty.
        doc.clear();
        QCOMPARE(contours->childItems.size(), 0);
        QCOMPARE(flags(contours), QString("--e"));
        QCOMPARE(flags(group), QString("--e"));
        QCOMPARE(flags(root.get()), QString("--e"));
        QCOMPARE(mismatch(root.get()), QString());
    }

    void builtOverAFilledDocument()
    {
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        const QString file = dir.filePath("plan.vdp");
        writeText(file, sampleFile());
        PackHolder doc(samplePack(), nullptr);
        QVERIFY(doc.load(file));
        // The second plot's Contours table gets a point with text in X, so it is invalid before
        // the tree exists.
        doc.realChild("Plots")->nestedChild(1, 1)->appendRows(1);
        doc.realChild("Plots")->nestedChild(1, 1)->setData(0, 1, "abc");
        // The tree is built over a document that is already filled and edited, so its initial
        // flags must come from the table contents rather than from signals.
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&doc));
        // Kind nodes start from what their rows hold, like groups.
        QCOMPARE(flags(nodeAt(root.get(), contourKind)), QString("mi-"));
        QCOMPARE(flags(nodeAt(root.get(), usageKind)), QString("---"));
        QCOMPARE(flags(nodeAt(root.get(), parcels)), QString("mi-"));
        QCOMPARE(mismatch(root.get()), QString());
    }

    void firstEmptyRequiredItem_data()
    {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QString>("expected");

        // Each row lists the tables to fill and the label path of the first empty required node
        // expected, or "none".
        QTest::newRow("all there") << QStringList { "Req", "A", "B", "Obj", "N" } << "none";
        QTest::newRow("absolutely required table empty") << QStringList { "A", "B", "Obj", "N" } << "Req-label";
        QTest::newRow("table required by its group") << QStringList { "Req", "B", "Obj", "N" } << "Opt/A-label";
        // Neither A nor B is filled, so A's requirement inside its group does not apply.
        QTest::newRow("group empty") << QStringList { "Req", "Obj", "N" } << "none";
        QTest::newRow("required group without children")
            << QStringList { "Req", "A", "B", "D", "Obj", "N" } << "Opt2/Hollow";
        // N of object row 0 is reported by its nested node. The N kind does not take parent
        // labels, so the node shows its default row label.
        QTest::newRow("nested table empty") << QStringList { "Req", "A", "B", "Obj" } << "Obj-label/N-label*/Ряд 1";
        // With no object rows there are no nested N tables to require.
        QTest::newRow("no objects") << QStringList { "Req", "A", "B" } << "none";
    }

    void firstEmptyRequiredItem()
    {
        QFETCH(QStringList, filled);
        QFETCH(QString, expected);
        PackHolder doc(smallPack(), nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        for (const QString& name : filled)
            fill(doc, name);
        TreeItem* found = TreeItem::findFirstEmptyRequiredItem(tree.get());
        QCOMPARE(found ? found->labelPath(false, true) : QString("none"), expected);
        // A null root yields null rather than a search.
        QVERIFY(!TreeItem::findFirstEmptyRequiredItem(nullptr));
    }

    void requiredAndExclusiveNodes()
    {
        PackHolder doc(smallPack(), nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        fill(doc.realChild("Obj"), "первый");
        TreeItem* a = nodeAt(tree.get(), "Opt/A-label");
        QVERIFY(nodeAt(tree.get(), "Req-label")->isRequired());
        // A becomes required only after B, its sibling in the same group, is filled.
        QVERIFY(!a->isRequired());
        fill(doc, "B");
        QVERIFY(a->isRequired());
        QVERIFY(!nodeAt(tree.get(), "C-label")->isRequired());
        TreeItem* kind = nodeAt(tree.get(), "Obj-label/N-label*");
        // The kind node itself is neither required nor exclusive, while the nested table node
        // under it is required.
        QVERIFY(kind && !kind->isRequired() && !kind->isExclusive());
        QVERIFY(nodeAt(tree.get(), "Obj-label/N-label*/Ряд 1")->isRequired());
        QVERIFY(nodeAt(tree.get(), "X")->isExclusive());
        QVERIFY(!nodeAt(tree.get(), "X/E1-label")->isExclusive());
        // The second nested kind is labelled by the object's first column.
        QCOMPARE(labels(nodeAt(tree.get(), "Obj-label/L-label")), QStringList { "первый" });
    }

    void exclusiveItemsFilledTogether_data()
    {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<int>("listed");

        // The listed count is how many exclusive groups have two or more filled children; other
        // tables do not count.
        QTest::newRow("none") << QStringList() << 0;
        QTest::newRow("one") << QStringList { "E2" } << 0;
        QTest::newRow("two") << QStringList { "E1", "E3" } << 1;
        QTest::newRow("three, listed once") << QStringList { "E1", "E2", "E3" } << 1;
        QTest::newRow("others do not count") << QStringList { "E1", "Req", "C" } << 0;
    }

    void exclusiveItemsFilledTogether()
    {
        QFETCH(QStringList, filled);
        QFETCH(int, listed);
        PackHolder doc(smallPack(), nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        for (const QString& name : filled)
            fill(doc, name);
        // The list is seeded with the root, and the expected size of 1 + listed shows that the
        // search appends without clearing it.
        QList<TreeItem*> list { tree.get() };
        TreeItem::findExclusiveFilledItems(list, tree.get());
        QCOMPARE(list.size(), 1 + listed);
        if (listed)
            QCOMPARE(list.last(), nodeAt(tree.get(), "X"));
    }

    void exclusiveGroupsAtAnyDepth()
    {
        // Pack: Outer^ (T1, Inner^ (T2, T3))
        PackControl* root = pack("Deep");
        GroupControl* outer = group(root, "Outer", false, true);
        input(formTable(outer, "T1"), "V");
        GroupControl* inner = group(outer, "Inner", false, true);
        input(formTable(inner, "T2"), "V");
        input(formTable(inner, "T3"), "V");
        initTree(root);
        PackHolder doc(root, nullptr);
        std::unique_ptr<TreeItem> tree(TreeItem::createPackNodeItem(&doc));
        fill(doc, "T2");
        fill(doc, "T3");
        QList<TreeItem*> list;
        TreeItem::findExclusiveFilledItems(list, tree.get());
        // Only Inner has two filled children. Outer has one filled child, Inner, while T1 is still
        // empty.
        QCOMPARE(list, QList<TreeItem*> { nodeAt(tree.get(), "Outer/Inner") });
        fill(doc, "T1");
        list.clear();
        TreeItem::findExclusiveFilledItems(list, tree.get());
        // With T1 filled, Outer also has two filled children and is listed before Inner.
        QCOMPARE(list, (QList<TreeItem*> { nodeAt(tree.get(), "Outer"), nodeAt(tree.get(), "Outer/Inner") }));
    }
};

VERDANO_TEST_MAIN(TestTreeItem)
#include "tst_treeitem.moc"
