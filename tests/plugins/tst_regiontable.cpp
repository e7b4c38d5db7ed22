/*
 * Checks the region table that plug-ins embed as the resource regions.txt against the regions
 * array above. The resource must equal the file in the source tree byte for byte and be UTF-8 with
 * no byte-order mark. It must hold a tab-separated header line plus one CRLF-ended line per
 * region, whose short name follows shortName. The remaining tests load the resource through
 * SimpleTableModel's text loader, which turns the header into column names, and look regions up by
 * code after prepKeyRow has built the key index.
 */
#include "simpletablemodel.h"
#include "testenvironment.h"

#include <QFile>

namespace {

// The regions in file order, as code and full name.
const char* const regions[][2] = {
    {"01", "Республика Адыгея (Адыгея)"}, {"02", "Республика Башкортостан"}, {"03", "Республика Бурятия"},
    {"04", "Республика Алтай"}, {"05", "Республика Дагестан"}, {"06", "Республика Ингушетия"},
    {"07", "Кабардино-Балкарская Республика"}, {"08", "Республика Калмыкия"},
    {"09", "Карачаево-Черкесская Республика"}, {"10", "Республика Карелия"}, {"11", "Республика Коми"},
    {"12", "Республика Марий Эл"}, {"13", "Республика Мордовия"}, {"14", "Республика Саха (Якутия)"},
    {"15", "Республика Северная Осетия - Алания"}, {"16", "Республика Татарстан (Татарстан)"},
    {"17", "Республика Тыва"}, {"18", "Удмуртская Республика"}, {"19", "Республика Хакасия"},
    {"20", "Чеченская Республика"}, {"21", "Чувашская Республика"}, {"22", "Алтайский край"},
    {"23", "Краснодарский край"}, {"24", "Красноярский край"}, {"25", "Приморский край"},
    {"26", "Ставропольский край"}, {"27", "Хабаровский край"}, {"28", "Амурская область"},
    {"29", "Архангельская область"}, {"30", "Астраханская область"}, {"31", "Белгородская область"},
    {"32", "Брянская область"}, {"33", "Владимирская область"}, {"34", "Волгоградская область"},
    {"35", "Вологодская область"}, {"36", "Воронежская область"}, {"37", "Ивановская область"},
    {"38", "Иркутская область"}, {"39", "Калининградская область"}, {"40", "Калужская область"},
    {"41", "Камчатский край"}, {"42", "Кемеровская область"}, {"43", "Кировская область"},
    {"44", "Костромская область"}, {"45", "Курганская область"}, {"46", "Курская область"},
    {"47", "Ленинградская область"}, {"48", "Липецкая область"}, {"49", "Магаданская область"},
    {"50", "Московская область"}, {"51", "Мурманская область"}, {"52", "Нижегородская область"},
    {"53", "Новгородская область"}, {"54", "Новосибирская область"}, {"55", "Омская область"},
    {"56", "Оренбургская область"}, {"57", "Орловская область"}, {"58", "Пензенская область"},
    {"59", "Пермский край"}, {"60", "Псковская область"}, {"61", "Ростовская область"},
    {"62", "Рязанская область"}, {"63", "Самарская область"}, {"64", "Саратовская область"},
    {"65", "Сахалинская область"}, {"66", "Свердловская область"}, {"67", "Смоленская область"},
    {"68", "Тамбовская область"}, {"69", "Тверская область"}, {"70", "Томская область"},
    {"71", "Тульская область"}, {"72", "Тюменская область"}, {"73", "Ульяновская область"},
    {"74", "Челябинская область"}, {"75", "Забайкальский край"}, {"76", "Ярославская область"},
    {"77", "Г. Москва"}, {"78", "Г. Санкт-Петербург"}, {"79", "Еврейская автономная область"},
    {"83", "Ненецкий автономный округ"}, {"86", "Ханты-Мансийский автономный округ - Югра"},
    {"87", "Чукотский автономный округ"}, {"89", "Ямало-Ненецкий автономный округ"},
    {"91", "Республика Крым"}, {"92", "Г. Севастополь"}, {"93", "Донецкая Народная Республика"},
    {"94", "Херсонская область"}, {"95", "Луганская Народная Республика"}, {"96", "Запорожская область"},
    {"99", "Г. Байконур"},
};
// Number of entries in regions; codes() pins it at 90, so the file has 91 lines counting its
// header.
const int regionCount = int(sizeof(regions) / sizeof(regions[0]));

// The short name by the general rule; five regions are named otherwise.
QString shortName(const QString& code, QString name)
{
    // Built once, on the first call. These five full names carry a parenthesis or a trailing "-
    // Югра" that the prefix and suffix rules below would leave in: "Республика Адыгея (Адыгея)"
    // would become "Адыгея (Адыгея)".
    static const QHash<QString, QString> exceptions = {
        {"01", "Адыгея"}, {"14", "Якутия"}, {"15", "Северная Осетия"}, {"16", "Татарстан"},
        {"86", "Ханты-Мансийский"},
    };
    // An exception wins outright, before either rule is tried.
    if (exceptions.contains(code))
        return exceptions.value(code);
    // At most one leading word is stripped: "Г. Санкт-Петербург" gives "Санкт-Петербург" and
    // "Республика Коми" gives "Коми".
    for (const QString& lead : {QStringLiteral("Республика "), QStringLiteral("Г. ")}) {
        if (name.startsWith(lead)) {
            name.remove(0, lead.size());
            break;
        }
    }
    // At most one ending is chopped, and in this order. " Народная Республика" has to be tried
    // before " Республика", or "Донецкая Народная Республика" would lose only its last word and
    // give "Донецкая Народная". A name like "Республика Карелия" matches no ending and keeps what
    // the prefix step left.
    for (const QString& tail : {QStringLiteral(" Народная Республика"), QStringLiteral(" Республика"),
                                QStringLiteral(" автономный округ"), QStringLiteral(" автономная область"),
                                QStringLiteral(" область"), QStringLiteral(" край")}) {
        if (name.endsWith(tail)) {
            name.chop(tail.size());
            break;
        }
    }
    return name;
}

// An empty array stands for a file that would not open, so a missing resource already fails the
// isEmpty check in bytes().
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestRegionTable : public QObject
{
    Q_OBJECT
private slots:
    void bytes()
    {
        const QByteArray bytes = readAll(QStringLiteral(":/regions.txt"));
        QVERIFY(!bytes.isEmpty());
        // The one file in the source tree is what every plug-in embeds.
        QCOMPARE(bytes, readAll(TestEnvironment::sourcePath("plugins/regions/regions.txt")));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        // CRLF pairs, line feeds and carriage returns must all count 91, so every line end is CRLF
        // with no bare CR or LF. Together with the per-line comparison below, 182 tabs over 91
        // lines means two tabs and three fields on each line.
        QCOMPARE(bytes.count("\r\n"), 91);
        QCOMPARE(bytes.count('\n'), 91);
        QCOMPARE(bytes.count('\r'), 91);
        QCOMPARE(bytes.count('\t'), 2 * 91);

        const QString text = QString::fromUtf8(bytes);
        // Converting back reproduces the bytes only when they were valid UTF-8, because invalid
        // sequences turn into replacement characters.
        QCOMPARE(text.toUtf8(), bytes); // valid UTF-8
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The final CRLF leaves an empty last piece after splitting. Removing it must leave the
        // header and exactly one line per region.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 1 + regionCount);
        // The header gives the three names the text loader turns into columns.
        QCOMPARE(lines.takeFirst(), QStringLiteral("Code\tFullName\tShortName"));
        for (int i = 0; i < regionCount; ++i) {
            const QString code = QString::fromUtf8(regions[i][0]);
            const QString name = QString::fromUtf8(regions[i][1]);
            // Each line is rebuilt from the array and shortName: "22" with "Алтайский край" must
            // read "22\tАлтайский край\tАлтайский".
            QCOMPARE(lines.at(i), code + '\t' + name + '\t' + shortName(code, name));
        }
    }

    // Codes run 01 to 79 without a gap, then jump through the eleven listed ones. The array must
    // hold them in exactly this order.
    void codes()
    {
        QStringList expected;
        // Width 2 with a '0' fill turns 7 into "07", matching the file's two-digit codes.
        for (int code = 1; code <= 79; ++code)
            expected.append(QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')));
        expected << "83" << "86" << "87" << "89" << "91" << "92" << "93" << "94" << "95" << "96" << "99";
        QStringList codes;
        for (int i = 0; i < regionCount; ++i)
            codes.append(QString::fromUtf8(regions[i][0]));
        QCOMPARE(codes, expected);
        QCOMPARE(regionCount, 90);
    }

    // One row per rule of shortName: each prefix and ending, a two-word name, and all five
    // exceptions. The values are read from the loaded table, not recomputed.
    void shortNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("область") << "50" << "Московская";
        QTest::newRow("Республика first") << "11" << "Коми";
        QTest::newRow("Республика last") << "18" << "Удмуртская";
        QTest::newRow("city") << "77" << "Москва";
        QTest::newRow("край") << "22" << "Алтайский";
        QTest::newRow("автономный округ") << "87" << "Чукотский";
        QTest::newRow("автономная область") << "79" << "Еврейская";
        QTest::newRow("Народная Республика") << "93" << "Донецкая";
        QTest::newRow("two words") << "12" << "Марий Эл";
        QTest::newRow("Адыгея") << "01" << "Адыгея";
        QTest::newRow("Якутия") << "14" << "Якутия";
        QTest::newRow("Северная Осетия") << "15" << "Северная Осетия";
        QTest::newRow("Татарстан") << "16" << "Татарстан";
        QTest::newRow("Югра") << "86" << "Ханты-Мансийский";
    }
    void shortNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, shortName);
        SimpleTableModel model;
        model.load(QStringLiteral(":/regions.txt"), true);
        // rowByKey finds nothing until prepKeyRow has built the key index.
        model.prepKeyRow();
        const int row = model.rowByKey(code);
        QVERIFY(row >= 0);
        QCOMPARE(model.columnData(row, "ShortName"), QVariant(shortName));
    }

    void loadedTable()
    {
        SimpleTableModel model;
        model.load(QStringLiteral(":/regions.txt"), true);
        QCOMPARE(model.names(), QStringList({"Code", "FullName", "ShortName"}));
        // The header line supplies column names and is not a row, so the 91 lines load as 90 rows.
        QCOMPARE(model.rowCount(), 90);
        QCOMPARE(model.data(model.index(0, 0)), QVariant("01"));
        QCOMPARE(model.data(model.index(0, 1)), QVariant("Республика Адыгея (Адыгея)"));
        QCOMPARE(model.data(model.index(89, 1)), QVariant("Г. Байконур"));
        QCOMPARE(model.data(model.index(89, 2)), QVariant("Байконур"));
        // Row 90 is one past the last row and yields an invalid value.
        QVERIFY(!model.data(model.index(90, 0)).isValid());

        // The address-extract import finds a region by its code and shows its full name.
        model.prepKeyRow();
        // Codes 01 to 77 are contiguous, so "77" sits at row 76.
        QCOMPARE(model.rowByKey("77"), 76);
        // The value found by key comes from the FullName column, not ShortName.
        QCOMPARE(model.valueByKey("77"), "Г. Москва");
        QCOMPARE(model.keyByRow(8), "09");
        // Keys match as exact strings, so "9" does not find "09".
        QCOMPARE(model.rowByKey("9"), -1);
        // 80 falls in the gap between 79 and 83.
        QCOMPARE(model.rowByKey("80"), -1);
    }
};

VERDANO_TEST_MAIN(TestRegionTable)
#include "tst_regiontable.moc"
