/*
 * Exercises AnnexRenamer, which copies chosen attachment files into the package folder, or into
 * its annex subfolder when the move setting is on, and can rename them after a template whose '#'
 * marks are filled from a shared counter. Each test sets move, rename and template through
 * setMoveRename and places files inside a PackageFolder or outside it. It then runs
 * copyRenameFiles and checks resultFiles, file contents, the counter and the lines gathered by
 * StatusCollector. The overwrite question goes to recordQuestion, so a test picks the answer
 * through g_answer and counts questions in g_questions. init resets settings, counter, question
 * hook, native file name and collected status before each test, and cleanup stops the AnnexWatcher
 * so no watch carries over.
 */
#include "annexfixture.h"
#include "annexrenamer.h"
#include "annexwatcher.h"
#include "helpers.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QFileSystemWatcher>

#include <unistd.h>

namespace {

// Every overwrite question asked during one test, in the order asked; init clears it.
QStringList g_questions;
// The answer recordQuestion returns; false refuses the overwrite, and init sets it back to false.
bool g_answer = false;

// Installed as AnnexCopier::s_askOverwrite by init, so no dialog blocks the run: it keeps the
// question text and answers with g_answer.
bool recordQuestion(const QString& question)
{
    g_questions << question;
    return g_answer;
}

// Every entry under a folder, hidden ones too, with the bytes of each file.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    // Keyed by the path relative to root, so two snapshots of the same tree taken at different
    // times compare equal; QMap keeps keys sorted, so keys() lists come out in a stable order.
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links are recorded by their target, not followed, and folders by a marker, so a link
        // replaced by a copy, or a folder appearing, shows up as a change; a link to /x/plan.pdf
        // is stored as "link:/x/plan.pdf".
        entries.insert(QDir(root).relativeFilePath(path),
                       info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8()
                                        : (info.isDir() ? QByteArray("<dir>") : readFile(path)));
    }
    return entries;
}

} // namespace

// Slots run in declaration order, each between init and cleanup; the state they share lives in the
// settings map mutableGst and in static members of AnnexRenamer and AnnexCopier.
class TestAnnexRenamer : public QObject
{
    Q_OBJECT

    void setMoveRename(bool move, bool rename, const QString& nameTemplate = QStringLiteral("file####"))
    {
        // Writes straight into the settings copyRenameFiles reads; the default template file####
        // gives four-digit names such as file0001.
        mutableGst[Key::annexMove] = move;
        mutableGst[Key::annexRename] = rename;
        mutableGst[Key::annexTemplate] = nameTemplate;
    }

private slots:
    // Registers the annex keys once, so init can reset them before every test.
    void initTestCase() { registerAnnexSettings(); }

    void init()
    {
        resetAnnexSettings();
        // The counter is static and runs on across renamers, so without this reset the names a
        // test expects would depend on the tests before it.
        AnnexRenamer::resetAnnexCounter();
        AnnexCopier::s_askOverwrite = recordQuestion;
        g_questions.clear();
        g_answer = false;
        // With no native file name set, no package file is protected unless a test sets one, as
        // nativeFileIsNeverReplacedNorRenamed does.
        g_nativeFileName.clear();
        StatusCollector::instance().clear();
    }

    void cleanup()
    {
        // Stops watching any annex subfolder a test made, so the next PackageFolder starts with no
        // leftover watch.
        AnnexWatcher::instance()->stopWatching();
        g_nativeFileName.clear();
    }

