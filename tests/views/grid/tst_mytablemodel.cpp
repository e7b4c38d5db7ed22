/*
 * Tests MyTableModel, a Qt item model over a NestTable, against one form tree built on first use
 * and kept for the whole run. Each test builds an Instance that holds a NestTable for a form table
 * and a model over it. It then drives changes through either the table or the model and checks row
 * counts, emitted signals and the data given for display, edit, colour, font, tooltip and header
 * roles. init calls ViewSettings::reset before each test function and each data row, so the
 * mutableGst changes one run makes come after that reset. The data-driven cases (tip titles, style
 * roles, tooltips) pair a _data function of rows with a body that fetches them. The last case
 * paints a QTableView and samples its pixels.
 */
#include "../core/tabletrees.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "names.h"

#include "mytablemodel.h"
#include "tipabbr.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// "T" (A text with a tip, N integer, C text, a fourth column without a name)
// owning a coordinate table "Pts" (X, Y) per row; the tree lives for the process.
struct Definitions
{
    // The "T" table, with four columns; its nested "Pts" table is not a column.
    FormTableControl* table;
    // "Pts", nested under T, so each T row carries a points table as nested child 0.
    FormTableControl* points;
    // "One", flagged onlyOne, used to check that inserting into a full one-row table does nothing.
    FormTableControl* single;
};

// Builds the tree once, because a function-local static initialises on the first call only;
// initTree runs after every control and its attributes are set.
const Definitions& definitions()
{
    static const Definitions defs = [] {
        PackControl* root = pack();
        root->xpath = QStringLiteral("Doc");
        FormTableControl* table = formTable(root, QStringLiteral("T"));
        // Two alternatives split by ';'. The "target paths" tooltip row expects one line for each:
        // "Doc/Items/Item/Name" and "Doc/Other/Item/Name".
        table->xpath = QStringLiteral("Items/Item;Other/Item");
        InputControl* a = input(table, QStringLiteral("A"));
        // This tip is the text of the ПЭ tooltip line, "ПЭ: Подсказка".
        a->tip = QStringLiteral("Подсказка");
        a->xpath = QStringLiteral("Name");
        input(table, QStringLiteral("N"), Type::Integer);
        // The label, not the name, is what user paths show ("Ряд 1/Ц"), while headers show the
        // name "C".
        input(table, QStringLiteral("C"))->label = QStringLiteral("Ц");
        // With no name, a native path by name falls back to the position, "Cell[4]".
        InputControl* unnamed = input(table, QString());
        unnamed->label = QStringLiteral("Без имени");
        FormTableControl* points = formTable(table, QStringLiteral("Pts"));
        points->spatial = true;
        input(points, QStringLiteral("X"), Type::Float);
        input(points, QStringLiteral("Y"), Type::Float);
        FormTableControl* single = formTable(root, QStringLiteral("One"));
        // With onlyOne set, a second insertRows adds no row and emits no signal.
        single->onlyOne = true;
        input(single, QStringLiteral("V"));
        initTree(root);
        return Definitions { table, points, single };
    }();
    return defs;
}

// A top-level table instance, first child of its owner as in a package document.
struct Instance
{
    // Declared first so it is destroyed last: the model member goes first, and then owner deletes
    // the table it parents.
    QObject owner;
    // Owned by owner through the QObject parent; it is never deleted by hand.
    NestTable* table;
    // The model has no QObject parent; the unique_ptr destroys it before owner deletes the table.
    std::unique_ptr<MyTableModel> model;

    explicit Instance(FormTableControl* control = definitions().table)
        : table(new NestTable(control, &owner))
        , model(new MyTableModel(table, nullptr))
    { }
};

// Copies each key into mutableGst; an empty map changes nothing, so the settings stay as reset
// left them.
void setSettings(const QVariantMap& changes)
{
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        mutableGst[it.key()] = it.value();
}

// Gives "b" for bold and "i" for italic, in that order. A font with neither gives an empty string,
// and a missing value gives "none".
QString fontText(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("none");
    const QFont font = value.value<QFont>();
    return QString(font.bold() ? QStringLiteral("b") : QString()) + (font.italic() ? QStringLiteral("i") : QString());
}

