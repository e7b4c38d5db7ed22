#include "annexcopier.h"
#include "documentfixture.h"
#include "hangceiling.h"
#include "mainwindow.h"
#include "myfilerefedit.h"
#include "myformview.h"
#include "nesttable.h"
#include "packholder.h"
#include "privateworkfolder.h"
#include "samplewindowtest.h"
#include "screenshot.h"
#include "testfiles.h"

#include <QAction>
#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>

#include <sys/stat.h>

namespace {

const QString photo = QStringLiteral("фасад дома.jpg");
const QString camera = QStringLiteral("IMG_0001.jpg");
constexpr int actStructure = 1; // "Акт обследования" in the shell's pack list

// What the overwrite question of attaching asked, and its answer.
QStringList g_asked;
bool g_replace = false;

bool answerOverwrite(const QString& question)
{
    g_asked.append(question);
    return g_replace;
}

// What the file chooser of the file field answers.
QStringList g_chosen;

QStringList answerChooser(QWidget*, const QString&, const QString&, const QString&, bool)
{
    return g_chosen;
}

// A small real photo; each colour gives other bytes.
QByteArray jpeg(Qt::GlobalColor colour)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// An act whose one photo the cell names relative to its folder.
QByteArray actNaming(const QString& name)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Pack Name=\"AktObsledovaniya\" xmlns=\"urn:verdano:akt-obsledovaniya:1\">\n"
                          "    <FormTable Name=\"Photos\">\n"
                          "        <Row>\n"
                          "            <Cell Name=\"PhotoFile\">%1</Cell>\n"
                          "            <Cell Name=\"Caption\">Объект 1</Cell>\n"
                          "        </Row>\n"
                          "    </FormTable>\n"
                          "</Pack>\n")
        .arg(name)
        .toUtf8();
}

QString newPackagesFolder()
{
    return PrivateWorkFolder::parentPath(false, WorkFolderUse::NewPackage);
}

