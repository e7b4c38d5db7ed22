/*
 * Checks how PackHolder writes packages to files, reads them back, imports XML fragments and
 * reports every problem as a StatusCollector line. Helpers in the anonymous namespace turn tables
 * and documents into comparable text (rowText, tableState, documentState), check invalid marks
 * against validation (misjudgedCells), build expected bytes and warning lines (barePack,
 * fillLargePlain, dropped) and cap the size a file may reach (FileSizeLimit). init gives each test
 * a new temporary folder and a cleared collector; cleanup steps out of that folder and keeps it on
 * disk when the test failed. Many tests compare status lines exactly, so their wording and order
 * are part of what is checked.
 */
#include "formtablecontrol.h"
#include "helpers.h"
#include "inputnormalizer.h"
#include "nativetablereader.h"
#include "nesttable.h"
#include "packfixture.h"
#include "packholder.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "unprivileged.h"
#include "xmlscanner.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// %1 is the table name as the file gives it.
const QString notFound = "Предупреждение. Загружаемая форма-таблица с именем %1 не найдена в структуре пакета";
// %1 is the nested table's name from the file, %2 the containing table's name as the structure
// shows it, such as Объекты for Objects in the tests below.
const QString nestedNotFound = "Предупреждение. Загружаемая вложенная форма-таблица с именем %1 не найдена в "
                               "структуре формы-таблицы с именем %2";

// Joins each cell's stored text with '|', so empty cells show as nothing between bars: four
// columns with only the second set give "|B||".
QString rowText(const NestTable* table, int row)
{
    QStringList cells;
    for (int col = 0; col < table->colCount; ++col)
        cells << table->stringData(row, col, false);
    return cells.join('|');
}

// QCOMPARE inside a helper returns only from the helper, and a failed nested comparison does not
// stop the outer loops, so callers check QTest::currentTestFailed when they must stop.
void compareTables(const NestTable* a, const NestTable* b)
{
    QCOMPARE(a->objectName(), b->objectName());
    QCOMPARE(a->rowCount, b->rowCount);
    for (int row = 0; row < a->rowCount; ++row) {
        for (int col = 0; col < a->colCount; ++col)
            QCOMPARE(b->data(row, col), a->data(row, col));
        for (int k = 0; k < a->nestedCount; ++k)
            compareTables(a->nestedChild(row, k), b->nestedChild(row, k));
    }
}

// Everything a load leaves in a table and the tables below it: values, invalid marks,
// empty rows and the flags.
QStringList tableState(const NestTable* table)
{
    // The flags are printed as 0 or 1 after the table's name and row count.
    QStringList state { QStringLiteral("%1 rows %2 empty %3 valid %4 empty rows valid %5 modified %6")
                            .arg(table->objectName())
                            .arg(table->rowCount)
                            .arg(table->empty)
                            .arg(table->valid)
                            .arg(table->emptyRowsValid)
                            .arg(table->modified) };
    // Each row becomes one line: "empty:" or "row:", then every cell after a '|', with '!' after a
    // cell marked invalid; the lines of the row's nested tables follow it, so the list keeps the
    // tree's order.
    for (int row = 0; row < table->rowCount; ++row) {
        QString line = table->emptyRows.contains(row) ? QStringLiteral("empty:") : QStringLiteral("row:");
        for (int col = 0; col < table->colCount; ++col) {
            line += QLatin1Char('|') + table->stringData(row, col, false);
            // invalidCells keys a cell as row * colCount + col, so with three columns row 1 column
            // 0 is 3.
            if (table->invalidCells.contains(row * table->colCount + col))
                line += QLatin1Char('!');
        }
        state << line;
        for (int k = 0; k < table->nestedCount; ++k)
            state << tableState(table->nestedChild(row, k));
    }
    return state;
}

QStringList documentState(const PackHolder& doc)
{
    // The document's flags, then the state of each table, leaving out null slots and dictionaries.
    QStringList state { QStringLiteral("empty %1 valid %2 empty rows valid %3 modified %4")
                            .arg(doc.empty)
                            .arg(doc.valid)
                            .arg(doc.emptyRowsValid)
                            .arg(doc.modified) };
    for (const NestTable* table : doc.tables) {
        if (table && !PackHolder::isDictionary(table))
            state << tableState(table);
    }
    return state;
}

// Cells whose invalid mark is not what their value's validation in its row gives now.
QStringList misjudgedCells(const NestTable* table)
{
    // Recomputes every cell's mark: a cell of an empty row is never invalid, a column without an
    // input control or normalizer counts as valid, and otherwise the normalizer judges the value,
    // with the row's select filter where selectFilter gives one; each cell whose mark disagrees is
    // listed as "name row:col".
    QStringList misjudged;
    for (int row = 0; row < table->rowCount; ++row) {
        const bool emptyRow = table->emptyRows.contains(row);
        for (int col = 0; col < table->colCount; ++col) {
            const InputControl* input = table->inputControl(col);
            SelectFilter filter;
            // filter is only filled, and only passed on, when selectFilter returns true for this
            // row and column.
            const SelectFilter* rowFilter = table->selectFilter(row, col, &filter) ? &filter : nullptr;
            const bool invalid = !emptyRow && input && input->normalizer
                && !input->normalizer->validateValue(table->data(row, col), rowFilter);
            if (table->invalidCells.contains(row * table->colCount + col) != invalid)
                misjudged << QStringLiteral("%1 %2:%3").arg(table->objectName()).arg(row).arg(col);
        }
        for (int k = 0; k < table->nestedCount; ++k)
            misjudged << misjudgedCells(table->nestedChild(row, k));
    }
    return misjudged;
}

QByteArray sampleFile()
{
    // The sample package kept in the source tree, used both as a file to load and as bytes to
    // rearrange.
    return readAll(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp"));
}

QString dropped(int count, const QString& first, const QString& table = QStringLiteral("Простая"))
{
    // The single warning a load gives for cells without a column: their count, the first one's
    // name or "№" and its 1-based place in its row, and the table that first one was in, by
    // default Plain's display name.
    return QStringLiteral("Предупреждение. Пропущено ячеек, которым нет места в структуре: %1; первая из них - %2 "
                          "в форме-таблице с именем %3")
        .arg(count)
        .arg(first, table);
}

QByteArray barePack(const QByteArray& tables)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pack Name=\"Bare\">" + tables + "</Pack>";
}

// Lets files grow no larger than limit bytes; a write past it fails as on a full disk.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write past it fails with an error
    // instead of ending the test process; only the soft limit is lowered, the hard one is kept.
    explicit FileSizeLimit(rlim_t limit)
    {
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restores the limit before the handler, so the handler comes back only once no write can
    // exceed the lowered size.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits in force before the constructor lowered them.
    rlimit m_old;
    // The SIGXFSZ handler in force before it was set to ignore.
    sighandler_t m_oldHandler;
};

// A Bare package whose plain table holds rows texts of several bytes a character,
// and the bytes a save of it must give.
QByteArray fillLargePlain(PackHolder& doc, int rows)
{
    // Each row sets only column 0, to a text with several-byte characters and <&>; the expected
    // bytes escape those three and write the other three columns as empty cells: named b, the
    // unnamed third, named d.
    NestTable* plain = doc.realChild("Plain");
    plain->appendRows(rows);
    QByteArray rowsText;
    for (int r = 0; r < rows; ++r) {
        const QString text = QString("строка %1 <&> с текстом и переводом").arg(r);
        plain->setData(r, 0, text);
        rowsText += "        <Row>\n"
                    "            <Cell Name=\"a\">строка "
            + QByteArray::number(r)
            + " &lt;&amp;&gt; с текстом и переводом</Cell>\n"
              "            <Cell Name=\"b\"/>\n"
              "            <Cell/>\n"
              "            <Cell Name=\"d\"/>\n"
              "        </Row>\n";
    }
    // With no rows the table is written as a self-closed element; the file ends right after
    // </Pack>, with no final line break.
    const QByteArray plainText = rows == 0
        ? QByteArray("    <FormTable Name=\"Plain\"/>\n")
        : "    <FormTable Name=\"Plain\">\n" + rowsText + "    </FormTable>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Pack Name=\"Bare\">\n"
        + plainText
        + "    <FormTable Name=\"Single\"/>\n"
          "    <FormTable Name=\"Keyed\"/>\n"
          "</Pack>";
}

} // namespace

class TestPackHolderFile : public QObject
{
    Q_OBJECT
private slots:
    // Resetting the pointer frees the previous test's folder, which removes it unless cleanup
    // turned auto-removal off.
    void init()
    {
        StatusCollector::instance().clear();
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Saves make the package folder current, so the current directory is moved out of m_dir
        // before it may be removed; after a failed test the folder is kept for inspection.
        QDir::setCurrent(QDir::tempPath());
        m_dir->setAutoRemove(!QTest::currentTestFailed());
    }

