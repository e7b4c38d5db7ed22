/*
 * Exercises MyTableEditor's clipboard, insert, delete and move commands on a form table held in a
 * NestTable and seen through MyTableModel, with a model tester attached. Each test builds a Desk
 * that owns the table, the model, a selection and the editor. It selects cells or rows, calls an
 * editor command and reads the stored values back column by column. A scripted callback answers
 * the insert question in place of the dialog, and the row counter field and label are bound only
 * where a test checks them. InsertDialog itself is tested on its own at the end.
 */
#include "../core/tabletrees.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "names.h"

#include "insertdialog.h"
#include "mytableeditor.h"
#include "mytablemodel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// "T": A text, N integer, F float with two decimals; "One": a one-row table.
FormTableControl* definition(bool oneRow)
{
    // The definition tree is built once and shared by every Desk, so initTree runs only on the
    // first call.
    static FormTableControl* table = nullptr;
    static FormTableControl* single = nullptr;
    if (!table) {
        PackControl* root = pack();
        table = formTable(root, QStringLiteral("T"));
        input(table, QStringLiteral("A"));
        input(table, QStringLiteral("N"), Type::Integer);
        input(table, QStringLiteral("F"), Type::Float)->decimals = 2;
        single = formTable(root, QStringLiteral("One"));
        // onlyOne limits this table to a single row, which the one-row tests depend on.
        single->onlyOne = true;
        input(single, QStringLiteral("A"));
        input(single, QStringLiteral("N"), Type::Integer);
        initTree(root);
    }
    return oneRow ? single : table;
}

// A table of the given rows, column A holding "r<row>", seen through its model,
// a shared selection model and an editor whose insert question is scripted.
struct Desk
{
    // Members are built in this order: owner before the table it parents, and the table before the
    // model over it; they are destroyed in reverse, editor first and owner, with the table, last.
    QObject owner;
    NestTable* table;
    MyTableModel model;
    QAbstractItemModelTester tester;
    QItemSelectionModel selection;
    MyTableEditor editor;
    // Filled by the scripted question: how many times it was asked and whether it offered a count.
    int questions = 0;
    bool lastWithCount = false;
    // Scripted answers: false cancels the question, and position and count are what it hands back.
    bool answer = true;
    InsertDialog::InsertType position = InsertDialog::InsertAbove;
    int count = 1;

    explicit Desk(int rows, bool oneRow = false)
        : table(new NestTable(definition(oneRow), &owner))
        , model(table, nullptr)
        , tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
        , selection(&model)
        , editor(nullptr)
    {
        // Rows are filled between startLoading and finishLoading, as a load does, and column A of
        // row r gets "r<r>", so a test can see where each row ended up.
        table->startLoading();
        table->appendRows(rows);
        for (int r = 0; r < rows; ++r)
            table->setData(r, 0, QStringLiteral("r%1").arg(r));
        table->finishLoading();
        editor.setSelectionModel(&selection);
        editor.setOneRow(oneRow);
        // Stands in for the insert dialog: records the call, writes the scripted position and
        // count, and returns answer as the dialog's acceptance.
        editor.setInsertQuestion([this](bool withCount, QWidget*, InsertDialog::InsertType* pos, int* n) {
            ++questions;
            lastWithCount = withCount;
            *pos = position;
            *n = count;
            return answer;
        });
    }

    QModelIndex at(int row, int col) const { return model.index(row, col); }
    void selectBlock(int top, int left, int bottom, int right)
    {
        // ClearAndSelect replaces any earlier selection with one rectangular block.
        selection.select(QItemSelection(at(top, left), at(bottom, right)), QItemSelectionModel::ClearAndSelect);
    }
    // Select together with Rows adds the whole row to what is already selected, so calls
    // accumulate.
    void selectRow(int row) { selection.select(at(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows); }
    // Reads the stored values from the table itself, not the model's display form.
    QStringList column(int col) const
    {
        QStringList values;
        for (int r = 0; r < table->rowCount; ++r)
            values.append(table->data(r, col).toString());
        return values;
    }
};

QString clipboard()
{
    return QApplication::clipboard()->text();
}

void setClipboard(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

} // namespace

class TestMyTableEditor : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Settings and clipboard are reset for each test function, so a setting such as the copy
        // form, or leftover text, cannot carry over into the next test.
        ViewSettings::reset();
        QApplication::clipboard()->clear();
    }

    void copyBlock();
    void copyEmptySelection();
    void copyPasteRoundTrip_data();
    void copyPasteRoundTrip();
    void paste_data();
    void paste();
    void pasteNeedsTextAndSelection();
    void pasteInsert_data();
    void pasteInsert();
    void pasteInsertCancelled();
    void pasteInsertIntoFullOneRowTable();
    void dictionaryAllowsOnlyCopy();
    void clearAndCut();
    void deleteSelectedRows_data();
    void deleteSelectedRows();
    void deleteSelectedRowsThroughView();
    void counterFollowsRowsAboveCurrent_data();
    void counterFollowsRowsAboveCurrent();
    void deleteCurrentRow();
    void insertRowAfterCurrent();
    void insertRowsBeforeOrAfterSelected_data();
    void insertRowsBeforeOrAfterSelected();
    void insertIntoOneRowTable();
    void moving();
    void rowField_data();
    void rowField();
    void rowFieldWidth();
    void unbound();
    void insertDialog();
};

