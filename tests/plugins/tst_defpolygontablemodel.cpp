/*
 * Exercises DefPolygonTableModel, which shows one DefPolygon of a caller's vector, bound by
 * pointer and index through setPolygon. The table has one row per vertex, with a blank, flagless
 * separator row between contours. setNxyColNum moves the designation, x and y columns, and the
 * field map adds columns. Coordinates read in C form for editing and in the default locale for
 * display. Renaming through setData writes into the bound vector and recolours every name, letter
 * case aside, that stands at two places farther apart than the shared coordPrecision. After the
 * vector changes, setPolygon must be called again; until then, vertices that are gone read as
 * nothing.
 */
#include "defpolygontablemodel.h"
#include "objectordering.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>

namespace {

DefPoint point(const QString& def, double x, double y)
{
    DefPoint p;
    p.def = def;
    p.x = x;
    p.y = y;
    return p;
}

// An object whose contours have the given numbers of vertices, named н1, н2, ...
DefPolygon object(const QString& def, const QVector<int>& sizes)
{
    DefPolygon result;
    result.def = def;
    // n runs across all contours, so names and coordinates keep counting after a contour ends.
    // With sizes {3, 0, 2}, the second contour holds н4 at (300, 30) and н5 at (400, 40).
    int n = 0;
    for (int size : sizes) {
        QVector<DefPoint> contour;
        for (int i = 0; i < size; ++i, ++n)
            contour.append(point(QStringLiteral("н%1").arg(n + 1), 100.0 * n, 10.0 * n));
        result.contours.append(contour);
    }
    return result;
}

// Encodes each row as 'p' for a vertex or '-' for a separator, which the model reports with
// Qt::NoItemFlags.
QString rowKinds(const DefPolygonTableModel& model)
{
    QString kinds;
    for (int r = 0; r < model.rowCount(); ++r)
        kinds += model.flags(model.index(r, 0)) == Qt::NoItemFlags ? QLatin1Char('-') : QLatin1Char('p');
    return kinds;
}

QColor background(const DefPolygonTableModel& model, int row, int column = 0)
{
    const QVariant value = model.data(model.index(row, column), Qt::BackgroundRole);
    // An invalid QColor stands for "no background", so rows compare against QColor() where nothing
    // is painted.
    return value.isValid() ? value.value<QBrush>().color() : QColor();
}

} // namespace

class TestDefPolygonTableModel : public QObject
{
    Q_OBJECT
private slots:
    // format() switches the default locale to C, and displayAndEdit expects Russian grouping and
    // decimal commas, so each test ends with the Russian default restored.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void rows_data()
    {
        QTest::addColumn<QVector<int>>("sizes");
        QTest::addColumn<QString>("kinds");
        // Every contour after the first is preceded by a separator, an empty one included. That
        // gives 3 + 1 + 0 + 1 + 2 = 7 rows; with no contours there are no rows at all.
        QTest::newRow("3, 0, 2") << QVector<int>({3, 0, 2}) << "ppp--pp";
        QTest::newRow("one contour") << QVector<int>({4}) << "pppp";
        QTest::newRow("empty last contour") << QVector<int>({2, 0}) << "pp-";
        QTest::newRow("no contours") << QVector<int>() << "";
    }
    void rows()
    {
        QFETCH(QVector<int>, sizes);
        QFETCH(QString, kinds);
        QVector<DefPolygon> objects = {object(":ЗУ1", sizes)};
        DefPolygonTableModel model;
        // The tester checks the model's signals and indexes for consistency while setPolygon
        // resets it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPolygon(&objects, 0);
        QCOMPARE(rowKinds(model), kinds);
        for (int r = 0; r < model.rowCount(); ++r) {
            if (kinds.at(r) == QLatin1Char('-')) {
                QCOMPARE(background(model, r), QColor(240, 240, 240));
                // Separator rows are grey and carry no display text.
                QVERIFY(!model.data(model.index(r, 0)).isValid());
            }
        }
    }

    void nothingBound()
    {
        QVector<DefPolygon> objects = {object("a", {3})};
        DefPolygonTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        // The three base columns exist even before anything is bound.
        QCOMPARE(model.columnCount(), 3);
        model.setPolygon(&objects, 0);
        QCOMPARE(model.rowCount(), 3);
        // Both a null vector and an index past its end leave the model empty.
        model.setPolygon(nullptr, 0);
        QCOMPARE(model.rowCount(), 0);
        model.setPolygon(&objects, 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.setData(model.index(0, 0), "x"));
    }

