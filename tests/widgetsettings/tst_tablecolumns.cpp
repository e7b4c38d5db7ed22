/*
 * Tests the column-width helpers in tablecolumns.h with table and tree views over small one-row
 * item models. Each test starts from empty settings. A read test stores a width list under
 * TableColumns/<subgroup>/<key>, sets every column to 57 pixels, calls tableColumnsRead and
 * compares its result and the widths it leaves. Other tests write widths and read them back, keep
 * subgroups apart, and check that a view with no columns, no model or an empty key neither reads
 * nor writes. The last test checks how tableColumnsResizeToContents treats a cap on column width.
 */
#include "testenvironment.h"

#include "tablecolumns.h"

#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// A model of the given width; column c holds one item whose contents want the given width.
std::unique_ptr<QStandardItemModel> makeModel(const QList<int>& contentWidths)
{
    // One row with one column per entry; the sizeHint width of each item is the width resizing to
    // contents has to reach.
    auto model = std::make_unique<QStandardItemModel>(1, contentWidths.size());
    for (int c = 0; c < contentWidths.size(); ++c) {
        auto* item = new QStandardItem(QStringLiteral("x"));
        item->setSizeHint(QSize(contentWidths.at(c), 20));
        model->setItem(0, c, item);
    }
    return model;
}

// Every column asks for 20 pixels, well below the 57 that presetWidths sets, so these contents
// never decide a width in the read tests.
std::unique_ptr<QStandardItemModel> makeModel(int columns)
{
    QList<int> widths;
    for (int c = 0; c < columns; ++c)
        widths.append(20);
    return makeModel(widths);
}

template <typename View> QList<int> widthsOf(View* view)
{
    QList<int> widths;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        widths.append(view->columnWidth(c));
    return widths;
}

// Every column at 57 pixels (above the header's minimum), so a width that was applied shows.
template <typename View> void presetWidths(View* view)
{
    for (int c = 0; c < view->model()->columnCount(); ++c)
        view->setColumnWidth(c, 57);
}

QHeaderView* headerOf(QTableView* view)
{
    return view->horizontalHeader();
}

QHeaderView* headerOf(QTreeView* view)
{
    return view->header();
}

template <typename View> void checkRead(const QVariant& stored, int columns, bool result, const QList<int>& widths)
{
    // Each data row starts with no stored widths, whatever an earlier row left behind.
    QSettings().remove(QStringLiteral("TableColumns"));
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("TableColumns/Pack1/Kind"), stored);
    auto model = makeModel(columns);
    View view;
    view.setModel(model.get());
    // A stretched last section would take its width from the viewport, so the compared widths
    // would no longer be the ones read.
    headerOf(&view)->setStretchLastSection(false);
    presetWidths(&view);
    QCOMPARE(tableColumnsRead(&view, QStringLiteral("Kind"), QStringLiteral("Pack1")), result);
    QCOMPARE(widthsOf(&view), widths);
}

QVariantList ints(std::initializer_list<int> values)
{
    QVariantList list;
    for (int v : values)
        list.append(v);
    return list;
}

} // namespace

class TestTableColumns : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no test sees keys written by another.
    void init() { QSettings().clear(); }

    void read_data();
    void read();
    void writeThenRead();
    void subGroupsStayApart();
    void viewWithoutColumns();
    void viewWithoutModel();
    void resizeToContents_data();
    void resizeToContents();
};

