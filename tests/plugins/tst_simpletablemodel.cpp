/*
 * Tests SimpleTableModel, whose columns are named at construction, by initialize, or by the first
 * row put in. Its rows come from XML replies made of suggestions elements, tab-separated text
 * files, another model through a column match, or lists of name-value pairs. The helper dump
 * renders the table as strings so each case compares one list, loadXml feeds bytes through an
 * unopened buffer, and pairs builds the name-value lists. Each test slot gets a fresh temporary
 * directory from init, which cleanup keeps on disk when the test failed. Most tests attach
 * QAbstractItemModelTester, so every insertion and change must also keep the model's signals
 * consistent.
 */
#include "simpletablemodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// One text per row, the cells joined by "|"; an empty cell shows as "~".
QStringList dump(const SimpleTableModel& model)
{
    // EditRole gives the stored value. An invalid value shows as "~", so an empty cell stays
    // distinct from one holding an empty string.
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant value = model.data(model.index(r, c), Qt::EditRole);
            cells.append(value.isValid() ? value.toString() : QStringLiteral("~"));
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The buffer is handed over unopened, so load must open it itself; xmlLoaderFromFileAndOpenDevice
// covers a device that is already open.
void loadXml(SimpleTableModel& model, const QByteArray& xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    model.load(&buffer);
}

// Names and values alternate. A trailing name without a value is dropped, because i + 1 must still
// be an index.
SimpleTableModel::Pairs pairs(const QStringList& namesAndValues)
{
    SimpleTableModel::Pairs result;
    for (int i = 0; i + 1 < namesAndValues.size(); i += 2)
        result.append(qMakePair(namesAndValues.at(i), namesAndValues.at(i + 1)));
    return result;
}

} // namespace

class TestSimpleTableModel : public QObject
{
    Q_OBJECT
private:
    // Created by init before each test slot and deleted by cleanup after it.
    QTemporaryDir* m_dir = nullptr;

    // Returns an empty path when the file cannot be opened for writing. Otherwise the content is
    // written as given, with no conversion of line ends.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return path;
    }