    void columns()
    {
        QVector<DefPolygon> objects = {object("a", {2})};
        DefPolygonTableModel model;
        QMap<int, QString> fields;
        fields.insert(5, "A");
        // Designation, x and y go to columns 0, 1 and 2. Field key 5 widens the table to 6
        // columns, leaving columns 3 and 4 empty.
        model.setNxyColNum(0, 1, 2);
        model.setFieldNumValueMap(fields);
        model.setPolygon(&objects, 0);
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.data(model.index(1, 0)), QVariant("н2"));
        // н2 is the second vertex, at (100, 10); EditRole gives two decimals without locale
        // grouping.
        QCOMPARE(model.data(model.index(1, 1), Qt::EditRole), QVariant("100.00"));
        QCOMPARE(model.data(model.index(1, 2), Qt::EditRole), QVariant("10.00"));
        QVERIFY(!model.data(model.index(1, 3)).isValid());
        QVERIFY(!model.data(model.index(1, 4)).isValid());
        QCOMPARE(model.data(model.index(1, 5)), QVariant("A"));
        // Header sections are numbered from 1, so column 0 reads 1 and row 1 reads 2.
        QCOMPARE(model.headerData(0, Qt::Horizontal), QVariant(1));
        QCOMPARE(model.headerData(5, Qt::Horizontal), QVariant(6));
        QCOMPARE(model.headerData(1, Qt::Vertical), QVariant(2));
        QVERIFY(!model.headerData(1, Qt::Vertical, Qt::ToolTipRole).isValid());

