/*
 * Builds small control trees by hand, with no file reading, and checks how the definition tree
 * links and queries them. Groups are transparent to realChildren and realParent, and nested tables
 * are listed apart from columns. The tests also cover lookups by name and by path, the composition
 * of full paths and labels, required and exclusive flags, bounds on pack selection, and the
 * diagnostic listings. The node and input helpers set the fields each test relies on. Every node
 * is parented at construction, and each tree hangs from a pack list wrapped in keepAlive.
 */
#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "inputcontrol.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "keepalive.h"
#include "testenvironment.h"

#include <QTextStream>

namespace {

// The node is linked into parent by its constructor; the label defaults to the name and the header
// copies the label.
template<typename T>
T* node(AbstractControl* parent, const QString& name, const QString& xpath = QString(), const QString& label = QString())
{
    T* n = new T(parent);
    n->name = name;
    n->xpath = xpath;
    n->label = label.isEmpty() ? name : label;
    n->header = n->label;
    return n;
}

InputControl* input(AbstractControl* parent, const QString& name, InputControl::InputType type = InputControl::InputType::Text,
                    const QString& xpath = QString())
{
    InputControl* n = node<InputControl>(parent, name, xpath);
    n->inputType = type;
    // Records the type in the owning table's inputTypes set; an input with no table above it
    // records nothing.
    if (FormTableControl* table = n->parentFormTableControl())
        table->inputTypes.insert(type);
    return n;
}

PackListControl* newPackList()
{
    return keepAlive(new PackListControl(nullptr));
}

} // namespace

class TestDefinitionTree : public QObject
{
    Q_OBJECT
private slots:
    void groupsAreTransparentForColumns()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        FormTableControl* table = node<FormTableControl>(pack, "T");
        InputControl* a = input(table, "a");
        GroupControl* outer = node<GroupControl>(table, "g1");
        InputControl* b = input(outer, "b");
        GroupControl* inner = node<GroupControl>(outer, "g2");
        InputControl* c = input(inner, "c");
        InputControl* d = input(table, "d");