    void templateNames_data()
    {
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("counterAfter");

        // Columns: template, starting counter, names already in AddFiles ('@' makes a dangling
        // link), source name outside the package, expected path within the package, and the
        // counter afterwards. Trace: counter 1 with file0001.pdf taken tries 1, skips it, takes 2
        // and leaves the counter at 3.
        QTest::newRow("padded") << "file####" << 1 << QStringList() << "scan.pdf" << "AddFiles/file0001.pdf" << 2;
        QTest::newRow("taken name skipped")
            << "file####" << 1 << QStringList{"file0001.pdf"} << "scan.pdf" << "AddFiles/file0002.pdf" << 3;
        QTest::newRow("taken by a dangling link")
            << "file####" << 1 << QStringList{"@file0001.pdf"} << "scan.pdf" << "AddFiles/file0002.pdf" << 3;
        // The '#' count is a minimum width, not a limit: counter 10 with one '#' gives file10, and
        // 10000 with four gives file10000.
        QTest::newRow("one digit grows") << "file#" << 10 << QStringList() << "scan.pdf" << "AddFiles/file10.pdf" << 11;
        QTest::newRow("no hash") << "file" << 3 << QStringList() << "scan.pdf" << "AddFiles/file3.pdf" << 4;
        QTest::newRow("ten thousand") << "file####" << 10000 << QStringList() << "scan.jpg" << "AddFiles/file10000.jpg"
                                      << 10001;
        QTest::newRow("no suffix keeps no dot") << "file####" << 1 << QStringList() << "scan" << "AddFiles/file0001" << 2;
        // Only the last suffix survives, so plan.tar.gz becomes file0001.gz.
        QTest::newRow("last suffix only") << "file####" << 1 << QStringList() << "plan.tar.gz" << "AddFiles/file0001.gz"
                                          << 2;
        // Only the trailing run of '#' is the number; the earlier "(#)" stays literal, so counter
        // 7 with "##" gives "a+b (#)07".
        QTest::newRow("special characters") << "a+b (#)##" << 7 << QStringList() << "scan.pdf"
                                            << "AddFiles/a+b (#)07.pdf" << 8;
        // A name matching the exception setting keeps its name and lands in the package root
        // rather than AddFiles, and leaves the counter as it was; the match is case-sensitive, so
        // the lowercased spelling in the next row is renamed.
        QTest::newRow("excepted name stays") << "file####" << 1 << QStringList() << "TerritoryToGKN_5.xml"
                                             << "TerritoryToGKN_5.xml" << 1;
        QTest::newRow("exception is case-sensitive") << "file####" << 1 << QStringList() << "territorytogkn_5.xml"
                                                     << "AddFiles/file0001.xml" << 2;
    }

    void templateNames()
    {
        QFETCH(QString, nameTemplate);
        QFETCH(int, counter);
        QFETCH(QStringList, existing);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QFETCH(int, counterAfter);
        PackageFolder folder;
        setMoveRename(true, true, nameTemplate);
        // AddFiles is made beforehand so the taken names can be planted in it.
        QVERIFY(QDir(folder.path()).mkdir("AddFiles"));
        for (const QString& name : existing) {
            // A dangling link still takes its name, although its target does not exist.
            if (name.startsWith('@'))
                QVERIFY(QFile::link(folder.file("nowhere"), folder.file("AddFiles/" + name.mid(1))));
            else
                writeFile(folder.file("AddFiles/" + name), "taken");
        }
        writeFile(folder.outside(source), "scanned plan");
        // Setting the counter directly lets a row start anywhere, such as at 10000.
        AnnexRenamer::s_annexCounter = counter;

        // The source is outside the package, so it is copied and must still be there afterwards.
        AnnexRenamer renamer({folder.outside(source)});
        QVERIFY(renamer.copyRenameFiles());
        QCOMPARE(renamer.resultFiles, QStringList{folder.file(expected)});
        QCOMPARE(readFile(folder.file(expected)), QByteArray("scanned plan"));
        QCOMPARE(readFile(folder.outside(source)), QByteArray("scanned plan"));
        // The counter ends one past the number used, so a skipped taken name also uses up a
        // number.
        QCOMPARE(AnnexRenamer::s_annexCounter, counterAfter);
        for (const QString& name : existing) {
            if (!name.startsWith('@'))
                QCOMPARE(readFile(folder.file("AddFiles/" + name)), QByteArray("taken"));
        }
        // The status line reporting the copy into the package working folder must have been
        // gathered.
        QVERIFY(StatusCollector::instance().contains("скопирован в рабочую папку пакета"));
    }

