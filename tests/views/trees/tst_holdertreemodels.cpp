/*
 * Tests the two tree models over a package document: HolderTreeModel, where each nested table
 * instance is a direct child row of its table, and HolderGroupTreeModel, built over a TreeItem
 * status tree, which keeps groups and puts a node for each nested kind between a table and its
 * instances. Most tests run once per model through bothModels_data. They build a Doc over a fixed
 * definition set, change its tables through NestTable calls, and check the model against the
 * document with mismatch, watching signals through QSignalSpy or lambdas. Other tests check icons,
 * status colours and fonts, tooltips chosen by settings keys, lookups of foreign tables, and
 * headers. init resets the settings before each test, because tipKeys and setSettings write into
 * the shared mutableGst.
 */
#include "../core/statustrees.h"
#include "samplepack.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "nodeicons.h"
#include "packholder.h"
#include "treeitem.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// P: Dict (dictionary, also marked spatial), G (Obj (Name required, Note;
// nested Pts (X, Y) spatial, nested Part (Code; nested Sub (Z)))), One (one row).
PackControl* definitions()
{
    // Shared static definitions; the flags set here choose the icons and looks the tests expect,
    // such as onlyOne on One and spatial on Pts.
    static PackControl* root = [] {
        PackControl* root = pack("P");
        root->xpath = "Doc";
        FormTableControl* dict = formTable(root, "Dict");
        dict->ref = true;
        dict->spatial = true;
        input(dict, "K");
        input(dict, "V");
        GroupControl* g = group(root, "G");
        FormTableControl* obj = formTable(g, "Obj");
        obj->tip = "Объекты участка";
        // Two target paths; the tooltip test expects both with Doc in front, one per line.
        obj->xpath = "Objs/Obj;Alt/Obj";
        // Name is required, so a row with only Note set stays invalid, which statusLook relies on.
        input(obj, "Name", Type::Text, true);
        input(obj, "Note");
        // Pts is attached before Part, matching Kind: Pts is nested kind 0 and Part is kind 1.
        FormTableControl* pts = formTable(obj, "Pts");
        pts->spatial = true;
        input(pts, "X", Type::Float);
        input(pts, "Y", Type::Float);
        FormTableControl* part = formTable(obj, "Part");
        // Part instances are labelled by column 0 of their parent row, so Part of a row whose
        // column 0 is set shows that text, while Pts keeps the numbered row label.
        part->tabLabelParentColumn = 0;
        input(part, "Code");
        FormTableControl* sub = formTable(part, "Sub");
        sub->tabLabelParentColumn = 0;
        input(sub, "Z", Type::Integer);
        FormTableControl* one = formTable(root, "One");
        one->onlyOne = true;
        input(one, "V");
        initTree(root);
        return root;
    }();
    return root;
}

// Index of each nested kind under Obj; the plain model puts kind k of row r at child r*2+k, and
// the grouped model puts kind k at row k under the table node.
enum Kind { Pts = 0, Part = 1 };

// A document with one of the two package trees over it; the model goes first,
// then the status tree, then the document.
struct Doc
{
    PackHolder holder;
    // Status tree over the holder, built only for the grouped model.
    std::unique_ptr<TreeItem> tree;
    // Owns whichever model was built; plain and grouped point into it without owning it, and
    // exactly one of them is set.
    std::unique_ptr<QAbstractItemModel> model;
    HolderTreeModel* plain = nullptr;
    HolderGroupTreeModel* grouped = nullptr;

    explicit Doc(bool group, PackControl* pack = definitions())
        : holder(pack, nullptr)
    {
        if (group) {
            // The grouped model is given the tree item, not the holder, so the tree must exist
            // first.
            tree.reset(TreeItem::createPackNodeItem(&holder));
            grouped = new HolderGroupTreeModel(tree.get(), nullptr);
            model.reset(grouped);
        } else {
            plain = new HolderTreeModel(&holder, nullptr);
            model.reset(plain);
        }
    }

    NestTable* obj() const { return holder.realChild("Obj"); }

    QModelIndex node(NestTable* table) const
    {
        // Looks up through whichever model is set; lookUps checks that tables a model does not
        // show give an invalid index.
        return plain ? plain->indexFromTable(table) : grouped->indexFromTable(table);
    }
    // Display text of the table's node: in lookUps the grouped model shows just the parent row's
    // text, p2, while the plain one adds the table label, Sub-label, p2.
    QString label(NestTable* table) const { return node(table).data().toString(); }
};

