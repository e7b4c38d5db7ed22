/*
 * Tests DefMapTableModel, a one-column list over a vector of DefPolygon objects bound with setMap,
 * whose edits write through to that vector. objectsNamed builds the vector from designations, and
 * shown reads back what the model displays. The tests cover the list's shape, headers and flags,
 * the marking of duplicate designations with a background brush, renaming through setData and the
 * signals it emits, and rebinding after the vector is sorted, cleared or replaced while a view
 * watches the model. Most tests attach QAbstractItemModelTester, so every row change must also be
 * reported correctly.
 */
#include "defmaptablemodel.h"
#include "objectordering.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QListView>
#include <QSignalSpy>

namespace {

QVector<DefPolygon> objectsNamed(const QStringList& defs)
{
    QVector<DefPolygon> objects;
    for (const QString& def : defs) {
        DefPolygon object;
        object.def = def;
        objects.append(object);
    }
    return objects;
}

QStringList shown(const DefMapTableModel& model)
{
    QStringList defs;
    for (int r = 0; r < model.rowCount(); ++r)
        defs.append(model.data(model.index(r, 0)).toString());
    return defs;
}

} // namespace

class TestDefMapTableModel : public QObject
{
    Q_OBJECT
private slots:
    void list()
    {
        QVector<DefPolygon> objects = objectsNamed({":ЗУ1", ":ЗУ2"});
        DefMapTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        model.setMap(&objects);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 1);
        // The list is flat: a valid index has no child rows.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(shown(model), QStringList({":ЗУ1", ":ЗУ2"}));
        QCOMPARE(model.data(model.index(1, 0), Qt::EditRole), QVariant(":ЗУ2"));
        QVERIFY(!model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
        QCOMPARE(model.headerData(0, Qt::Horizontal), QVariant("N"));
        // Vertical headers count from one, so row 1 shows 2.
        QCOMPARE(model.headerData(1, Qt::Vertical), QVariant(2));
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        // Binding nullptr leaves the model empty.
        model.setMap(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void duplicates_data()
    {
        QTest::addColumn<QStringList>("defs");
        QTest::addColumn<QString>("marks");
        QTest::newRow("none") << QStringList({"a", "b"}) << "..";
        QTest::newRow("exact") << QStringList({"a", "b", "a"}) << "x.x";
        // Designations that differ only in letter case count as duplicates, and every occurrence
        // is marked, not only the later ones.
        QTest::newRow("letter case") << QStringList({":ЗУ1", ":зу1", ":ЗУ2"}) << "xx.";
        // Empty designations are never marked as duplicates of each other.
        QTest::newRow("empty designations") << QStringList({"", ""}) << "..";
    }
    void duplicates()
    {
        QFETCH(QStringList, defs);
        QFETCH(QString, marks);
        QVector<DefPolygon> objects = objectsNamed(defs);
        DefMapTableModel model;
        model.setMap(&objects);
        QString result;
        for (int r = 0; r < model.rowCount(); ++r) {
            const bool duplicate = model.isDuplicateDef(r);
            const QVariant brush = model.data(model.index(r, 0), Qt::BackgroundRole);
            // Only duplicate rows carry a background, and its colour is checked.
            QCOMPARE(brush.isValid(), duplicate);
            if (duplicate)
                QCOMPARE(brush.value<QBrush>().color(), QColor(255, 220, 220));
            result += duplicate ? QLatin1Char('x') : QLatin1Char('.');
        }
        QCOMPARE(result, marks);
        // Rows outside the list are reported as not duplicated rather than failing.
        QVERIFY(!model.isDuplicateDef(-1));
        QVERIFY(!model.isDuplicateDef(defs.size()));
    }

    void rename()
    {
        QVector<DefPolygon> objects = objectsNamed({"a", "b", "c"});
        DefMapTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMap(&objects);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Writing the same text back, or writing under DisplayRole, is refused and emits nothing.
        QVERIFY(!model.setData(model.index(1, 0), "b"));
        QVERIFY(!model.setData(model.index(1, 0), "x", Qt::DisplayRole));
        QCOMPARE(changed.count(), 0);

        QVERIFY(model.setData(model.index(1, 0), "A"));
        QCOMPARE(objects.at(1).def, QString("A"));
        // Renaming "b" to "A" makes it a case-insensitive duplicate of "a": one signal covers the
        // renamed cell's display and edit roles, and a second spans rows 0 to 2 for
        // BackgroundRole, since any row's mark may change.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({Qt::DisplayRole, Qt::EditRole}));
        QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.at(1).at(1).toModelIndex(), model.index(2, 0));
        QCOMPARE(changed.at(1).at(2).value<QVector<int>>(), QVector<int>({Qt::BackgroundRole}));
        QVERIFY(model.isDuplicateDef(0));
        QVERIFY(model.isDuplicateDef(1));

        // Renaming row 0 to "z" removes the duplicate, so row 1 loses its mark.
        QVERIFY(model.setData(model.index(0, 0), "z"));
        QVERIFY(!model.isDuplicateDef(1));
    }

    // Sorting, clearing and refilling the dialog's vector, each followed by binding again.
    void followsTheObjects()
    {
        QVector<DefPolygon> objects = objectsNamed({":ЗУ10", "A5", ":зу2", ":ЗУ"});
        DefMapTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QListView view;
        view.setModel(&model);
        view.show();
        model.setMap(&objects);
        // Row 3 is made current so that later rebinding happens while the view holds a current
        // index.
        view.setCurrentIndex(model.index(3, 0));

        // The expected order puts 2 before 10, ignores letter case, and puts "A5" last.
        sortObjects(objects);
        // setMap is called again after each change to the vector, and the model tester checks the
        // reset each time.
        model.setMap(&objects);
        QCOMPARE(shown(model), QStringList({":ЗУ", ":зу2", ":ЗУ10", "A5"}));

        objects.clear();
        model.setMap(&objects);
        QCOMPARE(model.rowCount(), 0);
        objects = objectsNamed({"x"});
        model.setMap(&objects);
        QCOMPARE(shown(model), QStringList({"x"}));
        // Painting the view once makes it read every row of the rebound model.
        view.grab();
    }
};

VERDANO_TEST_MAIN(TestDefMapTableModel)
#include "tst_defmaptablemodel.moc"