void TestMyTableEditor::copyBlock()
{
    Desk d(4);
    d.table->setData(1, 1, 5);
    d.table->setData(2, 2, QStringLiteral("2.5"));
    d.selectBlock(1, 0, 2, 2);
    d.editor.copy();
    // Cells are joined by tabs, each row ends in a line feed, and empty cells are empty text; this
    // is rows 1 to 2, columns A to F.
    QCOMPARE(clipboard(), QStringLiteral("r1\t5\t\nr2\t\t2.5\n"));
}

void TestMyTableEditor::copyEmptySelection()
{
    Desk d(3);
    setClipboard(QStringLiteral("kept"));
    // With nothing selected, copy leaves the clipboard as it was.
    d.editor.copy();
    QCOMPARE(clipboard(), QStringLiteral("kept"));
}

void TestMyTableEditor::copyPasteRoundTrip_data()
{
    QTest::addColumn<bool>("userForm");
    QTest::newRow("stored form") << false;
    QTest::newRow("user form") << true;
}

// What is copied in either form pastes back to the same stored values.
void TestMyTableEditor::copyPasteRoundTrip()
{
    QFETCH(bool, userForm);
    // behavCopyUserData chooses between copying values as shown (DisplayRole) and as stored
    // (EditRole).
    mutableGst[Key::behavCopyUserData] = userForm;
    Desk d(4);
    d.table->setData(0, 1, QStringLiteral("1234567"));
    d.table->setData(0, 2, QStringLiteral("-1234.5"));
    d.selectBlock(0, 0, 0, 2);
    d.editor.copy();
    const QString expectedN
        = userForm ? d.model.data(d.at(0, 1), Qt::DisplayRole).toString() : QStringLiteral("1234567");
    QCOMPARE(clipboard(),
        QStringLiteral("r0\t%1\t%2\n")
            .arg(expectedN, d.model.data(d.at(0, 2), userForm ? Qt::DisplayRole : Qt::EditRole).toString()));

    // Pasting the copied line into row 3 has to read the shown form back: every column then equals
    // row 0, and no cell is marked invalid.
    d.selectBlock(3, 0, 3, 2);
    d.editor.paste();
    for (int c = 0; c < 3; ++c)
        QCOMPARE(d.table->data(3, c), d.table->data(0, c));
    QVERIFY(d.table->invalidCells.isEmpty());
}

void TestMyTableEditor::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("block"); // top, left, bottom, right
    QTest::addColumn<QStringList>("columnA");
    QTest::addColumn<QStringList>("columnN");

    // Six rows; column N stays empty throughout unless a row expects otherwise.
    const QStringList none { "", "", "", "", "", "" };
    // Lines repeat to fill the block, and cells beyond its width are dropped: two lines over rows
    // 1 to 5 give x, 7, x, 7, x.
    QTest::newRow("two lines over five rows, one column")
        << "x\ty\n7\t8\n"
        << QList<int> { 1, 0, 5, 0 } << QStringList { "r0", "x", "7", "x", "7", "x" } << none;
    // A block of one cell takes only the first cell of the first line.
    QTest::newRow("three cells into one cell")
        << "x\ty\tz" << QList<int> { 2, 0, 2, 0 } << QStringList { "r0", "r1", "x", "r3", "r4", "r5" } << none;
    QTest::newRow("surplus lines and cells ignored")
        << "a\t1\tq\tw\nb\t2\nc\t3\n"
        << QList<int> { 0, 0, 1, 1 } << QStringList { "a", "b", "r2", "r3", "r4", "r5" }
        << QStringList { "1", "2", "", "", "", "" };
    // A one-cell line over a two-column block fills column A of rows 3 and 4 and leaves column N
    // as it was.
    QTest::newRow("short line leaves the columns beyond")
        << "z\n"
        << QList<int> { 3, 0, 4, 1 } << QStringList { "r0", "r1", "r2", "z", "z", "r5" } << none;
    QTest::newRow("empty cells clear") << "\t\n"
                                       << QList<int> { 0, 0, 0, 1 } << QStringList { "", "r1", "r2", "r3", "r4", "r5" }
                                       << none;
    // Two lines without a final line feed still count as two: rows 0 to 2 get p, q, p.
    QTest::newRow("without a final line feed")
        << "p\nq" << QList<int> { 0, 0, 2, 0 } << QStringList { "p", "q", "p", "r3", "r4", "r5" } << none;
    // A number with a non-breaking space as its group separator is stored as 1234.
    QTest::newRow("user form into a number")
        << QString("a\t1\u00a0234") << QList<int> { 5, 0, 5, 1 } << QStringList { "r0", "r1", "r2", "r3", "r4", "a" }
        << QStringList { "", "", "", "", "", "1234" };
    QTest::newRow("bad number stored and marked")
        << "a\tabc" << QList<int> { 5, 0, 5, 1 } << QStringList { "r0", "r1", "r2", "r3", "r4", "a" }
        << QStringList { "", "", "", "", "", "abc" };
}