QStringList newPackageFolders()
{
    return QDir(newPackagesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every file of that name beneath a folder.
QStringList filesNamed(const QString& folder, const QStringList& names)
{
    QStringList found;
    QDirIterator it(folder, names, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// A new package keeps the files attached to it in a private folder of its own until its
// first save carries them beside it; no other package's folder and no folder of the user's
// receives them.
class TestNewPackageFiles : public SampleWindowTest
{
    Q_OBJECT

    QString path(const QString& name) const { return m_dir->path() + "/" + name; }

    // The act of "Объект 1" with its photo; the path of its package file.
    QString objectOne()
    {
        writeFile(path("Акты/Объект 1/" + photo), jpeg(Qt::green));
        writeFile(path("Акты/Объект 1/акт.vdp"), actNaming(photo));
        return path("Акты/Объект 1/акт.vdp");
    }

    // Photos of the same names as the other act's, in a folder of the camera's.
    void cameraPhotos()
    {
        writeFile(path("Фото/с телефона/" + photo), jpeg(Qt::red));
        writeFile(path("Фото/с телефона/" + camera), jpeg(Qt::blue));
    }

    void newAct(MainWindow& window, ScriptedUser& user)
    {
        user.packChoice = actStructure;
        window.newAction->trigger();
        QCOMPARE(window.curPackIndex, actStructure);
        QVERIFY(window.curHolder->fileName.isEmpty());
    }

    // Attaches files to the first photo as the user does: the photos' form, the file field's
    // button, the chooser answering; leaving the field commits it.
    void attach(MainWindow& window, const QStringList& files)
    {
        // The field commits as the keyboard leaves it: the window must have the focus.
        if (!window.isActiveWindow())
            QVERIFY(showActive(window));
        NestTable* photos = window.curHolder->realChild("Photos");
        QVERIFY(photos);
        if (photos->rowCount == 0)
            photos->appendRows(1);
        selectTable(window, photos);
        // The view kinds go round: grid, form, the attached files' pictures.
        for (int turn = 0; turn < 4 && !qobject_cast<MyFormView*>(window.splitter->widget(0)); ++turn)
            window.toggleView();
        auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
        QVERIFY(form);
        auto* edit = qobject_cast<MyFileRefEdit*>(form->widgets().at(photos->control->indexByNameReal("PhotoFile")));
        QVERIFY(edit);
        g_chosen = files;
        edit->button()->click();
        edit->clearFocus();
    }

    QString photoCell(MainWindow& window, int row = 0)
    {
        NestTable* photos = window.curHolder->realChild("Photos");
        return photos->rowCount > row ? photos->data(row, photos->control->indexByNameReal("PhotoFile")).toString()
                                      : QString();
    }

    // The folder the new package keeps its files in: where its names lead, the user's alone.
    void checkPrivateFolder(QString* folder)
    {
        *folder = QDir::currentPath();
        QCOMPARE(QFileInfo(*folder).absolutePath(), QFileInfo(newPackagesFolder()).canonicalFilePath());
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(*folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    // Each test answers the file chooser and attaching's overwrite question itself.
    void scriptAttaching()
    {
        g_asked.clear();
        g_replace = false;
        AnnexCopier::s_askOverwrite = answerOverwrite;
        MyFileRefEdit::s_chooseFiles = answerChooser;
    }

private slots:

    void attachedBeforeTheFirstSave_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("an act open") << "open";
        QTest::newRow("an act closed") << "closed";
        QTest::newRow("nothing open") << "nothing";
    }

    // Photos of the names another act holds, attached to a new act, stay apart from that
    // act without a question; the first save brings them beside the new act and the private
    // copies go.
    void attachedBeforeTheFirstSave()
    {
        QFETCH(QString, before);
        scriptAttaching();
        const QString other = objectOne();
        const QStringList otherBefore = folderContent(path("Акты/Объект 1"));
        cameraPhotos();
        QVERIFY(QDir().mkpath(path("Акты/Объект 2")));
        ScriptedUser user;
        MainWindow window;
        if (before != "nothing")
            window.openFileName(other);
        if (before == "closed")
            window.closeFile();
        newAct(window, user);
        attach(window, { path("Фото/с телефона/" + photo), path("Фото/с телефона/" + camera) });

        QVERIFY(g_asked.isEmpty());
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(photoCell(window, 0), photo);
        QCOMPARE(photoCell(window, 1), camera);
        QString privateFolder;
        checkPrivateFolder(&privateFolder);
        QCOMPARE(readFile(privateFolder + "/" + photo), jpeg(Qt::red));
        QCOMPARE(readFile(privateFolder + "/" + camera), jpeg(Qt::blue));
        QCOMPARE(folderContent(path("Акты/Объект 1")), otherBefore);
        QCOMPARE(filesNamed(QDir::homePath(), { photo, camera }), QStringList());

        user.saveName = path("Акты/Объект 2/акт");
        window.saveAsAction->trigger();
        const QString saved = path("Акты/Объект 2/акт.vdp");
        QCOMPARE(window.curHolder->fileName, saved);
        QCOMPARE(readFile(path("Акты/Объект 2/" + photo)), jpeg(Qt::red));
        QCOMPARE(readFile(path("Акты/Объект 2/" + camera)), jpeg(Qt::blue));
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(
            "Приложенные файлы пакета в папке " + path("Акты/Объект 2") + ": скопировано 2 из 2"));
        QVERIFY(!QFileInfo::exists(privateFolder));
        QCOMPARE(newPackageFolders(), QStringList());
        QCOMPARE(QDir::currentPath(), QFileInfo(path("Акты/Объект 2")).canonicalFilePath());
        QVERIFY(g_asked.isEmpty());
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(folderContent(path("Акты/Объект 1")), otherBefore);
        QCOMPARE(filesNamed(QDir::homePath(), { photo, camera }), QStringList());
        window.resize(1200, 800);
        saveScreenshot(&window, QStringLiteral("newpackage-saved-") + QTest::currentDataTag());

        // The saved act reads its photos from its own folder.
        window.closeFile();
        window.openFileName(saved);
        QCOMPARE(photoCell(window, 0), photo);
        QVERIFY(window.curHolder->realChild("Photos")->invalidCells.isEmpty());
    }

    void leftUnsaved_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("answer"); // to the save question
        QTest::newRow("Закрыть, discarded") << "close" << int(QMessageBox::Discard);
        QTest::newRow("Закрыть, cancelled") << "close" << int(QMessageBox::Cancel);
        QTest::newRow("another new package, discarded") << "new" << int(QMessageBox::Discard);
        QTest::newRow("a file opened, discarded") << "open" << int(QMessageBox::Discard);
        QTest::newRow("the window closed, discarded") << "quit" << int(QMessageBox::Discard);
        QTest::newRow("the window closed, cancelled") << "quit" << int(QMessageBox::Cancel);
    }

    // A new package left without saving takes its private files along, after the save
    // question; a cancelled question keeps the package and its files.
    void leftUnsaved()
    {
        QFETCH(QString, road);
        QFETCH(int, answer);
        scriptAttaching();
        const QString other = objectOne();
        cameraPhotos();
        ScriptedUser user;
        MainWindow window;
        newAct(window, user);
        attach(window, { path("Фото/с телефона/" + photo) });
        QString privateFolder;
        checkPrivateFolder(&privateFolder);
        QCOMPARE(readFile(privateFolder + "/" + photo), jpeg(Qt::red));

        user.buttonAnswers.enqueue(QMessageBox::StandardButton(answer));
        user.openName = other;
        if (road == "close")
            window.closeAction->trigger();
        else if (road == "new")
            window.newAction->trigger();
        else if (road == "open")
            window.openAction->trigger();
        else
            window.close();
        QCOMPARE(user.texts(), QStringList("Данные в пакете модифицированы.\nХотите сохранить?"));
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(window.curPackIndex, actStructure);
            QCOMPARE(readFile(privateFolder + "/" + photo), jpeg(Qt::red));
            QCOMPARE(photoCell(window), photo);
            return;
        }
        QVERIFY(!QFileInfo::exists(privateFolder));
        QVERIFY(QDir::current().exists());
        if (road == "new") {
            // The next new package has a folder of its own, empty.
            QString next;
            checkPrivateFolder(&next);
            QVERIFY(next != privateFolder);
            QCOMPARE(newPackageFolders(), QStringList(QFileInfo(next).fileName()));
            QCOMPARE(folderContent(next), QStringList());
        } else {
            QCOMPARE(newPackageFolders(), QStringList());
        }
        if (road == "open")
            QCOMPARE(window.curHolder->fileName, other);
        QCOMPARE(readFile(path("Акты/Объект 1/" + photo)), jpeg(Qt::green));
    }

    void twoNewPackages_data()
    {
        QTest::addColumn<bool>("firstSaved");
        QTest::newRow("the first saved") << true;
        QTest::newRow("the first discarded") << false;
    }

    // Two new packages in one session: the second attaches a photo of the first's name
    // without a question and without touching the first's copy.
    void twoNewPackages()
    {
        QFETCH(bool, firstSaved);
        scriptAttaching();
        cameraPhotos();
        writeFile(path("Фото/другой объект/" + photo), jpeg(Qt::yellow));
        QVERIFY(QDir().mkpath(path("Акты/Объект 2")));
        QVERIFY(QDir().mkpath(path("Акты/Объект 3")));
        ScriptedUser user;
        MainWindow window;
        newAct(window, user);
        attach(window, { path("Фото/с телефона/" + photo) });
        QString first;
        checkPrivateFolder(&first);
        if (firstSaved) {
            user.saveName = path("Акты/Объект 2/акт.vdp");
            QVERIFY(window.saveAs());
        } else {
            user.buttonAnswers.enqueue(QMessageBox::Discard);
        }
        newAct(window, user);
        QString second;
        checkPrivateFolder(&second);
        QVERIFY(second != first);
        QVERIFY(!QFileInfo::exists(first));
        attach(window, { path("Фото/другой объект/" + photo) });
        QVERIFY(g_asked.isEmpty());
        QCOMPARE(readFile(second + "/" + photo), jpeg(Qt::yellow));
        if (firstSaved)
            QCOMPARE(readFile(path("Акты/Объект 2/" + photo)), jpeg(Qt::red));

        user.saveName = path("Акты/Объект 3/акт.vdp");
        QVERIFY(window.saveAs());
        QCOMPARE(readFile(path("Акты/Объект 3/" + photo)), jpeg(Qt::yellow));
        QVERIFY(!QFileInfo::exists(second));
        QCOMPARE(newPackageFolders(), QStringList());
        if (firstSaved)
            QCOMPARE(readFile(path("Акты/Объект 2/" + photo)), jpeg(Qt::red));
        QVERIFY(g_asked.isEmpty());
    }

    void fileOfThatNameAtTheFirstSave_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replaced") << true;
        QTest::newRow("kept") << false;
    }

    // The first save into a folder that has a photo of that name asks, naming both folders;
    // a copy the user kept out stays in the private folder until the package is closed.
    void fileOfThatNameAtTheFirstSave()
    {
        QFETCH(bool, replace);
        scriptAttaching();
        cameraPhotos();
        writeFile(path("Акты/Объект 2/" + photo), jpeg(Qt::green));
        ScriptedUser user;
        MainWindow window;
        newAct(window, user);
        attach(window, { path("Фото/с телефона/" + photo) });
        QString privateFolder;
        checkPrivateFolder(&privateFolder);
        g_replace = replace;
        user.saveName = path("Акты/Объект 2/акт.vdp");
        QVERIFY(window.saveAs());
        QCOMPARE(g_asked,
            QStringList("Файл с именем " + path("Акты/Объект 2/" + photo)
                + " уже существует в рабочей папке пакета или подпапках. Перезаписать файлом " + privateFolder + "/"
                + photo + "?"));
        QCOMPARE(readFile(path("Акты/Объект 2/" + photo)), jpeg(replace ? Qt::red : Qt::green));
        QCOMPARE(QFileInfo::exists(privateFolder), !replace);
        window.closeFile();
        QVERIFY(!QFileInfo::exists(privateFolder));
        QCOMPARE(newPackageFolders(), QStringList());
    }

    // The private folders are emptied by the program: a package is never saved among them.
    void notSavedAmongPrivateFolders()
    {
        scriptAttaching();
        cameraPhotos();
        ScriptedUser user;
        MainWindow window;
        newAct(window, user);
        attach(window, { path("Фото/с телефона/" + photo) });
        QString privateFolder;
        checkPrivateFolder(&privateFolder);
        for (const QString& folder : { privateFolder, newPackagesFolder() }) {
            user.saveName = folder + "/акт.vdp";
            QVERIFY(!window.saveAs());
            QVERIFY(!QFileInfo::exists(user.saveName));
            VERDANO_TRY_VERIFY(
                window.statusEdit->toPlainText().contains("Ошибка! Папка " + QFileInfo(user.saveName).absolutePath()
                    + " служит программе для файлов новых пакетов и очищается ею: сохраните пакет в другую папку"));
        }
        QVERIFY(window.curHolder->fileName.isEmpty());
        QCOMPARE(readFile(privateFolder + "/" + photo), jpeg(Qt::red));
    }

    // A saved act receives attached files in its own folder, and a photo of a name it has
    // brings the question naming that folder.
    void attachedToASavedPackage()
    {
        scriptAttaching();
        const QString other = objectOne();
        cameraPhotos();
        ScriptedUser user;
        MainWindow window;
        window.openFileName(other);
        attach(window, { path("Фото/с телефона/" + photo) });
        QCOMPARE(g_asked,
            QStringList("Файл с именем " + path("Акты/Объект 1/" + photo)
                + " уже существует в рабочей папке пакета или подпапках. Перезаписать файлом "
                + path("Фото/с телефона/" + photo) + "?"));
        QCOMPARE(readFile(path("Акты/Объект 1/" + photo)), jpeg(Qt::green));
        attach(window, { path("Фото/с телефона/" + camera) });
        QCOMPARE(photoCell(window), camera);
        QCOMPARE(readFile(path("Акты/Объект 1/" + camera)), jpeg(Qt::blue));
        QCOMPARE(QDir::currentPath(), QFileInfo(path("Акты/Объект 1")).canonicalFilePath());
        QCOMPARE(newPackageFolders(), QStringList());
    }

    // A structure chosen for a transformation whose file is then not chosen leaves an empty
    // package open: its attached files keep to a folder of its own as a new package's do.
    void emptyPackageOfACancelledTransformation()
    {
        scriptAttaching();
        const QString other = objectOne();
        cameraPhotos();
        ScriptedUser user;
        MainWindow window;
        window.openFileName(other);
        window.closeFile();
        user.packChoice = actStructure;
        window.openTransformAction->trigger();
        QCOMPARE(window.curPackIndex, actStructure);
        attach(window, { path("Фото/с телефона/" + photo) });
        QVERIFY(g_asked.isEmpty());
        QString privateFolder;
        checkPrivateFolder(&privateFolder);
        QCOMPARE(readFile(privateFolder + "/" + photo), jpeg(Qt::red));
        QCOMPARE(readFile(path("Акты/Объект 1/" + photo)), jpeg(Qt::green));
        user.buttonAnswers.enqueue(QMessageBox::Discard);
        window.closeFile();
        QVERIFY(!QFileInfo::exists(privateFolder));
    }
};

VERDANO_TEST_MAIN(TestNewPackageFiles)
#include "tst_newpackagefiles.moc"