// Gives the brush colour as lowercase "#rrggbb". It gives "invalid" when the brush holds no valid
// colour, as when a setting's text names no colour.
QString colorText(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("none");
    const QColor color = value.value<QBrush>().color();
    return color.isValid() ? color.name() : QStringLiteral("invalid");
}

} // namespace

class TestMyTableModel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row.
    void init() { ViewSettings::reset(); }

    void tipTitles_data();
    void tipTitles();
    void testerThroughChanges();
    void flatForValidParents();
    void tableChangedOnEmptyTableSaysNothing();
    void roles_data();
    void roles();
    void displayAndEditRoles();
    void toolTip_data();
    void toolTip();
    void editEmitsOnlyItsCell();
    void setDataRoles();
    void insertIntoFullOneRowTable();
    void headers();
    void viewPaintsStates();
};

void TestMyTableModel::tipTitles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("input") << Key::tipInputControl << "ПЭ";
    QTest::newRow("user value") << Key::tipCellUserValue << "ПЗ";
    QTest::newRow("system value") << Key::tipCellSystemValue << "СЗ";
    QTest::newRow("user path") << Key::tipUserPath << "ПП";
    QTest::newRow("native path") << Key::tipNativePath << "РП";
    QTest::newRow("target paths") << Key::tipTargetPaths << "ЦП";
    QTest::newRow("status") << Key::tipStatus << "СТ";
    // The relative-path switch only changes how paths are written and has no line of its own, so
    // it has no title; an empty key has none either.
    QTest::newRow("not a line") << Key::tipCellRelativePath << "";
    QTest::newRow("empty") << QString() << "";
}

void TestMyTableModel::tipTitles()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QCOMPARE(globalTipAbbr(key), title);
}

// The tester watches every signal from construction on and reports inconsistencies as QtTest
// failures, so each step below is also a consistency check.
void TestMyTableModel::testerThroughChanges()
{
    Instance t;
    QAbstractItemModelTester tester(t.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(t.model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(t.model.get(), &QAbstractItemModel::rowsRemoved);

    // Rows added through the table still reach the model: this is the first rowsInserted.
    t.table->appendRows(3);
    QVERIFY(t.model->insertRows(1, 2));
    QCOMPARE(t.model->rowCount(), 5);
    QCOMPARE(inserted.count(), 2);
    // Arguments are (parent, first, last): rows 1 to 2 were inserted, moving the three earlier
    // rows down.
    QCOMPARE(inserted.last().at(1).toInt(), 1);
    QCOMPARE(inserted.last().at(2).toInt(), 2);
    // Each row gets its own nested points table, so the count follows the row count.
    QCOMPARE(t.table->nestedChildren.size(), 5);

    // Valid, invalid and cleared edits, a nested-table change and a reset of the modified flag
    // each give the tester a change to check.
    t.model->setData(t.model->index(0, 0), QStringLiteral("a"), Qt::EditRole);
    t.model->setData(t.model->index(2, 1), QStringLiteral("not a number"), Qt::EditRole);
    t.model->setData(t.model->index(2, 1), QVariant(), Qt::EditRole);
    t.table->nestedChild(3, 0)->appendRows(2);
    t.table->nestedChild(3, 0)->setData(0, 0, QStringLiteral("1.5"));
    t.table->setNotModified();
    // Makes the model announce a change over the whole table.
    t.model->procTableChanged();

    // Rows 1, 2 and 3 go in one signal, leaving old row 0 (still "a") and old row 4.
    QVERIFY(t.model->removeRows(1, 3));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(t.model->rowCount(), 2);
    QCOMPARE(t.model->data(t.model->index(0, 0), Qt::EditRole).toString(), QStringLiteral("a"));

    // Clearing the table emits one more rowsRemoved and leaves it with no rows.
    t.table->clear();
    QCOMPARE(t.model->rowCount(), 0);
    QCOMPARE(removed.count(), 2);
}

// The model is a flat table: a valid index as parent has no rows or columns, and insertions or
// removals under it are refused.
void TestMyTableModel::flatForValidParents()
{
    Instance t;
    t.table->appendRows(2);
    const QModelIndex cell = t.model->index(1, 1);
    QVERIFY(cell.isValid());
    QCOMPARE(t.model->rowCount(cell), 0);
    QCOMPARE(t.model->columnCount(cell), 0);
    // Calls hasChildren through the base-class interface, the way a view would.
    QVERIFY(!static_cast<QAbstractItemModel*>(t.model.get())->hasChildren(cell));
    QVERIFY(!t.model->insertRows(0, 1, cell));
    QVERIFY(!t.model->removeRows(0, 1, cell));
    // The refused calls left the table's two rows in place.
    QCOMPARE(t.table->rowCount, 2);
    QCOMPARE(t.model->rowCount(), 2);
    // Four input columns; the nested Pts table adds no column.
    QCOMPARE(t.model->columnCount(), 4);
}

void TestMyTableModel::tableChangedOnEmptyTableSaysNothing()
{
    Instance t;
    QSignalSpy changed(t.model.get(), &QAbstractItemModel::dataChanged);
    // With no rows there is no range to name, so no dataChanged is emitted.
    t.model->procTableChanged();
    QCOMPARE(changed.count(), 0);

    t.table->appendRows(3);
    changed.clear();
    t.model->procTableChanged();
    QCOMPARE(changed.count(), 1);
    // One signal covers the whole table, from (0,0) to (2,3).
    QCOMPARE(changed.at(0).at(0).toModelIndex(), t.model->index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), t.model->index(2, 3));
    // An empty roles vector means every role changed.
    QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());
}

