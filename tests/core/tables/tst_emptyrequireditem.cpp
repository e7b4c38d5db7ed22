/*
 * Checks EmptyRequiredItem, a tree built over a form-table definition that records which items are
 * still empty and decides which must be filled. makeDefinition gives one definition with required,
 * conditionally required, optional, exclusive and nested-table items. Tests mark items filled with
 * setNotEmptyChild, then ask for requirement, for the first empty required item, or for exclusive
 * items filled together. Marking reaches the parents, and resetEmpty returns the whole tree to
 * empty. Each test builds a fresh root from a fresh definition.
 */
#include "statustrees.h"
#include "testenvironment.h"

#include "emptyrequireditem.h"

#include <QTextStream>
#include <QtTest>

using namespace TableTrees;

namespace {

// T: A* | Opt (B*, C) | Need* (D*) | Sub* nested (S) | X^ (E, F)
FormTableControl* makeDefinition()
{
    // In the legend above, * marks a required item and ^ an exclusive one; for input, the fourth
    // argument is the required flag.
    FormTableControl* table = formTable(pack(), "T");
    input(table, "A", InputControl::InputType::Text, true);
    GroupControl* optional = group(table, "Opt");
    input(optional, "B", InputControl::InputType::Text, true);
    input(optional, "C");
    GroupControl* needed = group(table, "Need", true);
    input(needed, "D", InputControl::InputType::Text, true);
    FormTableControl* sub = formTable(table, "Sub");
    sub->required = true;
    input(sub, "S");
    GroupControl* exclusive = group(table, "X", false, true);
    input(exclusive, "E");
    input(exclusive, "F");
    initTree(table);
    return table;
}

// Keeps the order of the list, so comparisons also check the order of the children.
QStringList names(const QList<EmptyRequiredItem*>& items)
{
    QStringList result;
    for (const EmptyRequiredItem* item : items)
        result << item->control->name;
    return result;
}

// The stream buffers what it writes, so it is flushed before the string is returned.
QString dump(const EmptyRequiredItem& item)
{
    QString text;
    QTextStream stream(&text);
    item.printPropsGrouped(stream);
    stream.flush();
    return text;
}

} // namespace

class TestEmptyRequiredItem : public QObject
{
    Q_OBJECT
private slots:
    void followsGroupsAndStopsAtNestedTables()
    {
        EmptyRequiredItem root(makeDefinition(), nullptr);
        QCOMPARE(names(root.children), (QStringList { "A", "Opt", "Need", "Sub", "X" }));
        QCOMPARE(root.children.at(1)->parent, &root);
        QCOMPARE(names(root.children.at(1)->children), (QStringList { "B", "C" }));
        // The nested table's own columns belong to its own table.
        QVERIFY(root.children.at(3)->children.isEmpty());
        // One row per item, tab-indented by depth: kind, name, label (with * for required and ^
        // for exclusive), then two flags. With nothing filled, the first flag is 1 on every row.
        // The second is 1 exactly for A, Need, D and Sub, the items the requirement rows treat as
        // required while nothing is filled.
        QCOMPARE(dump(root),
            QString("FormTable\tT\tT-label\t1\t0\n"
                    "\tInput\tA\tA*\t1\t1\n"
                    "\tGroup\tOpt\tOpt\t1\t0\n"
                    "\t\tInput\tB\tB*\t1\t0\n"
                    "\t\tInput\tC\tC\t1\t0\n"
                    "\tGroup\tNeed\tNeed*\t1\t1\n"
                    "\t\tInput\tD\tD*\t1\t1\n"
                    "\tFormTable\tSub\tSub-label*\t1\t1\n"
                    "\tGroup\tX\tX^\t1\t0\n"
                    "\t\tInput\tE\tE\t1\t0\n"
                    "\t\tInput\tF\tF\t1\t0\n"));
    }

    // Filling B marks B, its group Opt and the root as not empty. It leaves B's sibling C and the
    // unrelated group Need empty. resetEmpty then clears the whole tree, not only the root.
    void marksChainsAndResets()
    {
        EmptyRequiredItem root(makeDefinition(), nullptr);
        root.setNotEmptyChild("B");
        EmptyRequiredItem* b = root.findChild("B");
        QVERIFY(!b->empty);
        QVERIFY(!b->parent->empty);
        QVERIFY(!root.empty);
        QVERIFY(root.findChild("C")->empty);
        QVERIFY(root.findChild("Need")->empty);
        root.resetEmpty();
        QVERIFY(root.empty);
        QVERIFY(b->empty);
        QVERIFY(b->parent->empty);
    }

    // findChild matches the item itself and searches into groups, but not into a nested table.
    // Marking an unknown name changes nothing.
    void findsByName()
    {
        EmptyRequiredItem root(makeDefinition(), nullptr);
        QCOMPARE(root.findChild("T"), &root);
        QCOMPARE(root.findChild("D")->control->name, QString("D"));
        QVERIFY(!root.findChild("S")); // inside the nested table
        QVERIFY(!root.findChild("nothing"));
        root.setNotEmptyChild("nothing");
        QVERIFY(root.empty);
    }