void TestMyTableEditor::paste()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, block);
    QFETCH(QStringList, columnA);
    QFETCH(QStringList, columnN);
    Desk d(6);
    d.selectBlock(block.at(0), block.at(1), block.at(2), block.at(3));
    setClipboard(text);
    d.editor.paste();
    QCOMPARE(d.column(0), columnA);
    QCOMPARE(d.column(1), columnN);
    // invalidCells is keyed by row * 3 + column here: row 5, column N is 5 * 3 + 1 = 16, marked
    // only when "abc" could not be read as a number.
    QCOMPARE(d.table->invalidCells.contains(5 * 3 + 1), columnN.last() == QLatin1String("abc"));
}

void TestMyTableEditor::pasteNeedsTextAndSelection()
{
    Desk d(2);
    setClipboard(QStringLiteral("x"));
    d.editor.paste(); // nothing selected
    QCOMPARE(d.column(0), (QStringList { "r0", "r1" }));
    // With an empty clipboard, neither paste nor paste-insert changes anything or asks a question.
    QApplication::clipboard()->clear();
    d.selectBlock(0, 0, 0, 0);
    d.editor.paste();
    d.editor.pasteInsert();
    QCOMPARE(d.column(0), (QStringList { "r0", "r1" }));
    QCOMPARE(d.questions, 0);
}

void TestMyTableEditor::pasteInsert_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("selected"); // rows
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("columnA");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("questions");

    // The columns are rows, selected rows, position, text, column A after, current row after and
    // questions asked. Above row 1, three lines become rows 1 to 3, and the last of them, 3, is
    // current.
    QTest::newRow("three lines above the selection")
        << 3 << QList<int> { 1 } << int(InsertDialog::InsertAbove) << "a\t1\nb\t2\nc\t3\n"
        << QStringList { "r0", "a", "b", "c", "r1", "r2" } << 3 << 1;
    // With rows 0 and 1 selected, below means after the last selected row.
    QTest::newRow("one word below the selection") << 3 << QList<int> { 0, 1 } << int(InsertDialog::InsertBelow)
                                                  << "word" << QStringList { "r0", "r1", "word", "r2" } << 2 << 1;
    QTest::newRow("at the end") << 2 << QList<int> { 0 } << int(InsertDialog::InsertAtEnd) << "x\ny"
                                << QStringList { "r0", "r1", "x", "y" } << 3 << 1;
    // With nothing selected, the rows go in at row 0 whatever position was answered.
    QTest::newRow("below with nothing selected goes to row 0")
        << 2 << QList<int>() << int(InsertDialog::InsertBelow) << "x\n"
        << QStringList { "x", "r0", "r1" } << 0 << 1;
    // An empty table is pasted into without a question.
    QTest::newRow("empty table: no question, row 0") << 0 << QList<int>() << int(InsertDialog::InsertAtEnd) << "x\ny\n"
                                                     << QStringList { "x", "y" } << 1 << 0;
    // A lone line feed is one empty line, so it makes one row with empty cells.
    QTest::newRow("empty line counts one") << 0 << QList<int>() << int(InsertDialog::InsertAtEnd) << "\n"
                                           << QStringList { "" } << 0 << 0;
}

void TestMyTableEditor::pasteInsert()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, selected);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QStringList, columnA);
    QFETCH(int, current);
    QFETCH(int, questions);
    Desk d(rows);
    for (int r : selected)
        d.selectRow(r);
    d.position = InsertDialog::InsertType(position);
    setClipboard(text);
    d.editor.pasteInsert();
    QCOMPARE(d.questions, questions);
    // Paste-insert asks for the position only, since the line count comes from the clipboard.
    QVERIFY(!d.lastWithCount);
    QCOMPARE(d.column(0), columnA);
    int row = -1;
    QVERIFY(d.editor.getCurrentRowColumn(&row, nullptr));
    QCOMPARE(row, current);
    // The new rows are the selection.
    const int inserted = columnA.size() - rows;
    // With 3 rows before and 6 after, inserted is 3 and current is 3, so rows 1 to 3 are the
    // selection.
    for (int r = 0; r < columnA.size(); ++r)
        QCOMPARE(d.selection.isRowSelected(r, QModelIndex()), r > current - inserted && r <= current);
}