void TestMyTableModel::roles_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("font");

    const QVariantMap none;
    // Helpers making a one-key settings map that turns a switch off or on.
    auto off = [](const QString& key) { return QVariantMap { { key, false } }; };
    auto on = [](const QString& key) { return QVariantMap { { key, true } }; };

    QTest::newRow("plain") << "plain" << none << "none"
                           << "none"
                           << "none";
    QTest::newRow("invalid") << "invalid" << none << "#ffdcdc"
                             << "none"
                             << "b";
    QTest::newRow("modified") << "modified" << none << "none"
                              << "#0000ff"
                              << "none";
    QTest::newRow("invalid and modified") << "invalid modified" << none << "#ffdcdc"
                                          << "#0000ff"
                                          << "b";
    QTest::newRow("empty row") << "empty row" << none << "#ffffdc"
                               << "none"
                               << "none";
    QTest::newRow("empty row, modified") << "empty row modified" << none << "#ffffdc"
                                         << "#0000ff"
                                         << "none";

    // With the invalid background off, the modified background (turned on here) shows through as
    // #e1fff5.
    QTest::newRow("invalid back off, modified back on")
        << "invalid modified"
        << QVariantMap { { Key::invalidBackColorUse, false }, { Key::modifiedBackColorUse, true } } << "#e1fff5"
        << "#0000ff"
        << "b";
    QTest::newRow("invalid back off") << "invalid" << off(Key::invalidBackColorUse) << "none"
                                      << "none"
                                      << "b";
    // Once the invalid text colour is on, it replaces the modified one: #800080 rather than
    // #0000ff.
    QTest::newRow("invalid text colour on") << "invalid modified" << on(Key::invalidTextColorUse) << "#ffdcdc"
                                            << "#800080"
                                            << "b";
    QTest::newRow("invalid bold off") << "invalid" << off(Key::invalidTextBold) << "#ffdcdc"
                                      << "none"
                                      << "none";
    // With invalid bold off, the font comes from the modified state instead, giving "i".
    QTest::newRow("invalid bold off, modified font falls through")
        << "invalid modified" << QVariantMap { { Key::invalidTextBold, false }, { Key::modifiedTextItalic, true } }
        << "#ffdcdc"
        << "#0000ff"
        << "i";
    QTest::newRow("invalid italic") << "invalid" << on(Key::invalidTextItalic) << "#ffdcdc"
                                    << "none"
                                    << "bi";
    QTest::newRow("modified back on") << "modified" << on(Key::modifiedBackColorUse) << "#e1fff5"
                                      << "#0000ff"
                                      << "none";
    QTest::newRow("modified text off") << "modified" << off(Key::modifiedTextColorUse) << "none"
                                       << "none"
                                       << "none";
    QTest::newRow("modified bold") << "modified" << on(Key::modifiedTextBold) << "none"
                                   << "#0000ff"
                                   << "b";
    QTest::newRow("empty back off") << "empty row" << off(Key::emptyBackColorUse) << "none"
                                    << "none"
                                    << "none";
    // Turning on the empty-row text keys changes neither the foreground nor the font.
    QTest::newRow("empty text keys are not the grid's")
        << "empty row" << QVariantMap { { Key::emptyTextColorUse, true }, { Key::emptyTextBold, true } } << "#ffffdc"
        << "none"
        << "none";
    // A colour given as a string is read as a colour, so the background is #102030.
    QTest::newRow("colour stored as text")
        << "invalid" << QVariantMap { { Key::invalidBackColor, QStringLiteral("#102030") } } << "#102030"
        << "none"
        << "b";
    // Text that names no colour gives a brush whose colour is invalid.
    QTest::newRow("text that names no colour")
        << "invalid" << QVariantMap { { Key::invalidBackColor, QStringLiteral("no colour") } } << "invalid"
        << "none"
        << "b";
}

