/*
 * Tests the AnnexWatcher singleton against a real temporary package folder. Each test builds a
 * package whose document table names files in that folder, passes it in with setPackHolder and
 * calls startWatching. It then changes files on disk and waits for fileChanged signals, for
 * invalid marks on file cells and for status lines. init and cleanup reset the settings, the
 * timings and the s_addWatches hook, and detach the package, so no state of the shared watcher
 * leaks between tests. Tests also read the watcher's folderWatcher, fileStates, watchConnection
 * and polledFolders directly.
 */
#include "annexfixture.h"
#include "annexwatcher.h"
#include "nesttable.h"
#include "packholder.h"
#include "samplepack.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QFileSystemWatcher>
#include <algorithm>
#include <QSignalSpy>

#include <memory>

namespace {

const int fileColumn = 3; // DocFile of the sample's document table

// Hook for AnnexWatcher::s_addWatches that lets the real watcher take folders only. Every file
// path comes back as refused, together with any folder that addPaths itself refused, so the
// watcher is left with unwatched files.
QStringList refuseFiles(QFileSystemWatcher* watcher, const QStringList& paths)
{
    QStringList folders;
    QStringList refused;
    for (const QString& path : paths)
        (QFileInfo(path).isDir() ? folders : refused).append(path);
    // QFileSystemWatcher::addPaths warns when it is given an empty list, so the call is skipped
    // when there are no folders.
    if (!folders.isEmpty())
        refused += watcher->addPaths(folders);
    return refused;
}

// Refuses every path, folders included, so the system watcher gets nothing and all watching must
// come from polling.
QStringList refuseAll(QFileSystemWatcher*, const QStringList& paths)
{
    return paths;
}

// Default hook, put back by init and cleanup: hands all paths to the real watcher and returns the
// ones it refused.
QStringList addAll(QFileSystemWatcher* watcher, const QStringList& paths)
{
    return paths.isEmpty() ? QStringList() : watcher->addPaths(paths);
}

// Moves the modification time three days back and leaves size and content as they are, so a
// watcher comparing timestamps must see a change. A failing QVERIFY here returns from this helper
// only; the test goes on but is already marked failed.
void setOldTime(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
}

// Overwrites the bytes of a file without truncating or replacing it, as a scanner saving over it does.
void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening ReadWrite without Truncate keeps the same file and writes over its first bytes;
    // "ONE" over "one" leaves the size at 3.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class TestAnnexWatcher : public QObject
{
    Q_OBJECT

    AnnexWatcher* watcher() { return AnnexWatcher::instance(); }

    // A package whose document table names the given files, one a row.
    std::unique_ptr<PackHolder> makePackage(const QStringList& files)
    {
        auto doc = std::make_unique<PackHolder>(samplePack(), nullptr);
        NestTable* table = doc->realChild(QStringLiteral("Documents"));
        // Adds just enough rows for one row per listed file; file i then goes into row i's file
        // column.
        table->appendRows(files.size() - table->rowCount);
        for (int row = 0; row < files.size(); ++row)
            table->setData(row, fileColumn, files.at(row));
        return doc;
    }

    static bool invalid(PackHolder* doc, int row)
    {
        NestTable* table = doc->realChild(QStringLiteral("Documents"));
        // Cells are numbered row by row, so with, say, 10 columns the file cell of row 1 is 1*10+3
        // = 13.
        return table->invalidCells.contains(row * table->colCount + fileColumn);
    }

private slots:
    void initTestCase()
    {
        // Runs once for the whole class; every test relies on the sample pack having loaded.
        registerAnnexSettings();
        QVERIFY(samplePack());
    }

    void init()
    {
        resetAnnexSettings();
        // A short coalesce delay keeps the waits brief; refusedWatchesArePolled lowers the poll
        // interval to 50 for its own run.
        watcher()->setCoalesceDelay(20);
        watcher()->setPollInterval(2000);
        AnnexWatcher::s_addWatches = addAll;
    }

    void cleanup()
    {
        // The watcher is a singleton, so it is stopped and loses the package here, before that
        // package is destroyed at the end of the test. The hook is restored because
        // refusedWatchesArePolled replaces it.
        watcher()->stopWatching();
        watcher()->setPackHolder(nullptr);
        AnnexWatcher::s_addWatches = addAll;
    }

    // Removing a.pdf announces it and marks row 0 only. Writing it back announces it again and
    // clears the mark. The two further changes prove that the recreated file is watched once more:
    // the time change gives the third signal and the in-place rewrite the fourth.
    void deleteAndRecreateAreAnnounced()
    {
        PackageFolder folder;
        writeFile(folder.file("a.pdf"), "one");
        writeFile(folder.file("b.pdf"), "two");
        auto doc = makePackage({"a.pdf", "b.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        // The package folder itself is watched, which is what lets a removed file be noticed and a
        // recreated one picked up again.
        QVERIFY(watcher()->folderWatcher->directories().contains(folder.path()));
        QVERIFY(!invalid(doc.get(), 0));
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);

        QVERIFY(QFile::remove(folder.file("a.pdf")));
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), folder.file("a.pdf"));
        QVERIFY(invalid(doc.get(), 0));
        QVERIFY(!invalid(doc.get(), 1));

        writeFile(folder.file("a.pdf"), "one again");
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), folder.file("a.pdf"));
        QVERIFY(!invalid(doc.get(), 0));

        // The new file has its own watch again: a rewrite in place is seen.
        setOldTime(folder.file("a.pdf"));
        VERDANO_TRY_COMPARE(spy.count(), 3);
        rewriteInPlace(folder.file("a.pdf"), "ONE");
        VERDANO_TRY_COMPARE(spy.count(), 4);
    }

    void goneFileIsToldOnce_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("afterCopy"); // the states forgotten, as attaching a file leaves them
        QTest::newRow("removed") << false << false;
        QTest::newRow("renamed") << true << false;
        QTest::newRow("removed after a copy") << false << true;
        QTest::newRow("renamed after a copy") << true << true;
    }

    // A file renamed or removed outside the program turns its cells pink; the status line says which.
    void goneFileIsToldOnce()
    {
        QFETCH(bool, renamed);
        QFETCH(bool, afterCopy);
        // Rows 0 and 1 name the same file in two spellings, in a folder and file name that are not
        // ASCII and contain a space. Row 3 names a file that is missing from the start.
        PackageFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("Сканы"));
        writeFile(folder.file("Сканы/план 1.pdf"), "one");
        writeFile(folder.file("b.pdf"), "two");
        auto doc = makePackage({"Сканы/план 1.pdf", "./Сканы/план 1.pdf", "b.pdf", "Сканы/missing.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        if (afterCopy) {
            watcher()->stopWatching();
            // The restart's list names only b.pdf, so the states recorded for the other files are
            // dropped, as the data column notes.
            watcher()->startWatching(false, {folder.file("b.pdf")});
        }
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        StatusCollector::instance().clear();

        const QString gone = folder.file("Сканы/план 1.pdf");
        if (renamed)
            QVERIFY(QFile::rename(gone, folder.file("Сканы/план 2.pdf")));
        else
            QVERIFY(QFile::remove(gone));
        // Matches the path against any recorded signal, not a fixed index, because the same folder
        // change may also announce other files.
        const auto announced = [&spy](const QString& file) {
            return std::any_of(spy.cbegin(), spy.cend(), [&](const QList<QVariant>& args) { return args.at(0) == file; });
        };
        VERDANO_TRY_VERIFY(announced(gone));
        // Both spellings of the vanished file are marked, not only the row that triggered the
        // check.
        QVERIFY(invalid(doc.get(), 0));
        QVERIFY(invalid(doc.get(), 1));
        const QString told = "Приложенный файл " + gone + " не найден: он переименован или удален";
        // Missing from the start, the other file of that folder is not news.
        QCOMPARE(StatusCollector::instance().lines(), QStringList{told});

        // Later changes of the folder do not tell it again.
        writeFile(folder.file("Сканы/other.txt"), "x");
        // A temporary file created and removed next to the gone one must not bring its status line
        // back.
        writeFile(gone + ".tmp", "y");
        QVERIFY(QFile::remove(gone + ".tmp"));
        // A fresh spy counts only what follows: the missing file appearing is announced exactly
        // once, and the status lines stay as they were.
        QSignalSpy later(watcher(), &AnnexWatcher::fileChanged);
        writeFile(folder.file("Сканы/missing.pdf"), "found");
        VERDANO_TRY_COMPARE(later.count(), 1);
        QCOMPARE(StatusCollector::instance().lines(), QStringList{told});

        // Back and gone once more: told once more.
        writeFile(gone, "one again");
        // Waiting until row 0 is valid again means the watcher has seen the file come back; only
        // then does its second removal count as a new disappearance and add a second status line.
        VERDANO_TRY_VERIFY(!invalid(doc.get(), 0));
        QVERIFY(QFile::remove(gone));
        VERDANO_TRY_COMPARE(StatusCollector::instance().lines(), (QStringList{told, told}));
        // b.pdf never disappears, so no status line may name it.
        QVERIFY(!StatusCollector::instance().contains("b.pdf"));
    }

    void timeStampChangeIsAChange()
    {
        PackageFolder folder;
        writeFile(folder.file("a.pdf"), "one");
        auto doc = makePackage({"a.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        // Size and content stay the same, so only the timestamp can make this an announced change.
        setOldTime(folder.file("a.pdf"));
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), folder.file("a.pdf"));
    }

    void inPlaceRewriteIsAnnounced()
    {
        PackageFolder folder;
        writeFile(folder.file("file0001.pdf"), "scan one");
        // The file starts with an old time, so the first rewrite changes its timestamp.
        setOldTime(folder.file("file0001.pdf"));
        auto doc = makePackage({"file0001.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        // The file itself is watched, not just its folder, because an in-place write need not
        // change the folder.
        QVERIFY(watcher()->folderWatcher->files().contains(folder.file("file0001.pdf")));
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        // Many writes, one announcement.
        for (int i = 0; i < 20; ++i)
            rewriteInPlace(folder.file("file0001.pdf"), QByteArray("scan ") + QByteArray::number(i % 10) + "!!");
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), folder.file("file0001.pdf"));
    }

    void sameSizeAndTimeIsNoChange()
    {
        PackageFolder folder;
        writeFile(folder.file("a.pdf"), "aaaa");
        writeFile(folder.file("b.pdf"), "bbbb");
        const QDateTime old = QDateTime::currentDateTime().addDays(-2);
        {
            QFile a(folder.file("a.pdf"));
            QVERIFY(a.open(QIODevice::ReadWrite));
            QVERIFY(a.setFileTime(old, QFileDevice::FileModificationTime));
        }
        auto doc = makePackage({"a.pdf", "b.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        {
            QFile a(folder.file("a.pdf"));
            QVERIFY(a.open(QIODevice::ReadWrite));
            QCOMPARE(a.write("AAAA"), qint64(4));
            // The flush pushes the buffered bytes to disk before the time is reset; a write
            // landing later would move the modification time again.
            QVERIFY(a.flush());
            // Same size and restored time: by the watcher's comparison a.pdf is unchanged, even
            // though its bytes differ.
            QVERIFY(a.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // A later, real change of the other file shows the first was looked at and let pass.
        setOldTime(folder.file("b.pdf"));
        VERDANO_TRY_VERIFY(!spy.isEmpty());
        VERDANO_TRY_COMPARE(spy.last().at(0).toString(), folder.file("b.pdf"));
        // Checks every recorded call, so a stray announcement for a.pdf fails the test.
        for (const QList<QVariant>& call : spy)
            QCOMPARE(call.at(0).toString(), folder.file("b.pdf"));
    }

    void changeOutsideAttachmentsDoesNothing()
    {
        PackageFolder folder;
        // With annexMove on, the AddFiles folder is watched as well (checked below).
        mutableGst[Key::annexMove] = true;
        QVERIFY(QDir(folder.path()).mkdir("AddFiles"));
        writeFile(folder.file("a.pdf"), "one");
        auto doc = makePackage({"a.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        QVERIFY(watcher()->folderWatcher->directories().contains(folder.file("AddFiles")));
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        writeFile(folder.file("AddFiles/other.pdf"), "not attached");
        writeFile(folder.file("notes.txt"), "not attached");
        setOldTime(folder.file("a.pdf"));
        // New files in AddFiles and in the package folder are not in the table, so only the
        // timestamp change of a.pdf is announced.
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), folder.file("a.pdf"));
    }

    void folderMatchIsCaseSensitive()
    {
        PackageFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("Scans"));
        writeFile(folder.file("Scans/a.pdf"), "one");
        writeFile(folder.file("Scans/b.pdf"), "two");
        writeFile(folder.file("c.pdf"), "three");
        auto doc = makePackage({"Scans/a.pdf", "Scans/b.pdf", "c.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        watcher()->stopWatching();
        // A restart with an empty list leaves no recorded file states, so any reported folder
        // change announces every table file in that folder.
        watcher()->startWatching(false, {});
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        // The slot is called by name: the upper-case spelling must match no table file, and the
        // exact spelling must announce a.pdf and b.pdf but never c.pdf.
        QVERIFY(QMetaObject::invokeMethod(watcher(), "directoryChanged", Q_ARG(QString, folder.file("SCANS"))));
        QVERIFY(QMetaObject::invokeMethod(watcher(), "directoryChanged", Q_ARG(QString, folder.file("Scans"))));
        // After a stop nothing is recorded: every file of the reported folder is announced once.
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QStringList announced{spy.at(0).at(0).toString(), spy.at(1).at(0).toString()};
        // Sorted because the two announcements may come in either order.
        announced.sort();
        QCOMPARE(announced, QStringList({folder.file("Scans/a.pdf"), folder.file("Scans/b.pdf")}));
    }

    void cellsNamingOneFileAreAllRevalidated()
    {
        PackageFolder folder;
        writeFile(folder.file("a.pdf"), "one");
        auto doc = makePackage({"a.pdf", "./a.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        QVERIFY(QFile::remove(folder.file("a.pdf")));
        VERDANO_TRY_COMPARE(spy.count(), 1);
        // One file removed gives one signal, yet both cells naming it, "a.pdf" and "./a.pdf", are
        // marked.
        QVERIFY(invalid(doc.get(), 0));
        QVERIFY(invalid(doc.get(), 1));
    }

    void notWatchLeavesEverythingAsItWas()
    {
        PackageFolder folder;
        writeFile(folder.file("a.pdf"), "one");
        auto doc = makePackage({"a.pdf"});
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        QFileSystemWatcher* before = watcher()->folderWatcher;
        const QStringList folders = before->directories();
        watcher()->stopWatching();
        // With annexNotWatch on, startWatching must not touch the existing folder watcher or its
        // folders, connect anything or record file states.
        mutableGst[Key::annexNotWatch] = true;
        watcher()->startWatching();
        QCOMPARE(watcher()->folderWatcher, before);
        QCOMPARE(before->directories(), folders);
        QVERIFY(!watcher()->watchConnection);
        QVERIFY(watcher()->fileStates.isEmpty());
    }

    void secondPackageFromSameFolderKeepsTheWatcher()
    {
        PackageFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("Sub"));
        writeFile(folder.file("a.pdf"), "one");
        writeFile(folder.file("Sub/b.pdf"), "two");
        auto first = makePackage({"a.pdf"});
        watcher()->setPackHolder(first.get());
        watcher()->startWatching();
        QFileSystemWatcher* kept = watcher()->folderWatcher;
        auto second = makePackage({"Sub/b.pdf"});
        watcher()->setPackHolder(second.get());
        watcher()->startWatching();
        // A package from the same folder reuses the folder watcher and adds its subfolder to it.
        QCOMPARE(watcher()->folderWatcher, kept);
        QVERIFY(kept->directories().contains(folder.file("Sub")));

        PackageFolder other;
        writeFile(other.file("c.pdf"), "three");
        auto third = makePackage({"c.pdf"});
        watcher()->setPackHolder(third.get());
        watcher()->startWatching();
        // A package from another folder gets a new folder watcher that watches only that folder.
        QVERIFY(watcher()->folderWatcher != kept);
        QCOMPARE(watcher()->folderWatcher->directories(), QStringList{other.path()});
    }

    void startWithoutDocumentWatchesThePackageFolder()
    {
        PackageFolder folder;
        mutableGst[Key::annexMove] = true;
        QVERIFY(QDir(folder.path()).mkdir("AddFiles"));
        // cleanup left no package, so only folders are watched: the fixture's package folder and,
        // with annexMove on, AddFiles. No file state is recorded.
        watcher()->startWatching();
        QStringList folders = watcher()->folderWatcher->directories();
        folders.sort();
        QCOMPARE(folders, QStringList({folder.path(), folder.file("AddFiles")}));
        QVERIFY(watcher()->fileStates.isEmpty());
    }

    void newFilesAreWatchedAfterACopy()
    {
        PackageFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("AddFiles"));
        writeFile(folder.file("a.pdf"), "one");
        writeFile(folder.file("AddFiles/file0001.pdf"), "new");
        auto doc = makePackage({"a.pdf", "AddFiles/file0001.pdf"});
        watcher()->setPackHolder(doc.get());
        // Only AddFiles/file0001.pdf is passed as new, and its in-place rewrite must still be
        // announced through its own watch.
        watcher()->startWatching(false, {folder.file("AddFiles/file0001.pdf")});
        QVERIFY(watcher()->folderWatcher->directories().contains(folder.file("AddFiles")));
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        rewriteInPlace(folder.file("AddFiles/file0001.pdf"), "NEW");
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), folder.file("AddFiles/file0001.pdf"));
    }

    void refusedWatchesArePolled_data()
    {
        QTest::addColumn<bool>("foldersToo");
        QTest::newRow("files refused") << false;
        QTest::newRow("everything refused") << true;
    }

    void refusedWatchesArePolled()
    {
        QFETCH(bool, foldersToo);
        PackageFolder folder;
        writeFile(folder.file("a.pdf"), "one");
        setOldTime(folder.file("a.pdf"));
        auto doc = makePackage({"a.pdf"});
        // In both rows the folder ends up in polledFolders; with the short interval, polling alone
        // must report the rewrite and then the removal.
        AnnexWatcher::s_addWatches = foldersToo ? refuseAll : refuseFiles;
        watcher()->setPollInterval(50);
        watcher()->setPackHolder(doc.get());
        watcher()->startWatching();
        QCOMPARE(watcher()->polledFolders(), QSet<QString>{folder.path()});
        QSignalSpy spy(watcher(), &AnnexWatcher::fileChanged);
        rewriteInPlace(folder.file("a.pdf"), "ONE");
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), folder.file("a.pdf"));
        QVERIFY(QFile::remove(folder.file("a.pdf")));
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QVERIFY(invalid(doc.get(), 0));
    }
};

VERDANO_TEST_MAIN(TestAnnexWatcher)
#include "tst_annexwatcher.moc"