    void insideFiles_data()
    {
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // Files already inside the package are renamed in their own folder, never copied into
        // AddFiles, and a name already matching the template is kept. A match needs at least as
        // many digits as '#' marks: file07 fails file####, while a single '#' accepts file123.
        QTest::newRow("matching name kept") << "file####" << "Sub/file0007.pdf" << "Sub/file0007.pdf";
        QTest::newRow("other name renamed in its folder") << "file####" << "Sub/photo.jpg" << "Sub/file0001.jpg";
        QTest::newRow("too few digits renamed") << "file####" << "file07.pdf" << "file0001.pdf";
        QTest::newRow("one hash takes any digits") << "file#" << "file123.pdf" << "file123.pdf";
        // Template characters match literally: the '.' in a.b## does not match 'x', so axb12 is
        // renamed while a.b12 is kept.
        QTest::newRow("prefix escaped") << "a.b##" << "axb12.pdf" << "a.b01.pdf";
        QTest::newRow("escaped prefix still matches") << "a.b##" << "a.b12.pdf" << "a.b12.pdf";
        QTest::newRow("excepted name kept") << "file####" << "MapPlan_1.xml" << "MapPlan_1.xml";
    }

    void insideFiles()
    {
        QFETCH(QString, nameTemplate);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        PackageFolder folder;
        setMoveRename(true, true, nameTemplate);
        writeFile(folder.file(name), "photo");
        AnnexRenamer renamer({folder.file(name)});
        QVERIFY(renamer.copyRenameFiles());
        QCOMPARE(renamer.resultFiles, QStringList{folder.file(expected)});
        QCOMPARE(readFile(folder.file(expected)), QByteArray("photo"));
        // A renamed inside file leaves nothing under its old name.
        if (name != expected)
            QVERIFY(!QFileInfo::exists(folder.file(name)));
        // Inside files never land in the subfolder.
        QVERIFY(!QFileInfo::exists(folder.file("AddFiles/" + QFileInfo(expected).fileName())));
    }

    void insideIsDecidedOnRealPaths()
    {
        PackageFolder folder;
        // Rename without move, so the copy lands in the package root as file0001.pdf.
        setMoveRename(false, true);
        // A link inside that leads outside is an outside file: it is copied, the original stays.
        writeFile(folder.outside("plan.pdf"), "plan");
        QVERIFY(QFile::link(folder.outside("plan.pdf"), folder.file("link.pdf")));
        // The package folder spelt in another case is another folder here.
        const QString otherCase = folder.path().toUpper() + "/x.pdf";
        AnnexRenamer renamer({folder.file("link.pdf")});
        QVERIFY(renamer.copyRenameFiles());
        QCOMPARE(renamer.resultFiles, QStringList{folder.file("file0001.pdf")});
        // Inside or outside is decided after resolving links, so the target's bytes are copied
        // into a regular file while the link and its target both stay.
        QVERIFY(!QFileInfo(folder.file("file0001.pdf")).isSymLink());
        QCOMPARE(readFile(folder.outside("plan.pdf")), QByteArray("plan"));
        QVERIFY(QFileInfo(folder.file("link.pdf")).isSymLink());
        QVERIFY(!QFileInfo::exists(otherCase));
    }

