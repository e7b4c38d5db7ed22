/*
 * Exercises PackTransformer::checkRequiredExclusive, the check that runs before forming. Each
 * cases row is table text that is wrapped by nativeText, written to a temporary file and loaded
 * into a PackHolder over the Checks forming pack. A TreeItem root is then built from the holder,
 * and the transformer is made over both. The test compares the returned flag, the lines gathered
 * by the StatusCollector singleton and the error location the transformer leaves. The second test
 * edits a loaded sample so that a plot's use falls outside its category, and expects the check to
 * stop there.
 */
#include "formingfixture.h"
#include "formtablecontrol.h"
#include "nesttable.h"
#include "packholder.h"
#include "packtransformer.h"
#include "samplepack.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "treeitem.h"

#include <memory>

namespace {

// One row's cells: the point number n and its x and y coordinates.
QString point(const QString& n, const QString& x, const QString& y)
{
    return cellText("n", n) + cellText("x", x) + cellText("y", y);
}

// The first and last rows repeat point 1 at 0,0, so this contour is closed.
const QString closedPoints
    = rowsText("Points", { point("1", "0", "0"), point("2", "10", "0"), point("3", "10", "10"), point("1", "0", "0") });
// A Main table with a single filled title, enough to satisfy the required table.
const QString mainRow = rowsText("Main", { cellText("title", "Сведения о работах") });

} // namespace

class TestPreChecks : public QObject
{
    Q_OBJECT
private slots:
    // The sample's structure list is read before the fixtures' list takes its place.
    void initTestCase() { QVERIFY(samplePack()); }

    void cases_data()
    {
        QTest::addColumn<QString>("tables");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("lines");
        // Location: table name, row, column; an empty name for none.
        QTest::addColumn<QString>("errorTable");
        QTest::addColumn<int>("errorRow");
        QTest::addColumn<int>("errorColumn");

        // The location columns expect no table and -1 for row and column, so the location preset
        // in cases must be cleared even when the check passes.
        QTest::newRow("complete") << mainRow + closedPoints << true << QStringList() << QString() << -1 << -1;

        // Left and Right are both filled, and Main's second row fills both family and org. Both
        // conflicts only give warnings, so the result stays true and no location is set. The row
        // in the message is counted from 1.
        QTest::newRow("exclusive conflicts only")
            << rowsText("Left", { cellText("v", "a") }) + rowsText("Right", { cellText("v", "b") })
                + rowsText(
                    "Main", { cellText("title", "t"), cellText("family", "Иванов") + cellText("org", "ООО Ромашка") })
                + closedPoints
            << true
            << QStringList { "Предупреждение! Заполнены взаимоисключающие формы-таблицы или их группы в группе(ах):",
                   "Выбор",
                   "Предупреждение! Найдены формы-таблицы, у которых имеются записи (ряды) с заполненными "
                   "взаимоисключающими полями или их группами:",
                   "Сведения", "для записи (ряда) 2 - Сведения/Заказчик" }
            << QString() << -1 << -1;

        // Main is missing here as well, yet only the empty middle row of Left (index 1) is
        // reported, so empty rows are checked before required tables.
        QTest::newRow("invalid empty rows before an empty required table")
            << rowsText("Left", { cellText("v", "a"), QString(), cellText("v", "b") }) + closedPoints << false
            << QStringList { "Ошибка! Для формы-таблицы: Выбор/Левая имеются недопустимые пустые записи (ряды)" }
            << "Left" << 1 << 0;

        // A required table that is missing is located at its first row and column.
        QTest::newRow("empty required table")
            << closedPoints << false << QStringList { "Ошибка! Не заполнена обязательная форма-таблица: Сведения" }
            << "Main" << 0 << 0;

        // A required group that is empty gives no table location, unlike a missing single table.
        QTest::newRow("empty required group")
            << mainRow << false << QStringList { "Ошибка! Не заполнена обязательная группа форм-таблиц: Части" }
            << QString() << -1 << -1;

        // Filling first in the third row makes another field of that row required. The message
        // counts that row as 3, while the location is zero-based row 2.
        QTest::newRow("conditionally required field in the third row")
            << rowsText("Main",
                   { cellText("title", "a"), cellText("title", "b"),
                       cellText("title", "c") + cellText("first", "Пётр") })
                + closedPoints
            << false
            << QStringList { "Ошибка! Для формы-таблицы: Сведения для записи (ряда): 3 не заполнено обязательное поле "
                             "или группа" }
            << "Main" << 2 << 2;

        // Main has a bad code value and Points does not close, but only the invalid cell at Main
        // row 0 column 1 is reported.
        QTest::newRow("invalid cell hides an unclosed contour")
            << rowsText("Main", { cellText("title", "a") + cellText("code", "abc") })
                + rowsText("Points", { point("1", "0", "0"), point("2", "10", "0"), point("3", "10", "10") })
            << false << QStringList { "Ошибка! Форма-таблица: Сведения имеет некорректно заполненные поля" } << "Main"
            << 0 << 1;

        // Points has two equal rows in a row, and Lines ends at 5,5 rather than 0,0. The unclosed
        // contour is the one reported, located at the last row of Lines.
        QTest::newRow("unclosed contour wins over earlier duplicated rows")
            << mainRow
                + rowsText("Points",
                    { point("1", "0", "0"), point("2", "10", "0"), point("2", "10", "0"), point("1", "0", "0") })
                + rowsText("Lines", { point("1", "0", "0"), point("2", "5", "5") })
            << false
            << QStringList { "Ошибка! Для формы-таблицы с пространственными данными: Части/Линии обнаружен "
                             "незамкнутый контур" }
            << "Lines" << 1 << 0;

        // On its own, the duplicate is reported at row 2, the second row of the equal pair.
        QTest::newRow("duplicated rows")
            << mainRow
                + rowsText("Points",
                    { point("1", "0", "0"), point("2", "10", "0"), point("2", "10", "0"), point("1", "0", "0") })
            << false
            << QStringList { "Ошибка! Для формы-таблицы с пространственными данными: Части/Точки обнаружено два "
                             "подряд идущих ряда с одинаковыми координатами" }
            << "Points" << 2 << 0;
    }