void TestMyTableModel::roles()
{
    QFETCH(QString, state);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, background);
    QFETCH(QString, foreground);
    QFETCH(QString, font);

    // One row per state; the cell under test is column 1 of its row.
    const QStringList states
        = { "plain", "invalid", "modified", "invalid modified", "empty row", "empty row modified" };
    // Values set between startLoading and finishLoading are loaded values; setData after
    // finishLoading counts as an edit.
    Instance t;
    t.table->startLoading();
    t.table->appendRows(states.size());
    // Row 0: integer 1 in the integer column N, loaded, so plain. Row 1: "abc" there is invalid.
    t.table->setData(0, 1, 1);
    t.table->setData(1, 1, QStringLiteral("abc"));
    t.table->setData(2, 0, QStringLiteral("x"));
    t.table->setData(3, 0, QStringLiteral("x"));
    t.table->finishLoading();
    // Row 2 gets a valid edit (modified), row 3 an invalid one (invalid and modified), and row 5 a
    // value that is then cleared again (empty row and modified).
    t.table->setData(2, 1, 2);
    t.table->setData(3, 1, QStringLiteral("xyz"));
    t.table->setData(5, 1, 3);
    t.table->setData(5, 1, QVariant());
    // Rows 4 and 5 hold no value at all; every other row has at least one.
    QCOMPARE(t.table->emptyRows, QSet<int>({ 4, 5 }));

    // The settings are applied after the table is built, so only the roles read below can reflect
    // them.
    setSettings(settings);
    // States are listed in row order, so the index of the state name is its row.
    const QModelIndex cell = t.model->index(states.indexOf(state), 1);
    QVERIFY(cell.isValid());
    QCOMPARE(colorText(t.model->data(cell, Qt::BackgroundRole)), background);
    QCOMPARE(colorText(t.model->data(cell, Qt::ForegroundRole)), foreground);
    QCOMPARE(fontText(t.model->data(cell, Qt::FontRole)), font);
    if (font.contains(QLatin1Char('b')))
        QCOMPARE(t.model->data(cell, Qt::FontRole).value<QFont>().weight(), 75);
    // The model leaves these roles unset for every state.
    for (int role : { Qt::DecorationRole, Qt::TextAlignmentRole, Qt::StatusTipRole, Qt::WhatsThisRole })
        QVERIFY(!t.model->data(cell, role).isValid());
}