void TestMyTableEditor::pasteInsertCancelled()
{
    Desk d(2);
    // A cancelled question inserts nothing.
    d.answer = false;
    setClipboard(QStringLiteral("x\n"));
    d.editor.pasteInsert();
    QCOMPARE(d.questions, 1);
    QCOMPARE(d.column(0), (QStringList { "r0", "r1" }));
}

void TestMyTableEditor::pasteInsertIntoFullOneRowTable()
{
    // A one-row table that already has its row is pasted into, not added to: there is no question,
    // the first line overwrites row 0 and the second is dropped.
    Desk d(1, true);
    setClipboard(QStringLiteral("a\t5\nb\t6\n"));
    d.editor.pasteInsert();
    QCOMPARE(d.questions, 0);
    QCOMPARE(d.table->rowCount, 1);
    QCOMPARE(d.column(0), QStringList { "a" });
    QCOMPARE(d.table->data(0, 1).toLongLong(), 5);

    // The clipboard still holds the same text, and an empty one-row table gets its single row from
    // the first line.
    Desk empty(0, true);
    empty.editor.pasteInsert();
    QCOMPARE(empty.column(0), QStringList { "a" });
}

void TestMyTableEditor::dictionaryAllowsOnlyCopy()
{
    Desk d(4);
    // In read-only mode every command that would change the table does nothing; cut neither copies
    // nor clears.
    d.editor.setReadOnly(true);
    d.selectBlock(1, 0, 2, 1);
    d.selection.setCurrentIndex(d.at(1, 0), QItemSelectionModel::NoUpdate);
    setClipboard(QStringLiteral("x\n"));
    d.editor.cut();
    QCOMPARE(clipboard(), QStringLiteral("x\n"));
    d.editor.paste();
    d.editor.pasteInsert();
    d.editor.clearSelected();
    d.editor.insertRowAfterCurrent();
    d.editor.insertRowsBeforeOrAfterSelected();
    d.editor.deleteCurrentRow();
    d.editor.deleteSelectedRows();
    QCOMPARE(d.column(0), (QStringList { "r0", "r1", "r2", "r3" }));
    QVERIFY(!d.table->modified);
    QCOMPARE(d.questions, 0);

    // Copy and moving still work on a read-only table.
    d.editor.copy();
    QCOMPARE(clipboard(), QStringLiteral("r1\t\nr2\t\n"));
    d.editor.toLast();
    int row = -1;
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, 3);
}

void TestMyTableEditor::clearAndCut()
{
    Desk d(3);
    d.table->setData(1, 1, 9);
    d.selectBlock(1, 0, 1, 1);
    // Cut copies the block and then clears it; a row whose cells are all empty is listed in
    // emptyRows.
    d.editor.cut();
    QCOMPARE(clipboard(), QStringLiteral("r1\t9\n"));
    QCOMPARE(d.column(0), (QStringList { "r0", "", "r2" }));
    QVERIFY(d.table->data(1, 1).isNull());
    QVERIFY(d.table->emptyRows.contains(1));
}

