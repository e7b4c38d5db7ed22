/*
 * Tests saving a package under a new name: the saved name gets ".vdp", and when the target folder
 * differs from the package's own, the attached files are copied beside the new file, with the
 * outcome reported in the status dock. Each test builds a fresh package in the "from" subfolder
 * with packageWithSubfolder, scripts the overwrite question with scriptOverwrite, sets the
 * scripted user's save name and then saves from a MainWindow. The checks compare file bytes, the
 * questions recorded, the last status lines and the file cells marked invalid. g_asked and
 * g_replace are shared between scriptOverwrite and the answerOverwrite hook, so each test calls
 * scriptOverwrite before saving.
 */
#include "annexcopier.h"
#include "documentfixture.h"
#include "hangceiling.h"
#include "inputcontrol.h"
#include "mainwindow.h"
#include "myindex.h"
#include "packholder.h"
#include "samplewindowtest.h"
#include "screenshot.h"
#include "singletable.h"
#include "testfiles.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QStorageInfo>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Name of the sample's first attachment, which stays at the top of the package folder.
const QString extract = QStringLiteral("vypiska_egrn.pdf");
// Where packageWithSubfolder moves the sample's second attachment, a subfolder and file name with
// Cyrillic letters and a space.
const QString scheme = QStringLiteral("Схемы/схема расположения.pdf");

// What the overwrite question of attaching asked, and its answer.
QStringList g_asked;
bool g_replace = false;

// Installed as AnnexCopier::s_askOverwrite; records every question so a test can check whether and
// how it was asked, and returns the scripted answer, true meaning replace the file already there.
bool answerOverwrite(const QString& question)
{
    g_asked.append(question);
    return g_replace;
}

// The text of every file cell shown pink.
QStringList pinkFileCells(PackHolder* holder)
{
    QList<MyIndex> cells;
    // Collects every cell whose input type is a file reference, across the holder's tables.
    holder->getIndexesByInputType(cells, InputControl::InputType::FileRef, false, false);
    QStringList pink;
    for (const MyIndex& cell : qAsConst(cells)) {
        // invalidCells keys a cell by its flat index, e.g. row 2, column 3 of a 5-column table is
        // 2*5+3 = 13.
        if (cell.table->invalidCells.contains(cell.row * cell.table->colCount + cell.col))
            pink.append(cell.data().toString());
    }
    return pink;
}

QStringList statusLines(MainWindow& window)
{
    // Empty lines are dropped so a trailing newline does not make the last line blank and break
    // endsWith.
    return window.statusEdit->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Whether the status dock's last lines are these; its lines arrive through the event loop.
bool endsWith(MainWindow& window, const QStringList& last)
{
    const QStringList lines = statusLines(window);
    return lines.size() >= last.size() && lines.mid(lines.size() - last.size()) == last;
}

QString doneLine(const QString& folder, int copied, int files)
{
    // The summary line after copying attachments: copied is how many reached the folder, files how
    // many the package names, e.g. 1 of 2 when one was skipped.
    return QStringLiteral("Приложенные файлы пакета в папке %1: скопировано %2 из %3").arg(folder).arg(copied).arg(files);
}

// A folder on another file system than `near`, for a test's lifetime; invalid when there is none.
QString otherDiskRoot(const QString& near)
{
    const QString shm = QStringLiteral("/dev/shm");
    // The device comparison ensures the folder sits on a different file system, so a rename across
    // it cannot be used.
    if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
        && QStorageInfo(shm).device() != QStorageInfo(near).device())
        return shm;
    // Empty when /dev/shm is missing, read-only or on the same device; the caller skips its test
    // then.
    return QString();
}

} // namespace

// Saving a package under a new name: the name gets its suffix, and in another folder the
// attached files come along, as attaching a file copies it.
class TestSaveAs : public SampleWindowTest
{
    Q_OBJECT

    QString path(const QString& name) const { return m_dir->path() + "/" + name; }

