/*
 * Tests the recent files store. RecentFilesManager keeps a list of entries and loads them from a
 * binary file with a header of magic, version and count followed by QDataStream entries. It writes
 * the list back on save, or on destruction when something changed. The helpers build headers and
 * entries byte by byte, so damaged and unusual stores can be fed to the loader. init gives each
 * test a fresh temporary folder and store path, and cleanup keeps that folder when a test failed.
 * main also serves as a helper process that holds the store's lock file, so the locking test meets
 * a real second process.
 */
#include "peerprocess.h"
#include "recentfilesmanager.h"
#include "testenvironment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <limits>
#include <memory>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// No stream version is set, since the three 32-bit integers are encoded the same way in every
// QDataStream version.
QByteArray header(qint32 magic, qint32 version, qint32 count)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << magic << version << count;
    return bytes;
}

// The fields go in the order file name, structure, GUID flag, position, time, written with the
// 5.13 stream encoding that the loader reads in these tests.
QByteArray entryBytes(const QString& fileName)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    out << fileName << QStringLiteral("S") << true << QStringLiteral("Pack/Row[1]/Cell[2]")
        << QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
    return bytes;
}

// An entry whose date and time are the given bytes: Julian day, milliseconds, time
// basis byte and what that byte brings along.
QByteArray entryWithTime(const QString& fileName, const QByteArray& dateTime)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    // The date and time field is left off, so the caller's raw bytes fill that place at the end of
    // the entry.
    out << fileName << QStringLiteral("S") << false << QString();
    return bytes + dateTime;
}

// Writes the first three fields of a streamed date and time. tail supplies whatever the basis byte
// needs next, such as an offset or a zone.
QByteArray dateTimeBytes(qint64 julianDay, quint32 msecs, qint8 basis, const QByteArray& tail = QByteArray())
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    out << julianDay << msecs << basis;
    return bytes + tail;
}

QByteArray streamed(const QString& text)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    out << text;
    return bytes;
}

// A plain 32-bit integer needs no stream version.
QByteArray streamed(qint32 number)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << number;
    return bytes;
}

RecentFileEntry entry(const QString& name, const QString& structure, bool guid, const QString& xpath,
                      const QDateTime& time)
{
    RecentFileEntry e;
    e.fileName = name;
    e.structure = structure;
    e.guidRegenerated = guid;
    e.currentXPath = xpath;
    e.lastOpened = time;
    return e;
}

} // namespace

