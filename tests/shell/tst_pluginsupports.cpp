/*
 * Checks the parser and matcher for plugin support files. In these files, each line names a
 * structure, then a colon, then a comma list of tables. isSupported decides whether an operation
 * may run for a given structure and table. tableOf feeds raw bytes through PluginSupports::read
 * and files the result under the operation name "op", so each data row is one parse followed by
 * one lookup. Separate tests cover operations without an entry, the support file name derived from
 * a library path, and reading from disk.
 */
#include "pluginsupports.h"
#include "testenvironment.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

PluginSupports::Table tableOf(const QByteArray& file)
{
    // An in-memory device lets the test give read() exact bytes, including zero bytes and byte
    // order marks, without writing files.
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    // The parsed structures are stored under the single operation "op", which is the name
    // isSupported is asked about below.
    return { { "op", PluginSupports::read(buffer) } };
}

} // namespace

class TestPluginSupports : public QObject
{
    Q_OBJECT

private slots:
    void isSupported_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("expected");

        // Blanks and tabs around names are dropped. Table names then match without regard to
        // letter case.
        const QByteArray blanks(" Pack1 :\tT1 , T2 \n");
        QTest::newRow("blanks around names, T1") << blanks << "Pack1" << "T1" << true;
        QTest::newRow("blanks around names, t2 in another case") << blanks << "Pack1" << "t2" << true;
        QTest::newRow("blanks around names, other table") << blanks << "Pack1" << "T3" << false;
        QTest::newRow("blanks around names, other structure") << blanks << "Pack2" << "T1" << false;
        // Blanks inside a name are removed too, so "Pa ck1" counts as Pack1 and "T 1" as T1.
        QTest::newRow("blanks inside a name do not count") << QByteArray("Pa ck1:T 1\n") << "Pack1" << "T1" << true;

        // A colon with nothing after it lists one empty name, which matches no real table. A lone
        // star allows any table.
        QTest::newRow("colon and nothing: no table") << QByteArray("Pack1:\n") << "Pack1" << "T1" << false;
        QTest::newRow("star: every table") << QByteArray("Pack1:*\n") << "Pack1" << "Anything" << true;
        QTest::newRow("structure without a line") << QByteArray("Pack1:T1\n") << "Pack2" << "T1" << false;
        QTest::newRow("empty file: nowhere") << QByteArray() << "Pack1" << "T1" << false;

        // A star in the structure key makes it a pattern that ignores letter case, unlike a plain
        // key, which must match exactly.
        const QByteArray starKey("*1:T1\n");
        QTest::newRow("star key, name ending with 1") << starKey << "Pack1" << "T1" << true;
        QTest::newRow("star key, other letter case") << starKey << "PACK1" << "t1" << true;
        QTest::newRow("star key, name not ending with 1") << starKey << "Pack2" << "T1" << false;
        QTest::newRow("star key, other table") << starKey << "Pack1" << "T2" << false;
        QTest::newRow("exact key is case-sensitive") << QByteArray("pack1:T1\n") << "Pack1" << "T1" << false;
        // An exact key takes precedence over a pattern that also matches. Here the Pack1 line
        // alone decides, so T2 is refused.
        QTest::newRow("exact key before a pattern")
            << QByteArray("Pack*:T2\nPack1:T1\n") << "Pack1" << "T2" << false;

        const QByteArray starTable("Pack1:Plot*,*Doc\n");
        QTest::newRow("star table, prefix") << starTable << "Pack1" << "plots" << true;
        QTest::newRow("star table, suffix") << starTable << "Pack1" << "MyDOC" << true;
        QTest::newRow("star table, no match") << starTable << "Pack1" << "Contours" << false;
        // "?" stands for one character and "[...]" for a set, but only in a name that also has a
        // star.
        QTest::newRow("question mark and set in a pattern")
            << QByteArray("Pack1:T?[0-4]*\n") << "Pack1" << "tx3z" << true;
        QTest::newRow("set excludes")
            << QByteArray("Pack1:T?[0-4]*\n") << "Pack1" << "Tx5" << false;
        QTest::newRow("negated set") << QByteArray("Pack1:T[!0-4]*\n") << "Pack1" << "T5" << true;
        QTest::newRow("question mark without star is a plain name")
            << QByteArray("Pack1:T?\n") << "Pack1" << "T1" << false;
        // Dots and parentheses have no regular expression meaning and match only themselves.
        QTest::newRow("regular expression characters are literal")
            << QByteArray("Pack1:T.(1)*\n") << "Pack1" << "T.(1)x" << true;
        QTest::newRow("regular expression characters do not match others")
            << QByteArray("Pack1:T.(1)*\n") << "Pack1" << "Tx(1)x" << false;
        // An opening bracket with no closing one is taken literally.
        QTest::newRow("unclosed set is literal") << QByteArray("Pack1:T[1*\n") << "Pack1" << "T[12" << true;

        // A repeated structure line replaces the earlier table list rather than adding to it.
        const QByteArray twice("Pack1:T1\nPack1:T2\n");
        QTest::newRow("a later line wins, old table gone") << twice << "Pack1" << "T1" << false;
        QTest::newRow("a later line wins, new table") << twice << "Pack1" << "T2" << true;