void TestMyTableModel::displayAndEditRoles()
{
    Instance t;
    t.table->appendRows(1);
    t.table->setData(0, 1, QStringLiteral("1234567"));
    const QModelIndex cell = t.model->index(0, 1);
    // The edit role gives the stored value as it is.
    QCOMPARE(t.model->data(cell, Qt::EditRole), t.table->data(0, 1));
    // The display role gives stringData; by default the first comparison expects its user form
    // (true).
    QCOMPARE(t.model->data(cell, Qt::DisplayRole).toString(), t.table->stringData(0, 1, true));
    // Turning behavDisplayUserData off switches the display role to stringData(…, false).
    mutableGst[Key::behavDisplayUserData] = false;
    QCOMPARE(t.model->data(cell, Qt::DisplayRole).toString(), t.table->stringData(0, 1, false));
    // An empty cell gives a null edit value and an empty display string; an invalid index gives an
    // invalid variant.
    QVERIFY(t.model->data(t.model->index(0, 0), Qt::EditRole).isNull());
    QCOMPARE(t.model->data(t.model->index(0, 0), Qt::DisplayRole).toString(), QString());
    QVERIFY(!t.model->data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestMyTableModel::toolTip_data()
{
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    // The keys listed are the only tip switches turned on.
    QTest::addColumn<QStringList>("keys"); // the switches on; every other tip switch is off
    QTest::addColumn<QVariant>("expected");

    const QString t = QStringLiteral("Pack/FormTable[1]");
    const QString tByName = QStringLiteral("Pack/FormTable[@Name=\"T\"]");
    const QString rel = Key::tipCellRelativePath;
    const QString byName = Key::tipNativePathUseName;
    const QString native = Key::tipNativePath;

    // With no switch on, the tooltip is the stored value, and an empty cell gives an invalid
    // variant.
    QTest::newRow("no key: the stored value") << false << 0 << 0 << QStringList() << QVariant(QStringLiteral("abc"));
    QTest::newRow("no key, empty cell") << false << 1 << 0 << QStringList() << QVariant();
    // A single line carries no title: status alone gives no "СТ: " prefix.
    QTest::newRow("status alone") << false << 0 << 0 << QStringList { Key::tipStatus }
                                  << QVariant("Пуст: Нет, Валид: Да, Модиф: Нет, ПустРяд: Нет");
    QTest::newRow("status of an empty row") << false << 1 << 2 << QStringList { Key::tipStatus }
                                            << QVariant("Пуст: Да, Валид: Да, Модиф: Нет, ПустРяд: Да");
    // A single switch whose line is empty gives an empty string, not an invalid variant.
    QTest::newRow("one key with empty text")
        << false << 1 << 0 << QStringList { Key::tipCellUserValue } << QVariant(QString());
    // With two switches, lines get titles and the empty value line is dropped: one titled line is
    // left.
    QTest::newRow("input and empty value: one titled line")
        << false << 1 << 0 << QStringList { Key::tipInputControl, Key::tipCellUserValue } << QVariant("ПЭ: Подсказка");
    QTest::newRow("several keys") << false << 0 << 0
                                  << QStringList { Key::tipInputControl, Key::tipCellUserValue,
                                         Key::tipCellSystemValue }
                                  << QVariant("ПЭ: Подсказка\nПЗ: abc\nСЗ: abc");
    // Rows count from 1 in paths: row 0 is "Ряд 1" and "Row[1]", column 2 is "Cell[3]".
    QTest::newRow("user path from the package")
        << false << 0 << 2 << QStringList { Key::tipUserPath } << QVariant("P-label/T-label/Ряд 1/Ц");
    QTest::newRow("user path without the package")
        << false << 0 << 2 << QStringList { Key::tipUserPath, Key::tipUserPathSkipFirst }
        << QVariant("T-label/Ряд 1/Ц");
    // The relative switch drops the package and table prefix and keeps the row and cell.
    QTest::newRow("user path relative") << false << 1 << 2 << QStringList { Key::tipUserPath, rel }
                                        << QVariant("Ряд 2/Ц");
    QTest::newRow("native path by position")
        << false << 0 << 2 << QStringList { native, rel } << QVariant("Row[1]/Cell[3]");
    QTest::newRow("native path by name") << false << 0 << 2 << QStringList { native, rel, byName }
                                         << QVariant("Row[1]/Cell[@Name=\"C\"]");
    QTest::newRow("native path by name, unnamed input")
        << false << 0 << 3 << QStringList { native, rel, byName } << QVariant("Row[1]/Cell[4]");
    QTest::newRow("native path from the root")
        << false << 1 << 2 << QStringList { native } << QVariant(t + "/Row[2]/Cell[3]");
    QTest::newRow("native path from the root by name")
        << false << 1 << 2 << QStringList { native, byName } << QVariant(tByName + "/Row[2]/Cell[@Name=\"C\"]");
    // Row 1, column 1 of the points table under T row 2 (index 1).
    QTest::newRow("nested native path") << true << 1 << 1 << QStringList { native }
                                        << QVariant(t + "/Row[2]/FormTable[1]/Row[2]/Cell[2]");
    QTest::newRow("nested native path by name")
        << true << 1 << 1 << QStringList { native, byName }
        << QVariant(tByName + "/Row[2]/FormTable[@Name=\"Pts\"]/Row[2]/Cell[@Name=\"Y\"]");
    QTest::newRow("nested user path") << true << 0 << 0 << QStringList { Key::tipUserPath }
                                      << QVariant("P-label/T-label/Pts-label, Ряд 2/Ряд 1/X");
    QTest::newRow("target paths") << false << 0 << 0 << QStringList { Key::tipTargetPaths }
                                  << QVariant("Doc/Items/Item/Name\nDoc/Other/Item/Name");
    // Made relative, both target paths become "Name", and the repeat is dropped.
    QTest::newRow("target paths relative, repeats dropped")
        << false << 0 << 0 << QStringList { Key::tipTargetPaths, rel } << QVariant("Name");
    QTest::newRow("all lines") << false << 0 << 0
                               << QStringList { Key::tipInputControl, Key::tipCellUserValue, Key::tipCellSystemValue,
                                      Key::tipUserPath, native, Key::tipTargetPaths, Key::tipStatus, rel }
                               << QVariant(
                                      "ПЭ: Подсказка\nПЗ: abc\nСЗ: abc\nПП: Ряд 1/A\nРП: Row[1]/Cell[1]\nЦП: Name\n"
                                      "СТ: Пуст: Нет, Валид: Да, Модиф: Нет, ПустРяд: Нет");
}

void TestMyTableModel::toolTip()
{
    QFETCH(bool, nested);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QStringList, keys);
    QFETCH(QVariant, expected);

    Instance t;
    t.table->startLoading();
    // Row 0 gets "abc" while loading, so that cell is unmodified; row 1 stays empty.
    t.table->appendRows(2);
    t.table->setData(0, 0, QStringLiteral("abc"));
    t.table->finishLoading();
    // The nested points table of T row 1 gets two rows and its own model on the stack.
    NestTable* points = t.table->nestedChild(1, 0);
    points->appendRows(2);
    MyTableModel pointModel(points, nullptr);
    MyTableModel* model = nested ? &pointModel : t.model.get();

    // Every tip switch in the group is set on or off, so defaults cannot add lines.
    const QSet<QString> tipKeys = mutableGst.group(Key::TipSettings).keys;
    for (const QString& key : tipKeys)
        mutableGst[key] = keys.contains(key);
    const QVariant tip = model->data(model->index(row, col), Qt::ToolTipRole);
    QCOMPARE(tip, expected);
}

void TestMyTableModel::editEmitsOnlyItsCell()
{
    Instance t;
    t.table->appendRows(3);
    // A first edit is made before the spy starts, so the edit checked next is not the cell's first
    // change.
    t.model->setData(t.model->index(1, 2), QStringLiteral("first"), Qt::EditRole);
    QSignalSpy changed(t.model.get(), &QAbstractItemModel::dataChanged);

    // A modified cell of a filled row changes its value only: one signal.
    QVERIFY(t.model->setData(t.model->index(1, 2), QStringLiteral("second"), Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), t.model->index(1, 2));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), t.model->index(1, 2));
    QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());

    // A first edit also changes the cell's status, and its row stops being empty:
    // the signals name that cell or that row, nothing wider.
    changed.clear();
    t.model->setData(t.model->index(0, 1), QStringLiteral("12"), Qt::EditRole);
    // A first edit may emit more than one signal here.
    QVERIFY(changed.count() >= 1);
    for (const QList<QVariant>& args : qAsConst(changed)) {
        const QModelIndex from = args.at(0).toModelIndex();
        const QModelIndex to = args.at(1).toModelIndex();
        QCOMPARE(from.row(), 0);
        QCOMPARE(to.row(), 0);
        // Each range is the single cell or row 0 from column 0 to column 3.
        QVERIFY(from == to || (from.column() == 0 && to.column() == 3));
    }

    // Unchanged value: true, and no signal.
    changed.clear();
    QVERIFY(t.model->setData(t.model->index(1, 2), QStringLiteral("second"), Qt::EditRole));
    QCOMPARE(changed.count(), 0);
}

