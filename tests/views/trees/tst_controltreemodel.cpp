/*
 * Checks the control tree model over a small fixed set of definitions. It covers the top rows and
 * the rows under table A for each mix of the whole-tree and nested-table flags, the four columns
 * and their headers, drawing the sample package, the node images in the resources, and a model
 * with no root. The definitions are built once in a static lambda and shared by every test, so no
 * test may change them. flags and sampleStructure run the model under QAbstractItemModelTester,
 * which fails the test through QtTest on any inconsistent answer or signal.
 */
#include "../core/statustrees.h"
#include "samplepack.h"
#include "testenvironment.h"

#include "controltreemodel.h"

#include <QAbstractItemModelTester>
#include <QTreeView>
#include <QtTest>

using namespace TableTrees;

namespace {

// P: G (A (three inputs, one with two target paths; nested N (one input)), B), C
PackControl* definitions()
{
    // Built on the first call and kept for the whole run; initTree is called only after every
    // control is attached.
    static PackControl* root = [] {
        PackControl* root = pack("P");
        root->xpath = "Doc";
        GroupControl* g = group(root, "G");
        FormTableControl* a = formTable(g, "A");
        a->xpath = "Items/Item";
        InputControl* first = input(a, "A1", InputControl::InputType::Text, true);
        // Two target paths joined by a semicolon; the columns test expects each prefixed with the
        // package and table paths, giving Doc/Items/Item/Name;Doc/Items/Item/@name.
        first->xpath = "Name;@name";
        input(a, "A2");
        // N sits between A2 and A3 among A's children, so the whole tree lists it third, while the
        // real tree with nested tables lists it after A3.
        FormTableControl* nested = formTable(a, "N");
        input(nested, "N1");
        input(a, "A3");
        input(formTable(g, "B"), "B1");
        input(formTable(root, "C"), "C1");
        initTree(root);
        return root;
    }();
    return root;
}

// The rows below a node as "kind name" texts.
QStringList rows(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    // Column 0 holds the kind text and column 1 the name, joined with a space; one string per row
    // of parent, the top level when parent is invalid.
    QStringList result;
    for (int r = 0; r < model.rowCount(parent); ++r)
        result << model.index(r, 0, parent).data().toString() + " " + model.index(r, 1, parent).data().toString();
    return result;
}

} // namespace

class TestControlTreeModel : public QObject
{
    Q_OBJECT
private slots:
    void flags_data()
    {
        // top is the expected rows of the root, belowA those under table A.
        QTest::addColumn<bool>("wholeTree");
        QTest::addColumn<bool>("withNested");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("belowA");
        // The whole tree keeps group nodes, so A sits under G and only G and C are at the top.
        QTest::newRow("whole tree") << true << false << QStringList { "Группа G", "Таблица C" }
                                    << QStringList { "Элемент A1", "Элемент A2", "Таблица N", "Элемент A3" };
        // The flag for nested tables concerns the real tree only.
        QTest::newRow("whole tree, with nested")
            << true << true << QStringList { "Группа G", "Таблица C" }
            << QStringList { "Элемент A1", "Элемент A2", "Таблица N", "Элемент A3" };
        // The real tree drops groups: A and B of group G rise to the top beside C, and without the
        // nested flag N is left out under A.
        QTest::newRow("real tree") << false << false << QStringList { "Таблица A", "Таблица B", "Таблица C" }
                                   << QStringList { "Элемент A1", "Элемент A2", "Элемент A3" };
        // With the nested flag, N comes after all of A's inputs rather than in its place in the
        // definitions.
        QTest::newRow("real tree, with nested")
            << false << true << QStringList { "Таблица A", "Таблица B", "Таблица C" }
            << QStringList { "Элемент A1", "Элемент A2", "Элемент A3", "Таблица N" };
    }