class TestRecentFilesManager : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh folder for each test, so no store carries over from one test to the next.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_store = m_dir->filePath(QStringLiteral("recentfiles.dat"));
    }
    void cleanup()
    {
        // A failed test leaves its folder on disk so the store can be inspected.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
    }

    void writesKnownBytes()
    {
        RecentFilesManager m;
        m.loadRecentFiles(m_store); // no file yet: empty and silent
        QVERIFY(m.entries.isEmpty());
        m.entries << entry("/a.vdp", "S", true, QString(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)));
        m.entries << entry("b", QString(), false, "P", QDateTime());
        QVERIFY(m.saveRecentFiles());
        // The exact bytes pin the format field by field, including how an empty string and a null
        // QDateTime are written. Comparing the hex forms shows where the bytes differ when the
        // test fails.
        const QByteArray expected = QByteArray::fromHex(
            "52454346" "00000001" "00000002"
            "0000000c" "002f0061002e007600640070" "00000002" "0053" "01" "ffffffff"
            "0000000000258a98" "00a88b2e" "00"
            "00000002" "0062" "ffffffff" "00" "00000002" "0050"
            "8000000000000000" "ffffffff" "00");
        QCOMPARE(readAll(m_store).toHex(), expected.toHex());
    }

    void roundTripKeepsEverything()
    {
        // Cyrillic with spaces, an entry with empty fields, and two paths that differ only in
        // letter case together check that nothing is normalised or merged.
        const QList<RecentFileEntry> written = {
            entry("/home/u/Пакеты/межевой план.vdp", "Межевой план", true, "Pack/Table[2]/Row[3]/Cell[4]",
                  QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 999))),
            entry("/home/u/A.vdp", QString(), false, QString(), QDateTime(QDate(1999, 1, 1), QTime(0, 0, 0, 1))),
            entry("/home/u/a.vdp", "x", false, "y", QDateTime::currentDateTime()),
        };
        {
            RecentFilesManager m;
            m.loadRecentFiles(m_store);
            for (const RecentFileEntry& e : written)
                m.entries << e;
            QVERIFY(m.saveRecentFiles());
            // A successful save clears the modified flag, so the destructor writes nothing more.
            QVERIFY(!m.isModified());
        }
        RecentFilesManager read;
        read.loadRecentFiles(m_store);
        QVERIFY(!read.isModified());
        QCOMPARE(read.entries.size(), written.size());
        for (int i = 0; i < written.size(); ++i) {
            const RecentFileEntry& a = read.entries.at(i);
            const RecentFileEntry& b = written.at(i);
            QCOMPARE(a.fileName, b.fileName);
            QCOMPARE(a.structure, b.structure);
            QCOMPARE(a.guidRegenerated, b.guidRegenerated);
            QCOMPARE(a.currentXPath, b.currentXPath);
            QCOMPARE(a.lastOpened, b.lastOpened);
            QCOMPARE(a.lastOpened.time().msec(), b.lastOpened.time().msec());
        }
    }

    void readsDamagedStores_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("warning");
        const QByteArray one = entryBytes("/one.vdp");
        const QByteArray two = entryBytes("/two.vdp");
        const QString format = QStringLiteral("Wrong format for Recent Files file:");
        const QString version = QStringLiteral("Wrong version for Recent Files file:");

        // Only a bad magic number or a bad version rejects the whole file with a warning, and an
        // empty file counts as a bad magic number. Other damage keeps the entries read before it.
        QTest::newRow("wrong magic") << header(0x52454347, 1, 1) + one << QStringList() << format;
        QTest::newRow("empty file") << QByteArray() << QStringList() << format;
        QTest::newRow("version 2") << header(0x52454346, 2, 1) + one << QStringList() << version;
        // The count is not trusted. A huge or a negative count still reads exactly the entries
        // present, and reading stops at the end of the data.
        QTest::newRow("huge count, short body")
            << header(0x52454346, 1, 0x7fffffff) + one + two << QStringList{"/one.vdp", "/two.vdp"} << QString();
        QTest::newRow("negative count")
            << header(0x52454346, 1, -5) + one + two << QStringList{"/one.vdp", "/two.vdp"} << QString();
        // A cut-off entry is dropped, while the complete entry before it stays.
        QTest::newRow("truncated entry")
            << header(0x52454346, 1, 2) + one + two.left(two.size() - 3) << QStringList{"/one.vdp"} << QString();
        // A string length that runs past the end of the file stops reading at that entry.
        QTest::newRow("string longer than the file")
            << header(0x52454346, 1, 2) + one + QByteArray::fromHex("7ffffffe0041") << QStringList{"/one.vdp"}
            << QString();
        // A byte length of 3 cannot hold whole UTF-16 units. Reading ends there, so the valid
        // entry after it is lost as well.
        QTest::newRow("odd string length")
            << header(0x52454346, 1, 2) + one + QByteArray::fromHex("000000030041") + two << QStringList{"/one.vdp"}
            << QString();
        // A count smaller than the number of entries present limits reading to the count.
        QTest::newRow("count below the entries")
            << header(0x52454346, 1, 1) + one + two << QStringList{"/one.vdp"} << QString();
        // An entry with an empty name is skipped without ending the read.
        QTest::newRow("empty name dropped")
            << header(0x52454346, 1, 3) + one + entryBytes(QString()) + two << QStringList{"/one.vdp", "/two.vdp"}
            << QString();
    }

    void readsDamagedStores()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QString, warning);
        QVERIFY(writeAll(m_store, bytes));
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning + QLatin1Char(' ') + m_store));
        RecentFilesManager m;
        m.loadRecentFiles(m_store);
        QStringList read;
        for (const RecentFileEntry& e : m.entries)
            read << e.fileName;
        QCOMPARE(read, names);
        // Loading never marks the list as modified, even when entries were dropped, so a read
        // alone does not rewrite the store.
        QVERIFY(!m.isModified());
    }

    // Qt reads a date and time it cannot write back: such an entry crashed every exit.
    void unsoundDatesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("dateTime");
        QTest::addColumn<bool>("kept");
        const qint64 day = 2460000;
        const QByteArray custom = streamed("OffsetFromUtc") + streamed("UTC+01:00 свой") + streamed(3600)
            + streamed("Свой") + streamed("СВ") + streamed(0) + streamed(QString());
        // Bases 0 to 3 with sound values are kept. Any other basis, an unknown zone, an
        // out-of-range offset, a time at or past the end of the day, or a day out of range drops
        // the entry.
        QTest::newRow("local time") << dateTimeBytes(day, 1000, 0) << true;
        QTest::newRow("UTC") << dateTimeBytes(day, 1000, 1) << true;
        QTest::newRow("offset") << dateTimeBytes(day, 1000, 2, streamed(10800)) << true;
        QTest::newRow("system zone") << dateTimeBytes(day, 1000, 3, streamed("Europe/Moscow")) << true;
        QTest::newRow("custom zone") << dateTimeBytes(day, 1000, 3, custom) << true;
        // The row named for no date and time is kept, unlike the later row that pairs the same
        // milliseconds with a valid day.
        QTest::newRow("no date and time") << dateTimeBytes(std::numeric_limits<qint64>::min(), 0xffffffff, 0) << true;
        QTest::newRow("time basis 4") << dateTimeBytes(day, 1000, 4) << false;
        QTest::newRow("time basis 7") << dateTimeBytes(day, 1000, 7) << false;
        QTest::newRow("time basis 127") << dateTimeBytes(day, 1000, 127) << false;
        QTest::newRow("time basis 0xFF") << dateTimeBytes(day, 1000, -1) << false;
        QTest::newRow("unknown zone") << dateTimeBytes(day, 1000, 3, streamed("Mars/Olympus")) << false;
        QTest::newRow("zone as a path") << dateTimeBytes(day, 1000, 3, streamed("../../../../etc/passwd")) << false;
        QTest::newRow("offset of 100 hours") << dateTimeBytes(day, 1000, 2, streamed(360000)) << false;
        QTest::newRow("time past midnight") << dateTimeBytes(day, 86400000, 0) << false;
        QTest::newRow("day out of range") << dateTimeBytes(std::numeric_limits<qint64>::max(), 1000, 0) << false;
        QTest::newRow("date without time") << dateTimeBytes(day, 0xffffffff, 0) << false;
    }
    void unsoundDatesAreDropped()
    {
        QFETCH(QByteArray, dateTime);
        QFETCH(bool, kept);
        // The odd entry sits between two good ones, so dropping it must leave its neighbours in
        // place.
        QVERIFY(writeAll(m_store,
            header(0x52454346, 1, 3) + entryBytes("/one.vdp") + entryWithTime("/odd.vdp", dateTime)
                + entryBytes("/two.vdp")));
        const QStringList expected = kept ? QStringList { "/one.vdp", "/odd.vdp", "/two.vdp" }
                                          : QStringList { "/one.vdp", "/two.vdp" };
        {
            RecentFilesManager m;
            m.loadRecentFiles(m_store);
            QStringList names;
            for (const RecentFileEntry& e : m.entries)
                names << e.fileName;
            QCOMPARE(names, expected);
            QVERIFY(!m.isModified());
            // The exit of the session writes the store back.
            m.fileOpened("/three.vdp", "S");
        }
        RecentFilesManager read;
        read.loadRecentFiles(m_store);
        QStringList names;
        for (const RecentFileEntry& e : read.entries)
            names << e.fileName;
        // The store written back must read again with the same names plus the new one. This shows
        // that every date kept on load could also be written.
        QCOMPARE(names, expected + QStringList { "/three.vdp" });
    }

    void unreadableStoreIsReplacedWhenSomethingChanges()
    {
        // A header with a wrong magic number. The store is overwritten only once opening a file
        // adds an entry.
        QVERIFY(writeAll(m_store, header(0x11111111, 1, 0)));
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Wrong format for Recent Files file: " + m_store));
        {
            RecentFilesManager m;
            m.loadRecentFiles(m_store);
            m.fileOpened("/x.vdp", "S");
        }
        RecentFilesManager read;
        read.loadRecentFiles(m_store);
        QCOMPARE(read.entries.size(), 1);
        QCOMPARE(read.entries.first().fileName, QStringLiteral("/x.vdp"));
    }

    void openingMovesAndRefreshesEntry()
    {
        RecentFilesManager m;
        const QDateTime old(QDate(2020, 1, 1), QTime(1, 1));
        m.entries << entry("/a.vdp", QString(), true, "A/Row[1]/Cell[1]", old)
                  << entry("/b.vdp", "Plan", false, QString(), old);
        const QDateTime before = QDateTime::currentDateTime();
        // Opening a listed path moves its entry to the end and refreshes lastOpened, keeping its
        // flag and position. The order goes a,b, then b,a, then a,b, then the new "/A.vdp" is
        // added last.
        m.fileOpened("/a.vdp", "Scheme");
        m.fileOpened("/b.vdp", "Other");
        m.fileOpened("/A.vdp", "Upper");
        QVERIFY(m.isModified());
        QCOMPARE(m.entries.size(), 3);
        const RecentFileEntry a = m.entries.at(0);
        QCOMPARE(a.fileName, QStringLiteral("/a.vdp"));
        QCOMPARE(a.structure, QStringLiteral("Scheme")); // an empty structure gets filled
        QVERIFY(a.guidRegenerated);
        QCOMPARE(a.currentXPath, QStringLiteral("A/Row[1]/Cell[1]"));
        // before is taken ahead of the calls, so any refreshed time is at or after it.
        QVERIFY(a.lastOpened >= before);
        QCOMPARE(m.entries.at(1).structure, QStringLiteral("Plan")); // a recorded one is kept
        QCOMPARE(m.entries.at(2).fileName, QStringLiteral("/A.vdp")); // case makes another file
        QCOMPARE(m.findFileIndex("/a.vdp"), 0);
        QCOMPARE(m.findFileIndex("/A.vdp"), 2);
        QCOMPARE(m.entries.at(2).structure, QStringLiteral("Upper"));
        QVERIFY(!m.entries.at(2).guidRegenerated);
    }

    void lookupTakesNewestMatch()
    {
        RecentFilesManager m;
        m.entries << entry("/a.vdp", "old", false, QString(), QDateTime())
                  << entry("/b.vdp", QString(), false, QString(), QDateTime())
                  << entry("/a.vdp", "new", false, QString(), QDateTime());
        // With duplicate paths, lookups take the last matching entry. fileRemoved drops only that
        // one, which leaves the older entry visible.
        QCOMPARE(m.findFileIndex("/a.vdp"), 2);
        QCOMPARE(m.getFileEntry("/a.vdp").structure, QStringLiteral("new"));
        m.fileRemoved("/a.vdp");
        QCOMPARE(m.entries.size(), 2);
        QCOMPARE(m.getFileEntry("/a.vdp").structure, QStringLiteral("old"));
    }

    void positionsAndGuidFlag()
    {
        RecentFilesManager m;
        // An empty path is ignored and does not mark a change.
        m.fileOpened(QString(), "S");
        QVERIFY(!m.isModified());
        QVERIFY(m.entries.isEmpty());

        m.entries << entry("/a.vdp", QString(), false, "P/Row[2]/Cell[1]", QDateTime());
        m.fileClosed("/a.vdp", QString()); // an empty position never erases a stored one
        m.fileClosed("/a.vdp", "P/Row[2]/Cell[1]");
        // Closing with the same position, or naming a file that is not listed, changes nothing.
        m.fileClosed("/none.vdp", "Q");
        m.setGuidRegenerated("/none.vdp");
        m.fileRemoved("/none.vdp");
        QVERIFY(!m.isModified());
        QCOMPARE(m.entries.first().currentXPath, QStringLiteral("P/Row[2]/Cell[1]"));

        m.fileClosed("/a.vdp", "Q/Row[1]/Cell[1]");
        QVERIFY(m.isModified());
        QCOMPARE(m.getFileEntry("/a.vdp").currentXPath, QStringLiteral("Q/Row[1]/Cell[1]"));

        QVERIFY(!m.isGuidRegenerated("/a.vdp"));
        QVERIFY(!m.isGuidRegenerated(QString()));
        m.setGuidRegenerated("/a.vdp");
        QVERIFY(m.isGuidRegenerated("/a.vdp"));
        // The GUID lookup is case-sensitive, like the other path lookups here.
        QVERIFY(!m.isGuidRegenerated("/A.vdp"));

        // A path that is not listed yields a default entry, with every field empty, false or null.
        const RecentFileEntry none = m.getFileEntry("/none.vdp");
        QVERIFY(none.fileName.isEmpty() && none.structure.isEmpty() && none.currentXPath.isEmpty());
        QVERIFY(!none.guidRegenerated);
        QVERIFY(none.lastOpened.isNull());
        QVERIFY(!m.contains("/none.vdp"));
        QVERIFY(m.contains("/a.vdp"));
    }

    void destructorWritesOnlyChanges()
    {
        {
            RecentFilesManager m;
            m.loadRecentFiles(m_store);
        }
        // Loading alone writes nothing, so no store file is created.
        QVERIFY(!QFile::exists(m_store));
        {
            RecentFilesManager m;
            m.loadRecentFiles(m_store);
            m.fileOpened("/a.vdp", "S");
        }
        RecentFilesManager read;
        read.loadRecentFiles(m_store);
        QCOMPARE(read.entries.size(), 1);
        // clear counts as a change, and the save then writes a header with a count of zero and no
        // entries.
        read.clear();
        QVERIFY(read.isModified());
        QVERIFY(read.saveRecentFiles());
        QCOMPARE(readAll(m_store), header(0x52454346, 1, 0));
    }

    void savingCreatesTheDataFolder()
    {
        // Folders on the store path that do not exist yet are created when saving.
        const QString store = m_dir->filePath("data/Verdano/recentfiles.dat");
        RecentFilesManager m;
        m.loadRecentFiles(store);
        m.fileOpened("/a.vdp", "S");
        QVERIFY(m.saveRecentFiles());
        QVERIFY(QFile::exists(store));
    }

    void failedWriteKeepsChangesPending()
    {
        RecentFilesManager m;
        // Before any store path is loaded there is nowhere to write, so the save fails.
        QVERIFY(m.saveRecentFiles() == false); // no store path yet
        // A folder at the store path makes opening the file for writing fail.
        QVERIFY(QDir().mkpath(m_store)); // a folder where the file should be
        m.loadRecentFiles(m_store);
        m.fileOpened("/a.vdp", "S");
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Failed to open for writing Recent Files into file: " + m_store));
        QVERIFY(!m.saveRecentFiles());
        // A failed write keeps the flag, so the change stays pending for a later save.
        QVERIFY(m.isModified());
        QVERIFY(QDir().rmdir(m_store));
    }

    void lockHeldByAnotherProcess()
    {
        {
            RecentFilesManager m;
            m.loadRecentFiles(m_store);
            m.fileOpened("/first.vdp", "S");
            QVERIFY(m.saveRecentFiles());
        }
        const QByteArray before = readAll(m_store);

        PeerProcess holder;
        // The peer takes the lock file beside the store and prints "locked" once it holds it, so
        // the save below meets a lock that is already taken.
        QVERIFY(holder.start({"hold-lock", m_store + ".lock"}));
        QVERIFY(holder.waitForLine("locked"));

        RecentFilesManager m;
        m.loadRecentFiles(m_store);
        m.fileOpened("/second.vdp", "S");
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cannot lock recent files file for writing " + m_store));
        // While the peer holds the lock, the save fails, the file keeps its old bytes, and the
        // change stays pending.
        QVERIFY(!m.saveRecentFiles());
        QVERIFY(m.isModified());
        QCOMPARE(readAll(m_store), before);

        // Once the peer finishes, the same pending change saves, and the new entry comes after the
        // first one.
        QVERIFY(holder.finish());
        QVERIFY(m.saveRecentFiles());
        RecentFilesManager read;
        read.loadRecentFiles(m_store);
        QCOMPARE(read.entries.size(), 2);
        QCOMPARE(read.entries.last().fileName, QStringLiteral("/second.vdp"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_store;
};

namespace {

// In peer mode, it returns 1 when the lock cannot be taken within 10000 ms, and 2 for any other
// command.
int runPeer(const QStringList& args)
{
    if (args.size() == 2 && args.at(0) == QLatin1String("hold-lock")) {
        QLockFile lock(args.at(1));
        if (!lock.tryLock(10000))
            return 1;
        peerSay("locked");
        // The lock stays held while the event loop runs. QLockFile releases it when it goes out of
        // scope after exec() returns.
        quitWhenStdinCloses(*QCoreApplication::instance());
        return QCoreApplication::exec();
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    environment.initApplication();
    const QStringList args = app.arguments();
    // "--peer" marks a helper run, and the arguments after it form the peer's command. The check
    // comes after application setup, so the helper starts with the same environment as the tests.
    if (args.size() > 1 && args.at(1) == QLatin1String("--peer"))
        return runPeer(args.mid(2));
    TestRecentFilesManager tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_recentfilesmanager.moc"