    // The sample in the folder "from", its second attachment in a subfolder with a Cyrillic,
    // spaced name, its cell reading schemeText; the path of the package file.
    QString packageWithSubfolder(const QString& schemeText = scheme)
    {
        // Only the package's own folder holds its files.
        for (const QString& name : QDir(m_dir->path()).entryList(QDir::Files))
            QFile::remove(path(name));
        // Files are copied into "from", a subfolder of the test folder, so the test folder itself
        // can serve as a target one level above the package.
        const QString from = path("from");
        QDir().mkpath(from + "/Схемы");
        const QString file = copySample(from);
        QByteArray text = fileBytes(file);
        // Rewrites the attachment's name in the package text so the file cell reads schemeText.
        text.replace("skhema_raspolozheniya.pdf", schemeText.toUtf8());
        writeFile(file, text);
        // The file is always moved to the scheme path; callers passing another schemeText move or
        // replace it themselves.
        QFile::rename(from + "/skhema_raspolozheniya.pdf", from + "/" + scheme);
        return file;
    }

    // Each test answers attaching's overwrite question itself.
    void scriptOverwrite(bool replace)
    {
        g_asked.clear();
        g_replace = replace;
        // Replaces the copier's question with answerOverwrite, so no dialog blocks the test.
        AnnexCopier::s_askOverwrite = answerOverwrite;
    }

private slots:
    void dottedNameIntoAnotherFolder_data()
    {
        // "." is the test folder, the parent of "from"; "ссылка" is turned into a symbolic link to
        // a real folder.
        QTest::addColumn<QString>("folder"); // relative to the test's folder; "@shm" another disk
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("another folder, a dotted name")
            << "Лесная" << "План Лесная ул. д.7" << "План Лесная ул. д.7.vdp";
        QTest::newRow("a spaced Cyrillic folder, the suffix typed")
            << "Папка с пробелами/и ещё" << "План Лесная ул. д.7.vdp" << "План Лесная ул. д.7.vdp";
        QTest::newRow("a subfolder of the package folder") << "from/копия" << "План д.7" << "План д.7.vdp";
        QTest::newRow("the folder above the package") << "." << "План д.7" << "План д.7.vdp";
        QTest::newRow("through a link the user made") << "ссылка" << "План д.7" << "План д.7.vdp";
        QTest::newRow("another disk") << "@shm" << "План Лесная ул. д.7" << "План Лесная ул. д.7.vdp";
    }

    // The whole road: the dialog's name, the saved file with ".vdp", the attachments beside
    // it, the status line, no pink cell now or after the file is opened again.
    void dottedNameIntoAnotherFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        scriptOverwrite(false);
        QScopedPointer<QTemporaryDir> disk;
        QString target;
        if (folder == "@shm") {
            const QString root = otherDiskRoot(m_dir->path());
            if (root.isEmpty())
                QSKIP("no other file system to write to");
            // The temporary folder on the other disk is removed when disk goes out of scope at the
            // end of the test.
            disk.reset(new QTemporaryDir(root + "/verdano-saveas-XXXXXX"));
            target = disk->path() + "/Лесная";
        } else if (folder == "ссылка") {
            QVERIFY(QDir().mkpath(path("настоящая")));
            QVERIFY(QFile::link(path("настоящая"), path("ссылка")));
            target = path("ссылка");
        } else {
            // cleanPath turns "." into the test folder path itself rather than one ending in "/.".
            target = QDir::cleanPath(path(folder));
        }
        QVERIFY(QDir().mkpath(target));
        const QString source = packageWithSubfolder();
        ScriptedUser user;
        // The typed name is what the dialog returns; some rows leave out ".vdp" and rely on the
        // window adding it after the dots.
        user.saveName = target + "/" + typed;
        MainWindow window;
        window.openFileName(source);
        // A precondition: before saving, every attachment is found beside the package.
        QVERIFY(pinkFileCells(window.curHolder).isEmpty());

        // Goes through the action, not saveAs(), to cover the menu's own route.
        window.saveAsAction->trigger();
        saved = target + "/" + saved;
        QCOMPARE(window.curHolder->fileName, saved);
        QVERIFY(QFile::exists(saved));
        QVERIFY(user.messages.isEmpty());
        QVERIFY(g_asked.isEmpty());
        // Both attachments must arrive byte for byte; the non-empty check keeps two missing files,
        // both read as empty, from passing.
        for (const QString& name : {extract, scheme}) {
            QCOMPARE(fileBytes(target + "/" + name), fileBytes(path("from/" + name)));
            QVERIFY(!fileBytes(target + "/" + name).isEmpty());
        }
        // The last two status lines must be the save message and then the copy summary, 2 of 2.
        VERDANO_TRY_VERIFY(endsWith(window, {"Файл пакета сохранен успешно с именем: " + QDir::toNativeSeparators(saved),
                                             doneLine(QFileInfo(saved).absolutePath(), 2, 2)}));
        QVERIFY(pinkFileCells(window.curHolder).isEmpty());