void TestTableColumns::read_data()
{
    QTest::addColumn<bool>("tree");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("widths");

    // Every row runs once for each view kind, so both headerOf overloads and both views are
    // covered with the same expectations.
    for (bool tree : { false, true }) {
        const QByteArray kind = tree ? "tree: " : "table: ";
        // The prefix keeps the tags of the two passes apart, and every row gets the tree flag as
        // its first value.
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow((kind + name).constData()) << tree; };
        row("all listed") << QVariant(ints({ 120, 80, 60 })) << 3 << true << QList<int> { 120, 80, 60 };
        // The read expectations: widths go to columns in list order, a column past the end of the
        // list keeps 57, and extra entries are ignored.
        row("shorter list") << QVariant(ints({ 120, 80 })) << 3 << true << QList<int> { 120, 80, 57 };
        row("longer list") << QVariant(ints({ 120, 80, 60, 90 })) << 2 << true << QList<int> { 120, 80 };
        // Reading stops at the first entry that is not positive, so 90 is not applied to the
        // fourth column, but the read still succeeds because earlier columns took widths.
        row("third entry zero") << QVariant(ints({ 120, 80, 0, 90 })) << 4 << true << QList<int> { 120, 80, 57, 57 };
        // A first entry that is not positive applies nothing and reports false, just as when
        // nothing is stored or the list is empty.
        row("first entry zero") << QVariant(ints({ 0, 80, 60 })) << 3 << false << QList<int> { 57, 57, 57 };
        row("negative first entry") << QVariant(ints({ -5, 80 })) << 2 << false << QList<int> { 57, 57 };
        row("nothing stored") << QVariant() << 2 << false << QList<int> { 57, 57 };
        row("empty list") << QVariant(QVariantList()) << 2 << false << QList<int> { 57, 57 };
        // Text entries are converted, and "abc", which is not a number, ends the read after 70.
        row("widths as texts") << QVariant(QStringList { "70", "abc", "50" }) << 3 << true << QList<int> { 70, 57, 57 };
        row("one column") << QVariant(ints({ 140 })) << 1 << true << QList<int> { 140 };
    }
}

void TestTableColumns::read()
{
    QFETCH(bool, tree);
    QFETCH(QVariant, stored);
    QFETCH(int, columns);
    QFETCH(bool, result);
    QFETCH(QList<int>, widths);
    if (tree)
        checkRead<QTreeView>(stored, columns, result, widths);
    else
        checkRead<QTableView>(stored, columns, result, widths);
}

void TestTableColumns::writeThenRead()
{
    auto model = makeModel(3);
    QTableView view;
    view.setModel(model.get());
    view.setColumnWidth(0, 150);
    view.setColumnWidth(1, 45);
    view.setColumnWidth(2, 210);
    tableColumnsWrite(&view, QStringLiteral("CertInfo"), QString());
    QCOMPARE(readStoredColumnWidths(QStringLiteral("CertInfo"), QString()), (QList<int> { 150, 45, 210 }));

    // Stored in a fresh settings object too, so the next run finds them.
    QSettings settings;
    QVERIFY(settings.contains(QStringLiteral("TableColumns/CertInfo")));

    // Written by a table and read by a tree: the stored list does not depend on the kind of view.
    QTreeView other;
    other.setModel(model.get());
    presetWidths(&other);
    QVERIFY(tableColumnsRead(&other, QStringLiteral("CertInfo"), QString()));
    QCOMPARE(widthsOf(&other), (QList<int> { 150, 45, 210 }));
}

void TestTableColumns::subGroupsStayApart()
{
    auto model = makeModel(2);
    QTableView view;
    view.setModel(model.get());
    view.setColumnWidth(0, 100);
    view.setColumnWidth(1, 101);
    tableColumnsWrite(&view, QStringLiteral("Parcels"), QStringLiteral("MezhevoiPlan"));
    view.setColumnWidth(0, 200);
    view.setColumnWidth(1, 201);
    // Same key, different subgroup: the second write must not overwrite the first.
    tableColumnsWrite(&view, QStringLiteral("Parcels"), QStringLiteral("TechPlan"));

    QTableView reader;
    reader.setModel(model.get());
    QVERIFY(tableColumnsRead(&reader, QStringLiteral("Parcels"), QStringLiteral("MezhevoiPlan")));
    QCOMPARE(widthsOf(&reader), (QList<int> { 100, 101 }));
    QVERIFY(tableColumnsRead(&reader, QStringLiteral("Parcels"), QStringLiteral("TechPlan")));
    QCOMPARE(widthsOf(&reader), (QList<int> { 200, 201 }));
    // Only the subgroup entries exist, so a read with no subgroup finds nothing.
    QVERIFY(!tableColumnsRead(&reader, QStringLiteral("Parcels"), QString()));
}