    // With the settings init restores the name is kept and the target is the package root, so
    // plan.pdf collides with the file already there and the question is asked.
    void overwriteQuestion()
    {
        PackageFolder folder;
        writeFile(folder.outside("plan.pdf"), "new plan");
        writeFile(folder.file("plan.pdf"), "old plan");

        AnnexRenamer cancelled({folder.outside("plan.pdf")});
        // g_answer is false, so the overwrite is refused, copyRenameFiles reports failure and the
        // old content stays.
        QVERIFY(!cancelled.copyRenameFiles());
        QCOMPARE(g_questions.size(), 1);
        // The question names the package file first and the chosen file second.
        QCOMPARE(g_questions.first(), QString("Файл с именем %1 уже существует в рабочей папке пакета или подпапках. "
                                              "Перезаписать файлом %2?")
                                          .arg(folder.file("plan.pdf"), folder.outside("plan.pdf")));
        QCOMPARE(readFile(folder.file("plan.pdf")), QByteArray("old plan"));
        // A refusal is reported as a cancel, not as a copy error.
        QVERIFY(StatusCollector::instance().contains("отменено"));
        QVERIFY(!StatusCollector::instance().contains("Ошибка копирования"));
        // On failure resultFiles keeps the chosen paths unchanged.
        QCOMPARE(cancelled.resultFiles, QStringList{folder.outside("plan.pdf")});

        g_answer = true;
        AnnexRenamer accepted({folder.outside("plan.pdf")});
        QVERIFY(accepted.copyRenameFiles());
        QCOMPARE(readFile(folder.file("plan.pdf")), QByteArray("new plan"));
        // After the accepted overwrite only plan.pdf remains, so no temporary or backup file is
        // left beside it.
        QCOMPARE(snapshot(folder.path()).keys(), QStringList{"plan.pdf"});
    }