void TestMyTableModel::setDataRoles()
{
    Instance t;
    t.table->startLoading();
    t.table->appendRows(1);
    t.table->finishLoading();
    const QModelIndex cell = t.model->index(0, 1);
    // Only the edit role writes: the display role is refused, stores nothing and leaves the table
    // unmodified.
    QVERIFY(!t.model->setData(cell, QStringLiteral("5"), Qt::DisplayRole));
    QVERIFY(t.table->data(0, 1).isNull());
    QVERIFY(!t.table->modified);

    // Text that is not a number is still stored and accepted; column 1 is then listed as invalid
    // in the table's invalidCells.
    QVERIFY(t.model->setData(cell, QStringLiteral("not a number"), Qt::EditRole));
    QVERIFY(t.table->invalidCells.contains(1));
    // An invalid index or a row past the end is refused.
    QVERIFY(!t.model->setData(QModelIndex(), QStringLiteral("5"), Qt::EditRole));
    QVERIFY(!t.model->setData(t.model->index(5, 1), QStringLiteral("5"), Qt::EditRole));

    // Cells are editable; the invalid root index is not.
    QVERIFY(t.model->flags(cell) & Qt::ItemIsEditable);
    QVERIFY(!(t.model->flags(QModelIndex()) & Qt::ItemIsEditable));
}