void TestMyTableEditor::deleteSelectedRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("selected"); // rows, or -1 - row for one cell of that row
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("currentBefore"); // -1: none, as after selecting with the keyboard's Select
    QTest::addColumn<int>("current");

    // The columns are rows, selected entries, column A left, current before and current after. The
    // row that moves into the first deleted position becomes current, whatever was current before:
    // deleting rows 2 to 5 of 8 leaves r6 current at row 2.
    QTest::newRow("block of rows 2 to 5")
        << 8 << QList<int> { 2, 3, 4, 5 } << QStringList { "r0", "r1", "r6", "r7" } << -1 << 2;
    QTest::newRow("block of rows 2 to 5, the last clicked current")
        << 8 << QList<int> { 2, 3, 4, 5 } << QStringList { "r0", "r1", "r6", "r7" } << 5 << 2;
    QTest::newRow("the first rows, the last clicked current")
        << 10 << QList<int> { 0, 1, 2, 3, 4 } << QStringList { "r5", "r6", "r7", "r8", "r9" } << 4 << 0;
    QTest::newRow("the first rows, the first clicked current")
        << 10 << QList<int> { 0, 1, 2, 3, 4 } << QStringList { "r5", "r6", "r7", "r8", "r9" } << 0 << 0;
    // With rows 1, 3, 4 and 7 deleted, r2 moves into row 1, the lowest deleted position, and
    // becomes current.
    QTest::newRow("rows apart: those between stay")
        << 10 << QList<int> { 7, 1, 3, 4 } << QStringList { "r0", "r2", "r5", "r6", "r8", "r9" } << -1 << 1;
    QTest::newRow("rows apart, current below them")
        << 10 << QList<int> { 7, 1, 3, 4 } << QStringList { "r0", "r2", "r5", "r6", "r8", "r9" } << 9 << 1;
    // -1 - 4 and -1 - 0 select one cell in rows 4 and 0, and each deletes its whole row.
    QTest::newRow("single cells select their rows")
        << 6 << QList<int> { -1 - 4, -1 - 0 } << QStringList { "r1", "r2", "r3", "r5" } << -1 << 0;
    // When the deleted rows were the last ones, the new last row is current.
    QTest::newRow("the last rows: the new last is current")
        << 5 << QList<int> { 3, 4 } << QStringList { "r0", "r1", "r2" } << -1 << 2;
    QTest::newRow("the last rows, the last clicked current")
        << 5 << QList<int> { 3, 4 } << QStringList { "r0", "r1", "r2" } << 4 << 2;
    // With no rows left there is no current row, reported as -1.
    QTest::newRow("every row") << 3 << QList<int> { 0, 1, 2 } << QStringList() << -1 << -1;
    QTest::newRow("every row, one current") << 3 << QList<int> { 0, 1, 2 } << QStringList() << 1 << -1;
    QList<int> everyOther;
    QStringList odd;
    // Rows 0, 2, ..., 38 of 40 make twenty separate runs and leave r1, r3, ..., r39.
    for (int r = 0; r < 40; r += 2) {
        everyOther << r;
        odd << QStringLiteral("r%1").arg(r + 1);
    }
    QTest::newRow("every other row: many runs at once") << 40 << everyOther << odd << -1 << 0;
    QTest::newRow("many runs, the last clicked current") << 40 << everyOther << odd << 38 << 0;
    // Dropping row 0 from the selection keeps r0, so r3 moves into row 2 and is current.
    everyOther.removeFirst();
    odd.prepend(QStringLiteral("r0"));
    QTest::newRow("every other row from the third") << 40 << everyOther << odd << -1 << 2;
}

void TestMyTableEditor::deleteSelectedRows()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, remaining);
    QFETCH(int, currentBefore);
    QFETCH(int, current);
    Desk d(rows);
    QLineEdit edit;
    QLabel label;
    d.editor.setCurrentRowEdit(&edit);
    d.editor.setRowCountLabel(&label);
    for (int r : selected) {
        // A negative entry selects one cell in column N of row -1 - r.
        if (r >= 0)
            d.selectRow(r);
        else
            d.selection.select(d.at(-1 - r, 1), QItemSelectionModel::Select);
    }
    // Without a current index, the editor has to work from the selection alone.
    if (currentBefore >= 0)
        d.selection.setCurrentIndex(d.at(currentBefore, 0), QItemSelectionModel::NoUpdate);
    // rowsRemoved carries the parent, the first row and the last row, so at(1) is the first
    // removed row.
    QSignalSpy removed(&d.model, &QAbstractItemModel::rowsRemoved);
    d.editor.deleteSelectedRows();
    QCOMPARE(d.column(0), remaining);
    int row = -1;
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, current);
    // The tool bar's counter shows the new state at once, not after the next move.
    QCOMPARE(edit.text(), QString::number(current + 1));
    QCOMPARE(label.text(), QStringLiteral(" / %1").arg(remaining.size()));
    if (current >= 0)
        QVERIFY(d.selection.isRowSelected(current, QModelIndex()));
    // One removal per run of adjacent rows, the lowest run first.
    for (int i = 1; i < removed.size(); ++i)
        QVERIFY(removed.at(i).at(1).toInt() < removed.at(i - 1).at(1).toInt());
}

// Rows picked with Ctrl in a table view, as in the map and the attachment list.
void TestMyTableEditor::deleteSelectedRowsThroughView()
{
    Desk d(6);
    QTableView view;
    view.setModel(&d.model);
    view.setSelectionModel(&d.selection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, hangCeilingMs));
    auto clickRow = [&](int row, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, view.visualRect(d.at(row, 0)).center());
    };
    // A plain click and then a Ctrl-click leave rows 4 and 1 selected and row 1 current, as the
    // view itself sets them.
    clickRow(4, Qt::NoModifier);
    clickRow(1, Qt::ControlModifier);
    d.editor.deleteSelectedRows();
    QCOMPARE(d.column(0), (QStringList { "r0", "r2", "r3", "r5" }));
    // After the delete, the view's own current index is row 1, where r2 now stands.
    QCOMPARE(view.currentIndex().row(), 1);
}