    // Pins the writer's layout: four-space indents, a Name attribute for named columns and a bare
    // <Cell> for the unnamed third one, empty cells self-closed, an all-empty row as <Row/>, a
    // rowless table self-closed, and a nested table after its row's cells.
    void writesTheExactLayout()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* plain = doc.realChild("Plain");
        plain->appendRows(3);
        plain->setData(0, 0, "x<&>\"");
        plain->setData(0, 2, "u");
        plain->setData(0, 3, "d");
        plain->setData(2, 0, "z");
        NestTable* keyed = doc.realChild("Keyed");
        keyed->appendRows(1);
        keyed->setData(0, 0, "k1");
        NestTable* sub = keyed->nestedChild(0, "Sub");
        sub->appendRows(1);
        sub->setData(0, 0, "s1");
        sub->setData(0, 1, "v1");

        const QString path = m_dir->filePath("bare.vdp");
        QVERIFY(doc.save(path));
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<Pack Name=\"Bare\">\n"
                                    "    <FormTable Name=\"Plain\">\n"
                                    "        <Row>\n"
                                    "            <Cell Name=\"a\">x&lt;&amp;&gt;&quot;</Cell>\n"
                                    "            <Cell Name=\"b\"/>\n"
                                    "            <Cell>u</Cell>\n"
                                    "            <Cell Name=\"d\">d</Cell>\n"
                                    "        </Row>\n"
                                    "        <Row/>\n"
                                    "        <Row>\n"
                                    "            <Cell Name=\"a\">z</Cell>\n"
                                    "            <Cell Name=\"b\"/>\n"
                                    "            <Cell/>\n"
                                    "            <Cell Name=\"d\"/>\n"
                                    "        </Row>\n"
                                    "    </FormTable>\n"
                                    "    <FormTable Name=\"Single\"/>\n"
                                    "    <FormTable Name=\"Keyed\">\n"
                                    "        <Row>\n"
                                    "            <Cell Name=\"code\">k1</Cell>\n"
                                    "            <Cell Name=\"value\"/>\n"
                                    "            <FormTable Name=\"Sub\">\n"
                                    "                <Row>\n"
                                    "                    <Cell Name=\"k\">s1</Cell>\n"
                                    "                    <Cell Name=\"v\">v1</Cell>\n"
                                    "                </Row>\n"
                                    "            </FormTable>\n"
                                    "        </Row>\n"
                                    "    </FormTable>\n"
                                    "</Pack>";
        QCOMPARE(readAll(path), expected);
        // A save leaves the document unmodified and its dirty cells cleared, records the absolute
        // file name and folder, and makes the folder current; canonicalPath is compared because
        // the temporary path may go through a symbolic link.
        QVERIFY(!doc.modified);
        QVERIFY(plain->dirtyCells.isEmpty());
        QCOMPARE(doc.fileName, QFileInfo(path).absoluteFilePath());
        QCOMPARE(doc.fileDir, QFileInfo(path).absolutePath());
        QCOMPARE(QDir::currentPath(), QFileInfo(path).canonicalPath());