        window.closeFile();
        // Closing the file must not remove or move the originals in the old folder.
        QVERIFY(QFile::exists(path("from/" + extract)));
        window.openFileName(saved);
        QCOMPARE(window.curHolder->fileName, saved);
        // Reopened from the new place, the attachments beside it make every file cell valid.
        QVERIFY(pinkFileCells(window.curHolder).isEmpty());
    }

    void sameFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("a plain name with its suffix") << "копия.vdp" << false;
        QTest::newRow("a dotted name") << "копия д.7" << false;
        QTest::newRow("the folder by a link the user made") << "копия.vdp" << true;
    }

    // Into the package's own folder nothing is copied and nothing asked.
    void sameFolder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, throughLink);
        scriptOverwrite(false);
        const QString source = packageWithSubfolder();
        if (throughLink)
            QVERIFY(QFile::link(path("from"), path("link")));
        // Through the link, the target is the same directory under another path, and nothing may
        // be copied.
        const QString folder = throughLink ? path("link") : path("from");
        ScriptedUser user;
        user.saveName = folder + "/" + typed;
        MainWindow window;
        window.openFileName(source);
        // The extract's modification time shows whether it was rewritten by a copy onto itself.
        const QDateTime before = QFileInfo(path("from/" + extract)).lastModified();
        QVERIFY(window.saveAs());
        QVERIFY(window.curHolder->fileName.endsWith(".vdp"));
        QVERIFY(QFile::exists(window.curHolder->fileName));
        QVERIFY(g_asked.isEmpty());
        QVERIFY(user.messages.isEmpty());
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains("Файл пакета сохранен успешно с именем"));
        QVERIFY(!window.statusEdit->toPlainText().contains("Приложенные файлы"));
        QVERIFY(!window.statusEdit->toPlainText().contains("Не скопирован"));
        QCOMPARE(QFileInfo(path("from/" + extract)).lastModified(), before);
        // Three files (the old package, the extract and the new package) leave no room for a
        // temporary or backup file.
        QCOMPARE(QDir(path("from")).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(pinkFileCells(window.curHolder).isEmpty());
    }

    void fileOfThatNameThere_data()
    {
        QTest::addColumn<QByteArray>("there");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a different file, replaced") << QByteArray("their extract") << true << true;
        QTest::newRow("a different file, kept") << QByteArray("their extract") << false << true;
        // An empty value here stands for the package's own bytes, set below, so the file already
        // there is identical.
        QTest::newRow("the same bytes") << QByteArray() << false << false;
    }

    // A different file of an attachment's name in the target folder brings attaching's
    // question; each answer is kept to and told.
    void fileOfThatNameThere()
    {
        QFETCH(QByteArray, there);
        QFETCH(bool, replace);
        QFETCH(bool, asked);
        scriptOverwrite(replace);
        const QString source = packageWithSubfolder();
        const QByteArray ours = fileBytes(path("from/" + extract));
        // Identical content is expected to be counted as already there, without a question.
        if (there.isEmpty())
            there = ours;
        QVERIFY(QDir().mkpath(path("to")));
        // A file of the attachment's name is placed in the target before saving.
        writeFile(path("to/" + extract), there);
        ScriptedUser user;
        user.saveName = path("to/План д.7");
        MainWindow window;
        window.openFileName(source);
        QVERIFY(window.saveAs());
        QCOMPARE(window.curHolder->fileName, path("to/План д.7.vdp"));
        if (asked) {
            // The question names the existing target file first and the source it would be
            // replaced with second.
            QCOMPARE(g_asked,
                     QStringList("Файл с именем " + path("to/" + extract)
                                 + " уже существует в рабочей папке пакета или подпапках. Перезаписать файлом "
                                 + path("from/" + extract) + "?"));
        } else {
            QVERIFY(g_asked.isEmpty());
        }
        QCOMPARE(fileBytes(path("to/" + extract)), replace ? ours : there);
        QCOMPARE(fileBytes(path("to/" + scheme)), fileBytes(path("from/" + scheme)));
        // Same bytes: one copied plus one already there; replaced: both copied; kept: one copied
        // and the kept file named.
        if (!asked)
            VERDANO_TRY_VERIFY(endsWith(window, {doneLine(path("to"), 1, 2) + ", уже были там: 1"}));
        else if (replace)
            VERDANO_TRY_VERIFY(endsWith(window, {doneLine(path("to"), 2, 2)}));
        else
            VERDANO_TRY_VERIFY(endsWith(window, {doneLine(path("to"), 1, 2),
                                                 "Не скопирован приложенный файл " + extract
                                                     + ": в папке уже есть другой файл с этим именем, он оставлен"}));
        // A fixed size keeps the screenshot of the status dock comparable between runs.
        window.resize(1200, 800);
        saveScreenshot(&window, QStringLiteral("saveas-") + QTest::currentDataTag());
        QVERIFY(pinkFileCells(window.curHolder).isEmpty());
        // No temporary copy or backup is left beside them.
        QCOMPARE(QDir(path("to")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"vypiska_egrn.pdf", "План д.7.vdp"}));
    }

    // Links in the target folder that lead out of it are neither written through nor
    // replaced: the files they would take are named, and nothing outside changes.
    void linksLeadingOutAreNotFollowed()
    {
        // Replace is answered yes, so an empty g_asked below proves no question was reached at
        // all.
        scriptOverwrite(true);
        const QString source = packageWithSubfolder();
        QVERIFY(QDir().mkpath(path("outside")));
        writeFile(path("outside/victim.pdf"), "victim");
        QVERIFY(QDir().mkpath(path("to")));
        // The scheme's subfolder in the target is a link leading out, and the extract's name is a
        // link to a file outside.
        QVERIFY(QFile::link(path("outside"), path("to/Схемы")));
        QVERIFY(QFile::link(path("outside/victim.pdf"), path("to/" + extract)));
        ScriptedUser user;
        user.saveName = path("to/план");
        MainWindow window;
        window.openFileName(source);
        QVERIFY(window.saveAs());
        QCOMPARE(window.curHolder->fileName, path("to/план.vdp"));
        QVERIFY(g_asked.isEmpty());
        QCOMPARE(fileBytes(path("outside/victim.pdf")), QByteArray("victim"));
        QCOMPARE(QDir(path("outside")).entryList(QDir::Files | QDir::Hidden), QStringList("victim.pdf"));
        // The link is left as a link, not replaced by a copied file.
        QVERIFY(QFileInfo(path("to/" + extract)).isSymLink());
        const QString why = ": путь ведёт за пределы папки пакета";
        // Nothing is copied, 0 of 2, and both attachments are named with the same reason.
        VERDANO_TRY_VERIFY(endsWith(window, {doneLine(path("to"), 0, 2), "Не скопирован приложенный файл " + extract + why,
                                             "Не скопирован приложенный файл " + scheme + why}));
    }

    void subfolderThroughALinkLeadingOut_data()
    {
        QTest::addColumn<QString>("cellText");
        // In the second row the link sits one level down, so the path leaves the folder only
        // partway along.
        QTest::addColumn<QString>("link"); // made in "to", leading to "outside"
        QTest::newRow("the subfolders' folder a link") << "Схемы/Лист 1/схема расположения.pdf" << "Схемы";
        QTest::newRow("a link further on the way") << "Схемы/Лист 1/Часть 2/схема расположения.pdf" << "Схемы/Лист 1";
    }

    // An attachment under subfolders the new folder lacks, whose way leads out through a link
    // there: no subfolder is made outside and nothing is copied there.
    void subfolderThroughALinkLeadingOut()
    {
        QFETCH(QString, cellText);
        QFETCH(QString, link);
        scriptOverwrite(true);
        const QString source = packageWithSubfolder(cellText);
        // Moves the scheme file into the deeper subfolders the cell now names, so the source
        // exists in the old folder.
        QVERIFY(QDir().mkpath(QFileInfo(path("from/" + cellText)).absolutePath()));
        QVERIFY(QFile::rename(path("from/" + scheme), path("from/" + cellText)));
        writeFile(path("outside/victim.pdf"), "victim");
        // Creates the link's parent, so the link itself becomes the first step of the attachment's
        // path that leaves "to".
        QVERIFY(QDir().mkpath(QFileInfo(path("to/" + link)).absolutePath()));
        QVERIFY(QFile::link(path("outside"), path("to/" + link)));
        ScriptedUser user;
        user.saveName = path("to/план");
        MainWindow window;
        window.openFileName(source);
        QVERIFY(pinkFileCells(window.curHolder).isEmpty());
        QVERIFY(window.saveAs());
        // The outside folder keeps only its original file: no subfolder was made through the link.
        QCOMPARE(folderContent(path("outside")), QStringList("victim.pdf: victim"));
        // The attachment with a plain path is still copied despite the other one failing.
        QCOMPARE(fileBytes(path("to/" + extract)), fileBytes(path("from/" + extract)));
        QVERIFY(g_asked.isEmpty());
        VERDANO_TRY_VERIFY(endsWith(window, {doneLine(path("to"), 1, 2), "Не скопирован приложенный файл " + cellText
                                                                             + ": путь ведёт за пределы папки пакета"}));
    }

    void sourceOutsideOldFolder_data()
    {
        QTest::addColumn<QString>("cellText");
        // An empty link means the cell's own path leaves the folder with "..".
        QTest::addColumn<QString>("link");     // made in "from", leading to "outside"
        QTest::addColumn<QString>("why");
        const QString out = "он лежит вне папки пакета";
        QTest::newRow("a link to a file outside") << scheme << scheme << out;
        QTest::newRow("a folder link leading out") << scheme << "Схемы" << out;
        QTest::newRow("a name through ..") << "../outside/схема расположения.pdf" << QString() << out;
    }

    // Only files the package held as its own come along; what a cell names out of the old
    // folder is named and left, and nothing outside is read into the new folder.
    void sourceOutsideOldFolder()
    {
        QFETCH(QString, cellText);
        QFETCH(QString, link);
        QFETCH(QString, why);
        scriptOverwrite(true);
        const QString source = packageWithSubfolder(cellText);
        QVERIFY(QDir().mkpath(path("outside/Схемы")));
        // Decoy files with known bytes sit wherever a link or ".." could reach, so reading them
        // into "to" would show.
        writeFile(path("outside/схема расположения.pdf"), "private");
        writeFile(path("outside/" + scheme), "private");
        if (!link.isEmpty()) {
            QVERIFY(QFile::remove(path("from/" + scheme)));
            // The folder link needs the name Схемы free, so the real subfolder goes first.
            if (link == "Схемы")
                QVERIFY(QDir(path("from/Схемы")).removeRecursively());
            QVERIFY(QFile::link(path("outside/" + link), path("from/" + link)));
        }
        QVERIFY(QDir().mkpath(path("to")));
        ScriptedUser user;
        user.saveName = path("to/план");
        MainWindow window;
        window.openFileName(source);
        QVERIFY(window.saveAs());
        QCOMPARE(fileBytes(path("to/" + extract)), fileBytes(path("from/" + extract)));
        VERDANO_TRY_VERIFY(endsWith(window, {doneLine(path("to"), 1, 2),
                                             "Не скопирован приложенный файл " + QDir::cleanPath(cellText) + ": " + why}));
        // Only the extract and the new package: no Схемы folder and no decoy appear in "to".
        QCOMPARE(QDir(path("to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({extract, "план.vdp"}));
        // After saving, the cell naming the outside file is the only invalid one, since no file of
        // its name lies beside the new package.
        QCOMPARE(pinkFileCells(window.curHolder), QStringList(cellText));
    }

    void sourceNotThere_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("missing") << false;
        QTest::newRow("a pipe") << true;
    }

    // An attachment that is not a file in the old folder is named; the others come.
    void sourceNotThere()
    {
        QFETCH(bool, pipe);
        scriptOverwrite(false);
        const QString source = packageWithSubfolder();
        // Without the file the reason is its absence; with a named pipe of that name it exists but
        // is not a regular file.
        QVERIFY(QFile::remove(path("from/" + scheme)));
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(path("from/" + scheme)).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(path("to")));
        ScriptedUser user;
        user.saveName = path("to/план");
        MainWindow window;
        window.openFileName(source);
        QVERIFY(window.saveAs());
        QCOMPARE(fileBytes(path("to/" + extract)), fileBytes(path("from/" + extract)));
        // Nothing of the scheme's name may be created in the target, even partly.
        QVERIFY(!QFileInfo::exists(path("to/" + scheme)));
        // The two cases are reported with different reasons; the missing one names the old folder.
        const QString why = pipe ? "ошибка копирования (это не обычный файл)" : "его нет в папке " + path("from");
        VERDANO_TRY_VERIFY(
            endsWith(window, {doneLine(path("to"), 1, 2), "Не скопирован приложенный файл " + scheme + ": " + why}));
        QCOMPARE(pinkFileCells(window.curHolder), QStringList(scheme));
    }
};

VERDANO_TEST_MAIN(TestSaveAs)
#include "tst_saveas.moc"