        // The explicit length keeps the zero byte inside the QByteArray. The row expects
        // everything from that byte on to be ignored.
        QTest::newRow("line cut at a zero byte")
            << QByteArray("Pack1:T1\0,T2\n", 13) << "Pack1" << "T1" << true;
        QTest::newRow("nothing after a zero byte")
            << QByteArray("Pack1:T1\0,T2\n", 13) << "Pack1" << "T2" << false;
        // The zero byte here ends the line before its colon, so the line has no colon and is
        // skipped, even though the following line for Pack2 is read.
        QTest::newRow("zero byte before the colon skips the line")
            << QByteArray("Pack1\0:T1\nPack2:T1\n", 19) << "Pack1" << "T1" << false;
        QTest::newRow("line without a colon skipped")
            << QByteArray("Pack1\nPack2:T1\n") << "Pack1" << "T1" << false;
        QTest::newRow("blank and tab lines skipped")
            << QByteArray("\n \t \nPack1:T1\n\n") << "Pack1" << "T1" << true;
        // Only the text between the first and second colon lists tables.
        QTest::newRow("further parts ignored") << QByteArray("Pack1:T1:T2\n") << "Pack1" << "T2" << false;
        QTest::newRow("empty names kept harmlessly")
            << QByteArray("Pack1:,T1,,\n") << "Pack1" << "T1" << true;
        QTest::newRow("last line without a line feed") << QByteArray("Pack1:T1") << "Pack1" << "T1" << true;
        QTest::newRow("Windows line ends") << QByteArray("Pack1:T1,T2\r\nPack2:T3\r\n") << "Pack1" << "T2" << true;
        // The three leading bytes form the UTF-8 byte order mark, which must not become part of
        // the first structure name.
        QTest::newRow("byte order mark of a file saved on Windows")
            << QByteArray("\xEF\xBB\xBFPack1:T1\r\n") << "Pack1" << "T1" << true;
        // Names are decoded as UTF-8, and matching without letter case also works for Cyrillic
        // table names.
        QTest::newRow("UTF-8 names")
            << QString("Межевой:Участки\n").toUtf8() << "Межевой" << "участки" << true;
    }

    void isSupported()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, pack);
        QFETCH(QString, table);
        QFETCH(bool, expected);
        QCOMPARE(PluginSupports::isSupported(tableOf(file), "op", pack, table), expected);
    }

    // An operation with no entry, or a table with no entries at all, allows every structure and
    // table.
    void operationWithoutEntryRunsEverywhere()
    {
        const PluginSupports::Table supports = tableOf("Pack1:T1\n");
        QVERIFY(PluginSupports::isSupported(supports, "other", "Pack2", "T9"));
        QVERIFY(PluginSupports::isSupported({}, "op", "Pack2", "T9"));
        // An empty table list (only possible when built by hand) allows every table.
        const PluginSupports::Table emptyList { { "op", { { "Pack1", {} } } } };
        QVERIFY(PluginSupports::isSupported(emptyList, "op", "Pack1", "T9"));
    }

    void supportsFileName_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("expected");
        // The library suffix, together with any version numbers after it, is replaced by
        // "-supports.txt" in the same folder. Dots in folder names are left alone.
        QTest::newRow("so") << "/opt/v/imports/libpointfeed.so" << "/opt/v/imports/libpointfeed-supports.txt";
        QTest::newRow("versioned") << "/opt/v/imports/libpointfeed.so.1.2" << "/opt/v/imports/libpointfeed-supports.txt";
        QTest::newRow("dylib") << "/opt/v/imports/libpointfeed.dylib" << "/opt/v/imports/libpointfeed-supports.txt";
        QTest::newRow("dot in the folder") << "/opt/v.2/imports/libx.so" << "/opt/v.2/imports/libx-supports.txt";
        QTest::newRow("no extension") << "/opt/imports/libx" << "/opt/imports/libx-supports.txt";
    }

    void supportsFileName()
    {
        QFETCH(QString, library);
        QFETCH(QString, expected);
        QCOMPARE(PluginSupports::supportsFileName(library), expected);
    }

    void readFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A failed read must leave the map untouched, so the stale entry is still there
        // afterwards.
        PluginSupports::PackTables packs { { "stale", { "x" } } };
        QVERIFY(!PluginSupports::readFile(dir.filePath("missing-supports.txt"), &packs));
        QCOMPARE(packs.size(), 1);

        QFile file(dir.filePath("libx-supports.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MezhevoiPlan: Plots, Documents\nAktObsledovaniya:\n");
        file.close();
        // A successful read replaces the whole map. The stale entry is absent from the expected
        // value, and an empty table part reads as one empty name.
        QVERIFY(PluginSupports::readFile(file.fileName(), &packs));
        const PluginSupports::PackTables expected { { "MezhevoiPlan", { "Plots", "Documents" } },
                                                    { "AktObsledovaniya", { "" } } };
        QCOMPARE(packs, expected);
    }
};

VERDANO_TEST_MAIN(TestPluginSupports)
#include "tst_pluginsupports.moc"