        // The host's layout puts the designation elsewhere; the column count never shrinks.
        model.setNxyColNum(3, 1, 0);
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.data(model.index(0, 3)), QVariant("н1"));
        // With y now in column 0, row 1 reads н2's y of 10.
        QCOMPARE(model.data(model.index(1, 0), Qt::EditRole), QVariant("10.00"));
        // Only the designation column is editable; coordinate cells can be selected but not
        // edited.
        QVERIFY(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
    }

    void nullDesignation()
    {
        QVector<DefPolygon> objects = {object("a", {2})};
        objects[0].contours[0][0].def = QString();
        objects[0].contours[0][1].def = QStringLiteral("");
        DefPolygonTableModel model;
        model.setPolygon(&objects, 0);
        // A null designation reads as no data, while an empty one reads as an empty string.
        // Neither counts as a name that could conflict.
        QVERIFY(!model.data(model.index(0, 0)).isValid());
        QCOMPARE(model.data(model.index(1, 0)), QVariant(QStringLiteral("")));
        QVERIFY(!model.isConflictingPoint(0));
        QVERIFY(!model.isConflictingPoint(1));
    }

    // A view that shows the model already learns of columns that a later field map adds.
    void columnsGrowUnderAView()
    {
        QVector<DefPolygon> objects = {object("a", {3})};
        DefPolygonTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView view;
        view.setModel(&model);
        model.setPolygon(&objects, 0);
        QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
        QMap<int, QString> fields;
        fields.insert(4, "x");
        model.setFieldNumValueMap(fields);
        // Widening under an attached view goes through a single columnsInserted, which keeps the
        // header in step.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(view.horizontalHeader()->count(), 5);
        model.setFieldNumValueMap(QMap<int, QString>());
        // Clearing the map emits nothing and keeps the five columns, whose extra cells then read
        // as empty.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.columnCount(), 5);
        QVERIFY(!model.data(model.index(0, 4)).isValid());
    }

    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("russian");
        // The C form has no grouping. The Russian form groups thousands with non-breaking spaces
        // and uses a decimal comma.
        QTest::newRow("large") << 1234567.891 << "1234567.89" << QString::fromUtf8("1\u00a0234\u00a0567,89");
        QTest::newRow("rounds up") << 0.125 << "0.13" << "0,13";
        QTest::newRow("negative") << -12.5 << "-12.50" << "-12,50";
        QTest::newRow("zero") << 0.0 << "0.00" << "0,00";
    }
    void format()
    {
        QFETCH(double, value);
        QFETCH(QString, c);
        QFETCH(QString, russian);
        DefPolygonTableModel model;
        QCOMPARE(model.formatCoord(value, false), c);
        QCOMPARE(model.formatCoord(value, true), russian);
        // With C as the default locale, the localized form equals the C form, so "localized"
        // follows QLocale's default rather than a fixed locale.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(model.formatCoord(value, true), c);
        // Two decimals match the default precision of 0.01.
        QCOMPARE(DefPolygonTableModel::coordPrecision(), 0.01);
    }

    void displayAndEdit()
    {
        QVector<DefPolygon> objects = {object("a", {1})};
        objects[0].contours[0][0].x = 1234567.891;
        DefPolygonTableModel model;
        model.setPolygon(&objects, 0);
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant("1234567.89"));
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole), QVariant(QString::fromUtf8("1\u00a0234\u00a0567,89")));
        QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    }

    void coordPrecision()
    {
        const double before = DefPolygonTableModel::coordPrecision();
        // Zero and negative precisions are ignored. The setting is static and shared by all
        // models, so it is restored for the other tests.
        DefPolygonTableModel::setCoordPrecision(0);
        DefPolygonTableModel::setCoordPrecision(-1);
        QCOMPARE(DefPolygonTableModel::coordPrecision(), before);
        DefPolygonTableModel::setCoordPrecision(0.001);
        QCOMPARE(DefPolygonTableModel::coordPrecision(), 0.001);
        DefPolygonTableModel::setCoordPrecision(before);
    }

    void conflicts_data()
    {
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("conflict");
        // "Н1" and "н1" count as one name letter case aside. At 0.02 apart they exceed the 0.01
        // precision, while 0.005 stays within it.
        QTest::newRow("case differs, 0.02 apart") << "Н1" << 0.02 << 0.0 << true;
        QTest::newRow("case differs, 0.005 apart") << "Н1" << 0.005 << 0.0 << false;
        QTest::newRow("same name, apart in Y") << "н1" << 0.0 << -0.5 << true;
        QTest::newRow("same name, same place") << "н1" << 0.0 << 0.0 << false;
        QTest::newRow("other name, far") << "н2" << 10.0 << 10.0 << false;
    }
    void conflicts()
    {
        QFETCH(QString, otherName);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, conflict);
        // The second point sits in the next contour, so a separator lies between them.
        QVector<DefPolygon> objects(1);
        // Rows are 0 н1, 1 н5, 2 separator and 3 the other point. Row 4 and row -1 lie outside the
        // table and must report no conflict.
        objects[0].contours = {{point("н1", 10, 20), point("н5", 50, 50)}, {point(otherName, 10 + dx, 20 + dy)}};
        DefPolygonTableModel model;
        model.setPolygon(&objects, 0);
        QCOMPARE(model.isConflictingPoint(0), conflict);
        QCOMPARE(model.isConflictingPoint(3), conflict);
        QVERIFY(!model.isConflictingPoint(1));
        QVERIFY(!model.isConflictingPoint(2));
        QVERIFY(!model.isConflictingPoint(4));
        QVERIFY(!model.isConflictingPoint(-1));
        // A conflicting row is painted pink, here checked in its y column.
        QCOMPARE(background(model, 0, 2), conflict ? QColor(255, 220, 220) : QColor());
    }

    // The closing vertex repeats the first one's name at its place: no conflict.
    void closingRepeatIsNoConflict()
    {
        QVector<DefPolygon> objects(1);
        objects[0].contours = {
            {point("н1", 0, 0), point("н2", 10, 0), point("н3", 10, 10), point("н1", 0.004, 0)}};
        DefPolygonTableModel model;
        model.setPolygon(&objects, 0);
        for (int r = 0; r < 4; ++r)
            QVERIFY(!model.isConflictingPoint(r));
    }

    void rename()
    {
        QVector<DefPolygon> objects(1);
        objects[0].contours = {{point("н1", 0, 0), point("н2", 10, 0), point("н3", 10, 10), point("н1", 0, 0)}};
        DefPolygonTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPolygon(&objects, 0);
        const QVector<DefPolygon> copy = objects; // another holder of the same data
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Setting the name it already has, using DisplayRole, or editing a coordinate column is
        // refused, and no dataChanged is emitted.
        QVERIFY(!model.setData(model.index(1, 0), "н2"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model.setData(model.index(1, 0), "x", Qt::DisplayRole));
        QVERIFY(!model.setData(model.index(1, 1), "x"));
        QCOMPARE(changed.count(), 0);

        // Two places now carry н3, letter case aside.
        QVERIFY(model.setData(model.index(1, 0), "Н3"));
        // The first signal covers the edited cell for display and edit roles. The second repaints
        // rows 0 to 3 across all three columns for BackgroundRole, since any row's conflict state
        // may have changed.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 0));
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({Qt::DisplayRole, Qt::EditRole}));
        QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.at(1).at(1).toModelIndex(), model.index(3, 2));
        QCOMPARE(changed.at(1).at(2).value<QVector<int>>(), QVector<int>({Qt::BackgroundRole}));
        // Н3 now stands at (10, 0) on row 1 and н3 at (10, 10) on row 2, so both conflict.
        QVERIFY(model.isConflictingPoint(1));
        QVERIFY(model.isConflictingPoint(2));
        QVERIFY(!model.isConflictingPoint(0));

        // The closing repeat is a vertex of its own and keeps its name.
        QVERIFY(model.setData(model.index(0, 0), "н9"));
        QCOMPARE(objects.at(0).contours.at(0).at(0).def, QString("н9"));
        QCOMPARE(objects.at(0).contours.at(0).at(3).def, QString("н1"));
        // н9 and the closing н1 share a place under different names, which is no conflict.
        QVERIFY(!model.isConflictingPoint(0));
        QVERIFY(!model.isConflictingPoint(3));
        // The renames went into the bound vector only.
        QCOMPARE(copy.at(0).contours.at(0).at(1).def, QString("н2"));
        QCOMPARE(objects.at(0).contours.at(0).at(1).def, QString("Н3"));
    }

    // The vector is cleared, refilled and sorted while the model shows one of its objects:
    // re-bound each time, the model and its views follow without reading dead objects.
    void followsTheObjects()
    {
        QVector<DefPolygon> objects = {object(":ЗУ10", {3}), object(":ЗУ2", {2, 2})};
        DefPolygonTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView view;
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        model.setPolygon(&objects, 1);
        // Object 1 has two contours of two vertices each, so 2 + 1 + 2 = 5 rows.
        QCOMPARE(model.rowCount(), 5);

        sortObjects(objects);
        model.setPolygon(&objects, 0);
        QCOMPARE(objects.at(0).def, QString(":ЗУ2"));
        QCOMPARE(model.rowCount(), 5);
        // After sorting, :ЗУ2 sits at index 0. Row 4 is its second contour's second vertex.
        QVERIFY(model.setData(model.index(4, 0), "н99"));
        QCOMPARE(objects.at(0).contours.at(1).at(1).def, QString("н99"));

        objects.clear();
        model.setPolygon(&objects, 0);
        QCOMPARE(model.rowCount(), 0);
        objects.append(object("new", {1}));
        model.setPolygon(&objects, 0);
        QCOMPARE(model.rowCount(), 1);
        // Painting the shown view reads every cell of the rebound model.
        view.grab();
    }

    // Should a caller forget to bind again, the model reads the vector as it is now and
    // gives nothing for what is gone, instead of memory that was freed.
    void staleBindingReadsNothing()
    {
        QVector<DefPolygon> objects = {object("a", {3, 2})};
        DefPolygonTableModel model;
        // Six rows are bound: three vertices, a separator and two more vertices.
        model.setPolygon(&objects, 0);
        objects[0].contours.removeLast();
        objects[0].contours[0].resize(1);
        // The row count stays as bound, but rows whose vertices are gone give no data, no flags
        // and no edit.
        QCOMPARE(model.data(model.index(0, 0)), QVariant("н1"));
        QVERIFY(!model.data(model.index(1, 0)).isValid());
        QVERIFY(!model.data(model.index(4, 1)).isValid());
        QVERIFY(!model.setData(model.index(4, 0), "x"));
        QCOMPARE(model.flags(model.index(4, 0)), Qt::NoItemFlags);
        objects.clear();
        objects.squeeze();
        // Once the vector's storage is freed, every row reads empty and none conflicts.
        for (int r = 0; r < model.rowCount(); ++r) {
            QVERIFY(!model.data(model.index(r, 0)).isValid());
            QVERIFY(!model.isConflictingPoint(r));
        }
    }

    // A reader counts a coordinate's text without writing it: never less than it is, and more
    // by one at most, where the rounding carries.
    void plainCoordLength_data()
    {
        QTest::addColumn<double>("value");
        // The values include extremes, subnormals and values where two-decimal rounding carries a
        // digit, such as 99.999, which is written as 100.00 with six characters.
        for (const double value : { 0.0, 0.5, -0.004, -0.005, 9.994, 9.995, -9.996, 99.999, 100.0, 1234567.891,
                 -7654321.125, 1e15, 1e20, -1.7976931348623157e308, 5e-324 })
            QTest::newRow(qPrintable(QString::number(value, 'g', 17))) << value;
    }

    void plainCoordLength()
    {
        QFETCH(double, value);
        const int written = DefPolygonTableModel::formatCoord(value, false).size();
        const int counted = DefPolygonTableModel::plainCoordLength(value);
        // The count may run over by one where rounding carries but must never fall short of the
        // written length.
        QVERIFY2(counted >= written && counted <= written + 1,
            qPrintable(QStringLiteral("%1 counted for %2").arg(counted).arg(DefPolygonTableModel::formatCoord(value, false))));
    }
};

VERDANO_TEST_MAIN(TestDefPolygonTableModel)
#include "tst_defpolygontablemodel.moc"
