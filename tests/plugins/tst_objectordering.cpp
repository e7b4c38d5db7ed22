#include "objectordering.h"
#include "testenvironment.h"

class TestObjectOrdering : public QObject
{
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("number");
        QTest::newRow("prefix and number") << "н12" << "н" << 12;
        QTest::newRow("number only") << "12" << "" << 12;
        QTest::newRow("no digits") << "ЗУ" << "ЗУ" << -1;
        QTest::newRow("digit inside") << "a1b" << "a1b" << -1;
        QTest::newRow("whole trailing run") << ":ЗУ1024" << ":ЗУ" << 1024;
        QTest::newRow("leading zeros") << "x007" << "x" << 7;
        QTest::newRow("too long for an int") << "п99999999999" << "п" << 0;
        QTest::newRow("int max") << "p2147483647" << "p" << 2147483647;
        QTest::newRow("empty") << "" << "" << -1;
        QTest::newRow("Arabic-Indic digits are no digits") << QString::fromUtf8("a\u0661\u0662") << QString::fromUtf8("a\u0661\u0662") << -1;
        QTest::newRow("blank before number") << "ЗУ 5" << "ЗУ " << 5;
    }
    void split()
    {
        QFETCH(QString, def);
        QFETCH(QString, prefix);
        QFETCH(int, number);
        QString gotPrefix = QStringLiteral("junk");
        int gotNumber = 99;
        splitDef(def, gotPrefix, gotNumber);
        QCOMPARE(gotPrefix, prefix);
        QCOMPARE(gotNumber, number);
    }

    void sort_data()
    {
        QTest::addColumn<QStringList>("defs");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers, letter case, colon")
            << QStringList({":ЗУ10", "A5", ":зу2", ":ЗУ"}) << QStringList({":ЗУ", ":зу2", ":ЗУ10", "A5"});
        QTest::newRow("by number, not by text")
            << QStringList({"н10", "н9", "н100", "н1"}) << QStringList({"н1", "н9", "н10", "н100"});
        QTest::newRow("prefix before number")
            << QStringList({"b1", "a2", "a10", "b"}) << QStringList({"a2", "a10", "b", "b1"});
        QTest::newRow("number-only designations first")
            << QStringList({"x1", "3", "1"}) << QStringList({"1", "3", "x1"});
        QTest::newRow("equal keys keep their order")
            << QStringList({"ЗУ1", "б", "зу1", "Зу1", "a"}) << QStringList({"a", "б", "ЗУ1", "зу1", "Зу1"});
        QTest::newRow("equal keys keep their order, reversed")
            << QStringList({"Зу1", "зу1", "ЗУ1"}) << QStringList({"Зу1", "зу1", "ЗУ1"});
        QTest::newRow("leading zeros are the same number")
            << QStringList({"x01", "x1", "x001"}) << QStringList({"x01", "x1", "x001"});
        QTest::newRow("empty") << QStringList() << QStringList();
    }
    void sort()
    {
        QFETCH(QStringList, defs);
        QFETCH(QStringList, sorted);
        QVector<DefPolygon> objects;
        for (int i = 0; i < defs.size(); ++i) {
            DefPolygon object;
            object.def = defs.at(i);
            object.contours.append(QVector<DefPoint>(i + 1)); // tells equal designations apart
            objects.append(object);
        }
        const QVector<DefPolygon> before = objects; // shares the data until the sort detaches
        sortObjects(objects);

        QStringList result;
        for (const DefPolygon& object : qAsConst(objects))
            result.append(object.def);
        QCOMPARE(result, sorted);
        // Each object moved whole, and equal designations stay in their input order.
        for (const DefPolygon& object : qAsConst(objects)) {
            const int from = object.contours.first().size() - 1;
            QCOMPARE(before.at(from).def, object.def);
        }
        for (int i = 1; i < objects.size(); ++i) {
            if (objects.at(i - 1).def.compare(objects.at(i).def, Qt::CaseInsensitive) == 0)
                QVERIFY(objects.at(i - 1).contours.first().size() < objects.at(i).contours.first().size());
        }
        // The copy taken before the sort is untouched.
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(before.at(i).def, defs.at(i));
    }
};

VERDANO_TEST_MAIN(TestObjectOrdering)
#include "tst_objectordering.moc"