// Every table of the document has its node, in its place, with as many rows
// below it as the document holds; empty when all agree.
QString mismatch(const Doc& doc, NestTable* table)
{
    const QModelIndex node = doc.node(table);
    const QString here = table->labelPath(false, true);
    // A table node must exist and carry an internal pointer.
    if (!node.isValid() || node.internalPointer() == nullptr)
        return here + ": no node";
    // Null when the table's parent is not a NestTable.
    const auto* parentTable = qobject_cast<NestTable*>(table->parent());
    if (doc.plain) {
        // In the plain model the internal pointer is the table itself.
        if (node.internalPointer() != table)
            return here + ": wrong node";
        // For a top table both sides are invalid, since node(nullptr) gives an invalid index and a
        // top node has no parent.
        if (doc.model->parent(node) != doc.node(const_cast<NestTable*>(parentTable)))
            return here + ": wrong parent";
        // Each nested instance is a direct child, so the row count must equal the number of nested
        // children.
        if (doc.model->rowCount(node) != table->nestedChildren.size())
            return here + ": rows";
    } else {
        // In the grouped model the internal pointer is a TreeItem whose table field must be this
        // table.
        if (static_cast<TreeItem*>(node.internalPointer())->table != table)
            return here + ": wrong node";
        // A kind node sits between an instance and its parent table, so the parent is two steps
        // up; top tables are skipped.
        if (parentTable && doc.model->parent(doc.model->parent(node)) != doc.node(const_cast<NestTable*>(parentTable)))
            return here + ": wrong parent";
        // One child per nested kind, and under each kind one node per table row.
        if (doc.model->rowCount(node) != table->nestedCount)
            return here + ": kinds";
        for (int k = 0; k < table->nestedCount; ++k) {
            if (doc.model->rowCount(doc.model->index(k, 0, node)) != table->rowCount)
                return here + ": rows of a kind";
        }
    }
    // Recurses depth first and returns the first mismatch met.
    for (NestTable* child : qAsConst(table->nestedChildren)) {
        const QString below = mismatch(doc, child);
        if (!below.isEmpty())
            return below;
    }
    return QString();
}