void TestMyTableEditor::counterFollowsRowsAboveCurrent_data()
{
    QTest::addColumn<int>("change"); // 0: delete the current row, 1: rows come in above, 2: rows go above
    QTest::addColumn<int>("currentBefore");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("rows");
    // Deleting the current row keeps its number unless it was the last: row 5 of 6 gives 4. Two
    // rows inserted at 0 move current row 3 to 5, and two rows removed move it to 1.
    QTest::newRow("the first row deleted") << 0 << 0 << 0 << 5;
    QTest::newRow("a middle row deleted") << 0 << 2 << 2 << 5;
    QTest::newRow("the last row deleted") << 0 << 5 << 4 << 5;
    QTest::newRow("two rows inserted above") << 1 << 3 << 5 << 8;
    QTest::newRow("two rows removed above") << 2 << 3 << 1 << 4;
}

// Rows that come or go above the current row move it without a change of the current index.
void TestMyTableEditor::counterFollowsRowsAboveCurrent()
{
    QFETCH(int, change);
    QFETCH(int, currentBefore);
    QFETCH(int, current);
    QFETCH(int, rows);
    Desk d(6);
    QLineEdit edit;
    QLabel label;
    d.editor.setCurrentRowEdit(&edit);
    d.editor.setRowCountLabel(&label);
    d.editor.setSelectionModel(&d.selection);
    // The field shows one-based row numbers, so row 3 reads 4.
    d.selection.setCurrentIndex(d.at(currentBefore, 0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(edit.text(), QString::number(currentBefore + 1));
    // Inserts and removals go straight to the table, so the editor learns of them only through the
    // model.
    if (change == 0)
        d.editor.deleteCurrentRow();
    else if (change == 1)
        d.table->insertRows(0, 2);
    else
        d.table->removeRows(0, 2);
    int row = -1;
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, current);
    QCOMPARE(edit.text(), QString::number(current + 1));
    QCOMPARE(label.text(), QStringLiteral(" / %1").arg(rows));
}

void TestMyTableEditor::deleteCurrentRow()
{
    Desk d(3);
    d.selection.setCurrentIndex(d.at(2, 1), QItemSelectionModel::NoUpdate);
    d.editor.deleteCurrentRow(); // a current index but no selection
    QCOMPARE(d.table->rowCount, 3);
    // Once something is selected, the current row, 2, is deleted, not row 0 of the selected cell.
    d.selectBlock(0, 0, 0, 0);
    d.editor.deleteCurrentRow();
    QCOMPARE(d.column(0), (QStringList { "r0", "r1" }));
    int row = -1;
    int col = -1;
    QVERIFY(d.editor.getCurrentRowColumn(&row, &col));
    // The new last row, 1, becomes current in the same column, and its row is selected.
    QCOMPARE(row, 1);
    QCOMPARE(col, 1);
    QVERIFY(d.selection.isRowSelected(1, QModelIndex()));
}

void TestMyTableEditor::insertRowAfterCurrent()
{
    Desk d(3);
    // Current is row 1, column F, with no selection, and no question is asked.
    d.selection.setCurrentIndex(d.at(1, 2), QItemSelectionModel::NoUpdate);
    d.editor.insertRowAfterCurrent();
    QCOMPARE(d.column(0), (QStringList { "r0", "r1", "", "r2" }));
    int row = -1;
    int col = -1;
    d.editor.getCurrentRowColumn(&row, &col);
    QCOMPARE(row, 2);
    QCOMPARE(col, 2);
    QVERIFY(d.selection.isRowSelected(2, QModelIndex()));

    // QItemSelectionModel::clear also drops the current index, so the next row is appended at the
    // end as row 4.
    d.selection.clear();
    d.editor.insertRowAfterCurrent();
    QCOMPARE(d.column(0), (QStringList { "r0", "r1", "", "r2", "" }));
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, 4);
    QCOMPARE(d.questions, 0);
}

void TestMyTableEditor::insertRowsBeforeOrAfterSelected_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("columnA");
    QTest::addColumn<int>("first");

    // The columns are position, count, column A after and first new row. Rows 1 to 2 are selected:
    // above inserts at 1, below inserts after row 2 at 3, and at the end inserts at 4.
    QTest::newRow("two above") << int(InsertDialog::InsertAbove) << 2 << QStringList { "r0", "", "", "r1", "r2", "r3" }
                               << 1;
    QTest::newRow("three below") << int(InsertDialog::InsertBelow) << 3
                                 << QStringList { "r0", "r1", "r2", "", "", "", "r3" } << 3;
    QTest::newRow("one at the end") << int(InsertDialog::InsertAtEnd) << 1 << QStringList { "r0", "r1", "r2", "r3", "" }
                                    << 4;
}

