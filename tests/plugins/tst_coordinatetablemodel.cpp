/*
 * Tests the coordinate table model and its delegate: how stored values look in two locales, how
 * empty cells answer, how rows are added and removed at the end and in the middle, what clear
 * keeps, and how editing through a real view stores what was typed. Each test builds a
 * three-column model (N, X, Y) and fills it through appendPoint, which adds a row at the end and
 * then sets its cells, then reads values back through data() under several roles. CellStore
 * exposes where a cell's value is stored, so one test can check that rows added or removed at the
 * end never move existing values. The editing tests either open an editor in a shown QTableView or
 * drive the delegate directly, then compare what the model holds.
 */
#include "coordinatedelegate.h"
#include "coordinatetablemodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTableView>
#include <limits>

namespace {

// Appends one point the way the coordinate import does: a row at the end, then its cells.
void appendPoint(CoordinateTableModel& model, const QVariant& n, const QVariant& x, const QVariant& y)
{
    // The current row count is the index just past the last row, so the new row is always
    // appended; an invalid QVariant skips that column and leaves the cell empty rather than
    // storing a null value.
    const int row = model.rowCount();
    // A failing QVERIFY returns from this helper only; QtTest has already marked the calling test
    // as failed.
    QVERIFY(model.insertRows(row, 1));
    if (n.isValid())
        model.setData(model.index(row, 0), n);
    if (x.isValid())
        model.setData(model.index(row, 1), x);
    if (y.isValid())
        model.setData(model.index(row, 2), y);
}

// Reads column 0 of every row under EditRole; an empty cell's invalid QVariant converts to an
// empty string, which is how separator rows appear as "" in the expected lists.
QStringList names(const CoordinateTableModel& model)
{
    QStringList result;
    for (int r = 0; r < model.rowCount(); ++r)
        result.append(model.data(model.index(r, 0), Qt::EditRole).toString());
    return result;
}

// Shows where a cell is stored, so a test sees whether a change of rows moved it.
class CellStore : public CoordinateTableModel
{
public:
    using CoordinateTableModel::CoordinateTableModel;
    // Looks up the base model's cells by model index and returns the address of the stored value,
    // or nullptr when that cell holds nothing; comparing addresses across row changes shows
    // whether a value was moved.
    const QVariant* storedCell(int row, int column) const
    {
        const auto it = cells.constFind(index(row, column));
        return it == cells.constEnd() ? nullptr : &it.value();
    }
};

} // namespace

class TestCoordinateTableModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test call, each data row included, and restores Russian as the default
    // locale so a locale set by display does not carry into later tests.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void display_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Every case is added once per locale: C shows a point and no group separator, ru_RU a
        // comma and a non-breaking space, so 1234.5 shows as "1234.50" or "1 234,50".
        for (const QString& locale : {QStringLiteral("C"), QStringLiteral("ru_RU")}) {
            const bool c = locale == QLatin1String("C");
            const QByteArray tag = locale.toLatin1() + ": ";
            QTest::newRow(tag + "double") << locale << 1 << QVariant(1234.5)
                                          << (c ? QString("1234.50") : QString::fromUtf8("1\u00a0234,50"));
            // Coordinates are shown with two decimals, so 7.126 rounds up to 7.13.
            QTest::newRow(tag + "rounded") << locale << 2 << QVariant(7.126) << (c ? "7.13" : "7,13");
            // -0.004 rounds to zero and is shown without a minus sign, while -0.005 shows as
            // -0.01.
            QTest::newRow(tag + "tiny negative") << locale << 1 << QVariant(-0.004) << (c ? "0.00" : "0,00");
            QTest::newRow(tag + "small negative") << locale << 1 << QVariant(-0.005) << (c ? "-0.01" : "-0,01");
            QTest::newRow(tag + "number as text") << locale << 1 << QVariant("12.5") << (c ? "12.50" : "12,50");
            // Text that is not a number, and non-finite values whether given as text or as double,
            // are all expected to show as zero.
            QTest::newRow(tag + "no number") << locale << 1 << QVariant("abc") << (c ? "0.00" : "0,00");
            QTest::newRow(tag + "nan text") << locale << 1 << QVariant("nan") << (c ? "0.00" : "0,00");
            QTest::newRow(tag + "inf text") << locale << 2 << QVariant("-inf") << (c ? "0.00" : "0,00");
            QTest::newRow(tag + "nan double") << locale << 1 << QVariant(nan) << (c ? "0.00" : "0,00");
            QTest::newRow(tag + "inf double") << locale << 2 << QVariant(inf) << (c ? "0.00" : "0,00");
            // Column 0 is shown exactly as stored, without number formatting, even when the text
            // contains digits and a point.
            QTest::newRow(tag + "designation") << locale << 0 << QVariant("н12.5") << "н12.5";
        }
    }
    void display()
    {
        QFETCH(QString, locale);
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(locale));
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        // An empty row is added first so that setData targets a cell that exists.
        appendPoint(model, QVariant(), QVariant(), QVariant());
        const QModelIndex cell = model.index(0, column);
        QVERIFY(model.setData(cell, stored));
        QCOMPARE(model.data(cell, Qt::DisplayRole), QVariant(shown));
        // A NaN never compares equal to itself, so only its NaN-ness is checked; every other value
        // must come back unchanged under EditRole, while DisplayRole gives the formatted text.
        if (stored.type() == QVariant::Double && qIsNaN(stored.toDouble()))
            QVERIFY(qIsNaN(model.data(cell, Qt::EditRole).toDouble()));
        else
            QCOMPARE(model.data(cell, Qt::EditRole), stored);
        // Filled cells are expected to carry no tooltip.
        QVERIFY(!model.data(cell, Qt::ToolTipRole).isValid());
    }

    void emptyCellIsInvalid()
    {
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        appendPoint(model, "н1", QVariant(), 2.0);
        // An empty cell has no value under any of these four roles, background included.
        for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::BackgroundRole})
            QVERIFY(!model.data(model.index(0, 1), role).isValid());
    }

    void appendingPoints()
    {
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        appendPoint(model, "н1", 1.0, 2.0);
        // A row with no values still counts as a row and separates the points of two objects.
        appendPoint(model, QVariant(), QVariant(), QVariant()); // separator between objects
        appendPoint(model, "н2", 3.0, 4.0);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(names(model), QStringList({"н1", "", "н2"}));
        QCOMPARE(model.data(model.index(2, 2), Qt::EditRole), QVariant(4.0));
        QVERIFY(!model.data(model.index(1, 1)).isValid());
    }

    // Rows added or removed at the end leave every stored cell where it is: copying the whole
    // table for each new row made reading a drawing quadratic in its size.
    void rowsAtTheEndLeaveStoredCellsInPlace()
    {
        CellStore model({"N", "X", "Y"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        appendPoint(model, "н1", 1.0, 2.0);
        // The address of row 0's X is taken before 199 more rows are appended.
        const QVariant* first = model.storedCell(0, 1);
        QVERIFY(first);
        for (int i = 2; i <= 200; ++i)
            appendPoint(model, QStringLiteral("н%1").arg(i), double(i), double(i));
        QCOMPARE(model.storedCell(0, 1), first);
        // Removes rows 150 to 199, the last 50 of the 200.
        QVERIFY(model.removeRows(150, 50));
        QCOMPARE(model.storedCell(0, 1), first);
        QCOMPARE(*first, QVariant(1.0));
        QCOMPARE(model.rowCount(), 150);
        // No stored value remains for removed rows, so the row appended next at index 150 must not
        // show the old "н151" in column 0.
        QVERIFY(!model.storedCell(150, 0));
        appendPoint(model, QVariant(), QVariant(), 7.0);
        QVERIFY(!model.data(model.index(150, 0)).isValid());
        QCOMPARE(model.data(model.index(150, 2), Qt::EditRole), QVariant(7.0));
    }

    // Rows inserted or removed in the middle carry their cells along, so every row keeps
    // showing its own point.
    void insertAndRemoveInTheMiddle()
    {
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 4; ++i)
            appendPoint(model, QStringLiteral("н%1").arg(i), double(i), double(i));
        // Two empty rows go in before row 1, so the former row 1 (н2) moves to row 3 with its X of
        // 2.0.
        QVERIFY(model.insertRows(1, 2));
        QCOMPARE(names(model), QStringList({"н1", "", "", "н2", "н3", "н4"}));
        QCOMPARE(model.data(model.index(3, 1), Qt::EditRole), QVariant(2.0));

        // Removes rows 3 and 4, which now hold н2 and н3.
        QVERIFY(model.removeRows(3, 2));
        QCOMPARE(names(model), QStringList({"н1", "", "", "н4"}));
        QVERIFY(model.removeRows(0, 4));
        QCOMPARE(model.rowCount(), 0);
        // A row added after a removal starts empty.
        appendPoint(model, QVariant(), QVariant(), QVariant());
        QVERIFY(!model.data(model.index(0, 0)).isValid());

        // Each request is refused and the single row stays: a start past the end, a count of zero,
        // a range past the end, a negative start, and a valid parent, since the table is flat.
        QVERIFY(!model.insertRows(3, 1));
        QVERIFY(!model.insertRows(0, 0));
        QVERIFY(!model.removeRows(0, 2));
        QVERIFY(!model.removeRows(-1, 1));
        QVERIFY(!model.insertRows(0, 1, model.index(0, 0)));
        QCOMPARE(model.rowCount(), 1);
    }

    void clearKeepsColumns()
    {
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        appendPoint(model, "н1", 1.0, 2.0);
        // clear removes every row but keeps the three columns and their headers.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 3);
        appendPoint(model, QVariant(), 5.0, QVariant());
        QVERIFY(!model.data(model.index(0, 0)).isValid());
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(5.0));
    }
    // What the user types into a coordinate cell of the view, and what is stored after Enter.
    void editingKeepsEveryDigit_data()
    {
        // Rows that hold text which is not a number or is not finite keep the value the cell had
        // before editing; a comma is accepted as the decimal separator and surrounding blanks are
        // dropped.
        QTest::addColumn<QString>("typed"); // empty: commit the editor as it opened
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("unchanged") << QString() << QVariant(1234.56789);
        QTest::newRow("point") << "2345.678901" << QVariant(2345.678901);
        QTest::newRow("comma") << "1,5" << QVariant(1.5);
        QTest::newRow("blanks") << " 7.25 " << QVariant(7.25);
        QTest::newRow("not a number") << "abc" << QVariant(1234.56789);
        QTest::newRow("not finite") << "nan" << QVariant(1234.56789);
    }

    void editingKeepsEveryDigit()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        appendPoint(model, "н1", 1234.56789, 2.0);
        QTableView view;
        view.setModel(&model);
        view.setItemDelegateForColumn(1, new CoordinateDelegate(&view));
        view.show();
        // The view must be exposed before editing, so the editor can open and take focus.
        QVERIFY(QTest::qWaitForWindowExposed(&view, hangCeilingMs));
        const QModelIndex cell = model.index(0, 1);
        view.setCurrentIndex(cell);
        view.edit(cell);
        // The editor that view.edit opens takes focus, so it is found as the focus widget.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // The editor shows every stored digit, not the two-decimal display text.
        QCOMPARE(editor->text(), QStringLiteral("1234.56789"));
        if (!typed.isEmpty()) {
            editor->selectAll();
            QTest::keyClicks(editor, typed);
        }
        // The QPointer becomes null once the view deletes the editor, which happens only after the
        // view has committed it to the model.
        QPointer<QLineEdit> closed(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits a closing editor from its queue.
        VERDANO_TRY_VERIFY(closed.isNull());
        QCOMPARE(model.data(cell, Qt::EditRole), stored);
    }

    // The editor opens on the number as a person writes it, never in exponent form.
    void editorShowsPlainDecimals_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("million") << 1000000.0 << "1000000";
        QTest::newRow("round millions") << 2200000.0 << "2200000";
        QTest::newRow("tiny") << 0.00001 << "0.00001";
        QTest::newRow("negative") << -0.25 << "-0.25";
    }

    void editorShowsPlainDecimals()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        appendPoint(model, "н1", stored, 2.0);
        QLineEdit editor;
        CoordinateDelegate delegate;
        // Driving the delegate without a view, loading a value into the editor and writing it
        // straight back must store the same double, so the plain decimal text loses nothing.
        delegate.setEditorData(&editor, model.index(0, 1));
        QCOMPARE(editor.text(), shown);
        delegate.setModelData(&editor, &model, model.index(0, 1));
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(stored));
    }

    void editingToEmptyClearsTheCell()
    {
        CoordinateTableModel model({"N", "X", "Y"}, nullptr);
        appendPoint(model, "н1", 3.5, 2.0);
        QTableView view;
        view.setModel(&model);
        view.setItemDelegateForColumn(2, new CoordinateDelegate(&view));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, hangCeilingMs));
        const QModelIndex cell = model.index(0, 2);
        view.setCurrentIndex(cell);
        view.edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // Committing an editor with empty text removes the stored Y, while the X in the same row
        // stays.
        editor->clear();
        QPointer<QLineEdit> closed(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        VERDANO_TRY_VERIFY(closed.isNull());
        QVERIFY(!model.data(cell, Qt::EditRole).isValid());
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(3.5));
    }
};

VERDANO_TEST_MAIN(TestCoordinateTableModel)
#include "tst_coordinatetablemodel.moc"