QString mismatch(const Doc& doc)
{
    // Checks every top table of the holder; an empty result means the model and the document
    // agree.
    for (NestTable* table : doc.holder.tables) {
        const QString found = mismatch(doc, table);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// Two objects "o1", "o2", the first with two points, the second with two
// parts, the second part with three Sub rows; no row left empty.
void fillObjects(Doc& doc)
{
    NestTable* obj = doc.obj();
    obj->appendRows(2);
    obj->setData(0, 0, "o1");
    obj->setData(1, 0, "o2");
    // Part of row 1 belongs to o2; its own row 1 holds the Sub table that gets the values 7, 8 and
    // 9.
    NestTable* part = obj->nestedChild(1, Part);
    part->appendRows(2);
    part->setData(0, 0, "p1");
    part->setData(1, 0, "p2");
    NestTable* sub = part->nestedChild(1, 0);
    sub->appendRows(3);
    for (int r = 0; r < 3; ++r)
        sub->setData(r, 0, QString::number(r + 7));
    // Pts of row 0 belongs to o1.
    NestTable* pts = obj->nestedChild(0, Pts);
    pts->appendRows(2);
    for (int r = 0; r < 2; ++r) {
        pts->setData(r, 0, "1.5");
        pts->setData(r, 1, "2.5");
    }
}

QImage iconImage(const QVariant& value)
{
    // Both images are converted to one format so that equality compares pixels; the icon is taken
    // at 16 by 16.
    return qvariant_cast<QIcon>(value).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceImage(const QString& name)
{
    return QImage(":/images/" + name + ".png").convertToFormat(QImage::Format_ARGB32);
}

void setSettings(const QVariantMap& changes)
{
    // Writes each key straight into the mutable settings; init resets them before the next test.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        mutableGst[it.key()] = it.value();
}

// Only the given tooltip keys on.
void tipKeys(const QStringList& keys)
{
    // Sets all seven tooltip keys and turns off the unlisted ones, so settings from an earlier
    // data row do not carry over.
    for (const QString& key : { Key::tipInputControl, Key::tipUserPath, Key::tipNativePath, Key::tipTargetPaths,
             Key::tipStatus, Key::tipCellUserValue, Key::tipCellSystemValue })
        mutableGst[key] = keys.contains(key);
}

} // namespace

class TestHolderTreeModels : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so each starts from ViewSettings::reset rather
    // than from the last test's settings.
    void init() { ViewSettings::reset(); }

    // Shared data table: each test that reuses it runs once with the plain model and once with the
    // grouped one.
    void bothModels_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("plain") << false;
        QTest::newRow("grouped") << true;
    }

    void plainTopLevelAndChildOrder()
    {
        Doc doc(false);
        QAbstractItemModel& m = *doc.model;
        // Three top rows in one column: the plain model drops group G and shows Obj between Dict
        // and One.
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.columnCount(), 1);
        QCOMPARE(m.index(0, 0).data().toString(), QString("Dict-label"));
        QCOMPARE(m.index(1, 0).data().toString(), QString("Obj-label"));
        QCOMPARE(m.index(2, 0).data().toString(), QString("One-label"));
        QVERIFY(!m.index(3, 0).isValid());
        QVERIFY(!m.index(0, 1).isValid());

        // Two nested kinds and three rows: six children, row by row, kind by kind.
        NestTable* obj = doc.obj();
        obj->appendRows(3);
        // Only row 1 gets a column-0 value, so only its Part label uses it and the rest keep
        // numbered labels.
        obj->setData(1, 0, "второй");
        const QModelIndex objNode = m.index(1, 0);
        QCOMPARE(m.rowCount(objNode), 6);
        QStringList labels;
        for (int r = 0; r < 6; ++r) {
            const QModelIndex child = m.index(r, 0, objNode);
            // Child r is the instance of row r/2 and kind r%2; child 3, for example, is row 1's
            // Part.
            QCOMPARE(child.internalPointer(), static_cast<void*>(obj->nestedChild(r / 2, r % 2)));
            QCOMPARE(m.parent(child), objNode);
            labels << child.data().toString();
        }
        QCOMPARE(labels,
            QStringList({ "Pts-label, Ряд 1", "Part-label, Ряд 1", "Pts-label, Ряд 2", "Part-label, второй",
                "Pts-label, Ряд 3", "Part-label, Ряд 3" }));
        QVERIFY(!m.parent(objNode).isValid());
        QVERIFY(!m.index(6, 0, objNode).isValid());
    }

    void groupedNodes()
    {
        Doc doc(true);
        QAbstractItemModel& m = *doc.model;
        NestTable* obj = doc.obj();
        obj->appendRows(2);
        obj->setData(0, 0, "o1");
        // Dict, G, One at the top; the package itself has no node.
        QCOMPARE(m.rowCount(), 3);
        const QModelIndex g = m.index(1, 0);
        QCOMPARE(g.data().toString(), QString("G"));
        // Obj is G's only child.
        const QModelIndex objNode = m.index(0, 0, g);
        QCOMPARE(objNode, doc.node(obj));
        // Two rows, one per nested kind, not one per table row.
        QCOMPARE(m.rowCount(objNode), 2);
        const QModelIndex partKind = m.index(Part, 0, objNode);
        QCOMPARE(partKind.data().toString(), QString("Part-label"));
        QCOMPARE(m.rowCount(partKind), 2);
        // Row 0's Part instance is the first child of the Part kind node.
        QCOMPARE(m.index(0, 0, partKind), doc.node(obj->nestedChild(0, Part)));
        QCOMPARE(m.parent(m.index(0, 0, partKind)), partKind);
        QCOMPARE(m.parent(partKind), objNode);
        QCOMPARE(m.parent(objNode), g);
        QVERIFY(!m.parent(g).isValid());
    }

    void icons_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("image");
        // Each case is added for both models.
        for (bool grouped : { false, true }) {
            const char* model = grouped ? "grouped " : "plain ";
            // A dictionary marked spatial is still a dictionary.
            QTest::addRow("%sdictionary", model) << grouped << "Dict"
                                                 << "Table-Dictionary";
            QTest::addRow("%snormal", model) << grouped << "Obj"
                                             << "Table-Normal";
            QTest::addRow("%sone row", model) << grouped << "One"
                                              << "Table-One";
            QTest::addRow("%sspatial", model) << grouped << "Pts"
                                              << "Table-Spatial";
            QTest::addRow("%snested normal", model) << grouped << "Part"
                                                    << "Table-Normal";
        }
    }

    void icons()
    {
        QFETCH(bool, grouped);
        QFETCH(QString, table);
        QFETCH(QString, image);
        Doc doc(grouped);
        // One Obj row provides the nested Pts and Part instances of row 0.
        doc.obj()->appendRows(1);
        NestTable* t = table == "Pts" ? doc.obj()->nestedChild(0, Pts)
            : table == "Part"         ? doc.obj()->nestedChild(0, Part)
                                      : doc.holder.realChild(table);
        // Stops two null images from comparing equal and passing.
        QVERIFY(!resourceImage(image).isNull());
        QCOMPARE(iconImage(doc.node(t).data(Qt::DecorationRole)), resourceImage(image));
    }

    void groupedIconsOfGroupsAndKinds()
    {
        Doc doc(true);
        doc.obj()->appendRows(1);
        const QModelIndex g = doc.model->index(1, 0);
        const QModelIndex kind = doc.model->index(Part, 0, doc.node(doc.obj()));
        QCOMPARE(iconImage(g.data(Qt::DecorationRole)), resourceImage("Group"));
        QCOMPARE(iconImage(kind.data(Qt::DecorationRole)), resourceImage("Group"));
        // Five distinct pictures, so a node's kind shows at a glance.
        QSet<QByteArray> pictures;
        for (const char* name : { "Group", "Table-Dictionary", "Table-Normal", "Table-One", "Table-Spatial" }) {
            const QImage picture = resourceImage(name);
            // The raw bytes of each picture go into a set, so any two identical pictures would
            // leave fewer than five entries.
            pictures.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes())));
        }
        QCOMPARE(pictures.size(), 5);
    }

    void testerThroughInsertsRemovalsLoadsAndClear_data() { bothModels_data(); }
    void testerThroughInsertsRemovalsLoadsAndClear()
    {
        QFETCH(bool, grouped);
        // The saved file lives in a temporary directory that is removed when the test ends.
        QTemporaryDir dir;
        Doc doc(grouped);
        QAbstractItemModelTester tester(doc.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(doc.model.get(), &QAbstractItemModel::rowsInserted);

        // Only tables with nested kinds gain child nodes. Adding 2 Obj rows inserts once in the
        // plain tree and once per kind in the grouped tree, adding 2 Part rows inserts once, and
        // Sub and Pts rows add no nodes, which gives 2 signals plain and 3 grouped.
        fillObjects(doc);
        QCOMPARE(mismatch(doc), QString());
        // In the grouped tree the object rows reach each of their two kinds.
        QCOMPARE(inserted.size(), grouped ? 3 : 2);

        NestTable* obj = doc.obj();
        NestTable* part = obj->nestedChild(1, Part);
        // A fourth row for the Sub of o2's second part, a change at the deepest level.
        part->nestedChild(0, 0)->appendRows(1);
        obj->appendRows(1);
        QCOMPARE(mismatch(doc), QString());

        // Removals at the end, two levels deep and at the top, of rows whose
        // nested tables hold nested tables with rows.
        part->removeRows(1, 1);
        QCOMPARE(mismatch(doc), QString());
        // Obj has three rows here; the last goes first, then the middle one, whose Part holds Sub
        // rows, leaving only o1.
        obj->removeRows(2, 1);
        obj->removeRows(1, 1);
        QCOMPARE(mismatch(doc), QString());
        QCOMPARE(obj->rowCount, 1);

        // Refilling appends two rows after the one left, giving the three rows that are saved and
        // then loaded back.
        fillObjects(doc);
        const QString file = dir.filePath("doc.vdp");
        QVERIFY(doc.holder.save(file));
        // clear keeps the same table objects, so obj stays usable and shows 0 rows before the
        // load.
        doc.holder.clear();
        QCOMPARE(mismatch(doc), QString());
        QCOMPARE(obj->rowCount, 0);
        QVERIFY(doc.holder.load(file));
        QCOMPARE(obj->rowCount, 3);
        QCOMPARE(obj->nestedChild(1, Part)->nestedChild(1, 0)->rowCount, 3);
        QCOMPARE(mismatch(doc), QString());
        doc.holder.clear();
        QCOMPARE(mismatch(doc), QString());
    }

    // Many runs of object rows removed at once: their nested instances go run by
    // run, two levels deep, and the tree stays the document's.
    void manyRunsRemovedAtOnce_data() { bothModels_data(); }
    void manyRunsRemovedAtOnce()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped);
        // No model tester: it expects the row after a removal to keep its data,
        // and the nested instances' labels number their rows.
        NestTable* obj = doc.obj();
        // Every third row from 0 gets a Part with two rows, and the Sub under its second row gets
        // one row.
        obj->appendRows(30);
        for (int r = 0; r < 30; ++r) {
            obj->setData(r, 0, QStringLiteral("o%1").arg(r));
            if (r % 3 == 0) {
                NestTable* part = obj->nestedChild(r, Part);
                part->appendRows(2);
                part->nestedChild(1, 0)->appendRows(1);
                // A non-number in Sub's integer column Z; the test later checks that obj is
                // invalid while such rows remain.
                part->nestedChild(1, 0)->setData(0, 0, QStringLiteral("bad"));
            }
        }
        QCOMPARE(mismatch(doc), QString());
        // Even rows 0 to 28 go, 15 runs with no two adjacent, leaving the odd rows, so o1 becomes
        // row 0 and o3, which has a bad Sub, becomes row 1.
        QVector<int> doomed;
        for (int r = 0; r < 30; r += 2)
            doomed.append(r);
        QSignalSpy removed(doc.model.get(), &QAbstractItemModel::rowsRemoved);
        obj->removeRowSet(doomed);
        QCOMPARE(obj->rowCount, 15);
        QCOMPARE(obj->data(0, 0).toString(), QStringLiteral("o1"));
        // At least one removal signal for each run.
        QVERIFY(removed.size() >= 15);
        QCOMPARE(mismatch(doc), QString());
        // Rows 3, 9, 15, 21 and 27 kept their bad values.
        QVERIFY(!obj->valid);
        // New row 1 is old row 3, whose Sub kept its value.
        QCOMPARE(obj->nestedChild(1, Part)->nestedChild(1, 0)->data(0, 0).toString(), QStringLiteral("bad"));
    }

    void groupedRowInsertionReachesEveryKindInTurn()
    {
        Doc doc(true);
        QAbstractItemModelTester tester(doc.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList events;
        QAbstractItemModel* m = doc.model.get();
        // Each entry records the parent's label, the row range and the parent's row count at the
        // moment of the signal.
        connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, [&](const QModelIndex& p, int f, int l) {
            events << QString("begin %1 %2-%3 (%4)").arg(p.data().toString()).arg(f).arg(l).arg(m->rowCount(p));
        });
        connect(m, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& p, int f, int l) {
            events << QString("end %1 %2-%3 (%4)").arg(p.data().toString()).arg(f).arg(l).arg(m->rowCount(p));
        });
        // Two Obj rows: the Pts kind is announced and filled from 0 to 2 rows before the Part kind
        // starts.
        doc.obj()->appendRows(2);
        QCOMPARE(events,
            QStringList({ "begin Pts-label 0-1 (0)", "end Pts-label 0-1 (2)", "begin Part-label 0-1 (0)",
                "end Part-label 0-1 (2)" }));
        QCOMPARE(mismatch(doc), QString());
    }

    // In the middle the rows after the change move: persistent indexes must
    // follow their tables, nodes inside removed rows must go, and the views
    // over the model must stay sound.
    void middleInsertionsAndRemovals_data() { bothModels_data(); }
    void middleInsertionsAndRemovals()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped);
        NestTable* obj = doc.obj();
        obj->appendRows(3);
        // Three objects, each Part with two rows and a two-row Sub under its second row, so each
        // Obj row has nodes two levels down.
        for (int r = 0; r < 3; ++r)
            obj->setData(r, 0, QString("o%1").arg(r + 1));
        for (int r = 0; r < 3; ++r) {
            NestTable* part = obj->nestedChild(r, Part);
            part->appendRows(2);
            part->nestedChild(1, 0)->appendRows(2);
        }
        QTreeView view;
        view.setModel(doc.model.get());
        view.expandAll();
        view.resize(400, 600);

        // lastPart belongs to row 2, which moves up on the removal and down on the insertion;
        // deepInMiddle lies inside row 1, which is removed.
        NestTable* lastPart = obj->nestedChild(2, Part);
        NestTable* deepInMiddle = obj->nestedChild(1, Part)->nestedChild(1, 0);
        QPersistentModelIndex last(doc.node(lastPart));
        QPersistentModelIndex lastDeep(doc.node(lastPart->nestedChild(1, 0)));
        QPersistentModelIndex middleDeep(doc.node(deepInMiddle));
        // The view's current index sits on a node that the removal deletes.
        view.setCurrentIndex(middleDeep);
        QSignalSpy changed(doc.model.get(), &QAbstractItemModel::dataChanged);

        // Removing row 1 drops its nodes and moves row 2 to row 1.
        obj->removeRows(1, 1);
        QCOMPARE(mismatch(doc), QString());
        QVERIFY(!middleDeep.isValid());
        QCOMPARE(QModelIndex(last), doc.node(lastPart));
        QCOMPARE(QModelIndex(lastDeep), doc.node(lastPart->nestedChild(1, 0)));
        // The persistent index reads the label as it is now.
        QCOMPARE(last.data().toString(), doc.label(lastPart));
        // The row that came after the removed one is now numbered one less.
        QVERIFY(!changed.isEmpty());
        // Looks for a dataChanged range under the same parent that covers last's new row.
        bool repainted = false;
        for (const QList<QVariant>& args : qAsConst(changed)) {
            const QModelIndex from = args.at(0).toModelIndex();
            const QModelIndex to = args.at(1).toModelIndex();
            repainted
                = repainted || (from.parent() == last.parent() && from.row() <= last.row() && to.row() >= last.row());
        }
        QVERIFY(repainted);

        // Two rows at the front move lastPart's row from 1 to 3; the persistent indexes must
        // follow.
        obj->insertRows(0, 2);
        QCOMPARE(mismatch(doc), QString());
        QCOMPARE(QModelIndex(last), doc.node(lastPart));
        QCOMPARE(QModelIndex(lastDeep), doc.node(lastPart->nestedChild(1, 0)));
        view.expandAll();
        QVERIFY(!view.grab().isNull());

        doc.holder.clear();
        // clear removes every row, so the nodes of nested instances vanish.
        QVERIFY(!last.isValid());
        QCOMPARE(mismatch(doc), QString());
        // Drawing the emptied tree queries the model again.
        QVERIFY(!view.grab().isNull());
    }

    // A status report of a table two levels down repaints its node; the status
    // tree also announces the nodes of the tables it lies in, so the grouped
    // tree repaints those too, one by one.
    void statusReportRepaintsExactlyItsNode_data() { bothModels_data(); }
    void statusReportRepaintsExactlyItsNode()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped);
        fillObjects(doc);
        NestTable* sub = doc.obj()->nestedChild(1, Part)->nestedChild(1, 0);
        QSignalSpy changed(doc.model.get(), &QAbstractItemModel::dataChanged);
        // The signal is emitted by hand, with no data change, so only the model's reaction is
        // measured.
        emit sub->tableStatusChanged(sub);
        QList<QModelIndex> expected { doc.node(sub) };
        // The nodes of o2's Part instance and of the Obj table.
        if (grouped)
            expected << doc.node(doc.obj()->nestedChild(1, Part)) << doc.node(doc.obj());
        QCOMPARE(changed.size(), expected.size());
        QSet<QModelIndex> repainted;
        for (const QList<QVariant>& args : qAsConst(changed)) {
            // Each repaint is a single node with an empty role list, which in Qt means all roles.
            QCOMPARE(args.at(0).toModelIndex(), args.at(1).toModelIndex());
            QVERIFY(args.at(2).value<QVector<int>>().isEmpty());
            repainted.insert(args.at(0).toModelIndex());
        }
        // Compared as sets, so repaint order is free; the count check above rules out duplicates.
        QCOMPARE(repainted, QSet<QModelIndex>(expected.cbegin(), expected.cend()));
    }

    // A status report that comes while rows are being inserted or removed
    // (here from a listener of the model) is not lost: the node is repainted
    // once the rows are what the views were told.
    void statusReportedDuringChangeIsRepaintedAfter_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<bool>("removal");
        QTest::newRow("plain, insertion") << false << false;
        QTest::newRow("plain, removal") << false << true;
        QTest::newRow("grouped, insertion") << true << false;
        QTest::newRow("grouped, removal") << true << true;
    }
    void statusReportedDuringChangeIsRepaintedAfter()
    {
        QFETCH(bool, grouped);
        QFETCH(bool, removal);
        Doc doc(grouped);
        fillObjects(doc);
        NestTable* obj = doc.obj();
        NestTable* sub = obj->nestedChild(1, Part)->nestedChild(1, 0);
        QAbstractItemModelTester tester(doc.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList events;
        const QPersistentModelIndex objNode = doc.node(obj);
        const QPersistentModelIndex subNode = doc.node(sub);
        // Both tables report from inside the about-to-be signals, before the rows change.
        auto report = [&] {
            events << "report";
            emit obj->tableStatusChanged(obj);
            emit sub->tableStatusChanged(sub);
        };
        QAbstractItemModel* m = doc.model.get();
        connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, report);
        connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, report);
        connect(m, &QAbstractItemModel::rowsRemoved, this, [&] { events << "rows"; });
        connect(m, &QAbstractItemModel::rowsInserted, this, [&] { events << "rows"; });
        connect(m, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from, const QModelIndex& to) {
            // Only single-node repaints of the two watched nodes are logged.
            if (from == to && from == objNode)
                events << "obj";
            if (from == to && from == subNode)
                events << "sub";
        });
        // Removing row 1 takes o2 and with it sub's node; appending adds row 2.
        if (removal)
            obj->removeRows(1, 1);
        else
            obj->appendRows(1);
        const QString seen = events.join(' ');
        QVERIFY2(events.contains("report"), qPrintable(seen));
        // Nothing is repainted between a report and the end of the change it came in.
        for (int i = 0; i < events.size(); ++i) {
            if (events.at(i) != "report")
                continue;
            const int end = events.indexOf("rows", i);
            QVERIFY2(end > i, qPrintable(seen));
            for (int k = i + 1; k < end; ++k)
                QVERIFY2(events.at(k) != "obj" && events.at(k) != "sub", qPrintable(seen));
        }
        // After the last change, each node once, however many reports came.
        const QStringList after = events.mid(events.indexOf("rows", events.lastIndexOf("report")));
        // sub's node lies in the removed row, so a removal repaints only obj, while an insertion
        // repaints both.
        QVERIFY2(after.count("obj") == 1 && after.count("sub") == (removal ? 0 : 1), qPrintable(seen));
    }

    // An edit repaints single nodes: the edited table's and those of the
    // tables whose status followed it; an edit that changes no status, none.
    void editRepaintsSingleNodes_data() { bothModels_data(); }
    void editRepaintsSingleNodes()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped);
        fillObjects(doc);
        NestTable* sub = doc.obj()->nestedChild(1, Part)->nestedChild(1, 0);
        // With the document marked unmodified, the first edit changes a status.
        doc.holder.setNotModified();
        QSignalSpy changed(doc.model.get(), &QAbstractItemModel::dataChanged);
        sub->setData(0, 0, "5");
        QVERIFY(!changed.isEmpty());
        QSet<void*> nodes;
        for (const QList<QVariant>& args : qAsConst(changed)) {
            QCOMPARE(args.at(0).toModelIndex(), args.at(1).toModelIndex());
            nodes.insert(args.at(0).toModelIndex().internalPointer());
        }
        QVERIFY(nodes.contains(doc.node(sub).internalPointer()));
        QVERIFY(!nodes.contains(doc.node(doc.holder.realChild("One")).internalPointer()));
        changed.clear();
        // The table is already modified and both values are integers, so this edit changes no
        // status.
        sub->setData(0, 0, "6");
        QCOMPARE(changed.size(), 0);
    }

    void statusLook_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("font");
        for (bool grouped : { false, true }) {
            const char* model = grouped ? "grouped " : "plain ";
            // Defaults: invalid back colour and bold, modified text colour, empty back colour and italic.
            QTest::addRow("%sempty", model) << grouped << "empty"
                                            << "#ffffdc"
                                            << ""
                                            << "italic";
            QTest::addRow("%smodified", model) << grouped << "modified"
                                               << ""
                                               << "#0000ff"
                                               << "";
            QTest::addRow("%sinvalid over modified", model) << grouped << "invalid"
                                                            << "#ffdcdc"
                                                            << "#0000ff"
                                                            << "bold";
            QTest::addRow("%sfilled, saved", model) << grouped << "saved"
                                                    << ""
                                                    << ""
                                                    << "";
        }
    }

    void statusLook()
    {
        QFETCH(bool, grouped);
        QFETCH(QString, state);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QString, font);
        Doc doc(grouped);
        NestTable* obj = doc.obj();
        // The empty case leaves Obj with no rows.
        if (state != "empty") {
            obj->appendRows(1);
            // A note without the required name leaves the row invalid.
            obj->setData(0, state == "invalid" ? 1 : 0, "x");
        }
        // Clears the modified flag after Name was filled, so a filled valid table gets no special
        // look.
        if (state == "saved")
            doc.holder.setNotModified();
        const QModelIndex node = doc.node(obj);
        auto colour
            = [](const QVariant& v) { return v.isValid() ? qvariant_cast<QBrush>(v).color().name() : QString(); };
        QCOMPARE(colour(node.data(Qt::BackgroundRole)), background);
        QCOMPARE(colour(node.data(Qt::ForegroundRole)), foreground);
        const QVariant f = node.data(Qt::FontRole);
        // Italic is checked before bold, so one word names the font.
        const QString fontText = !f.isValid()  ? QString()
            : qvariant_cast<QFont>(f).italic() ? QString("italic")
            : qvariant_cast<QFont>(f).bold()   ? QString("bold")
                                               : QString("plain");
        QCOMPARE(fontText, font);
    }

    void toolTips_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("tip");
        const QString status = Key::tipStatus;
        // With no key on, the tooltip is the label path: plain puts the instance label after its
        // table, grouped gives each node its own slash-separated step.
        QTest::newRow("plain, no key: the label path")
            << false << "part" << QStringList() << "Obj-label/Part-label, o2";
        QTest::newRow("grouped, no key: the label path")
            << true << "part" << QStringList() << "G/Obj-label/Part-label/o2";
        // The plain status line has one more field than the grouped one.
        QTest::newRow("plain status of a filled saved table")
            << false << "obj" << QStringList { status } << "Пуст: Нет, Валид: Да, Модиф: Нет, ПустРядВалид: Да";
        QTest::newRow("grouped status of the same table")
            << true << "obj" << QStringList { status } << "Пуст: Нет, Валид: Да, Модиф: Нет";
        // A single key gives its text without a title, empty here since One has no tip.
        QTest::newRow("plain, one key alone even when empty")
            << false << "one" << QStringList { Key::tipInputControl } << "";
        // With several keys each line gets a short title, and the two target paths come on
        // separate lines.
        QTest::newRow("plain, several keys titled")
            << false << "obj" << QStringList { Key::tipInputControl, Key::tipNativePath, Key::tipTargetPaths }
            << "ПЭ: Объекты участка\nРП: Pack/FormTable[2]\nЦП: Doc/Objs/Obj\nDoc/Alt/Obj";
        // toolTips turns on tipNativePathUseName for this case, so the native path names tables
        // instead of numbering them.
        QTest::newRow("plain, nested native path by name")
            << false << "part" << QStringList { Key::tipNativePath, Key::tipUserPath }
            << "ПП: Obj-label/Part-label, o2\nРП: Pack/FormTable[@Name=\"Obj\"]/Row[2]/FormTable[@Name=\"Part\"]";
        // The title shows although only the user path line appears; a group has neither an input
        // tip nor a native path line.
        QTest::newRow("grouped, group without an input tip line")
            << true << "group" << QStringList { Key::tipInputControl, Key::tipUserPath, Key::tipNativePath } << "ПП: G";
        // A kind node shows no target paths, leaving nothing.
        QTest::newRow("grouped, kind node with only target paths: empty")
            << true << "kind" << QStringList { Key::tipTargetPaths } << "";
        // Gives the same status line as the grouped Obj case.
        QTest::newRow("grouped, kind node status")
            << true << "kind" << QStringList { Key::tipInputControl, status } << "Пуст: Нет, Валид: Да, Модиф: Нет";
    }

    void toolTips()
    {
        QFETCH(bool, grouped);
        QFETCH(QString, node);
        QFETCH(QStringList, keys);
        QFETCH(QString, tip);
        Doc doc(grouped);
        fillObjects(doc);
        doc.holder.setNotModified();
        tipKeys(keys);
        // tipUserPathSkipFirst is on in every case; native paths use names only for the part node
        // with the user path key.
        setSettings({ { Key::tipUserPathSkipFirst, true },
            { Key::tipNativePathUseName, node == "part" && keys.contains(Key::tipUserPath) } });
        QModelIndex index;
        if (node == "obj")
            index = doc.node(doc.obj());
        else if (node == "part")
            index = doc.node(doc.obj()->nestedChild(1, Part));
        else if (node == "one")
            index = doc.node(doc.holder.realChild("One"));
        else if (node == "group")
            index = doc.model->index(1, 0);
        else
            index = doc.model->index(Part, 0, doc.node(doc.obj()));
        QVERIFY(index.isValid());
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), tip);
    }

    void lookUps_data() { bothModels_data(); }
    void lookUps()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped);
        // A second plain document with the same definitions; its tables must not be found in doc's
        // model.
        Doc other(false);
        fillObjects(doc);
        fillObjects(other);
        QVERIFY(!doc.node(nullptr).isValid());
        // Tables of another document, at the top and nested, have no node here.
        QVERIFY(!doc.node(other.obj()).isValid());
        QVERIFY(!doc.node(other.obj()->nestedChild(1, Part)->nestedChild(1, 0)).isValid());
        // A table outside any document.
        QObject owner;
        // A table built directly on one of the definitions, owned by a plain QObject, belongs to
        // no holder.
        NestTable loose(static_cast<FormTableControl*>(definitions()->realChildren.at(1)), &owner);
        QVERIFY(!doc.node(&loose).isValid());
        NestTable* sub = doc.obj()->nestedChild(1, Part)->nestedChild(1, 0);
        QCOMPARE(doc.label(sub), grouped ? QString("p2") : QString("Sub-label, p2"));
        if (grouped) {
            // The root tree item has no node, just as the package has none in groupedNodes.
            QVERIFY(!doc.grouped->indexFromItem(doc.tree.get()).isValid());
            QVERIFY(!doc.grouped->indexFromItem(nullptr).isValid());
        }
    }

    void headers_data() { bothModels_data(); }
    void headers()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped);
        QCOMPARE(doc.model->headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant(QString("Название")));
        QCOMPARE(doc.model->headerData(0, Qt::Vertical, Qt::DisplayRole), QVariant(1));
        // Vertical headers count from 1, so section 4 gives 5.
        QCOMPARE(doc.model->headerData(4, Qt::Vertical, Qt::DisplayRole), QVariant(5));
        QVERIFY(!doc.model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // Nodes offer no check boxes.
        QVERIFY(!doc.model->index(0, 0).data(Qt::CheckStateRole).isValid());
    }

    // The sample package as a user sees it in the package dock; with
    // VERDANO_GRAB_DIR set, the pictures are kept there to be looked at.
    void samplePackageLooks_data() { bothModels_data(); }
    void samplePackageLooks()
    {
        QFETCH(bool, grouped);
        Doc doc(grouped, samplePack());
        QAbstractItemModelTester tester(doc.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Loads a sample file that ships with the sources.
        QVERIFY(doc.holder.load(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp")));
        QCOMPARE(mismatch(doc), QString());
        // One table emptied, one edited: the status look shows in the picture.
        NestTable* documents = doc.holder.realChild("Documents");
        // Removing all rows leaves Documents empty, which gives its node a background colour, as
        // statusLook shows for empty tables.
        documents->removeRows(0, documents->rowCount);
        NestTable* plots = doc.holder.realChild("Plots");
        // Appending a character changes the value and marks Plots modified.
        plots->setData(0, 0, plots->data(0, 0).toString() + "0");
        QVERIFY(plots->modified);
        QTreeView view;
        view.setModel(doc.model.get());
        view.expandAll();
        view.resize(420, 560);
        QVERIFY(doc.node(documents).data(Qt::BackgroundRole).isValid());
        const QImage picture = view.grab().toImage();
        QVERIFY(!picture.isNull());
        const QString folder = qEnvironmentVariable("VERDANO_GRAB_DIR");
        if (!folder.isEmpty())
            QVERIFY(picture.save(folder + (grouped ? "/tree-grouped.png" : "/tree-plain.png")));
    }
};

VERDANO_TEST_MAIN(TestHolderTreeModels)
#include "tst_holdertreemodels.moc"