void TestMyTableEditor::insertRowsBeforeOrAfterSelected()
{
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QStringList, columnA);
    QFETCH(int, first);
    Desk d(4);
    d.selectBlock(1, 1, 2, 2);
    d.position = InsertDialog::InsertType(position);
    d.count = count;
    d.editor.insertRowsBeforeOrAfterSelected();
    QCOMPARE(d.questions, 1);
    // This command asks with a count, unlike paste-insert.
    QVERIFY(d.lastWithCount);
    QCOMPARE(d.column(0), columnA);
    int row = -1;
    d.editor.getCurrentRowColumn(&row, nullptr);
    // The last new row is current, and the new rows, and only they, are selected.
    QCOMPARE(row, first + count - 1);
    for (int r = 0; r < columnA.size(); ++r)
        QCOMPARE(d.selection.isRowSelected(r, QModelIndex()), r >= first && r < first + count);

    // A cancelled second question leaves the table as the first insert made it.
    d.answer = false;
    d.editor.insertRowsBeforeOrAfterSelected();
    QCOMPARE(d.column(0), columnA);
}

void TestMyTableEditor::insertIntoOneRowTable()
{
    // A full one-row table takes no more rows, and no question is asked.
    Desk full(1, true);
    full.selection.setCurrentIndex(full.at(0, 0), QItemSelectionModel::Select);
    full.editor.insertRowAfterCurrent();
    full.editor.insertRowsBeforeOrAfterSelected();
    QCOMPARE(full.table->rowCount, 1);
    QCOMPARE(full.questions, 0);

    // An empty one-row table gets its row at once, with no question, and the row is selected.
    Desk empty(0, true);
    empty.editor.insertRowsBeforeOrAfterSelected();
    QCOMPARE(empty.table->rowCount, 1);
    QCOMPARE(empty.questions, 0);
    QVERIFY(empty.selection.isRowSelected(0, QModelIndex()));
}

void TestMyTableEditor::moving()
{
    Desk d(5);
    int row = -1;
    int col = -1;
    d.editor.toNext(); // no current row: the first
    d.editor.getCurrentRowColumn(&row, &col);
    QCOMPARE(row, 0);
    QCOMPARE(col, 0);
    // Moves stop at the ends rather than wrapping: previous from row 0 and next from row 4 stay
    // where they are.
    d.editor.toPrevious();
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, 0);
    d.editor.toLast();
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, 4);
    d.editor.toNext();
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, 4);
    d.editor.toPrevious();
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, 3);
    // The last argument selects the row as well.
    d.editor.setCurrentRowColumn(2, 2, true);
    QVERIFY(d.selection.isRowSelected(2, QModelIndex()));
    // A wholly selected current row carries its row selection along.
    d.editor.toFirst();
    d.editor.getCurrentRowColumn(&row, &col);
    QCOMPARE(row, 0);
    QCOMPARE(col, 2);
    QVERIFY(d.selection.isRowSelected(0, QModelIndex()));
    // toSpecRow clamps to the table and returns the row it reached: 99 gives 4 and -7 gives 0.
    QCOMPARE(d.editor.toSpecRow(99), 4);
    QCOMPARE(d.editor.toSpecRow(-7), 0);
    // A row past the end clears the current index; getCurrentRowColumn then returns false and
    // writes -1 to both outputs.
    d.editor.setCurrentRowColumn(9, 0, false);
    QVERIFY(!d.editor.getCurrentRowColumn(&row, &col));
    QCOMPARE(row, -1);
    QCOMPARE(col, -1);
}

void TestMyTableEditor::rowField_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("current");
    // The columns are rows, text typed, text shown after Return and current row. The field is
    // one-based and clamped: 0 goes to row 1, 999 of 12 goes to 12, and with no rows the field
    // falls back to 0 and nothing is current.
    QTest::newRow("zero goes to row 1") << 12 << "0"
                                        << "1" << 0;
    QTest::newRow("beyond the last") << 12 << "999"
                                     << "12" << 11;
    QTest::newRow("within") << 12 << "5"
                            << "5" << 4;
    QTest::newRow("no rows") << 0 << "3"
                             << "0" << -1;
}

void TestMyTableEditor::rowField()
{
    QFETCH(int, rows);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, current);
    Desk d(rows);
    QLineEdit edit;
    QLabel label;
    d.editor.setCurrentRowEdit(&edit);
    d.editor.setRowCountLabel(&label);
    d.editor.setSelectionModel(&d.selection);
    // Binding the selection model fills the label and the field at once; "0" means no current row.
    QCOMPARE(label.text(), QStringLiteral(" / %1").arg(rows));
    QCOMPARE(edit.text(), QStringLiteral("0"));
    edit.setFocus();
    edit.setText(typed);
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), shown);
    int row = -1;
    d.editor.getCurrentRowColumn(&row, nullptr);
    QCOMPARE(row, current);

    // The field follows the current row however it moves.
    if (rows > 0) {
        d.editor.toLast();
        QCOMPARE(edit.text(), QString::number(rows));
    }
}