        // realChildren flattens groups: b and c sit in groups yet count as the table's columns in
        // document order, while children keeps the groups as tree nodes.
        QCOMPARE(table->realChildren, (QList<AbstractControl*>{a, b, c, d}));
        QCOMPARE(table->children, (QList<AbstractControl*>{a, outer, d}));
        QCOMPARE(outer->realChildren, (QList<AbstractControl*>{b}));
        QCOMPARE(outer->children, (QList<AbstractControl*>{b, inner}));
        QCOMPARE(inner->realChildren, (QList<AbstractControl*>{c}));
        // realParent skips groups and goes to the table, while parent is the innermost group.
        QCOMPARE(c->realParent, static_cast<AbstractControl*>(table));
        QCOMPARE(c->parent, static_cast<AbstractControl*>(inner));
        QCOMPARE(pack->realChildren, (QList<AbstractControl*>{table}));
        QCOMPARE(list->realChildren, (QList<AbstractControl*>{pack}));
        QCOMPARE(c->parentFormTableControl(), table);
    }

    void nestedTableInGroup()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        GroupControl* packGroup = node<GroupControl>(pack, "pg");
        FormTableControl* outer = node<FormTableControl>(packGroup, "Objects");
        InputControl* a = input(outer, "a");
        GroupControl* group = node<GroupControl>(outer, "g");
        FormTableControl* nested = node<FormTableControl>(group, "Coords");
        InputControl* x = input(nested, "x");
        InputControl* b = input(outer, "b");

        // The pack's group is transparent too, so the outer table is the pack's only real child.
        QCOMPARE(pack->realChildren, (QList<AbstractControl*>{outer}));
        QCOMPARE(outer->realChildren, (QList<AbstractControl*>{a, b}));
        // A table inside a group inside another table is a nested table of the outer one, not one
        // of its columns.
        QCOMPARE(outer->nestedFormTables, (QList<AbstractControl*>{nested}));
        QCOMPARE(group->realChildren, (QList<AbstractControl*>{nested}));
        QCOMPARE(nested->realChildren, (QList<AbstractControl*>{x}));
        QCOMPARE(nested->realParent, static_cast<AbstractControl*>(outer));
        // indexByNameNested counts only nested tables, so a column name gives -1.
        QCOMPARE(outer->indexByNameNested("Coords"), 0);
        QCOMPARE(outer->indexByNameNested("a"), -1);
        QCOMPARE(pack->findChild(AbstractControl::ControlType::FormTable, "Coords"), nested);
        // An empty name matches the first table found, which is the outer one.
        QCOMPARE(pack->findChild(AbstractControl::ControlType::FormTable, QString()), outer);
        QCOMPARE(pack->findChild(AbstractControl::ControlType::Input, "zz"), nullptr);
    }

    void lookupsByName()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        FormTableControl* table = node<FormTableControl>(pack, "T");
        input(table, "dup");
        input(table, "");
        input(table, "dup");
        // With duplicate names the later one wins, index 2 rather than 0; an empty name never
        // matches, even though the column at index 1 has it.
        QCOMPARE(table->indexByNameReal("dup"), 2);
        QCOMPARE(table->indexByNameReal(""), -1);
        QCOMPARE(table->indexByNameReal("none"), -1);
    }

    void fullXPaths()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        FormTableControl* table = node<FormTableControl>(pack, "T", "A;B");
        // A pack without a path gives one empty path, and a table under it keeps its
        // semicolon-separated alternatives bare.
        QCOMPARE(pack->fullXPathList(), QStringList{QString()});
        QCOMPARE(table->fullXPathList(), (QStringList{"A", "B"}));

        PackControl* rooted = node<PackControl>(list, "R", "Doc;Alt");
        FormTableControl* both = node<FormTableControl>(rooted, "T", "x;y");
        // Alternatives multiply, pack roots first: two roots times two table paths give four.
        QCOMPARE(both->fullXPathList(), (QStringList{"Doc/x", "Doc/y", "Alt/x", "Alt/y"}));
        InputControl* col = input(both, "c", InputControl::InputType::Text, "v");
        // A column inherits all four and appends its own step to each.
        QCOMPARE(col->fullXPathList().size(), 4);
        QCOMPARE(col->fullXPathList().first(), QString("Doc/x/v"));

        FormTableControl* dictionary = node<FormTableControl>(rooted, "Dict", "Dict/Item");
        dictionary->ref = true;
        // A dictionary (ref) table keeps its path as given, without the pack roots: Dict/Item, not
        // Doc/Dict/Item.
        QCOMPARE(dictionary->fullXPathList(), QStringList{"Dict/Item"});
    }

    void findChildByPath()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P", "Doc");
        FormTableControl* dictionary = node<FormTableControl>(pack, "Dict", "Doc/Item");
        dictionary->ref = true;
        FormTableControl* first = node<FormTableControl>(pack, "A", "Item");
        FormTableControl* second = node<FormTableControl>(pack, "B", "Item");
        input(first, "name", InputControl::InputType::Text, "Name");
        InputControl* value = input(first, "value", InputControl::InputType::Text, "Value");
        FormTableControl* unnamed = node<FormTableControl>(pack, "C");
        input(unnamed, "deep", InputControl::InputType::Text, "Other/Deep");

        int row = -7, index = -7, depth = -7;
        // The dictionary's path Doc/Item matches the text too but ref tables are skipped, and A is
        // found before B, which shares its path. [3] gives row 2.
        QCOMPARE(pack->findChild("Doc/Item[3]/Value", false, &row, &index, &depth), first);
        QCOMPARE(row, 2);
        QCOMPARE(index, 1); // the dictionary is skipped but keeps its position
        QCOMPARE(depth, 1);
        Q_UNUSED(second)

        // An unpathed table is matched through its columns.
        QCOMPARE(pack->findChild("Doc/Other[2]/Deep", false, &row, &index, &depth), unnamed);
        QCOMPARE(row, 1);
        QCOMPARE(index, 3);
        QCOMPARE(depth, 2);

        // The column of the innermost table.
        QCOMPARE(first->findChild("Doc/Item[3]/Value", false, &row, &index, nullptr), value);
        QCOMPARE(index, 1);

        row = index = depth = -7;
        // On no match the out parameters are left untouched, so the -7 sentinels survive.
        QCOMPARE(pack->findChild("Elsewhere/Item", false, &row, &index, &depth), nullptr);
        QCOMPARE(row, -7);
        QCOMPARE(index, -7);
        QCOMPARE(depth, -7);
    }

    void labelsAndPaths()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P", "", "План");
        GroupControl* group = node<GroupControl>(pack, "g", "", "Раздел");
        FormTableControl* table = node<FormTableControl>(group, "T", "", "Участок");
        table->required = true;
        table->exclusive = true;
        InputControl* column = input(table, "c");
        column->label = "Площадь";

        // labelText(true) adds * for required and ^ for exclusive; false gives the plain label.
        QCOMPARE(table->labelText(true), QString("Участок*^"));
        QCOMPARE(table->labelText(false), QString("Участок"));
        // The pack's own label path is empty. Across the three flag sets the group label appears
        // only in the first, and the pack label with marks only in the last.
        QCOMPARE(pack->labelPath(false, true, true), QString());
        QCOMPARE(column->labelPath(false, true, true), QString("Раздел/Участок/Площадь"));
        QCOMPARE(column->labelPath(false, true, false), QString("Участок/Площадь"));
        QCOMPARE(column->labelPath(true, false, false), QString("План/Участок*^/Площадь"));
    }

    void requirementAndExclusivity()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        FormTableControl* table = node<FormTableControl>(pack, "T");
        InputControl* direct = input(table, "direct");
        direct->required = true;
        GroupControl* optional = node<GroupControl>(table, "optional");
        InputControl* inOptional = input(optional, "inOptional");
        inOptional->required = true;
        GroupControl* requiredGroup = node<GroupControl>(table, "requiredGroup");
        requiredGroup->required = true;
        InputControl* inRequired = input(requiredGroup, "inRequired");
        inRequired->required = true;

        // A required input straight in the table is absolutely required.
        QVERIFY(direct->absolutelyRequired());
        // A required input in an optional group is only conditionally required, while in a
        // required group it is absolutely required. A group that is not required is not.
        QVERIFY(!inOptional->absolutelyRequired());
        QVERIFY(inRequired->absolutelyRequired());
        QVERIFY(!optional->absolutelyRequired());
        // The optional group holding a required input makes the table report conditionally
        // required children; no group here is exclusive.
        QVERIFY(table->hasConditionalRequiredChildren());
        QVERIFY(!table->hasExclusiveChildren());

        FormTableControl* other = node<FormTableControl>(pack, "U");
        GroupControl* choice = node<GroupControl>(other, "choice");
        choice->exclusive = true;
        InputControl* alone = input(other, "alone");
        alone->exclusive = true; // an input's own flag does not count
        input(choice, "x");
        // An exclusive group makes the table report exclusive children.
        QVERIFY(other->hasExclusiveChildren());
        QVERIFY(!other->hasConditionalRequiredChildren());
        // A required group whose inputs are required reports no conditional requirement.
        QVERIFY(!requiredGroup->hasConditionalRequiredChildren());
        GroupControl* onlyInput = node<GroupControl>(pack, "onlyInput");
        // A group with no children has no exclusive children.
        QVERIFY(!onlyInput->hasExclusiveChildren());
    }

    void columnKinds()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        FormTableControl* table = node<FormTableControl>(pack, "T");
        input(table, "a", InputControl::InputType::Date);
        input(table, "b", InputControl::InputType::Text);
        input(table, "c", InputControl::InputType::Date);
        FormTableControl* nested = node<FormTableControl>(table, "N");
        input(nested, "x", InputControl::InputType::Float);
        // Gives column indexes in realChildren order: a and c are at 0 and 2, and the nested
        // table's x is not counted.
        QCOMPARE(table->inputControlsByType(InputControl::InputType::Date), (QList<int>{0, 2}));
        QCOMPARE(table->inputControlsByType(InputControl::InputType::Guid), QList<int>());
        // The second argument takes nested tables in: Float exists only in N.
        QVERIFY(!table->hasInputControlType(InputControl::InputType::Float, false));
        QVERIFY(table->hasInputControlType(InputControl::InputType::Float, true));
    }

    void currentPackOutOfRange()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P");
        // Indexes outside 0..count-1 give null, and a refused index leaves the pack unloaded.
        QCOMPARE(list->setCurrentPack(-1), nullptr);
        QCOMPARE(list->setCurrentPack(1), nullptr);
        QVERIFY(!pack->loaded);
        QCOMPARE(list->setCurrentPack("missing"), nullptr);
    }

    void diagnosticListing()
    {
        PackListControl* list = newPackList();
        PackControl* pack = node<PackControl>(list, "P", "Doc");
        GroupControl* group = node<GroupControl>(pack, "g");
        node<FormTableControl>(group, "T", "Item");
        QString real, grouped;
        QTextStream realOut(&real), groupedOut(&grouped);
        pack->printPropsReal(realOut, true);
        pack->printPropsGrouped(groupedOut, true);
        realOut.flush();
        groupedOut.flush();
        // One tab-indented line per real node with tab-separated fields; the group g is absent
        // here, and T's last field is its full path Doc/Item.
        QCOMPARE(real, QString("\tPack\tP\tP\tDoc\tDoc\n\t\tFormTable\tT\tT\tItem\tDoc/Item\n"));
        // The grouped listing keeps the group as its own line at its depth.
        QVERIFY(grouped.contains("\t\tGroup\tg\tg\t\tDoc\tРОД:P|P\n"));
    }
};

VERDANO_TEST_MAIN(TestDefinitionTree)
#include "tst_definitiontree.moc"