        // Loading the file into a fresh document gives the same tables, row 1 still empty, and no
        // modification.
        PackHolder back(fixturePack("Bare"), nullptr);
        QVERIFY(back.load(path));
        for (int i = 0; i < doc.tables.size(); ++i)
            compareTables(doc.tables.at(i), back.tables.at(i));
        QVERIFY(back.realChild("Plain")->checkEmptyRow(1));
        QVERIFY(!back.modified);
    }

    void roundTripsEveryInputKind()
    {
        // A file the package refers to is put in the package folder, which is made current so that
        // the file cell can find it.
        writeFile(m_dir->filePath("План.pdf"), "%PDF");
        QDir::setCurrent(m_dir->path());
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* main = doc.realChild("Main");
        main->appendRows(1);
        const QStringList values = { "Дом  на   холме", "1 234", "1234.5", "2024-03-01",
            "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", "1", "план.PDF", "строка 1\r\nстрока 2\n  отступ\t", "doc('x')" };
        // Each value goes into Main column by column and is stored normalized, as the next
        // comparison shows: runs of spaces collapse, "1 234" becomes 1234, "1234.5" gets two
        // decimals, the GUID loses its braces and goes lower case, "1" becomes the code "01",
        // "план.PDF" takes the existing file's name, and the multi-line text keeps its CR LF and
        // tab.
        for (int col = 0; col < values.size(); ++col)
            main->setData(0, col, values.at(col));
        QCOMPARE(rowText(main, 0),
            QString("Дом на холме|1234|1234.50|2024-03-01|6f9619ff-8b86-d011-b42d-00cf4fc964ff|01|План.pdf|"
                    "строка 1\r\nстрока 2\n  отступ\t|doc('x')"));
        QVERIFY(main->valid);

        NestTable* objects = doc.realChild("Objects");
        objects->appendRows(3);
        objects->setData(0, 0, "02");
        objects->setData(0, 1, "1");
        objects->setData(0, 2, "12.34");
        NestTable* points = objects->nestedChild(0, "Points");
        points->appendRows(5);
        const double coords[][2] = { { 1, 1 }, { 1, 2 }, { 2, 2 }, { 0, 0 }, { 5, 5 } };
        for (int r = 0; r < 5; ++r) {
            if (r == 3)
                continue; // the gap between two contours
            points->setData(r, 0, QString::number(r + 1));
            points->setData(r, 1, coords[r][0]);
            points->setData(r, 2, coords[r][1]);
        }
        // Row 1's only value sits in its nested Parts table, and that is enough to keep the row
        // from counting as empty; row 2 has nothing and is empty.
        objects->nestedChild(1, "Parts")->appendRows(1);
        objects->nestedChild(1, "Parts")->setData(0, 1, "3");
        QVERIFY(!objects->checkEmptyRow(1));
        QVERIFY(objects->checkEmptyRow(2));

        const QString path = m_dir->filePath("sample.vdp");
        QVERIFY(doc.save(path));
        const QByteArray text = readAll(path);
        // The saved root carries the structure's namespace, dictionaries are not written, and the
        // carriage return is written as &#13;, since an XML reader turns a literal CR LF into a
        // single LF.
        QVERIFY(text.contains("<Pack Name=\"Sample\" xmlns=\"urn:verdano:test\">"));
        QVERIFY(!text.contains("Dict"));
        QVERIFY(text.contains("<Cell Name=\"note\">строка 1&#13;\nстрока 2\n  отступ\t</Cell>"));

        // Loaded from another folder: file cells are checked against the package folder.
        QDir::setCurrent(QDir::tempPath());
        PackHolder back(fixturePack("Sample"), nullptr);
        QVERIFY(back.load(path));
        for (int i = 0; i < doc.tables.size(); ++i)
            compareTables(doc.tables.at(i), back.tables.at(i));
        // compareTables cannot stop the test itself, so a failure inside it is caught here.
        QVERIFY(!QTest::currentTestFailed());
        // The gap row in Points and the empty row 2 of Objects come back as they were, as rows of
        // tables that hold other rows.
        QVERIFY(back.realChild("Objects")->nestedChild(0, "Points")->checkEmptyRow(3));
        QCOMPARE(back.realChild("Objects")->rowCount, 3);
        QVERIFY(back.valid);
        QVERIFY(!back.modified);
        QVERIFY(!back.empty);
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    void tableOfEmptyRowsComesBackWithoutRows()
    {
        // Two rows, both empty: the table is written with no rows at all and a load gives it none.
        PackHolder doc(fixturePack("Bare"), nullptr);
        doc.realChild("Plain")->appendRows(2);
        const QString path = m_dir->filePath("e.vdp");
        QVERIFY(doc.save(path));
        QVERIFY(readAll(path).contains("<FormTable Name=\"Plain\"/>"));
        QVERIFY(doc.load(path));
        QCOMPARE(doc.realChild("Plain")->rowCount, 0);
    }

    void readsLocalNamesOnly_data()
    {
        // The same Single table under no namespace, a default namespace, a prefix, and inside a
        // root and wrapper the reader does not know: each time the one cell lands in column x,
        // leaving y empty.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no namespace") << barePack(
            "<FormTable Name=\"Single\"><Row><Cell Name=\"x\">1</Cell></Row></FormTable>");
        QTest::newRow("default namespace")
            << QByteArray("<Pack Name=\"Bare\" xmlns=\"urn:other\"><FormTable Name=\"Single\"><Row>"
                          "<Cell Name=\"x\">1</Cell></Row></FormTable></Pack>");
        QTest::newRow("prefixed") << QByteArray(
            "<v:Pack xmlns:v=\"urn:v\" Name=\"Bare\"><v:FormTable Name=\"Single\"><v:Row>"
            "<v:Cell Name=\"x\">1</v:Cell></v:Row></v:FormTable></v:Pack>");
        QTest::newRow("inside unknown elements")
            << QByteArray("<Other Name=\"Else\"><Wrap><FormTable Name=\"Single\"><Row><Cell Name=\"x\">1</Cell></Row>"
                          "</FormTable></Wrap></Other>");
    }
    void readsLocalNamesOnly()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir->filePath("ns.vdp");
        writeFile(path, content);
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        QCOMPARE(rowText(doc.realChild("Single"), 0), QString("1|"));
    }

    void cellTextIsAllTextBetweenItsTags()
    {
        // A cell's value is all its text: the comment is dropped, CDATA is taken literally,
        // entities are decoded, and the expected value has no carriage return left at its end.
        const QString path = m_dir->filePath("t.vdp");
        writeFile(path,
            barePack("<FormTable Name=\"Single\"><Row><Cell Name=\"x\">ab<!-- note -->c<![CDATA[<d>]]>"
                     "&amp;e&#13;</Cell><Cell Name=\"y\"><![CDATA[]]></Cell></Row></FormTable>"));
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        QCOMPARE(doc.realChild("Single")->data(0, 0).toString(), QString("abc<d>&e"));
        // An empty CDATA section leaves the value null, as an empty cell does.
        QVERIFY(doc.realChild("Single")->data(0, 1).isNull());
    }

    void placesCells_data()
    {
        // Plain has four columns: a, b, an unnamed third one and d. A cell with a known name goes
        // to that column; any other cell goes to the column at its place in the row, and is
        // dropped when no column is free there.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("lines");
        // An unnamed cell takes the column of its place in the row: the second cell column b, the
        // third the unnamed column.
        QTest::newRow("unnamed third cell")
            << QByteArray("<Cell Name=\"a\">1</Cell><Cell>2</Cell><Cell>3</Cell>") << "1|2|3|" << QStringList();
        // zz is no column name, so as the second cell it takes column b.
        QTest::newRow("unknown name by position")
            << QByteArray("<Cell Name=\"a\">n</Cell><Cell Name=\"zz\">p</Cell><Cell Name=\"d\">q</Cell>") << "n|p||q"
            << QStringList();
        // zz is the second cell, but column b already holds the named cell B, so zz is dropped and
        // told.
        QTest::newRow("position taken") << QByteArray("<Cell Name=\"b\">B</Cell><Cell Name=\"zz\">p</Cell>")
                                        << "|B||" << QStringList { dropped(1, "zz") };
        QTest::newRow("named cells in any order")
            << QByteArray("<Cell Name=\"d\">4</Cell><Cell Name=\"a\">1</Cell>") << "1|||4" << QStringList();
        // The named cells d and a find their columns although they come fourth and fifth; the
        // sixth cell, past the four columns, is dropped and told by its place as №6.
        QTest::newRow("named cells past the column count placed")
            << QByteArray("<Cell/><Cell/><Cell/><Cell Name=\"d\">4</Cell><Cell Name=\"a\">late</Cell><Cell>x</Cell>")
            << "late|||4" << QStringList { dropped(1, "№6") };
        // A structure with a column added before the last: the file's cell of the new
        // column does not cost the last one its value.
        QTest::newRow("unknown cell before the last")
            << QByteArray("<Cell Name=\"a\">1</Cell><Cell Name=\"b\">2</Cell><Cell>3</Cell><Cell Name=\"zz\">x</Cell>"
                          "<Cell Name=\"d\">4</Cell>")
            << "1|2|3|4" << QStringList { dropped(1, "zz") };
        // e and f are past the four columns and are told as two, the first being e; the empty
        // seventh cell is not counted.
        QTest::newRow("surplus cells told once")
            << QByteArray("<Cell Name=\"a\">1</Cell><Cell/><Cell/><Cell/><Cell Name=\"e\">5</Cell>"
                          "<Cell Name=\"f\">6</Cell><Cell/>")
            << "1|||" << QStringList { dropped(2, "e") };
        // A later empty cell with the same name leaves the column empty.
        QTest::newRow("empty named cell clears")
            << QByteArray("<Cell Name=\"a\">1</Cell><Cell Name=\"a\"/>") << "|||" << QStringList();
        // Text outside cells is ignored, while text inside an unknown element within a cell is
        // part of the cell's value.
        QTest::newRow("text outside cells ignored")
            << QByteArray("loose<Other>text</Other><Cell Name=\"a\">1<Other>2</Other></Cell>") << "12|||"
            << QStringList();
    }
    void placesCells()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, expected);
        QFETCH(QStringList, lines);
        const QString path = m_dir->filePath("c.vdp");
        // Each case is one row of Plain; the status lines are compared exactly, so an unexpected
        // warning fails the case too.
        writeFile(path, barePack("<FormTable Name=\"Plain\"><Row>" + row + "</Row></FormTable>"));
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        QCOMPARE(doc.realChild("Plain")->rowCount, 1);
        QCOMPARE(rowText(doc.realChild("Plain"), 0), expected);
        QCOMPARE(StatusCollector::instance().lines(), lines);
    }

    // The cells that found no column in all tables of a load are told in one line.
    void droppedCellsToldOnceForTheLoad()
    {
        const QString path = m_dir->filePath("d.vdp");
        // Three cells find no column: gone in Plain's first row, the fifth cell of the second row
        // past the four columns, and z in Single's two columns; one line counts all three and
        // names the first and its table.
        writeFile(path,
            barePack("<FormTable Name=\"Plain\"><Row><Cell Name=\"a\">1</Cell><Cell Name=\"b\">2</Cell>"
                     "<Cell>3</Cell><Cell Name=\"d\">4</Cell><Cell Name=\"gone\">5</Cell></Row>"
                     "<Row><Cell Name=\"a\">6</Cell><Cell Name=\"b\"/><Cell/><Cell/><Cell>7</Cell></Row></FormTable>"
                     "<FormTable Name=\"Single\"><Row><Cell Name=\"x\">1</Cell><Cell Name=\"y\">2</Cell>"
                     "<Cell Name=\"z\">3</Cell></Row></FormTable>"));
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        QCOMPARE(StatusCollector::instance().lines(), QStringList { dropped(3, "gone") });
        QCOMPARE(rowText(doc.realChild("Plain"), 0), QString("1|2|3|4"));
        QCOMPARE(rowText(doc.realChild("Plain"), 1), QString("6|||"));
        // Reading a file does not mark the document modified.
        QVERIFY(!doc.modified);
    }

    void skipsWhatTheStructureLacks()
    {
        const QString path = m_dir->filePath("u.vdp");
        // The root's other name does not stop the load; the file's Dict is ignored, Nope is
        // skipped with all it holds, Points before any Objects row and Nope inside a row are told
        // as nested tables not found, and only the Points inside the row is read.
        writeFile(path,
            "<Pack Name=\"OtherStructure\">"
            "<FormTable Name=\"Dict\"><Row><Cell>99</Cell><Cell>Чужой</Cell></Row></FormTable>"
            "<FormTable Name=\"Nope\"><Row><Cell>1</Cell></Row><FormTable Name=\"Objects\"/></FormTable>"
            "<FormTable Name=\"Objects\">"
            "<FormTable Name=\"Points\"><Row><Cell>early</Cell></Row></FormTable>"
            "<Row><Cell Name=\"number\">7</Cell>"
            "<FormTable Name=\"Nope\"><Row><Cell>x</Cell></Row></FormTable>"
            "<FormTable Name=\"Points\"><Row><Cell Name=\"n\">1</Cell></Row></FormTable>"
            "</Row></FormTable></Pack>");
        PackHolder doc(fixturePack("Sample"), nullptr);
        QVERIFY(doc.load(path));
        // The lines come in the order the file names the tables.
        QCOMPARE(StatusCollector::instance().lines(),
            (QStringList { notFound.arg("Dict"), notFound.arg("Nope"), nestedNotFound.arg("Points", "Объекты"),
                nestedNotFound.arg("Nope", "Объекты") }));
        QCOMPARE(doc.realChild("Dict")->rowCount, 3);
        NestTable* objects = doc.realChild("Objects");
        QCOMPARE(objects->rowCount, 1);
        QCOMPARE(objects->data(0, 1).toString(), QString("7"));
        QCOMPARE(objects->nestedChild(0, "Points")->data(0, 0).toString(), QString("1"));
        QCOMPARE(doc.fileName, QFileInfo(path).absoluteFilePath());
    }

    void truncatedFileKeepsWhatWasRead()
    {
        const QByteArray full = barePack("<FormTable Name=\"Plain\"><Row><Cell Name=\"a\">1</Cell></Row>"
                                         "<Row><Cell Name=\"a\">2</Cell></Row></FormTable>");
        const QString path = m_dir->filePath("cut.vdp");
        // The file is cut ten bytes into the second row's start, inside its first cell's tag.
        writeFile(path, full.left(full.indexOf("<Row><Cell Name=\"a\">2") + 10));
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(!doc.load(path));
        // Where it broke: the end of the one line the file has.
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList(QString("Ошибка загрузки. Нарушена структура XML-файла: строка 2, позиция %1 - файл обрывается")
                            .arg(full.indexOf("<Row><Cell Name=\"a\">2") + 10 - full.indexOf('\n') - 1)));
        // The first row is kept although the load fails; the file name is not taken and the
        // document is not modified.
        QVERIFY(doc.realChild("Plain")->rowCount >= 1);
        QCOMPARE(doc.realChild("Plain")->data(0, 0).toString(), QString("1"));
        QVERIFY(doc.fileName.isEmpty());
        QVERIFY(!doc.modified);
    }

    void changedOnDisk_data()
    {
        // Same bytes with a later time are not a change, same size with other bytes and another
        // size are, and a removed file is not reported as changed.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::newRow("untouched") << "none" << false;
        QTest::newRow("same bytes, later time") << "touch" << false;
        QTest::newRow("same size, other bytes") << "bytes" << true;
        QTest::newRow("other size") << "grow" << true;
        QTest::newRow("removed") << "remove" << false;
    }
    // The document knows whether its file still holds what it last read or wrote.
    void changedOnDisk()
    {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        const QByteArray content
            = barePack("<FormTable Name=\"Plain\"><Row><Cell Name=\"a\">1</Cell></Row></FormTable>");
        const QString path = m_dir->filePath("stamp.vdp");
        writeFile(path, content);
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        // Two rounds: the save at the end of the first must stamp what it wrote, or the second
        // round's first check would fail.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(!doc.changedOnDisk());
            // Five seconds plus the round keeps the two rounds' times apart.
            const QDateTime later = QFileInfo(path).lastModified().addSecs(5 + round);
            if (change == "touch" || change == "bytes") {
                // The file is rewritten and then given the later time, so only the time differs in
                // "touch" and only one byte in "bytes".
                QByteArray bytes = readFile(path);
                if (change == "bytes")
                    bytes.replace(">1<", ">2<");
                writeFile(path, bytes);
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(later, QFileDevice::FileModificationTime));
            } else if (change == "grow") {
                writeFile(path, readFile(path) + "\n");
            } else if (change == "remove") {
                QVERIFY(QFile::remove(path));
            }
            QCOMPARE(doc.changedOnDisk(), changed);
            // A save stamps what it wrote.
            QVERIFY(doc.save(QString()));
        }
    }

    void missingFile()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        const QString path = m_dir->filePath("none.vdp");
        // A missing file fails the load with one line giving its native path.
        QVERIFY(!doc.load(path));
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList { "Ошибка открытия загружаемого файла: " + QDir::toNativeSeparators(path) });
    }

    void oneRowTableTakesEveryRow()
    {
        const QString path = m_dir->filePath("one.vdp");
        // Single holds one row; each row of the file is read into it, so the second row's x
        // replaces the first's and y keeps 2.
        writeFile(path,
            barePack("<FormTable Name=\"Single\"><Row><Cell Name=\"x\">1</Cell><Cell Name=\"y\">2</Cell>"
                     "</Row><Row><Cell Name=\"x\">3</Cell></Row></FormTable>"));
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        QCOMPARE(doc.realChild("Single")->rowCount, 1);
        QCOMPARE(rowText(doc.realChild("Single"), 0), QString("3|2"));
    }

    void selectKeysResolveWhileLoading()
    {
        const QString path = m_dir->filePath("k.vdp");
        // A root with no Name still loads; the select cell "1" is stored as the code "01", while
        // "77" is no code, is kept and marked invalid.
        writeFile(path,
            "<Pack><FormTable Name=\"Objects\"><Row><Cell Name=\"kind\">1</Cell></Row>"
            "<Row><Cell Name=\"kind\">77</Cell></Row></FormTable></Pack>");
        PackHolder doc(fixturePack("Sample"), nullptr);
        QVERIFY(doc.load(path));
        QCOMPARE(doc.realChild("Objects")->data(0, 0).toString(), QString("01"));
        // Row 1 column 0 with three columns is key 1 * 3 + 0.
        QVERIFY(doc.realChild("Objects")->invalidCells.contains(1 * 3 + 0));
        QVERIFY(!doc.valid);
    }

    void importsCells()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* plain = doc.realChild("Plain");
        plain->appendRows(4);
        // The appended rows' modification is cleared so that what follows shows the import's own.
        doc.setNotModified();
        const QString cells = "<ImportData>\n<Cell Name=\"b\">B</Cell><Cell Name=\"d\">D</Cell>\n</ImportData>";
        // Bare cells go into the given row 3 and mark the changed cells dirty, b being key 3 * 4 +
        // 1.
        QVERIFY(doc.import(cells, plain, 3));
        QCOMPARE(plain->rowCount, 4);
        QCOMPARE(rowText(plain, 3), QString("|B||D"));
        QVERIFY(plain->dirtyCells.contains(3 * 4 + 1));
        QVERIFY(doc.modified);

        // Without a row the same cells go into a newly appended row.
        QVERIFY(doc.import(cells, plain));
        QCOMPARE(plain->rowCount, 5);
        QCOMPARE(rowText(plain, 4), QString("|B||D"));

        // Row elements are appended after row 4 even though row 0 is given, the empty one
        // included, making eight rows; row 0 stays empty.
        QVERIFY(
            doc.import("<ImportData><Row><Cell>1</Cell></Row><Row/><Row><Cell>3</Cell></Row></ImportData>", plain, 0));
        QCOMPARE(plain->rowCount, 8);
        QCOMPARE(rowText(plain, 7), QString("3|||"));
        QCOMPARE(rowText(plain, 0), QString("|||"));
    }

    void importedTableTakesCurrentRowOnlyWhenCurrent()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* keyed = doc.realChild("Keyed");
        keyed->appendRows(2);
        // The fragment names Keyed: when another table is current, the cells go into a new Keyed
        // row; when Keyed itself is current, they go into the given row.
        const QString fragment = "<FormTable Name=\"Keyed\"><Cell Name=\"value\">V</Cell></FormTable>";
        QVERIFY(doc.import(fragment, doc.realChild("Plain"), 0));
        QCOMPARE(keyed->rowCount, 3);
        QCOMPARE(rowText(keyed, 2), QString("|V"));
        QVERIFY(doc.import(fragment, keyed, 0));
        QCOMPARE(keyed->rowCount, 3);
        QCOMPARE(rowText(keyed, 0), QString("|V"));
    }

    void importNeverTouchesDictionaries()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* dict = doc.realChild("Dict");
        // Both forms aiming at a dictionary get the same warning and leave Dict and the modified
        // flag untouched, while import still returns true.
        QVERIFY(doc.import("<FormTable Name=\"Dict\"><Row><Cell>99</Cell></Row></FormTable>", nullptr));
        QVERIFY(doc.import("<ImportData><Row><Cell>99</Cell></Row><Row/></ImportData>", dict));
        const QString warning
            = "Предупреждение. Импортируемая форма-таблица с именем Dict не найдена в структуре пакета";
        QCOMPARE(StatusCollector::instance().lines(), (QStringList { warning, warning }));
        QCOMPARE(dict->rowCount, 3);
        QVERIFY(!doc.modified);
    }

    void brokenFragmentKeepsWhatWasRead()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        // The fragment ends inside its second row: import fails with one line, and the first row
        // already read stays.
        QVERIFY(!doc.import("<ImportData><Row><Cell>1</Cell></Row><Row><Cell>2</Cell>", doc.realChild("Plain")));
        QCOMPARE(StatusCollector::instance().lines(), QStringList { "Ошибка импорта. Нарушена структура XML-данных" });
        QVERIFY(doc.realChild("Plain")->rowCount >= 1);
        QCOMPARE(doc.realChild("Plain")->data(0, 0).toString(), QString("1"));
    }

    void documentTypeDeclarationIsRefused_data()
    {
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<QByteArray>("cellText");
        // Any document type declaration is refused, from a single entity through a bare
        // declaration to entities that expand beyond bound.
        QTest::newRow("harmless entity") << QByteArray("<!DOCTYPE Pack [<!ENTITY e \"E\">]>") << QByteArray("&e;");
        QTest::newRow("no internal subset") << QByteArray("<!DOCTYPE Pack>") << QByteArray("x");
        // Each reference stays under the per-entity limit; together they grow without end.
        QTest::newRow("expanding entity")
            << "<!DOCTYPE Pack [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>" << QByteArray("&e;").repeated(20000);
    }
    void documentTypeDeclarationIsRefused()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(QByteArray, cellText);
        const QByteArray table
            = "<FormTable Name=\"Plain\"><Row><Cell Name=\"a\">" + cellText + "</Cell></Row></FormTable>";
        const QString path = m_dir->filePath("doctype.vdp");
        writeFile(path,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + declaration + "\n<Pack Name=\"Bare\">" + table
                + "</Pack>");
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(!doc.load(path));
        // takeLines empties the collector, so the import's line is compared on its own below.
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith("Ошибка загрузки. Нарушена структура XML-файла: строка 2, позиция "),
            qPrintable(lines.constFirst()));
        QCOMPARE(doc.realChild("Plain")->rowCount, 0);
        QVERIFY(doc.fileName.isEmpty());

        // The same declaration in an import fragment is refused as well, and the table and
        // modified flag stay untouched.
        QVERIFY(!doc.import(QString::fromUtf8(declaration + table), doc.realChild("Plain")));
        QCOMPARE(
            StatusCollector::instance().takeLines(), QStringList { "Ошибка импорта. Нарушена структура XML-данных" });
        QCOMPARE(doc.realChild("Plain")->rowCount, 0);
        QVERIFY(!doc.modified);
    }

    void charactersXmlCannotHoldNeverStopASave_data()
    {
        // What a column stores for a text XML cannot carry: in a single-line text a vertical tab
        // becomes a space, elsewhere such a character becomes U+FFFD, from multi-line text and an
        // unpaired surrogate to a number that does not parse, an unknown key and a query result.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QString fffd(QChar::ReplacementCharacter);
        QTest::newRow("vertical tab in a text") << "title"
                                                << "a\vb"
                                                << "a b";
        QTest::newRow("vertical tab in a multi-line text") << "note"
                                                           << "a\vb"
                                                           << "a" + fffd + "b";
        QTest::newRow("unpaired surrogate") << "note" << QString("a") + QChar(0xDC00) << "a" + fffd;
        QTest::newRow("control in an unparsable number") << "count"
                                                         << "1\x01"
                                                         << "1" + fffd;
        QTest::newRow("control in an unknown key") << "kind"
                                                   << "k\x1f"
                                                   << "k" + fffd;
        QTest::newRow("control in a query result") << "calc"
                                                   << "r\x08"
                                                   << "r" + fffd;
    }
    void charactersXmlCannotHoldNeverStopASave()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* main = doc.realChild("Main");
        const int col = main->control->indexByNameReal(column);
        QVERIFY(col >= 0);
        main->appendRows(1);
        // setData accepts the text; the save below must still succeed and tell nothing.
        QVERIFY(main->setData(0, col, text));
        // Only the save's lines are wanted, so any line the edit gave is cleared.
        StatusCollector::instance().clear();
        const QString path = m_dir->filePath("pasted.vdp");
        QVERIFY(doc.save(path));
        QCOMPARE(StatusCollector::instance().lines(), QStringList());

        PackHolder back(fixturePack("Sample"), nullptr);
        QVERIFY(back.load(path));
        QCOMPARE(back.realChild("Main")->stringData(0, col, false), stored);
    }

    // Controls XML only discourages (delete and U+0080 to U+009F) are written as they are, and
    // the file is scanned, not read a second time by Qt's reader, with the same texts.
    void discouragedControlsComeBackThroughTheScan_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("text") << "title";
        QTest::newRow("multi-line text") << "note";
    }
    void discouragedControlsComeBackThroughTheScan()
    {
        QFETCH(QString, column);
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* main = doc.realChild("Main");
        const int col = main->control->indexByNameReal(column);
        QVERIFY(col >= 0);
        main->appendRows(1);
        // U+0085, delete, U+009F and U+0080, between plain letters.
        const QString text = QString("a") + QChar(0x85) + "b" + QChar(0x7F) + "c" + QChar(0x9F) + QChar(0x80);
        QVERIFY(main->setData(0, col, text));
        const QString stored = main->stringData(0, col, false);
        // At least one of those characters must survive setData, or the test would prove nothing.
        const auto discouraged = [](QChar c) { return c.unicode() >= 0x7F && c.unicode() <= 0x9F; };
        QVERIFY2(std::any_of(stored.cbegin(), stored.cend(), discouraged), "the text kept none of the controls");
        const QString path = m_dir->filePath("controls.vdp");
        QVERIFY(doc.save(path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // XmlScanner must read the saved file to the end without an error.
        XmlScanner scanner(&file);
        while (!scanner.atEnd())
            scanner.readNext();
        QVERIFY2(!scanner.hasError(), "the scanner refuses what the program wrote");

        PackHolder back(fixturePack("Sample"), nullptr);
        QVERIFY(back.load(path));
        QCOMPARE(StatusCollector::instance().lines(), QStringList());
        QCOMPARE(back.realChild("Main")->stringData(0, col, false), stored);
    }

    // A package an editor saved again in another encoding, its declaration still saying UTF-8:
    // the line says what is wrong and where, on the line of the bytes themselves, far beyond
    // where Qt's reader stops. Declared as what it is, the same file loads.
    void fileInAnotherEncodingTellsWhatAndWhere_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("loads");
        QTest::newRow("declared UTF-8") << QByteArray("UTF-8") << false;
        QTest::newRow("no encoding declared") << QByteArray() << false;
        QTest::newRow("declared as it is") << QByteArray("windows-1251") << true;
    }
    void fileInAnotherEncodingTellsWhatAndWhere()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, loads);
        QByteArray rows;
        for (int r = 0; r < 300; ++r) {
            // Row 220's cell holds bytes that are not UTF-8; every other row is plain ASCII.
            const QByteArray text = r == 220 ? QByteArray("\xcf\xeb\xee\xf9\xe0\xe4\xfc") : "row " + QByteArray::number(r);
            rows += "        <Row>\n            <Cell Name=\"a\">" + text + "</Cell>\n        </Row>\n";
        }
        const QByteArray content = "<?xml version=\"1.0\""
            + (encoding.isEmpty() ? QByteArray() : " encoding=\"" + encoding + "\"")
            + "?>\n<Pack Name=\"Bare\">\n    <FormTable Name=\"Plain\">\n" + rows + "    </FormTable>\n</Pack>";
        const QString path = m_dir->filePath("resaved.vdp");
        writeFile(path, content);
        QString packName;
        // readXmlRootName still finds the root and its Name even in the mis-declared files.
        QCOMPARE(readXmlRootName(path, &packName), QString("Pack"));
        QCOMPARE(packName, QString("Bare"));

        PackHolder doc(fixturePack("Bare"), nullptr);
        QCOMPARE(doc.load(path), loads);
        if (loads) {
            QCOMPARE(StatusCollector::instance().lines(), QStringList());
            QCOMPARE(doc.realChild("Plain")->rowCount, 300);
            QCOMPARE(doc.realChild("Plain")->data(220, 0).toString(), QString("Площадь"));
            return;
        }
        const int at = content.indexOf("\xcf\xeb");
        const int line = content.left(at).count('\n') + 1;
        const int column = at - content.lastIndexOf('\n', at);
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList(QString("Ошибка загрузки. Нарушена структура XML-файла: строка %1, позиция %2 - байты не в "
                                "кодировке UTF-8, возможно файл сохранен в другой кодировке")
                            .arg(line)
                            .arg(column)));
    }

    void updatesByKey_data()
    {
        // Keyed holds A-100, B-200, X-5 and Y-5 with values one to four; each case gives the row
        // count after an update import and the row it must end in.
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expected");
        const QString row = "<Cell Name=\"code\">%1</Cell><Cell Name=\"value\">new</Cell>";
        // The key equals row 1's code, so that row takes the new value.
        QTest::newRow("equal key") << row.arg("B-200") << 4 << 1 << "B-200|new";
        QTest::newRow("unique ending, any case") << row.arg("a-100") << 4 << 0 << "a-100|new";
        // "5" ends both X-5 and Y-5, so no row is chosen and the row is appended.
        QTest::newRow("ending of two rows appends") << row.arg("5") << 5 << 4 << "5|new";
        QTest::newRow("no match appends") << row.arg("C-1") << 5 << 4 << "C-1|new";
        QTest::newRow("empty key appends") << "<Cell/><Cell Name=\"value\">new</Cell>" << 5 << 4 << "|new";
        // Without names the cells only fill empty cells, so B-200's value stays "two".
        QTest::newRow("unnamed cells fill only empty cells")
            << "<Cell>B-200</Cell><Cell>new</Cell>" << 4 << 1 << "B-200|two";
        // With the value cell first, the row is appended, though X-5 would match row 2.
        QTest::newRow("named cells") << "<Cell Name=\"value\">new</Cell><Cell Name=\"code\">X-5</Cell>" << 5 << 4
                                     << "X-5|new";
        // A row holding only the key finds Y-5 and changes nothing in it.
        QTest::newRow("only the key") << "<Cell>Y-5</Cell>" << 4 << 3 << "Y-5|four";
    }
    void updatesByKey()
    {
        QFETCH(QString, row);
        QFETCH(int, rowCount);
        QFETCH(int, target);
        QFETCH(QString, expected);
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* keyed = doc.realChild("Keyed");
        // The first import, without Update, appends the four rows the cases refer to.
        QVERIFY(doc.import("<FormTable Name=\"Keyed\"><Row><Cell>A-100</Cell><Cell>one</Cell></Row>"
                           "<Row><Cell>B-200</Cell><Cell>two</Cell></Row><Row><Cell>X-5</Cell><Cell>three</Cell></Row>"
                           "<Row><Cell>Y-5</Cell><Cell>four</Cell></Row></FormTable>",
            nullptr));
        QVERIFY(doc.import("<FormTable Name=\"Keyed\" Update=\"true\"><Row>" + row + "</Row></FormTable>", nullptr));
        QCOMPARE(keyed->rowCount, rowCount);
        QCOMPARE(rowText(keyed, target), expected);
    }

    void updateSkipsLeadingSelect()
    {
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* objects = doc.realChild("Objects");
        objects->appendRows(2);
        objects->setData(0, 0, "01");
        objects->setData(0, 1, "N1");
        objects->setData(1, 1, "N2");
        // The leading column is a select; row 0 is found by its name N1, its filled kind keeps
        // "01" and its empty number takes 7, stored as "7.0".
        QVERIFY(doc.import("<FormTable Name=\"Objects\" Update=\"1\"><Row><Cell>02</Cell><Cell>N1</Cell><Cell>7</Cell>"
                           "</Row><Row><Cell>10</Cell></Row></FormTable>",
            nullptr));
        QCOMPARE(objects->rowCount, 2);
        QCOMPARE(rowText(objects, 0), QString("01|N1|7.0"));
        // The second fragment row has only a select value and no name, so it neither changes a row
        // nor adds one.
        QCOMPARE(rowText(objects, 1), QString("|N2|"));
    }

    void updateRowWithoutKeyTouchesNoRow()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* keyed = doc.realChild("Keyed");
        keyed->appendRows(1);
        keyed->setData(0, 0, "A-100");
        // The second row has no key and touches no row: its nested Sub is told as not found under
        // the Keyed table's display name, and only row 0's Sub gets a row.
        QVERIFY(doc.import("<FormTable Name=\"Keyed\" Update=\"1\">"
                           "<Row><Cell>A-100</Cell><FormTable Name=\"Sub\"><Row><Cell>s1</Cell></Row></FormTable></Row>"
                           "<Row><FormTable Name=\"Sub\"><Row><Cell>s2</Cell></Row></FormTable></Row></FormTable>",
            nullptr));
        QCOMPARE(keyed->rowCount, 1);
        QCOMPARE(keyed->nestedChild(0, "Sub")->rowCount, 1);
        QCOMPARE(StatusCollector::instance().lines(), QStringList { nestedNotFound.arg("Sub", "С ключом") });
    }

    void updatesNestedTables()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* keyed = doc.realChild("Keyed");
        QVERIFY(doc.import("<FormTable Name=\"Keyed\"><Row><Cell>A</Cell><FormTable Name=\"Sub\">"
                           "<Row><Cell>k1</Cell><Cell>v1</Cell></Row></FormTable></Row></FormTable>",
            nullptr));
        // The outer Update finds row A, but the nested Sub has no Update of its own, so its k1 row
        // is appended beside the first.
        QVERIFY(doc.import("<FormTable Name=\"Keyed\" Update=\"1\"><Row><Cell>A</Cell><FormTable Name=\"Sub\">"
                           "<Row><Cell>k1</Cell><Cell>appended</Cell></Row></FormTable></Row></FormTable>",
            nullptr));
        NestTable* sub = keyed->nestedChild(0, "Sub");
        QCOMPARE(sub->rowCount, 2);
        // With Update on Sub too, the two k1 rows leave the second to take the named value, while
        // the first keeps v1.
        QVERIFY(doc.import(
            "<FormTable Name=\"Keyed\" Update=\"1\"><Row><Cell>A</Cell><FormTable Name=\"Sub\" "
            "Update=\"1\"><Row><Cell>k1</Cell><Cell Name=\"v\">updated</Cell></Row></FormTable></Row></FormTable>",
            nullptr));
        QCOMPARE(sub->rowCount, 2);
        QCOMPARE(rowText(sub, 1), QString("k1|updated"));
        QCOMPARE(rowText(sub, 0), QString("k1|v1"));
    }

    // The program writes keys in their stored form ("12.50", a GUID without braces):
    // an update made from its own file must find those rows again.
    void updateMatchesStoredFormOfKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::newRow("float key") << "Measures" << "12.50";
        QTest::newRow("guid key") << "Ids" << "0f8fad5b-d9cb-469f-a165-70867728950e";
    }
    void updateMatchesStoredFormOfKeys()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        PackHolder doc(fixturePack("Keys"), nullptr);
        NestTable* keyed = doc.realChild(table);
        keyed->appendRows(1);
        keyed->setData(0, 0, key);
        keyed->setData(0, 1, "old");
        QCOMPARE(keyed->stringData(0, 0, false), key);
        const QString fragment = "<FormTable Name=\"%1\" Update=\"1\"><Row><Cell Name=\"%2\">%3</Cell>"
                                 "<Cell Name=\"note\">new</Cell></Row></FormTable>";
        // The key cell is named after the table's first real column, whatever the structure calls
        // it.
        QVERIFY(doc.import(fragment.arg(table, keyed->control->realChildren.at(0)->name, key), nullptr));
        QCOMPARE(keyed->rowCount, 1);
        QCOMPARE(keyed->data(0, 1).toString(), QString("new"));
    }

    void secondUpdateFindsRowsOfTheFirst()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* keyed = doc.realChild("Keyed");
        const QString fragment
            = "<FormTable Name=\"Keyed\" Update=\"1\"><Row><Cell>NEW-1</Cell><Cell Name=\"value\">%1</Cell></Row>"
              "</FormTable>";
        // The second update must find the row the first one appended, not append another.
        QVERIFY(doc.import(fragment.arg("first"), nullptr));
        QVERIFY(doc.import(fragment.arg("second"), nullptr));
        QCOMPARE(keyed->rowCount, 1);
        QCOMPARE(rowText(keyed, 0), QString("NEW-1|second"));
        // findRowForUpdate matches the key in any case, and an empty key matches no row.
        QCOMPARE(doc.findRowForUpdate(keyed, "new-1"), 0);
        QCOMPARE(doc.findRowForUpdate(keyed, ""), -1);
    }

    void saveWithoutNameFails()
    {
        PackHolder doc(fixturePack("Bare"), nullptr);
        // A document that has no file name fails to save, with the open error and an empty path.
        QVERIFY(!doc.save());
        QCOMPARE(StatusCollector::instance().lines(), QStringList { "Ошибка открытия файла для записи: " });
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // The package folder is made read-only or file growth is capped; either way the save
        // fails, and p.vdp, the folder's contents and the document's state stay as before.
        QTest::newRow("read-only folder") << "folder"
                                          << "Ошибка открытия файла для записи: %1";
        QTest::newRow("full disk") << "disk"
                                   << "Ошибка записи файла: %1";
    }
    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const QString folder = m_dir->filePath("package");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/p.vdp";
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* plain = doc.realChild("Plain");
        plain->appendRows(1);
        plain->setData(0, 0, "saved");
        QVERIFY(doc.save(path));
        const QByteArray before = readAll(path);

        // Three thousand longer rows make the new content larger than the 16 KiB cap used for
        // "disk".
        plain->appendRows(3000);
        for (int r = 1; r <= 3000; ++r)
            plain->setData(r, 0, QString("строка %1 с некоторым текстом").arg(r));
        QVERIFY(doc.modified);
        StatusCollector::instance().clear();

        bool saved = true;
        if (failure == "folder") {
            // The parent folder is opened to others and p.vdp made writable by them, while the
            // package folder is made read-only; the expected message is the open error all the
            // same.
            QFile::setPermissions(m_dir->path(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
            {
                // The save runs without the test's privileges inside this block only.
                AsUnprivileged nobody;
                saved = doc.save();
            }
            // Write access is given back to the owner so the folder can be removed.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            FileSizeLimit limit(16 * 1024);
            saved = doc.save();
        }

        QVERIFY(!saved);
        // One line with the native path, the old bytes unchanged, no other file left in the
        // folder, and the document still modified under its name with its dirty cells.
        QCOMPARE(StatusCollector::instance().lines(), QStringList { message.arg(QDir::toNativeSeparators(path)) });
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "p.vdp" });
        QVERIFY(doc.modified);
        QCOMPARE(doc.fileName, path);
        QVERIFY(!plain->dirtyCells.isEmpty());
    }

    void largeSaveKeepsBytesAndStamp_data()
    {
        // From no rows through one and under a block to several blocks.
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one row") << 1;
        QTest::newRow("under a block") << 500;
        QTest::newRow("several blocks") << 8000;
    }
    // The bytes reach the file in blocks: the file and its stamp are what the writer wrote.
    void largeSaveKeepsBytesAndStamp()
    {
        QFETCH(int, rows);
        PackHolder doc(fixturePack("Bare"), nullptr);
        const QByteArray expected = fillLargePlain(doc, rows);
        const QString path = m_dir->filePath("large.vdp");
        QVERIFY(doc.save(path));
        // The file holds exactly the bytes fillLargePlain gave, and the stamp taken by the save
        // matches them.
        QCOMPARE(readAll(path), expected);
        QVERIFY(!doc.changedOnDisk());

        // Another time makes the stamp look at the bytes.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A later time on the same bytes is not a change.
            QVERIFY(file.setFileTime(QFileInfo(path).lastModified().addSecs(5), QFileDevice::FileModificationTime));
        }
        QVERIFY(!doc.changedOnDisk());
        QByteArray changed = expected;
        // The second-to-last byte changes while the size stays the same, which the stamp still
        // catches.
        changed[changed.size() - 2] = 'X';
        writeFile(path, changed);
        QVERIFY(doc.changedOnDisk());

        PackHolder back(fixturePack("Bare"), nullptr);
        // The original bytes are written back before loading, so the loaded table matches the
        // document's.
        writeFile(path, expected);
        QVERIFY(back.load(path));
        compareTables(doc.realChild("Plain"), back.realChild("Plain"));
    }

    void failedLargeSaveKeepsFileAndStamp_data()
    {
        // Caps that break the write in the first block, past it, or at its very last byte.
        QTest::addColumn<qint64>("limit");
        QTest::newRow("in the first block") << qint64(16 * 1024);
        QTest::newRow("past the first block") << qint64(300 * 1024);
        QTest::newRow("in the last block") << qint64(-1);
    }
    // A write that fails in any block, or only in the last, leaves the old file and its stamp.
    void failedLargeSaveKeepsFileAndStamp()
    {
        QFETCH(qint64, limit);
        const QString path = m_dir->filePath("large.vdp");
        PackHolder doc(fixturePack("Bare"), nullptr);
        const QByteArray expected = fillLargePlain(doc, 8000);
        // Over one MiB ensures the file takes several blocks.
        QVERIFY(expected.size() > 1024 * 1024);
        if (limit < 0)
            limit = expected.size() - 1;
        // Column b of row 0 set only for the save to other.vdp, then cleared, so the document
        // holds changes other.vdp lacks and the bytes saved later equal expected.
        doc.realChild("Plain")->setData(0, 1, "b");
        const QString other = m_dir->filePath("other.vdp");
        QVERIFY(doc.save(other));
        const QByteArray before = readAll(other);
        QVERIFY(!doc.changedOnDisk());
        doc.realChild("Plain")->setData(0, 1, QVariant());
        StatusCollector::instance().clear();

        bool saved = true;
        {
            FileSizeLimit lowered { rlim_t(limit) };
            saved = doc.save(path);
        }
        QVERIFY(!saved);
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList { "Ошибка записи файла: " + QDir::toNativeSeparators(path) });
        // No file is left at path, other.vdp is unchanged, the document keeps its old name and
        // modification, and its stamp still matches other.vdp.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(readAll(other), before);
        QCOMPARE(doc.fileName, other);
        QVERIFY(doc.modified);
        QVERIFY(!doc.changedOnDisk());

        // The next save, with room, writes every byte.
        StatusCollector::instance().clear();
        // With the cap gone the same save writes every expected byte and stamps them.
        QVERIFY(doc.save(path));
        QCOMPARE(readAll(path), expected);
        QVERIFY(!doc.changedOnDisk());
    }

    void failedSaveAsKeepsTheName()
    {
        const QString first = m_dir->filePath("first");
        const QString second = m_dir->filePath("second");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        PackHolder doc(fixturePack("Bare"), nullptr);
        NestTable* plain = doc.realChild("Plain");
        plain->appendRows(1);
        plain->setData(0, 0, "saved");
        QVERIFY(doc.save(first + "/p.vdp"));
        plain->setData(0, 1, "changed");
        StatusCollector::instance().clear();

        {
            // The file's only block is written short, which Qt alone takes for success.
            FileSizeLimit limit(8);
            // The save as fails with a write error and leaves the second folder empty.
            QVERIFY(!doc.save(second + "/q.vdp"));
        }
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList { "Ошибка записи файла: " + QDir::toNativeSeparators(second + "/q.vdp") });
        QVERIFY(QDir(second).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The document keeps the first file's name, folder and current directory, and stays
        // modified.
        QCOMPARE(doc.fileName, first + "/p.vdp");
        QCOMPARE(doc.fileDir, first);
        QCOMPARE(QDir::currentPath(), QDir(first).canonicalPath());
        QVERIFY(doc.modified);
    }

    void saveElsewhereRevalidatesFileCells()
    {
        const QString first = m_dir->filePath("first");
        const QString second = m_dir->filePath("second");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        // The referenced file exists only in the first folder.
        writeFile(first + "/scan.pdf", "%PDF");
        QDir::setCurrent(first);
        PackHolder doc(fixturePack("Sample"), nullptr);
        NestTable* main = doc.realChild("Main");
        main->appendRows(1);
        main->setData(0, 6, "scan.pdf");
        QVERIFY(doc.save(first + "/a.vdp"));
        QVERIFY(doc.valid);

        // Saved into the second folder, where no scan.pdf is, the file cell at row 0 column 6 is
        // marked invalid and so is the document.
        QVERIFY(doc.save(second + "/a.vdp"));
        QCOMPARE(doc.fileDir, second);
        QCOMPARE(QDir::currentPath(), QDir(second).canonicalPath());
        QVERIFY(!doc.valid);
        QVERIFY(main->invalidCells.contains(6));

        // Saved back in the first folder the cell finds its file again.
        QVERIFY(doc.save(first + "/a.vdp"));
        QVERIFY(doc.valid);
    }

    void sampleFileIsValidAndInTheWritersFormat()
    {
        // The land-use dictionary comes from its query, run for real.
        const QString landUse
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Queries/MezhevoiPlan/dLandUse.txt";
        // Removing the produced dictionary file makes the load run the real query and write it
        // again.
        QFile::remove(landUse);
        PackControl* pack = resourcePack("MezhevoiPlan");
        const QString sample = TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp");
        PackHolder doc(pack, nullptr);
        QVERIFY(doc.load(sample));
        // The sample loads with no line and is valid, with the expected dictionary and data row
        // counts and two file references.
        QCOMPARE(StatusCollector::instance().lines(), QStringList());
        QVERIFY(doc.valid);
        QVERIFY(doc.emptyRowsValid);
        QVERIFY(QFile::exists(landUse));
        QCOMPARE(doc.realChild("dLandUse")->rowCount, 10);
        QCOMPARE(doc.realChild("dLandCategories")->rowCount, 7);
        QCOMPARE(doc.realChild("Plots")->rowCount, 3);
        QCOMPARE(doc.realChild("Plots")->nestedChild(1, "Contours")->rowCount, 11);
        QList<MyIndex> attachments;
        doc.getIndexesByInputType(attachments, InputControl::InputType::FileRef, false, false);
        QCOMPARE(attachments.size(), 2);

        const QString copy = m_dir->filePath("copy.vdp");
        QVERIFY(doc.save(copy));
        // A save of the loaded sample is byte for byte the sample itself.
        QCOMPARE(readAll(copy), readAll(sample));
    }

    // Files in the form the program writes are scanned; the same file in a form only
    // Qt's stream reader takes (a processing instruction after the declaration) is read
    // by that reader. Both roads load the same package and tell the same lines.
    void scannedAndStreamedFilesLoadAlike_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QByteArray>("content");
        // Each case is loaded twice: as it is, and with a processing instruction after the
        // declaration.
        QTest::newRow("the sample") << "MezhevoiPlan" << sampleFile();
        QTest::newRow("cells by name and by place")
            << "Bare"
            << barePack("<FormTable Name=\"Plain\"><Row><Cell Name=\"d\">4</Cell><Cell>x</Cell><Cell Name=\"zz\">p"
                        "</Cell><Cell/><Cell>late</Cell></Row><Row/><Row><Cell Name=\"a\">1</Cell><Cell Name=\"a\"/>"
                        "</Row></FormTable><FormTable Name=\"Single\"><Row><Cell Name=\"x\">1</Cell></Row><Row>"
                        "<Cell Name=\"y\">2</Cell></Row></FormTable>");
        QTest::newRow("text in every form")
            << "Bare"
            << barePack("<FormTable Name=\"Single\"><Row><Cell Name=\"x\">ab<!-- note -->c<![CDATA[<d>]]>&amp;e"
                        "&#13;</Cell><Cell Name=\"y\">\r\n a \r\n</Cell></Row></FormTable>");
        QTest::newRow("what the structure lacks")
            << "Sample"
            << QByteArray("<Pack Name=\"OtherStructure\"><FormTable Name=\"Dict\"><Row><Cell>99</Cell></Row>"
                          "</FormTable><FormTable Name=\"Nope\"><Row><Cell>1</Cell></Row></FormTable>"
                          "<FormTable Name=\"Objects\"><FormTable Name=\"Points\"><Row><Cell>early</Cell></Row>"
                          "</FormTable><Row><Cell Name=\"number\">7</Cell><FormTable Name=\"Nope\"/>"
                          "<FormTable Name=\"Points\"><Row><Cell Name=\"n\">1</Cell></Row></FormTable></Row>"
                          "</FormTable></Pack>");
        // chopped(7) removes the closing </Pack>, so the file ends right after an opened row.
        QTest::newRow("cut short") << "Bare"
                                   << barePack("<FormTable Name=\"Plain\"><Row><Cell Name=\"a\">1</Cell></Row><Row>")
                                          .chopped(7);
    }
    void scannedAndStreamedFilesLoadAlike()
    {
        QFETCH(QString, structure);
        QFETCH(QByteArray, content);
        // The sample needs the real structure; the other cases use test structures.
        PackControl* pack = structure == "MezhevoiPlan" ? resourcePack(structure) : fixturePack(structure);
        const QString scanned = m_dir->filePath("scanned.vdp");
        const QString streamed = m_dir->filePath("streamed.vdp");
        writeFile(scanned, content);
        // The instruction goes right after the declaration, or at the very start when there is
        // none.
        const int declarationEnd = content.startsWith("<?xml") ? content.indexOf("?>") + 2 : 0;
        writeFile(streamed, QByteArray(content).insert(declarationEnd, "<?verdano note?>"));
        PackHolder first(pack, nullptr);
        PackHolder second(pack, nullptr);
        StatusCollector::instance().clear();

        // takeLines empties the collector after the first load, so the second load's lines are
        // compared on their own.
        const bool scannedLoaded = first.load(scanned);
        const QStringList scannedLines = StatusCollector::instance().takeLines();
        const bool streamedLoaded = second.load(streamed);
        QCOMPARE(scannedLoaded, streamedLoaded);
        // Both documents must end in the same flags, rows, values and marks, and both loads must
        // agree on success.
        QCOMPARE(documentState(first), documentState(second));
        // The instruction ends the first line: a break further on is told at the same place.
        QCOMPARE(StatusCollector::instance().lines(), scannedLines);
    }

    // A scan given up at the very end leaves the whole file to Qt's reader: what the
    // scan had found to tell is told once, by that reader's read.
    void linesToldOnceWhenTheScanIsGivenUpLate()
    {
        const QString path = m_dir->filePath("late.vdp");
        // An instruction after the root makes the scan give up only at the end; Nope is not found,
        // zz takes column b by its place, and the fifth cell, past the four columns, is dropped as
        // №5.
        writeFile(path,
            barePack("<FormTable Name=\"Nope\"/><FormTable Name=\"Plain\"><Row><Cell Name=\"a\">1</Cell>"
                     "<Cell Name=\"zz\">2</Cell><Cell/><Cell/><Cell>5</Cell></Row></FormTable>")
                + "<?after the root?>");
        PackHolder doc(fixturePack("Bare"), nullptr);
        QVERIFY(doc.load(path));
        // Each line appears once, although the scan had met both problems before it gave up.
        QCOMPARE(StatusCollector::instance().lines(), (QStringList { notFound.arg("Nope"), dropped(1, "№5") }));
        QCOMPARE(doc.realChild("Plain")->rowCount, 1);
        QCOMPARE(rowText(doc.realChild("Plain"), 0), QString("1|2||"));
    }

    // After a load every cell of a filled row is marked as its value's validation in its
    // row gives, also where the category that filters a plot's uses comes after them.
    void loadedCellsMarkedAsTheirValuesAre_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        const QByteArray sample = sampleFile();
        QTest::newRow("the sample") << sample << true;
        // The uses of a plot, whose choices its category filters, before the category.
        const int usage = sample.indexOf("            <FormTable Name=\"Usage\">");
        const int usageEnd = sample.indexOf("</FormTable>", usage) + 13;
        const int category = sample.lastIndexOf("            <Cell Name=\"Category\">", usage);
        QVERIFY(usage > 0 && category > 0 && category < usage);
        QByteArray usesFirst = sample;
        const QByteArray uses = usesFirst.mid(usage, usageEnd - usage);
        usesFirst.remove(usage, usageEnd - usage).insert(category, uses);
        QTest::newRow("uses before the category") << usesFirst << true;
        QByteArray otherCategory = usesFirst;
        // Each Category cell holding 02 is changed to 01, a category whose filter forbids the uses
        // already in the file.
        otherCategory.replace("<Cell Name=\"Category\">02</Cell>", "<Cell Name=\"Category\">01</Cell>");
        QTest::newRow("uses the category that follows forbids") << otherCategory << false;
    }
    void loadedCellsMarkedAsTheirValuesAre()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        const QString path = m_dir->filePath("marks.vdp");
        writeFile(path, content);
        // The sample's attachments beside it.
        for (const char* attachment : { "vypiska_egrn.pdf", "skhema_raspolozheniya.pdf" })
            QVERIFY(QFile::copy(TestEnvironment::sourcePath(QString("resources/samples/") + attachment),
                m_dir->filePath(attachment)));
        // The attachments sit beside the file, so file cells are judged as in the sample's own
        // folder.
        PackHolder doc(resourcePack("MezhevoiPlan"), nullptr);
        QVERIFY(doc.load(path));
        // Every cell of every data table must carry the mark its value's validation gives now,
        // whatever order the cells came in.
        for (const NestTable* table : doc.tables) {
            if (table && !PackHolder::isDictionary(table))
                QCOMPARE(misjudgedCells(table), QStringList());
        }
        QCOMPARE(doc.valid, valid);
    }

    void tellsItIsStillLoading_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("told");
        // Under PulseRows rows nothing is told; two pulses' worth plus a few are told twice.
        QTest::newRow("a small file") << 100 << 0;
        QTest::newRow("rows for two") << 2 * NativeTableReader::PulseRows + 5 << 2;
    }
    // A large file's load tells now and then that it goes on, so that the window can paint
    // meanwhile; what a listener does then leaves the load whole.
    void tellsItIsStillLoading()
    {
        QFETCH(int, rows);
        QFETCH(int, told);
        const QString path = m_dir->filePath("rows.vdp");
        writeFile(path, barePack("<FormTable Name=\"Plain\">"
                                 + QByteArray("<Row><Cell Name=\"a\">1</Cell></Row>").repeated(rows)
                                 + "</FormTable>"));
        PackHolder doc(fixturePack("Bare"), nullptr);
        int seen = 0;
        // The listener runs the event loop in the middle of the load, as a window repainting
        // would.
        connect(&doc, &PackHolder::stillLoading, this, [&] {
            ++seen;
            QCoreApplication::processEvents();
        });
        QVERIFY(doc.load(path));
        QCOMPARE(seen, told);
        // Every row is there and the last holds its value: events handled during the load leave it
        // whole.
        QCOMPARE(doc.realChild("Plain")->rowCount, rows);
        QCOMPARE(doc.realChild("Plain")->data(rows - 1, 0).toString(), QString("1"));
    }

private:
    // A new folder per test, made by init; cleanup decides whether it is removed.
    QScopedPointer<QTemporaryDir> m_dir;
};

VERDANO_TEST_MAIN(TestPackHolderFile)
#include "tst_packholderfile.moc"