void TestMyTableEditor::rowFieldWidth()
{
    Desk d(99);
    QLineEdit edit;
    QLabel label;
    d.editor.setCurrentRowEdit(&edit);
    // Setting the field gives it a fixed width before any row count is known.
    QCOMPARE(edit.width(), 50);
    d.editor.setRowCountLabel(&label);
    d.editor.setSelectionModel(&d.selection);
    // The width is counted in widths of X plus the frame on both sides: 99 rows fit three, 100
    // rows fit four, and an emptied table goes back to three.
    const int frame = 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    QCOMPARE(edit.maximumWidth(), edit.fontMetrics().horizontalAdvance(QStringLiteral("XXX")) + frame);
    d.table->appendRows(1);
    QCOMPARE(edit.maximumWidth(), edit.fontMetrics().horizontalAdvance(QStringLiteral("XXXX")) + frame);
    QCOMPARE(label.text(), QStringLiteral(" / 100"));
    d.table->removeRows(0, 100);
    QCOMPARE(edit.maximumWidth(), edit.fontMetrics().horizontalAdvance(QStringLiteral("XXX")) + frame);
    QCOMPARE(label.text(), QStringLiteral(" / 0"));
    QCOMPARE(edit.text(), QStringLiteral("0"));
}

void TestMyTableEditor::unbound()
{
    Desk d(2);
    QLineEdit edit;
    QLabel label;
    d.editor.setCurrentRowEdit(&edit);
    d.editor.setRowCountLabel(&label);
    // Unbound, the counters read 0 and every command does nothing: toSpecRow returns -1, and the
    // table keeps its two rows.
    d.editor.setSelectionModel(nullptr);
    QCOMPARE(edit.text(), QStringLiteral("0"));
    QCOMPARE(label.text(), QStringLiteral(" / 0"));
    setClipboard(QStringLiteral("x\n"));
    d.editor.pasteInsert();
    d.editor.insertRowAfterCurrent();
    d.editor.toLast();
    QCOMPARE(d.editor.toSpecRow(1), -1);
    QCOMPARE(d.table->rowCount, 2);
    // Rows added after unbinding no longer reach the label.
    d.table->appendRows(1);
    QCOMPARE(label.text(), QStringLiteral(" / 0"));
}

void TestMyTableEditor::insertDialog()
{
    // Holds the screenshot of the dialog taken below.
    QTemporaryDir dir;
    dir.setAutoRemove(!QTest::currentTestFailed());
    InsertDialog withCount(true, nullptr);
    QCOMPARE(withCount.windowTitle(), QStringLiteral("Вставить"));
    QVERIFY(!(withCount.windowFlags() & Qt::WindowContextHelpButtonHint));
    // By default the dialog inserts above the selection, with one line.
    QCOMPARE(withCount.insertPosition(), InsertDialog::InsertAbove);
    QCOMPARE(withCount.numLines(), 1);
    auto* spin = withCount.findChild<QSpinBox*>();
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 1);
    // The count is bounded from 1 to 10000.
    QCOMPARE(spin->maximum(), 10000);
    spin->setValue(7);
    QCOMPARE(withCount.numLines(), 7);
    const QList<QRadioButton*> radios = withCount.findChildren<QRadioButton*>();
    QCOMPARE(radios.size(), 3);
    // There are three radio buttons in position order, each with a mnemonic.
    QCOMPARE(radios.at(0)->text(), QStringLiteral("&Над выделением"));
    QCOMPARE(radios.at(1)->text(), QStringLiteral("&Под выделением"));
    QCOMPARE(radios.at(2)->text(), QStringLiteral("В &конец"));
    radios.at(1)->setChecked(true);
    QCOMPARE(withCount.insertPosition(), InsertDialog::InsertBelow);
    radios.at(2)->setChecked(true);
    QCOMPARE(withCount.insertPosition(), InsertDialog::InsertAtEnd);
    // The count label has to be the spin box's buddy, so that its mnemonic moves focus to the spin
    // box.
    bool buddy = false;
    for (QLabel* label : withCount.findChildren<QLabel*>())
        buddy = buddy || (label->text() == QStringLiteral("Ч&исло") && label->buddy() == spin);
    QVERIFY(buddy);
    withCount.show();
    QVERIFY(QTest::qWaitForWindowExposed(&withCount, hangCeilingMs));
    QVERIFY(withCount.grab().save(dir.filePath(QStringLiteral("insertdialog.png"))));
    // Cancel rejects the dialog.
    withCount.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(withCount.result(), int(QDialog::Rejected));

    InsertDialog positionOnly(false, nullptr);
    // Without a count, the dialog has no spin box and reports one line.
    QVERIFY(!positionOnly.findChild<QSpinBox*>());
    QCOMPARE(positionOnly.numLines(), 1);
    positionOnly.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(positionOnly.result(), int(QDialog::Accepted));
}

VERDANO_TEST_MAIN(TestMyTableEditor)
#include "tst_mytableeditor.moc"