    void flags()
    {
        QFETCH(bool, wholeTree);
        QFETCH(bool, withNested);
        QFETCH(QStringList, top);
        QFETCH(QStringList, belowA);
        ControlTreeModel model(definitions(), wholeTree, withNested, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows(model), top);
        // A is the first child of G in the whole tree and the first top row in the real tree.
        const QModelIndex a = wholeTree ? model.index(0, 0, model.index(0, 0)) : model.index(0, 0);
        // Reading column 1 of A's row through its parent confirms that the chosen index really is
        // A.
        QCOMPARE(model.index(0, 1, a.parent()).data().toString(), QString("A"));
        QCOMPARE(rows(model, a), belowA);
        // Top-level rows must report an invalid parent.
        for (int r = 0; r < model.rowCount(); ++r)
            QVERIFY(!model.parent(model.index(r, 0)).isValid());
        // Every node finds its way back to its parent, the nested table included.
        for (int r = 0; r < model.rowCount(a); ++r) {
            // A child's column 0 and column 3 both lead back to A's column 0, so the parent does
            // not depend on the child's column.
            QCOMPARE(model.parent(model.index(r, 0, a)), a.sibling(a.row(), 0));
            QCOMPARE(model.parent(model.index(r, 3, a)), a.sibling(a.row(), 0));
        }
        // One past the last row yields an invalid index.
        QVERIFY(!model.index(model.rowCount(a), 0, a).isValid());
    }

    void columns()
    {
        // The real tree with nested tables puts A at top row 0, with A1 as its first child.
        ControlTreeModel model(definitions(), false, true, nullptr);
        QCOMPARE(model.columnCount(), 4);
        const QModelIndex a = model.index(0, 0);
        const QModelIndex first = model.index(0, 0, a);
        QCOMPARE(first.data().toString(), QString("Элемент"));
        QCOMPARE(first.sibling(0, 1).data().toString(), QString("A1"));
        // Label with the required mark, as the definition gives it.
        QCOMPARE(first.sibling(0, 2).data().toString(),
            definitions()->realChildren.at(0)->realChildren.at(0)->labelText(true));
        // The label differs from the bare name, so column 2 does not just repeat column 1.
        QVERIFY(first.sibling(0, 2).data().toString() != QString("A1"));
        // Each of A1's two target paths gets the package path Doc and the table path Items/Item in
        // front, and the two are joined with a semicolon.
        QCOMPARE(first.sibling(0, 3).data().toString(), QString("Doc/Items/Item/Name;Doc/Items/Item/@name"));
        // Tooltip and edit roles return the same paths text as the display role.
        QCOMPARE(first.sibling(0, 3).data(Qt::ToolTipRole), first.sibling(0, 3).data(Qt::DisplayRole));
        QCOMPARE(first.sibling(0, 3).data(Qt::EditRole), first.sibling(0, 3).data(Qt::DisplayRole));
        // Column 0 of an input gives no icon.
        QVERIFY(!first.data(Qt::DecorationRole).isValid());
        // Only columns 0 to 3 exist.
        QVERIFY(!model.index(0, 4, a).isValid());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Тип контрола"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Наименование"));
        QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Заголовок"));
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Пути"));
        QVERIFY(!model.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
        // Vertical headers number rows from 1.
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::DisplayRole), QVariant(1));
        // A header gives nothing for the tooltip role.
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void sampleStructure_data()
    {
        QTest::addColumn<bool>("wholeTree");
        QTest::addColumn<bool>("withNested");
        QTest::newRow("whole") << true << false;
        QTest::newRow("real") << false << false;
        QTest::newRow("real with nested") << false << true;
    }

    void sampleStructure()
    {
        QFETCH(bool, wholeTree);
        QFETCH(bool, withNested);
        // The sample package is a larger definition set; this test only checks that each flag mix
        // builds, draws fully expanded without a tester failure, and has rows.
        ControlTreeModel model(samplePack(), wholeTree, withNested, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTreeView view;
        view.setModel(&model);
        // expandAll makes the view ask for every node, so the tester sees the whole tree queried.
        view.expandAll();
        QVERIFY(!view.grab().isNull());
        QVERIFY(model.rowCount() > 0);
    }

    // Any program that links the views has the images, whether or not it
    // draws a tree.
    void imagesAreThere()
    {
        // Resource paths have the form :/images/<name>.png; a null image means that resource is
        // absent.
        for (const char* name : { "Group", "Table-Dictionary", "Table-Normal", "Table-One", "Table-Spatial" })
            QVERIFY2(!QImage(QString(":/images/%1.png").arg(name)).isNull(), name);
    }

    void nullRoot()
    {
        // With no root the model is empty and makes no index, whatever the flags.
        ControlTreeModel model(nullptr, false, true, nullptr);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
    }
};

VERDANO_TEST_MAIN(TestControlTreeModel)
#include "tst_controltreemodel.moc"