private slots:
    void init() { m_dir = new QTemporaryDir; }
    void cleanup()
    {
        // A failed test leaves its files behind for inspection, while a passing one removes them.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
        m_dir = nullptr;
    }

    // A model named at construction starts initialized with no rows. Horizontal headers give the
    // names, and header data cannot be changed.
    void namedColumns()
    {
        SimpleTableModel model({"N", "X", "Y"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.isInitialized());
        QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant("X"));
        // Vertical headers count from 1, so row 0 shows 1.
        QCOMPARE(model.headerData(0, Qt::Vertical), QVariant(1));
        QVERIFY(!model.headerData(3, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(-1, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // setHeaderData is refused and the old name stays.
        QVERIFY(!model.setHeaderData(1, Qt::Horizontal, "Z"));
        QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant("X"));

        // Columns are defined once.
        model.initialize({"A"});
        // initialize on a model that already has columns changes nothing.
        QCOMPARE(model.names(), QStringList({"N", "X", "Y"}));
    }

    void repeatedColumnNameMapsToLast()
    {
        // With a repeated name, the pair goes to the last column of that name. The first "a" stays
        // empty and columnData reads column 2.
        SimpleTableModel model({"a", "b", "a"}, nullptr);
        model.insertOtherRow(pairs({"a", "1", "b", "2"}));
        QCOMPARE(dump(model), QStringList({"~|2|1"}));
        QCOMPARE(model.columnData(0, "a"), QVariant("1"));
    }

    void roles()
    {
        SimpleTableModel model({"Code", "Name"}, nullptr);
        model.insertOtherRow(pairs({"Code", "01", "Name", "A"}));
        const QModelIndex cell = model.index(0, 1);
        // Display, edit and tool-tip roles all return the stored value; other roles and the
        // invalid index give nothing.
        QCOMPARE(model.data(cell, Qt::DisplayRole), QVariant("A"));
        QCOMPARE(model.data(cell, Qt::EditRole), QVariant("A"));
        QCOMPARE(model.data(cell, Qt::ToolTipRole), QVariant("A"));
        QVERIFY(!model.data(cell, Qt::DecorationRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        QVERIFY(model.flags(cell) & Qt::ItemIsEditable);
        // Every valid cell is editable; the invalid index is not.
        QVERIFY(!(model.flags(QModelIndex()) & Qt::ItemIsEditable));
        // The plain model leaves row insertion to nobody.
        QVERIFY(!model.insertRows(1, 1));
        QCOMPARE(model.rowCount(), 1);
    }

    void setData()
    {
        SimpleTableModel model({"Code", "Name"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.insertOtherRow(pairs({"Code", "01"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex cell = model.index(0, 1);

        // Only the edit role is accepted. A write with DisplayRole is refused, stores nothing and
        // emits no dataChanged.
        QVERIFY(!model.setData(cell, "x", Qt::DisplayRole));
        QVERIFY(!model.data(cell).isValid());
        QCOMPARE(changed.count(), 0);

        // setData's default role is EditRole. The double stays a double rather than becoming text,
        // and dataChanged names the one cell with an empty role list.
        QVERIFY(model.setData(cell, 2.5));
        QCOMPARE(model.data(cell), QVariant(2.5));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), cell);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>());

        // A cell outside the table would otherwise surface in a row added later.
        SimpleTableModel other({"Code"}, nullptr);
        other.insertOtherRow(pairs({"Code", "x"}));
        // The index is refused because it belongs to the other model, even though row 0, column 0
        // is in range here too. The "01" in that cell stays.
        QVERIFY(!model.setData(other.index(0, 0), "foreign"));
        QCOMPARE(dump(model), QStringList({"01|2.5"}));
    }

    // Each row gives the columns expected after loading and the dumped rows. Columns come from the
    // first suggestions element alone, and in the nested case a child's column precedes its
    // parent's. An element first met in a later row gets no column and its text is dropped, and an
    // empty element stores nothing.
    void xmlLoader_data()
    {
        QTest::addColumn<QStringList>("initialColumns");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("two suggestions") << QStringList()
                                         << QByteArray("<root><suggestions><value>A</value>"
                                                       "<data><city/><region>R</region></data></suggestions>"
                                                       "<suggestions><value>B</value>"
                                                       "<data><city>C</city></data></suggestions></root>")
                                         << QStringList({"value", "city", "region"})
                                         << QStringList({"A|~|R", "B|C|~"});
        QTest::newRow("indented reply")
            << QStringList()
            << QByteArray("<?xml version=\"1.0\"?>\n<root>\n  <suggestions>\n    <value>A</value>\n"
                          "    <data>\n      <city></city>\n      <region>R</region>\n    </data>\n"
                          "  </suggestions>\n</root>\n")
            << QStringList({"value", "city", "region"}) << QStringList({"A|~|R"});
        QTest::newRow("element the first row lacks is dropped")
            << QStringList()
            << QByteArray("<r><suggestions><value>A</value></suggestions>"
                          "<suggestions><value>B</value><house>5</house></suggestions></r>")
            << QStringList({"value"}) << QStringList({"A", "B"});
        // The parent street has no text of its own and takes the last text inside it, here that of
        // name.
        QTest::newRow("nested element gives its last text")
            << QStringList()
            << QByteArray("<r><suggestions><value>A</value><street><type>ул</type><name>Тверская</name>"
                          "</street></suggestions></r>")
            << QStringList({"value", "type", "name", "street"}) << QStringList({"A|ул|Тверская|Тверская"});
        // A text the reader meets in pieces is one text.
        QTest::newRow("text around a CDATA section")
            << QStringList() << QByteArray("<r><suggestions><value>AT<![CDATA[&]]>T</value></suggestions></r>")
            << QStringList({"value"}) << QStringList({"AT&T"});
        QTest::newRow("text around a comment")
            << QStringList() << QByteArray("<r><suggestions><value>Лес<!-- к -->ная</value></suggestions></r>")
            << QStringList({"value"}) << QStringList({"Лесная"});
        // The parent's own text after name, a space plus the CDATA "ул", replaces the child's
        // text, so street holds " ул".
        QTest::newRow("a parent's text after its child is its own")
            << QStringList()
            << QByteArray("<r><suggestions><street><name>Тверская</name> <![CDATA[ул]]></street></suggestions></r>")
            << QStringList({"name", "street"}) << QStringList({"Тверская| ул"});
        // The unfinished second suggestions is discarded, while the first, complete one stays.
        QTest::newRow("malformed keeps completed rows")
            << QStringList()
            << QByteArray("<r><suggestions><value>A</value></suggestions><suggestions><value>B</oops>")
            << QStringList({"value"}) << QStringList({"A"});
        // count lies outside any suggestions and creates no column.
        QTest::newRow("elements outside suggestions give nothing")
            << QStringList() << QByteArray("<r><count>3</count><suggestions><value>A</value></suggestions></r>")
            << QStringList({"value"}) << QStringList({"A"});
        // Columns set by initialize keep their order, and the reply's values are placed by name.
        QTest::newRow("existing columns are matched by name")
            << QStringList({"city", "value"})
            << QByteArray("<r><suggestions><value>A</value><data><city>C</city></data></suggestions></r>")
            << QStringList({"city", "value"}) << QStringList({"C|A"});
        // A reply that declares entities is refused whole: expanding them is how a small
        // reply grows into gigabytes.
        QTest::newRow("document type declaration refused")
            << QStringList()
            << QByteArray("<!DOCTYPE r [<!ENTITY a \"AAAAAAAAAA\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<r><suggestions><value>&b;</value></suggestions></r>")
            << QStringList() << QStringList();
    }
    void xmlLoader()
    {
        QFETCH(QStringList, initialColumns);
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);

        SimpleTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // An empty list means the columns must come from the reply itself.
        if (!initialColumns.isEmpty())
            model.initialize(initialColumns);
        loadXml(model, xml);
        QCOMPARE(model.names(), columns);
        QCOMPARE(dump(model), rows);
    }

    void xmlLoaderFromFileAndOpenDevice()
    {
        const QByteArray xml("<r><suggestions><value>A</value></suggestions></r>");
        SimpleTableModel model;
        // load with a path alone reads the file as XML.
        model.load(writeFile("reply.xml", xml));
        QCOMPARE(dump(model), QStringList({"A"}));

        // A file that does not exist leaves the table as it was.
        model.load(m_dir->filePath("missing.xml"));
        QCOMPARE(dump(model), QStringList({"A"}));

        // A network reply is handed over already open for reading.
        QBuffer open;
        open.setData(xml);
        QVERIFY(open.open(QIODevice::ReadOnly));
        model.load(&open);
        // Loading appends, so the third reply's row follows the first.
        QCOMPARE(dump(model), QStringList({"A", "A"}));

        // A null device is ignored.
        model.load(static_cast<QIODevice*>(nullptr));
        QCOMPARE(model.rowCount(), 2);
    }

    void clearKeepsColumns()
    {
        SimpleTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadXml(model, "<r><suggestions><value>A</value><city>C</city></suggestions></r>");
        model.prepKeyRow();
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // clear removes every row in a single rowsRemoved. It keeps the column names and the key
        // index built by prepKeyRow, so "A" still maps to row 0 with no rows present.
        model.clear();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.names(), QStringList({"value", "city"}));
        QCOMPARE(model.rowByKey("A"), 0); // keys are not forgotten

        // Clearing an empty table emits nothing.
        model.clear();
        QCOMPARE(removed.count(), 1);

        // The next reply's first row goes in by name.
        loadXml(model, "<r><suggestions><city>D</city><value>B</value></suggestions></r>");
        // city came first in this reply but lands in the second column.
        QCOMPARE(dump(model), QStringList({"B|D"}));
    }

    // The first line names the columns, and the second line, paired with those names by position,
    // fixes how many there are. Fields beyond that count are ignored, and header names beyond it
    // are lost. A later short line reuses the trailing values of the line before, while an empty
    // field stores nothing. Blank lines are skipped, LF and CRLF both end a line, and the last
    // line needs no line end.
    void textLoader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty line skipped") << QByteArray("Code\tName\n01\tA\n\n02\tB\n")
                                            << QStringList({"Code", "Name"}) << QStringList({"01|A", "02|B"});
        QTest::newRow("CR LF") << QByteArray("Code\tName\r\n01\tA\r\n\r\n02\tB\r\n")
                               << QStringList({"Code", "Name"}) << QStringList({"01|A", "02|B"});
        QTest::newRow("no final line end") << QByteArray("Code\tName\n01\tA\n02\tB")
                                           << QStringList({"Code", "Name"}) << QStringList({"01|A", "02|B"});
        QTest::newRow("short line repeats trailing values")
            << QByteArray("a\tb\tc\n1\t2\t3\n4\n") << QStringList({"a", "b", "c"})
            << QStringList({"1|2|3", "4|2|3"});
        QTest::newRow("empty field stores nothing")
            << QByteArray("a\tb\tc\n1\t\t3\n\t5\t\n") << QStringList({"a", "b", "c"})
            << QStringList({"1|~|3", "~|5|~"});
        QTest::newRow("extra fields ignored")
            << QByteArray("a\tb\n1\t2\t3\n4\t5\t6\n") << QStringList({"a", "b"}) << QStringList({"1|2", "4|5"});
        QTest::newRow("second line shorter than header")
            << QByteArray("a\tb\tc\n1\t2\n4\t5\t6\n") << QStringList({"a", "b"}) << QStringList({"1|2", "4|5"});
        QTest::newRow("header only") << QByteArray("a\tb\n") << QStringList({"a", "b"}) << QStringList();
        QTest::newRow("UTF-8") << QByteArray("Код\tИмя\n77\tГ. Москва\n") << QStringList({"Код", "Имя"})
                               << QStringList({"77|Г. Москва"});
    }
    void textLoader()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        SimpleTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The second argument, true, selects the tab-separated text reader.
        model.load(writeFile("table.txt", text), true);
        if (!rows.isEmpty())
            QCOMPARE(model.names(), columns);
        QCOMPARE(dump(model), rows);
    }

    void textLoaderMissingFile()
    {
        SimpleTableModel model({"a"}, nullptr);
        // A missing file adds no rows and leaves the constructed columns.
        model.load(m_dir->filePath("none.txt"), true);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.names(), QStringList({"a"}));
    }

    // The second line of a text file always comes through insertFirstRow: a second load
    // appends its rows instead of cutting the table back to one row under its views.
    void secondTextLoadAppends()
    {
        const QString path = writeFile("table.txt", "Code\tName\n01\tA\n02\tB\n");
        SimpleTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.load(path, true);
        model.load(path, true);
        QCOMPARE(dump(model), QStringList({"01|A", "02|B", "01|A", "02|B"}));
        // Four rowsInserted signals, one per row across the two loads.
        QCOMPARE(inserted.count(), 4);
        // The third insert, the second load's first row, starts at row 2, after the rows already
        // there.
        QCOMPARE(inserted.at(2).at(1).toInt(), 2);
    }

    // Into a model without columns, the first call creates one column per pair, in order, with a
    // single columnsInserted; an empty value stores nothing.
    void insertFirstRow()
    {
        SimpleTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy columnsInserted(&model, &QAbstractItemModel::columnsInserted);
        model.insertFirstRow(pairs({"a", "1", "b", "", "c", "3"}));
        QCOMPARE(columnsInserted.count(), 1);
        QCOMPARE(model.names(), QStringList({"a", "b", "c"}));
        QCOMPARE(dump(model), QStringList({"1|~|3"}));
        // By position, not by name; a shorter list fills fewer columns.
        model.insertFirstRow(pairs({"c", "x", "zz", "y"}));
        // The names "c" and "zz" play no part: "x" and "y" fill the first two columns, the third
        // stays empty, and no column is added.
        QCOMPARE(dump(model), QStringList({"1|~|3", "x|y|~"}));
        QCOMPARE(columnsInserted.count(), 1);
    }

    // insertOtherRow places values by name. The unknown "zz" is dropped, the empty "a" stores
    // nothing, and an empty list still adds a row of empty cells.
    void insertOtherRow()
    {
        SimpleTableModel model({"a", "b"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.insertOtherRow(pairs({"b", "2", "zz", "9", "a", ""}));
        model.insertOtherRow(SimpleTableModel::Pairs());
        QCOMPARE(dump(model), QStringList({"~|2", "~|~"}));
    }

    // The spec lists source column names separated by blanks. Their non-empty values are joined
    // with one space in spec order, and a spec that finds none leaves the cell empty; "  house
    // city " gives "5 C".
    void modelLoader_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one name") << "city" << "C";
        QTest::newRow("two names, second empty") << "city street" << "C";
        QTest::newRow("two names") << "city house" << "C 5";
        QTest::newRow("extra blanks") << "  house   city " << "5 C";
        QTest::newRow("no such column") << "nothing" << "~";
        QTest::newRow("nothing found among several") << "street nothing" << "~";
        QTest::newRow("empty spec") << "" << "~";
    }
    void modelLoader()
    {
        QFETCH(QString, spec);
        QFETCH(QString, expected);
        SimpleTableModel source({"city", "street", "house"}, nullptr);
        source.insertOtherRow(pairs({"city", "C", "house", "5"}));
        SimpleTableModel target({"Address", "Other"}, nullptr);
        QAbstractItemModelTester tester(&target, QAbstractItemModelTester::FailureReportingMode::QtTest);
        target.insertOtherRow(pairs({"Other", "kept"}));
        QHash<QString, QString> match;
        match.insert("Address", spec);
        // The source row is appended below the existing row, and target columns absent from the
        // match, here Other, stay empty.
        target.load(source, match);
        QCOMPARE(dump(target), QStringList({"~|kept", expected + "|~"}));
    }

    void modelLoaderEdges()
    {
        SimpleTableModel source({"a"}, nullptr);
        source.insertOtherRow(pairs({"a", "1"}));
        source.insertOtherRow(pairs({"a", "2"}));
        source.setData(source.index(1, 0), 7.25);

        SimpleTableModel empty;
        // A target with no columns takes no rows.
        empty.load(source, {{"a", "a"}});
        QCOMPARE(empty.rowCount(), 0);

        SimpleTableModel target({"a"}, nullptr);
        QAbstractItemModelTester tester(&target, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Without a match every appended row is empty, but the rows are still added.
        target.load(source);
        QCOMPARE(dump(target), QStringList({"~", "~"}));
        // An empty source adds nothing.
        target.load(SimpleTableModel({"a"}, nullptr), {{"a", "a"}});
        QCOMPARE(target.rowCount(), 2);
        QSignalSpy inserted(&target, &QAbstractItemModel::rowsInserted);
        target.load(source, {{"a", "a"}});
        // Both source rows arrive in one rowsInserted, and the double 7.25 keeps its type.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(dump(target), QStringList({"~", "~", "1", "7.25"}));
        QCOMPARE(target.data(target.index(3, 0)), QVariant(7.25));
    }

    // Keys come from the Code column and values from the Name column, as the lookups show.
    void keys()
    {
        SimpleTableModel model({"Code", "Name"}, nullptr);
        model.insertOtherRow(pairs({"Name", "no key"}));
        model.insertOtherRow(pairs({"Code", "77", "Name", "Москва"}));
        model.insertOtherRow(pairs({"Code", "78", "Name", "Санкт-Петербург"}));
        model.insertOtherRow(pairs({"Code", "77", "Name", "second"}));
        // Before prepKeyRow no key is found.
        QCOMPARE(model.rowByKey("77"), -1);
        model.prepKeyRow();
        QCOMPARE(model.rowByKey(""), -1);
        // The first row with a code wins, so the later duplicate "77" at row 3 is not found by
        // key. The row without a code has no key.
        QCOMPARE(model.rowByKey("77"), 1);
        QCOMPARE(model.rowByKey("99"), -1);
        QCOMPARE(model.valueByKey("78"), "Санкт-Петербург");
        QCOMPARE(model.valueByKey("99"), QString());
        // Lookups by row need no key index. They give an empty string outside the table or for an
        // empty cell.
        QCOMPARE(model.valueByRow(3), "second");
        QCOMPARE(model.valueByRow(4), QString());
        QCOMPARE(model.valueByRow(-1), QString());
        QCOMPARE(model.keyByRow(2), "78");
        QCOMPARE(model.keyByRow(0), QString());

        // Keys found earlier keep their rows.
        model.clear();
        model.insertOtherRow(pairs({"Code", "78", "Name", "new"}));
        model.insertOtherRow(pairs({"Code", "50", "Name", "Московская"}));
        model.prepKeyRow();
        // The key index survives clear and is only added to. "78" still points at row 2 from
        // before, though row 0 now holds 78, while the new "50" is indexed at row 1.
        QCOMPARE(model.rowByKey("78"), 2);
        QCOMPARE(model.rowByKey("50"), 1);
    }

    // columnData gives an invalid value for an empty cell, an unknown column name, or a row
    // outside the table.
    void columnData()
    {
        SimpleTableModel model({"Code", "Name"}, nullptr);
        model.insertOtherRow(pairs({"Code", "01"}));
        QCOMPARE(model.columnData(0, "Code"), QVariant("01"));
        QVERIFY(!model.columnData(0, "Name").isValid());
        QVERIFY(!model.columnData(0, "None").isValid());
        QVERIFY(!model.columnData(1, "Code").isValid());
        QVERIFY(!model.columnData(-1, "Code").isValid());
    }
};

VERDANO_TEST_MAIN(TestSimpleTableModel)
#include "tst_simpletablemodel.moc"