void TestTableColumns::viewWithoutColumns()
{
    QSettings().setValue(QStringLiteral("TableColumns/P/Kind"), ints({ 100 }));
    auto model = makeModel(0);
    QTableView view;
    view.setModel(model.get());
    // The stored entry exists, but a view with no columns reports false and must leave it
    // unchanged.
    QVERIFY(!tableColumnsRead(&view, QStringLiteral("Kind"), QStringLiteral("P")));
    tableColumnsWrite(&view, QStringLiteral("Empty"), QStringLiteral("P"));
    QVERIFY(!QSettings().contains(QStringLiteral("TableColumns/P/Empty")));
    QCOMPARE(QSettings().value(QStringLiteral("TableColumns/P/Kind")).toList(), ints({ 100 }));

    // An empty key is neither read nor written either.
    auto wide = makeModel(2);
    view.setModel(wide.get());
    // Two columns now, so only the empty key can be the reason nothing is written.
    tableColumnsWrite(&view, QString(), QStringLiteral("P"));
    QCOMPARE(QSettings().allKeys(), QStringList { QStringLiteral("TableColumns/P/Kind") });
}

void TestTableColumns::viewWithoutModel()
{
    QTreeView view;
    QVERIFY(!tableColumnsRead(&view, QStringLiteral("Kind"), QString()));
    tableColumnsWrite(&view, QStringLiteral("Kind"), QString());
    // None of the three helpers may fail on a view with no model, and none writes settings.
    tableColumnsResizeToContents(&view, 400);
    QVERIFY(QSettings().allKeys().isEmpty());
}

void TestTableColumns::resizeToContents_data()
{
    QTest::addColumn<bool>("tree");
    QTest::addColumn<int>("maxWidth");
    QTest::newRow("table, capped") << false << 400;
    QTest::newRow("table, no cap") << false << 0;
    QTest::newRow("tree, capped") << true << 400;
    QTest::newRow("tree, no cap") << true << 0;
}

void TestTableColumns::resizeToContents()
{
    QFETCH(bool, tree);
    QFETCH(int, maxWidth);
    // Column 0 wants less than the 400 cap, so the cap never applies to it; column 1 wants 650,
    // above the cap.
    auto model = makeModel(QList<int> { 120, 650 });
    std::unique_ptr<QAbstractItemView> view;
    QList<int> widths;
    if (tree) {
        auto* v = new QTreeView;
        view.reset(v);
        v->setModel(model.get());
        // A tree header stretches its last section by default; a table's horizontal header does
        // not, so only the tree branch turns stretching off.
        v->header()->setStretchLastSection(false);
        tableColumnsResizeToContents(v, maxWidth);
        widths = widthsOf(v);
    } else {
        auto* v = new QTableView;
        view.reset(v);
        v->setModel(model.get());
        tableColumnsResizeToContents(v, maxWidth);
        widths = widthsOf(v);
    }
    // A tree adds its indentation to the first column.
    QVERIFY2(widths.at(0) >= 120 && widths.at(0) < 170, qPrintable(QString::number(widths.at(0))));
    // With a cap of 400, column 1 must be exactly 400; with 0 there is no cap and it must reach at
    // least 650.
    if (maxWidth > 0)
        QCOMPARE(widths.at(1), maxWidth);
    else
        QVERIFY2(widths.at(1) >= 650, qPrintable(QString::number(widths.at(1))));
}

VERDANO_TEST_MAIN(TestTableColumns)
#include "tst_tablecolumns.moc"