    // Marking by control pointer picks that control's item even when names repeat or are empty.
    // The top-level Same is marked without touching the group's Same, and the nameless input
    // without touching the unnamed group.
    void marksTheItemOfAColumnWhateverItsName()
    {
        FormTableControl* table = formTable(pack(), "T");
        GroupControl* unnamed = group(table, "");
        input(unnamed, "Same");
        InputControl* second = input(table, "Same");
        InputControl* nameless = input(table, "");
        initTree(table);
        EmptyRequiredItem root(table, nullptr);

        root.setNotEmptyChild(second);
        QVERIFY(root.children.at(0)->empty);
        QVERIFY(!root.children.at(1)->empty);

        root.resetEmpty();
        root.setNotEmptyChild(nameless);
        QVERIFY(root.children.at(0)->empty);
        QVERIFY(!root.children.at(2)->empty);

        // By name the first item of that name is taken, the group's child here.
        root.resetEmpty();
        root.setNotEmptyChild("Same");
        QVERIFY(!root.children.at(0)->children.at(0)->empty);
        QVERIFY(root.children.at(1)->empty);
    }

    // B is required only while something else in its group Opt is filled, so filling C makes it
    // required. D is required because both D and its group are. Sub is a required nested table,
    // taken as a whole.
    void requirement_data()
    {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("required");

        QTest::newRow("absolutely required input") << QStringList() << "A" << true;
        QTest::newRow("required group and its input") << QStringList() << "D" << true;
        QTest::newRow("conditional, group empty") << QStringList() << "B" << false;
        QTest::newRow("conditional, group partly filled") << QStringList { "C" } << "B" << true;
        QTest::newRow("optional input") << QStringList { "C" } << "C" << false;
        QTest::newRow("required nested table") << QStringList() << "Sub" << true;
        QTest::newRow("unknown name") << QStringList { "C" } << "nothing" << false;
    }

    void requirement()
    {
        QFETCH(QStringList, filled);
        QFETCH(QString, item);
        QFETCH(bool, required);
        EmptyRequiredItem root(makeDefinition(), nullptr);
        for (const QString& name : filled)
            root.setNotEmptyChild(name);
        QCOMPARE(root.isRequiredChild(item), required);
    }

    void rootRequirementIsItsOwn()
    {
        FormTableControl* table = makeDefinition();
        EmptyRequiredItem root(table, nullptr);
        // isRequired reads the table's flag on each call, so a change made after construction
        // shows at once.
        QVERIFY(!root.isRequired());
        table->required = true;
        QVERIFY(root.isRequired());
        table->required = false;
    }

    // The search runs in pre-order over required items that are still empty. First comes A. Once A
    // is filled, the group Need comes next, since it precedes its child D. Filling C makes B
    // required, and Opt precedes Need, so B is next. After B and D only Sub is left, and after Sub
    // nothing.
    void firstEmptyRequiredChildInPreOrder()
    {
        EmptyRequiredItem root(makeDefinition(), nullptr);
        QCOMPARE(root.findFirstEmptyRequiredChild()->control->name, QString("A"));
        root.setNotEmptyChild("A");
        QCOMPARE(root.findFirstEmptyRequiredChild()->control->name, QString("Need"));
        root.setNotEmptyChild("C");
        QCOMPARE(root.findFirstEmptyRequiredChild()->control->name, QString("B"));
        root.setNotEmptyChild("B");
        root.setNotEmptyChild("D");
        QCOMPARE(root.findFirstEmptyRequiredChild()->control->name, QString("Sub"));
        root.setNotEmptyChild("Sub");
        QVERIFY(!root.findFirstEmptyRequiredChild());
        // The item itself is not among the candidates.
        EmptyRequiredItem* need = root.findChild("Need");
        need->resetEmpty();
        QCOMPARE(need->findFirstEmptyRequiredChild()->control->name, QString("D"));
    }

    // An exclusive item is listed when more than one of its children is filled, in pre-order. With
    // only O1 filled, Outer has one filled child and T has one (Outer), so nothing is listed.
    // Adding O2, I1 and P gives T two (P and Outer) and Outer three (Inner, O1 and O2), while
    // Inner has one. Calls append to the list, so it is cleared before I2 gives Inner its second
    // filled child.
    void exclusiveItemsFilledTogether()
    {
        FormTableControl* table = formTable(pack(), "T");
        table->exclusive = true;
        input(table, "P");
        GroupControl* outer = group(table, "Outer", false, true);
        GroupControl* inner = group(outer, "Inner", false, true);
        input(inner, "I1");
        input(inner, "I2");
        input(outer, "O1");
        input(outer, "O2");
        initTree(table);
        EmptyRequiredItem root(table, nullptr);

        QList<EmptyRequiredItem*> list;
        root.setNotEmptyChild("O1");
        root.findExclusiveFilledChildren(list);
        QVERIFY(list.isEmpty());

        // Three filled children list their group once; the root counts too.
        root.setNotEmptyChild("O2");
        root.setNotEmptyChild("I1");
        root.setNotEmptyChild("P");
        root.findExclusiveFilledChildren(list);
        QCOMPARE(names(list), (QStringList { "T", "Outer" }));

        list.clear();
        root.setNotEmptyChild("I2");
        root.findExclusiveFilledChildren(list);
        QCOMPARE(names(list), (QStringList { "T", "Outer", "Inner" }));
    }
};

VERDANO_TEST_MAIN(TestEmptyRequiredItem)
#include "tst_emptyrequireditem.moc"
