/*
 * Drives OwnerRowModel and SuggestProxyModel over a four-row dictionary with a key column and a
 * name column. A QAbstractItemModelTester is attached to each, so every signal and index they
 * produce is checked against Qt's model contract while the tests re-point them, filter them and
 * edit their source.
 */
#include "testenvironment.h"

#include "ownerrowmodel.h"
#include "suggestproxymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// Rows 0 to 3 hold the keys 77, 50, 78 and 47; the owner-row tests follow row 2.
QStandardItemModel* dictionary(QObject* parent)
{
    auto* model = new QStandardItemModel(0, 2, parent);
    const QList<QPair<QString, QString>> rows = {
        {"77", "Москва"}, {"50", "Подмосковье"}, {"78", "Санкт-Петербург"}, {"47", "Ленинградская область"}};
    for (const auto& row : rows)
        model->appendRow({new QStandardItem(row.first), new QStandardItem(row.second)});
    return model;
}

} // namespace

// The small models behind dependent selects and the suggestion pop-up keep
// Qt's contract while they are re-pointed, filtered and their source changes.
class TestHelperModels : public QObject
{
    Q_OBJECT

private slots:
    void ownerRowModelFollowsItsSource()
    {
        QObject owner;
        QStandardItemModel* source = dictionary(&owner);
        OwnerRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);

        // The model shows just the one source row it is given, as a flat table: row 2 gives one
        // row of two columns with no children.
        model.setSource(source, 2);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Санкт-Петербург"));
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);

        // A row past the end, a negative row and a null source all give no rows; only a null
        // source also drops the columns.
        model.setSource(source, 4);
        QCOMPARE(model.rowCount(), 0);
        model.setSource(source, -1);
        QCOMPARE(model.rowCount(), 0);
        model.setSource(nullptr, 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void ownerRowModelKeepsItsRowWhileTheSourceChanges()
    {
        auto* source = dictionary(nullptr);
        OwnerRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSource(source, 2);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // The model follows its row itself, not its number: after row 0 is removed and another is
        // inserted, it still shows the row keyed 78, which is back at index 2.
        source->removeRow(0);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Санкт-Петербург"));
        source->insertRow(0, {new QStandardItem("01"), new QStandardItem("Адыгея")});
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("78"));

        // Only an edit to the followed row is passed on as dataChanged; the edit to row 0 leaves
        // the count at one.
        source->item(2, 1)->setText(QStringLiteral("Петербург"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Петербург"));
        source->item(0, 1)->setText(QStringLiteral("Республика Адыгея"));
        QCOMPARE(changed.count(), 1);

        // Removing the followed row empties the model, and deleting the source empties it as well.
        source->removeRow(2);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.index(0, 1).data(), QVariant());

        model.setSource(source, 0);
        QCOMPARE(model.rowCount(), 1);
        delete source;
        QCOMPARE(model.rowCount(), 0);
    }

    void suggestProxyFiltersWithinTheContract()
    {
        QObject owner;
        QStandardItemModel* source = dictionary(&owner);
        SuggestProxyModel proxy;
        proxy.setFilterKeyColumn(1);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(source);
        QCOMPARE(proxy.rowCount(), 4);

        // The filter matches a substring of column 1 regardless of case: "м" and "МОСК" both match
        // Москва and Подмосковье, while "москва" matches only the first.
        proxy.setFilterText(QStringLiteral("м"));
        QCOMPARE(proxy.rowCount(), 2);
        proxy.setFilterText(QStringLiteral("МОСК"));
        QCOMPARE(proxy.rowCount(), 2);
        proxy.setFilterText(QStringLiteral("москва"));
        QCOMPARE(proxy.rowCount(), 1);
        proxy.setFilterText(QStringLiteral("нет такого"));
        QCOMPARE(proxy.rowCount(), 0);
        proxy.setFilterText(QString());
        QCOMPARE(proxy.rowCount(), 4);

        // An active filter also takes in rows added to the source and drops removed ones: the new
        // Московская застава makes three, and removing rows 0 and 1 leaves only it.
        proxy.setFilterText(QStringLiteral("моск"));
        source->appendRow({new QStandardItem("99"), new QStandardItem("Московская застава")});
        QCOMPARE(proxy.rowCount(), 3);
        source->removeRows(0, 2);
        QCOMPARE(proxy.rowCount(), 1);

        proxy.setFilterText(QString());
        // filterColumn and externalValue are set directly and take effect only through
        // updateFiltered; key 78 picks Санкт-Петербург, and clearing the value shows the three
        // rows left.
        proxy.filterColumn = 0;
        proxy.externalValue = QStringLiteral("78");
        proxy.updateFiltered();
        QCOMPARE(proxy.rowCount(), 1);
        QCOMPARE(proxy.index(0, 1).data().toString(), QStringLiteral("Санкт-Петербург"));
        proxy.externalValue = QVariant();
        proxy.updateFiltered();
        QCOMPARE(proxy.rowCount(), 3);
    }
};

VERDANO_TEST_MAIN(TestHelperModels)
#include "tst_helpermodels.moc"