    void cases()
    {
        QFETCH(QString, tables);
        QFETCH(bool, result);
        QFETCH(QStringList, lines);
        QFETCH(QString, errorTable);
        QFETCH(int, errorRow);
        QFETCH(int, errorColumn);

        QTemporaryDir dir;
        const QString path = dir.filePath("checks.vdp");
        // The fixture text is written as a native file under the Checks name so that load reads it
        // like a real document.
        writeFile(path, nativeText("Checks", tables));
        PackHolder holder(formingPack("Checks"), nullptr);
        QVERIFY(holder.load(path));
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
        // The collector is a singleton shared by all rows, so it is cleared here and takeLines
        // only sees this run's lines.
        StatusCollector::instance().clear();

        PackTransformer transformer(&holder, root.get());
        // A location left from before must not survive the checks.
        transformer.errorTable = holder.realChild("Main");
        transformer.errorRow = 5;
        QCOMPARE(transformer.checkRequiredExclusive(), result);
        QCOMPARE(StatusCollector::instance().takeLines(), lines);
        // A null table is compared as an empty name, matching the QString() given for rows without
        // a location.
        QCOMPARE(transformer.errorTable ? transformer.errorTable->objectName() : QString(), errorTable);
        QCOMPARE(transformer.errorRow, errorRow);
        QCOMPARE(transformer.errorColumn, errorColumn);
    }

    // A use the plot's category does not allow is an invalid cell, whether the
    // category changed under it or the file brought it so: forming stops at it.
    void useOutsideItsCategoryStopsForming_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("category changed") << false;
        QTest::newRow("read from the file") << true;
    }

    void useOutsideItsCategoryStopsForming()
    {
        QFETCH(bool, fromFile);
        QTemporaryDir dir;
        PackHolder holder(samplePack(), nullptr);
        QVERIFY(holder.load(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp")));
        // The lookups below rely on the sample having a third plot with a nested Usage table.
        NestTable* plots = holder.realChild("Plots");
        const int category = plots->control->indexByNameReal("Category");
        // The third plot is of category 01 and its uses are of 01.
        QCOMPARE(plots->data(2, category), QVariant("01"));
        NestTable* usage = plots->nestedChild(2, "Usage");
        {
            std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
            PackTransformer clean(&holder, root.get());
            QVERIFY(clean.checkRequiredExclusive());
        }
        if (fromFile) {
            // Before 203 is set and saved, this checks that setData keeps a plain text use exactly
            // as given.
            usage->setData(1, 0, QStringLiteral("Магазины"));
            QCOMPARE(usage->data(1, 0), QVariant("Магазины"));
            usage->setData(1, 0, QStringLiteral("203"));
            const QString path = dir.filePath("shop.vdp");
            QVERIFY(holder.save(path));
            QVERIFY(holder.load(path));
            // The Usage table is fetched again from the reloaded holder instead of reusing the
            // pointer taken before load.
            usage = holder.realChild("Plots")->nestedChild(2, "Usage");
            QCOMPARE(usage->data(1, 0), QVariant("203"));
        } else {
            // Moving the plot to category 02 makes its existing uses of 01 invalid, starting with
            // row 0.
            plots->setData(2, category, QStringLiteral("02"));
        }
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
        StatusCollector::instance().clear();
        PackTransformer transformer(&holder, root.get());
        QVERIFY(!transformer.checkRequiredExclusive());
        // The expected label is built from the table's own labelPath, so the message follows the
        // sample's names.
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList("Ошибка! Форма-таблица: " + usage->control->labelPath(false, true, true)
                + " имеет некорректно заполненные поля"));
        QCOMPARE(transformer.errorTable, usage);
        // Only row 1 was edited in the file case, while the category change already invalidates
        // row 0.
        QCOMPARE(transformer.errorRow, fromFile ? 1 : 0);
        QCOMPARE(transformer.errorColumn, 0);
    }
};

VERDANO_TEST_MAIN(TestPreChecks)
#include "tst_prechecks.moc"