void TestMyTableModel::insertIntoFullOneRowTable()
{
    Instance t(definitions().single);
    // The first insert adds the table's one row.
    QVERIFY(t.model->insertRows(0, 1));
    QCOMPARE(t.model->rowCount(), 1);
    QSignalSpy inserted(t.model.get(), &QAbstractItemModel::rowsAboutToBeInserted);
    // A second insert returns true but adds nothing and emits not even rowsAboutToBeInserted.
    QVERIFY(t.model->insertRows(0, 1));
    QCOMPARE(t.model->rowCount(), 1);
    QCOMPARE(inserted.count(), 0);
    // The model's objectName is the control's name.
    QCOMPARE(t.model->objectName(), QStringLiteral("One"));
}

void TestMyTableModel::headers()
{
    Instance t;
    // Vertical headers number rows from 1, even for a section with no row behind it (41 gives 42).
    QCOMPARE(t.model->headerData(0, Qt::Vertical, Qt::DisplayRole), QVariant(1));
    QCOMPARE(t.model->headerData(41, Qt::Vertical, Qt::DisplayRole), QVariant(42));
    // The horizontal header is the column's name "C", not its label "Ц".
    QCOMPARE(t.model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("C"));
    // Roles other than display give no header data.
    QVERIFY(!t.model->headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
    QVERIFY(!t.model->headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
    QCOMPARE(t.model->objectName(), QStringLiteral("T"));
}

// What the user sees: a table view paints the state colours the model gives.
void TestMyTableModel::viewPaintsStates()
{
    QTemporaryDir dir;
    // The grabbed image goes into a temporary directory.
    dir.setAutoRemove(!QTest::currentTestFailed());
    Instance t;
    t.table->startLoading();
    t.table->appendRows(3);
    t.table->setData(0, 0, QStringLiteral("обычная"));
    t.table->setData(0, 1, QStringLiteral("не число"));
    t.table->finishLoading();
    // Set after loading, so the cell in column 2 of row 0 is modified.
    t.table->setData(0, 2, QStringLiteral("изменена"));
    QTableView view;
    view.setModel(t.model.get());
    view.resize(520, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, hangCeilingMs));
    const QImage image = view.viewport()->grab().toImage();
    QVERIFY(image.save(dir.filePath(QStringLiteral("grid.png"))));
    // Samples two pixels inside the bottom-left corner of a cell.
    auto colourAt = [&](int row, int col) {
        const QRect cell = view.visualRect(t.model->index(row, col));
        return image.pixelColor(cell.left() + 2, cell.bottom() - 2).name();
    };
    // "не число" in the integer column is invalid and is painted #ffdcdc; row 1 is empty and is
    // painted #ffffdc.
    QCOMPARE(colourAt(0, 1), QStringLiteral("#ffdcdc"));
    QCOMPARE(colourAt(1, 0), QStringLiteral("#ffffdc"));
    // A cell with no value in a filled row keeps the view's Base colour, since the model gives it
    // no background.
    QCOMPARE(colourAt(0, 3), view.palette().color(QPalette::Base).name());
}

VERDANO_TEST_MAIN(TestMyTableModel)
#include "tst_mytablemodel.moc"