    void failedOverwriteKeepsTheOldFile()
    {
        PackageFolder folder;
        // A folder cannot be read as a file: the copy fails half-way.
        QVERIFY(QDir(folder.outside()).mkdir("plan.pdf"));
        writeFile(folder.file("plan.pdf"), "old plan");
        g_answer = true;
        AnnexRenamer renamer({folder.outside("plan.pdf")});
        // The overwrite was accepted but the copy fails, so the old file must survive untouched
        // and no partial file may remain beside it.
        QVERIFY(!renamer.copyRenameFiles());
        QCOMPARE(g_questions.size(), 1);
        QCOMPARE(readFile(folder.file("plan.pdf")), QByteArray("old plan"));
        QCOMPARE(snapshot(folder.path()).keys(), QStringList{"plan.pdf"});
        QVERIFY(StatusCollector::instance().contains("Ошибка копирования"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("annexFolder");
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<QString>("line");

        // Columns: annex subfolder setting, template, expected status line; "%1" becomes a path
        // outside the package to build an absolute folder. A folder that leaves the package is
        // refused, and so is a template prefix that holds a separator or is "." or "..".
        QTest::newRow("folder climbs out") << "../escape" << "file####" << "Недопустимое имя подпапки";
        QTest::newRow("folder climbs out later") << "a/../../escape" << "file####" << "Недопустимое имя подпапки";
        QTest::newRow("absolute folder") << "%1/escape" << "file####" << "Недопустимое имя подпапки";
        QTest::newRow("prefix with a separator") << "AddFiles" << "../file####" << "Недопустимый шаблон";
        QTest::newRow("prefix with a backslash") << "AddFiles" << "a\\b##" << "Недопустимый шаблон";
        QTest::newRow("prefix is a dot") << "AddFiles" << ".###" << "Недопустимый шаблон";
        QTest::newRow("prefix is two dots") << "AddFiles" << "..#" << "Недопустимый шаблон";
    }

    void refusals()
    {
        QFETCH(QString, annexFolder);
        QFETCH(QString, nameTemplate);
        QFETCH(QString, line);
        PackageFolder folder;
        setMoveRename(true, true, nameTemplate);
        // A row without "%1" keeps its folder text unchanged.
        mutableGst[Key::annexFolder] = annexFolder.arg(folder.outside());
        writeFile(folder.outside("scan.pdf"), "scan");
        writeFile(folder.file("photo.jpg"), "photo");
        // Snapshots of the package and of the parent of the outside folder prove a refusal changes
        // nothing on either side, not even the inside photo that would otherwise be renamed.
        const auto inside = snapshot(folder.path());
        const auto outside = snapshot(QFileInfo(folder.outside()).path());
        AnnexRenamer renamer({folder.outside("scan.pdf"), folder.file("photo.jpg")});
        QVERIFY(!renamer.copyRenameFiles());
        QVERIFY2(StatusCollector::instance().contains(line), qPrintable(StatusCollector::instance().lines().join('\n')));
        QCOMPARE(snapshot(folder.path()), inside);
        QCOMPARE(snapshot(QFileInfo(folder.outside()).path()), outside);
        // The counter stays at 1, since refusal comes before any number is taken.
        QCOMPARE(AnnexRenamer::s_annexCounter, 1);
    }

    void sameFileIsRefused_data()
    {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("symbolic link") << false;
        QTest::newRow("hard link") << true;
    }

    void sameFileIsRefused()
    {
        QFETCH(bool, hardLink);
        PackageFolder folder;
        writeFile(folder.outside("plan.pdf"), "plan");
        // A hard link gives the package name the very same file as the chosen one; the other row
        // reaches it through a symbolic link instead.
        if (hardLink) {
            QCOMPARE(::link(QFile::encodeName(folder.outside("plan.pdf")).constData(),
                            QFile::encodeName(folder.file("plan.pdf")).constData()),
                     0);
        } else {
            // A link inside leading to the chosen file: inside the package that name is taken by the file itself.
            QVERIFY(QDir(folder.path()).mkdir("Sub"));
            QVERIFY(QFile::link(folder.outside("plan.pdf"), folder.file("plan.pdf")));
        }
        g_answer = true;
        AnnexRenamer renamer({folder.outside("plan.pdf")});
        QVERIFY(!renamer.copyRenameFiles());
        // Copying a file onto itself is refused before any overwrite question, even with g_answer
        // true, and the source keeps its content.
        QVERIFY(g_questions.isEmpty());
        QVERIFY(StatusCollector::instance().contains("один и тот же файл"));
        QCOMPARE(readFile(folder.outside("plan.pdf")), QByteArray("plan"));
    }

    void nativeFileIsNeverReplacedNorRenamed()
    {
        PackageFolder folder;
        writeFile(folder.file("pack.vdp"), "<Pack/>");
        // Marks the package's own file: an outside file of the same name may not overwrite it, and
        // the template may not rename it.
        g_nativeFileName = folder.file("pack.vdp");
        writeFile(folder.outside("pack.vdp"), "other");
        g_answer = true;
        AnnexRenamer copy({folder.outside("pack.vdp")});
        // Refused without asking, although g_answer would allow the overwrite.
        QVERIFY(!copy.copyRenameFiles());
        QVERIFY(g_questions.isEmpty());
        QCOMPARE(readFile(folder.file("pack.vdp")), QByteArray("<Pack/>"));

        // Renaming inside the package must also leave the native file's name alone and create no
        // renamed copy.
        setMoveRename(false, true);
        AnnexRenamer rename({folder.file("pack.vdp")});
        QVERIFY(!rename.copyRenameFiles());
        QCOMPARE(readFile(folder.file("pack.vdp")), QByteArray("<Pack/>"));
        QCOMPARE(snapshot(folder.path()).keys(), QStringList{"pack.vdp"});
    }

    void subfolderLinkLeadingOutIsRefused()
    {
        PackageFolder folder;
        // AddFiles is a link to a folder outside the package; both without and with renaming,
        // writing through it is refused.
        setMoveRename(true, false);
        QVERIFY(QDir(folder.outside()).mkdir("elsewhere"));
        QVERIFY(QFile::link(folder.outside("elsewhere"), folder.file("AddFiles")));
        writeFile(folder.outside("scan.pdf"), "scan");
        AnnexRenamer copy({folder.outside("scan.pdf")});
        QVERIFY(!copy.copyRenameFiles());
        // The outside target stays empty, hidden entries included.
        QVERIFY(QDir(folder.outside("elsewhere")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        setMoveRename(true, true);
        AnnexRenamer renamed({folder.outside("scan.pdf")});
        QVERIFY(!renamed.copyRenameFiles());
        QVERIFY(QDir(folder.outside("elsewhere")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void failureUndoesTheWholeChoice()
    {
        PackageFolder folder;
        setMoveRename(false, true);
        // keep_1.pdf matches the exception mask, so it keeps its name and collides with the file
        // inside, raising the one question, answered yes; the broken.pdf folder then makes a later
        // copy fail.
        mutableGst[Key::annexExcMask] = QStringLiteral("keep_*.pdf");
        writeFile(folder.outside("a.pdf"), "a");
        writeFile(folder.file("photo.jpg"), "photo");
        writeFile(folder.outside("keep_1.pdf"), "new keep");
        writeFile(folder.file("keep_1.pdf"), "old keep");
        QVERIFY(QDir(folder.outside()).mkdir("broken.pdf"));
        writeFile(folder.outside("z.pdf"), "z");
        const auto before = snapshot(folder.path());
        g_answer = true;
        const QStringList chosen{folder.outside("a.pdf"), folder.file("photo.jpg"), folder.outside("keep_1.pdf"),
                                 folder.outside("broken.pdf"), folder.outside("z.pdf")};
        AnnexRenamer renamer(chosen);
        QVERIFY(!renamer.copyRenameFiles());
        QCOMPARE(g_questions.size(), 1);
        // The package tree equals the earlier snapshot: the photo is back under its own name, the
        // old keep_1.pdf content is back and no copy is left.
        QCOMPARE(snapshot(folder.path()), before);
        // On failure resultFiles is exactly the chosen list, order included.
        QCOMPARE(renamer.resultFiles, chosen);
        QVERIFY(StatusCollector::instance().contains("Файлы не прикреплены"));
    }

    void counterRunsOnAcrossRenamersAndResets()
    {
        PackageFolder folder;
        setMoveRename(false, true);
        writeFile(folder.outside("a.pdf"), "a");
        writeFile(folder.outside("b.pdf"), "b");
        AnnexRenamer first({folder.outside("a.pdf")});
        QVERIFY(first.copyRenameFiles());
        // The counter carries over: the first renamer used 1, so b and a get 2 and 3 in the chosen
        // order, and a is copied again under a new number.
        AnnexRenamer second({folder.outside("b.pdf"), folder.outside("a.pdf")});
        QVERIFY(second.copyRenameFiles());
        QCOMPARE(second.resultFiles, QStringList({folder.file("file0002.pdf"), folder.file("file0003.pdf")}));
        AnnexRenamer::resetAnnexCounter();
        QCOMPARE(AnnexRenamer::s_annexCounter, 1);
    }

    void missingSubfolderIsMadeAndWatched()
    {
        PackageFolder folder;
        setMoveRename(true, false);
        writeFile(folder.outside("scan.pdf"), "scan");
        AnnexRenamer renamer({folder.outside("scan.pdf")});
        QVERIFY(renamer.copyRenameFiles());
        // With move on and rename off the file keeps its name inside the subfolder, which the
        // renamer creates when it is missing.
        QCOMPARE(renamer.resultFiles, QStringList{folder.file("AddFiles/scan.pdf")});
        // The callers store the path relative to the package folder.
        QCOMPARE(QDir(QDir::currentPath()).relativeFilePath(renamer.resultFiles.first()), QString("AddFiles/scan.pdf"));
        // After the copy the watcher holds a live connection and watches both the new subfolder
        // and the copied file.
        AnnexWatcher* watcher = AnnexWatcher::instance();
        QVERIFY(watcher->watchConnection);
        QVERIFY(watcher->folderWatcher->directories().contains(folder.file("AddFiles")));
        QVERIFY(watcher->folderWatcher->files().contains(folder.file("AddFiles/scan.pdf")));
    }

    void subfolderThatCannotBeMadeStopsEverything()
    {
        PackageFolder folder;
        setMoveRename(true, false);
        // A regular file named AddFiles blocks making the subfolder, so the copy stops with an
        // error naming that subfolder.
        writeFile(folder.file("AddFiles"), "a file where the folder should be");
        writeFile(folder.outside("scan.pdf"), "scan");
        AnnexRenamer renamer({folder.outside("scan.pdf")});
        QVERIFY(!renamer.copyRenameFiles());
        QVERIFY(StatusCollector::instance().contains("Ошибка создания подпапки для приложений с именем AddFiles"));
    }
};

VERDANO_TEST_MAIN(TestAnnexRenamer)
#include "tst_annexrenamer.moc"
