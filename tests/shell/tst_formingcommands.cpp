#include "externalqueryexecutor.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "hangceiling.h"
#include "holdergrouptreemodel.h"
#include "internalqueryexecutor.h"
#include "mainwindow.h"
#include "modelviewbunch.h"
#include "mytableeditor.h"
#include "names.h"
#include "nesttable.h"
#include "packholder.h"
#include "packtransformdialog.h"
#include "resourcepaths.h"
#include "screenshot.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "userquestions.h"
#include "xvfbserver.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>

#include <memory>

namespace {

QString samplesDir()
{
    return QCoreApplication::applicationDirPath() + "/samples";
}

// The forming options as the user ticks them in the dialog.
struct FormingChoice
{
    bool preChecks = false;
    bool transform = true;
    bool validate = true;
    bool sign = false;
    bool zip = false;
    bool stop = true;
};

// Answers the first real file dialog shown while it lives as a user does: real keys select
// the offered name, type another and press Return.
class SaveDialogDriver : public QObject
{
public:
    SaveDialogDriver(const QString& typed, int delayMs)
        : m_typed(typed)
        , m_delayMs(delayMs)
    {
        qApp->installEventFilter(this);
    }

    bool finished() const { return m_finished; }
    QString error() const { return m_error; }
    QString caption() const { return m_caption; }
    QStringList filters() const { return m_filters; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            // The dialog's own loop runs the answer once the dialog is up.
            QMetaObject::invokeMethod(this, [this, dialog = QPointer<QFileDialog>(dialog)] { answer(dialog); },
                                      Qt::QueuedConnection);
        }
        return false;
    }

private:
    // A Russian layout beside the Latin one, as the users have: a letter missing from the
    // keyboard would be typed by a remapped key, which the program may read after the
    // mapping is gone.
    static bool russianKeyboard()
    {
        QProcess layout;
        layout.setProcessEnvironment(testXServer()->environment());
        layout.start("setxkbmap", {"-layout", "us,ru"});
        return layout.waitForFinished(hangCeilingMs) && layout.exitStatus() == QProcess::NormalExit
            && layout.exitCode() == 0;
    }

    void answer(QPointer<QFileDialog> dialog)
    {
        m_error = type(dialog);
        // Left open, the dialog would hold the test for ever.
        if (dialog && !m_error.isEmpty())
            dialog->reject();
        m_finished = true;
    }

    // What went wrong, or nothing when the name was typed and Return pressed.
    QString type(QFileDialog* dialog)
    {
        const auto xdotool = [](const QStringList& arguments) {
            bool ok = false;
            testXServer()->xdotool(arguments, &ok);
            return ok;
        };
        QLineEdit* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!edit)
            return "the dialog has no file name field";
        m_caption = dialog->windowTitle();
        m_filters = dialog->nameFilters();
        // Without a window manager the X focus stays with the main window: give it as one would.
        if (!xdotool({"windowfocus", "--sync", QString::number(dialog->winId())})
            || !QTest::qWaitForWindowActive(dialog, hangCeilingMs))
            return "the save dialog did not get the focus";
        if (!russianKeyboard())
            return "setxkbmap failed";
        if (!xdotool({"key", "--clearmodifiers", "ctrl+a"})
            || !xdotool({"type", "--delay", QString::number(m_delayMs), m_typed}))
            return "xdotool failed to type";
        if (!HangCeiling::waitFor([&] { return edit->text() == m_typed; }, hangCeilingMs))
            return "the name field shows " + edit->text() + " after typing " + m_typed;
        saveScreenshot(dialog, QStringLiteral("saveas-dialog-") + QTest::currentDataTag());
        if (!xdotool({"key", "Return"}))
            return "xdotool failed to press Return";
        return QString();
    }

    QString m_typed;
    int m_delayMs;
    bool m_shown = false;
    bool m_finished = false;
    QString m_error;
    QString m_caption;
    QStringList m_filters;
};

} // namespace

// The forming and target-file commands on a real X server, driven by real keys.
class TestFormingCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_asked; // what each question showed, in order
    FormingChoice m_choice;
    bool m_regenerate = false;
    bool m_overwrite = false;
    int m_structure = 0;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // The sample package and its attached files in the test's folder, with line
    // `line` (1-based) of its native file changed from `from` to `to` when given.
    void writeSample(int line = 0, const QString& from = QString(), const QString& to = QString())
    {
        QStringList lines
            = QString::fromUtf8(readFile(samplesDir() + "/MezhevoiPlan_obrazec.vdp")).split('\n');
        if (line > 0) {
            QVERIFY2(lines.at(line - 1).contains(from), qPrintable(lines.at(line - 1)));
            lines[line - 1].replace(from, to);
        }
        writeFile(path("obrazec.vdp"), lines.join('\n').toUtf8());
        for (const QString pdf : { "vypiska_egrn.pdf", "skhema_raspolozheniya.pdf" })
            QVERIFY(QFile::copy(samplesDir() + "/" + pdf, path(pdf)));
    }

    // The sample formed into the target file of its structure, for the command that opens one.
    bool writeTargetFile(const QString& target)
    {
        writeSample();
        return !QTest::currentTestFailed()
            && InternalQueryExecutor::executeQuery(path("obrazec.vdp"),
                locateInResource("Queries/MezhevoiPlan", "MP_transform.xq"), target, "UTF-8", true, true, false,
                { { "inputSoftwareVersion", "2.0.7" } });
    }

    // Answers every question of the commands as the test chose, and notes it.
    int answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            m_asked << box->text();
            const QString wanted = m_regenerate ? "Да, сгенерировать" : "Нет, не изменять";
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == wanted)
                    button->click();
            }
            return box->result();
        }
        if (qobject_cast<PackTransformDialog*>(&dialog)) {
            m_asked << "forming options";
            auto tick = [&](const char* name, bool on) {
                auto* box = dialog.findChild<QCheckBox*>(name);
                QVERIFY(box);
                box->setChecked(on);
            };
            tick("preChecksBox", m_choice.preChecks);
            tick("transformXmlBox", m_choice.transform);
            tick("validateXmlBox", m_choice.validate);
            tick("signFilesBox", m_choice.sign);
            tick("zipFilesBox", m_choice.zip);
            tick("stopOnErrorBox", m_choice.stop);
            dialog.accept();
            return dialog.result();
        }
        m_asked << dialog.metaObject()->className();
        return QDialog::Rejected;
    }

    QMessageBox::StandardButton message(const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
    {
        m_asked << text;
        if (buttons == (QMessageBox::Yes | QMessageBox::No)) {
            m_asked << (defaultButton == QMessageBox::No ? "default No" : "default other");
            return m_overwrite ? QMessageBox::Yes : QMessageBox::No;
        }
        // The save question of a package that is not to be formed here.
        return QMessageBox::Cancel;
    }

    // Real keys to the window: the shortcut goes through the window's own action.
    void press(MainWindow& window, const QString& keys)
    {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        bool ok = false;
        testXServer()->xdotool({ "key", "--clearmodifiers", keys }, &ok);
        QVERIFY(ok);
    }

    QStringList statusLines(MainWindow& window) const
    {
        return window.statusEdit->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    void showWindow(MainWindow& window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
    }

private slots:
    void initTestCase()
    {
        installQtRussian();
        // Target files are made from the sample before any window sets these up.
        initGlobalResourcePaths();
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        clearGlobalSettings();
        QSettings().clear();
        m_asked.clear();
        m_choice = FormingChoice();
        m_regenerate = false;
        m_overwrite = false;
        m_structure = 0;
        UserQuestions::setDialog([this](QDialog& dialog) { return answer(dialog); });
        UserQuestions::setMessage([this](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def) {
            return message(text, buttons, def);
        });
        UserQuestions::setPackStructure([this](QWidget*, PackListControl*, int) {
            m_asked << "structure";
            return m_structure;
        });
        UserQuestions::setOpenFileName({});
    }

    void cleanup()
    {
        UserQuestions::setDialog([](QDialog&) { return int(QDialog::Rejected); });
        m_dir->setAutoRemove(!QTest::currentTestFailed());
    }

    // Ctrl+Shift+S on the sample package: the question, the options, and every
    // step's line in the status dock, ending with the archive in the hand-in folder.
    void formSamplePackage()
    {
        writeSample();
        MainWindow window;
        window.openFileName(path("obrazec.vdp"));
        QVERIFY(window.curHolder);
        QCOMPARE(window.curHolder->fileName, path("obrazec.vdp"));
        showWindow(window);
        const int before = statusLines(window).size();
        m_choice.zip = true;

        press(window, "ctrl+shift+s");
        VERDANO_TRY_VERIFY(statusLines(window).join('\n').contains("сдача"));
        QCOMPARE(m_asked.size(), 2);
        QVERIFY(m_asked.at(0).startsWith("В пакете имеются поля GUID"));
        QCOMPARE(m_asked.at(1), QString("forming options"));

        const QString target = "GKUZU_3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17_MP.xml";
        const QString zip = "GKUZU_3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17_MP.zip";
        VERDANO_TRY_VERIFY(QFile::exists(path("сдача/" + zip)));
        QCOMPARE(statusLines(window).mid(before),
                 QStringList({ "Формируемый XML файл будет переименован в: " + target,
                               "Преобразование выполнено успешно в файл: " + path(target), "Валидация прошла успешно",
                               "Все файлы успешно добавлены в архив: " + path(zip),
                               "Результирующий архив пакета с именем: " + zip
                                   + " успешно перемещен в папку: " + path("сдача") }));
        saveScreenshot(&window, "forming-sample");
    }

    void savedCopyIsFormed_data()
    {
        QTest::addColumn<int>("delayMs"); // between two typed keys
        QTest::newRow("typing pace") << 40;
        QTest::newRow("a burst") << 0;
    }

    // Save as through the real file dialog, a dotted name typed into another folder: the copy
    // gets ".vdp", carries its attachments and is formed there; the archive handed in holds
    // the target and both attached files as they were.
    void savedCopyIsFormed()
    {
        QFETCH(int, delayMs);
        writeSample();
        const QString folder = path("Лесная ул");
        QVERIFY(QDir().mkpath(folder));
        UserQuestions::setSaveFileName({});
        const QString copy = folder + "/План Лесная ул. д.7.vdp";
        {
            MainWindow window;
            window.openFileName(path("obrazec.vdp"));
            showWindow(window);
            SaveDialogDriver driver(folder + "/План Лесная ул. д.7", delayMs);
            press(window, "ctrl+d");
            VERDANO_TRY_VERIFY2(driver.finished(), "the save dialog was shown and answered");
            QVERIFY2(driver.error().isEmpty(), qPrintable(driver.error()));
            QCOMPARE(driver.caption(), QStringLiteral("Сохранить файл пакета"));
            QCOMPARE(driver.filters(), QStringList("vdp файлы (*.vdp)"));
            VERDANO_TRY_COMPARE(window.curHolder->fileName, copy);
            VERDANO_TRY_VERIFY(statusLines(window).contains(
                "Приложенные файлы пакета в папке " + folder + ": скопировано 2 из 2"));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"skhema_raspolozheniya.pdf", "vypiska_egrn.pdf", "План Лесная ул. д.7.vdp"}));
        MainWindow window;
        window.openFileName(copy);
        QCOMPARE(window.curHolder->fileName, copy);
        showWindow(window);
        m_choice.zip = true;
        press(window, "ctrl+shift+s");
        const QString zip = folder + "/сдача/GKUZU_3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17_MP.zip";
        const auto failed = [&] {
            for (const QString& line : statusLines(window)) {
                if (line.startsWith("Ошибка"))
                    return line;
            }
            return QString();
        };
        VERDANO_TRY_VERIFY(QFile::exists(zip) || !failed().isEmpty());
        QVERIFY2(failed().isEmpty(), qPrintable(failed()));
        QProcess unzip;
        unzip.start("unzip", {"-Z1", zip});
        QVERIFY(unzip.waitForFinished(hangCeilingMs));
        QCOMPARE(unzip.exitCode(), 0);
        QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        entries.sort();
        QCOMPARE(entries, QStringList({"GKUZU_3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17_MP.xml", "skhema_raspolozheniya.pdf",
                                       "vypiska_egrn.pdf"}));
        for (const QString pdf : {"vypiska_egrn.pdf", "skhema_raspolozheniya.pdf"}) {
            unzip.start("unzip", {"-p", zip, pdf});
            QVERIFY(unzip.waitForFinished(hangCeilingMs));
            QCOMPARE(unzip.exitCode(), 0);
            QCOMPARE(unzip.readAllStandardOutput(), readFile(samplesDir() + "/" + pdf));
        }
    }

    // A letter in a coordinate of the second contour: the traced cell is shown.
    void plantedErrorSelectsCell()
    {
        writeSample(138, "472345.00", "47234S.00");
        MainWindow window;
        window.openFileName(path("obrazec.vdp"));
        QVERIFY(window.curHolder);
        showWindow(window);

        press(window, "ctrl+shift+s");
        VERDANO_TRY_VERIFY(statusLines(window).join('\n').contains("Поле формы-таблицы"));
        NestTable* contours = window.curHolder->realChild("Plots")->nestedChild(1, "Contours");
        QVERIFY(contours);
        VERDANO_TRY_COMPARE(window.modelViewBunch->tableSelection(contours)->currentIndex().row(), 7);
        QCOMPARE(window.modelViewBunch->tableSelection(contours)->currentIndex().column(), 1);
        int row = -1;
        int column = -1;
        QVERIFY(window.tableEditor->getCurrentRowColumn(&row, &column));
        QCOMPARE(row, 7);
        QCOMPARE(column, 1);
        QCOMPARE(window.stackWidget->currentIndex(), int(MainWindow::EditorViewsPage));
        const auto* model = qobject_cast<HolderGroupTreeModel*>(window.treeView->model());
        QVERIFY(model);
        QCOMPARE(window.treeView->currentIndex(), model->indexFromTable(contours));
        // The tool bar counts the rows of the table jumped into.
        QLabel* count = nullptr;
        for (QLabel* label : window.viewToolBar->findChildren<QLabel*>()) {
            if (label->toolTip() == "Всего записей (рядов)")
                count = label;
        }
        QVERIFY(count);
        QCOMPARE(window.viewToolBar->findChild<QLineEdit*>()->text(), QString("8"));
        QCOMPARE(count->text(), QString(" / %1").arg(contours->rowCount));
        // The tool bar lays the longer count out on the next pass of the event loop;
        // a picture taken before it shows "8 / 1".
        VERDANO_TRY_VERIFY(
            count->width() >= count->sizeHint().width() && count->geometry().right() < window.viewToolBar->width());
        saveScreenshot(&window, "forming-error-cell");
    }

    // The question comes once per open file; remembered per file it does not come back.
    void guidQuestionPerFile_data()
    {
        QTest::addColumn<bool>("store");
        QTest::newRow("remembered per file") << true;
        QTest::newRow("until the file is closed") << false;
    }
    void guidQuestionPerFile()
    {
        QFETCH(bool, store);
        writeSample();
        MainWindow window;
        mutableGst[Key::behavStoreGuidRegeneration] = store;
        window.openFileName(path("obrazec.vdp"));
        QVERIFY(window.curHolder);
        m_choice.transform = false;
        m_choice.validate = false;

        window.saveTransformAction->trigger();
        QCOMPARE(m_asked.size(), 2);
        window.saveTransformAction->trigger();
        QCOMPARE(m_asked.size(), 3);
        QCOMPARE(m_asked.last(), QString("forming options"));

        window.closeFile();
        window.openFileName(path("obrazec.vdp"));
        m_asked.clear();
        window.saveTransformAction->trigger();
        QCOMPARE(m_asked.size(), store ? 1 : 2);
        QCOMPARE(m_asked.last(), QString("forming options"));
    }

    // A save that fails ends the command before the options are asked.
    void failedSaveStopsCommand()
    {
        writeSample();
        MainWindow window;
        QVERIFY(QDir().mkpath(path("gone")));
        QVERIFY(QFile::copy(path("obrazec.vdp"), path("gone/obrazec.vdp")));
        window.openFileName(path("gone/obrazec.vdp"));
        QCOMPARE(window.curHolder->fileName, path("gone/obrazec.vdp"));
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        QVERIFY(info->setData(0, 3, 5));
        QVERIFY(window.curHolder->modified);
        QVERIFY(QDir(path("gone")).removeRecursively());

        window.saveTransformAction->trigger();
        QVERIFY(!m_asked.contains("forming options"));
        VERDANO_TRY_VERIFY(statusLines(window).contains("Ошибка сохранения файла пакета"));
        QVERIFY(!QFile::exists(path("gone")));
    }

    // A new package never saved: the save-as chooser is cancelled, and nothing is formed.
    void cancelledSaveStopsCommand()
    {
        MainWindow window;
        QString chooser;
        UserQuestions::setSaveFileName([&](QWidget*, const QString& caption, const QString&, const QString&) {
            chooser = caption;
            return QString();
        });
        window.newFile();
        QVERIFY(window.curHolder);
        QVERIFY(window.curHolder->fileName.isEmpty());
        m_asked.clear();
        window.saveTransformAction->trigger();
        UserQuestions::setSaveFileName({});
        QCOMPARE(chooser, QString("Сохранить файл пакета"));
        QVERIFY(!m_asked.contains("forming options"));
        QVERIFY(window.curHolder->fileName.isEmpty());
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    }

    // A target file of the structure becomes the native file of its bare base
    // name, which is opened; an existing native file is replaced only when the
    // user says so.
    void openTransform_data()
    {
        QTest::addColumn<bool>("nativeExists");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("nativeOpen"); // the native file is the open package's own
        QTest::newRow("new native file") << false << false << false;
        QTest::newRow("existing native file kept") << true << false << false;
        QTest::newRow("existing native file replaced") << true << true << false;
        QTest::newRow("open package's own file replaced") << true << true << true;
    }
    void openTransform()
    {
        QFETCH(bool, nativeExists);
        QFETCH(bool, overwrite);
        QFETCH(bool, nativeOpen);
        const QString target = path("GKUZU_plan_MP.xml");
        QVERIFY(writeTargetFile(target));
        const QByteArray old = "<Pack Name=\"MezhevoiPlan\"/>";
        if (nativeExists)
            writeFile(path("plan.vdp"), old);
        m_overwrite = overwrite;
        QString filter;
        QString caption;
        UserQuestions::setOpenFileName([&](QWidget*, const QString& c, const QString&, const QString& f) {
            caption = c;
            filter = f;
            return target;
        });

        MainWindow window;
        showWindow(window);
        if (nativeOpen) {
            window.openFileName(path("plan.vdp"));
            QCOMPARE(window.curHolder->fileName, path("plan.vdp"));
            QCOMPARE(window.curHolder->realChild("Plots")->rowCount, 0);
            m_asked.clear();
        }
        press(window, "ctrl+shift+o");
        VERDANO_TRY_VERIFY(!caption.isEmpty());
        QCOMPARE(caption, QString("Преобразовать и открыть файл"));
        QCOMPARE(filter, QString("Файлы (*_MP.xml);;Все файлы (*.*)"));
        // With a package open its structure is used, without asking.
        QStringList expected = nativeOpen ? QStringList() : QStringList { "structure" };
        if (nativeExists) {
            expected << "Файл " + path("plan.vdp") + " уже существует. Перезаписать?" << "default No";
        }
        VERDANO_TRY_VERIFY(m_asked.size() >= expected.size());
        QCOMPARE(m_asked, expected);
        if (nativeExists && !overwrite) {
            QCOMPARE(readFile(path("plan.vdp")), old);
            QVERIFY(!window.curHolder || window.curHolder->fileName.isEmpty());
            return;
        }
        VERDANO_TRY_COMPARE(window.curHolder ? window.curHolder->fileName : QString(), path("plan.vdp"));
        QCOMPARE(window.curHolder->realChild("Plots")->rowCount, 3);
        QCOMPARE(window.windowTitle(), QString("plan[*] — MezhevoiPlan — Verdano"));
        VERDANO_TRY_VERIFY(
            statusLines(window).contains("Преобразование выполнено успешно в файл: " + path("plan.vdp")));
        saveScreenshot(&window, "open-transform");
    }

    // A link at the native file's name, leading to a file of the user's or nowhere, is
    // asked about like a file and then replaced by the new native file; what it leads to
    // is never written or made, whichever processor runs the load query.
    void openTransformLinkAtNative_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("external");
        QTest::newRow("link to a file, replaced") << false << true << false;
        QTest::newRow("link to a file, kept") << false << false << false;
        QTest::newRow("dangling link, replaced") << true << true << false;
        QTest::newRow("dangling link, kept") << true << false << false;
        QTest::newRow("link to a file, external processor") << false << true << true;
        QTest::newRow("dangling link, external processor") << true << true << true;
    }
    void openTransformLinkAtNative()
    {
        QFETCH(bool, dangling);
        QFETCH(bool, overwrite);
        QFETCH(bool, external);
        const QString target = path("GKUZU_plan_MP.xml");
        QVERIFY(writeTargetFile(target));
        const QByteArray mine = "<Pack Name=\"MezhevoiPlan\"><!-- mine --></Pack>";
        const QString outside = dangling ? QDir::homePath() + "/.config/autostart/evil.desktop"
                                         : QDir::homePath() + "/Documents/plan.vdp";
        QDir().mkpath(QFileInfo(outside).absolutePath());
        QFile::remove(outside);
        if (!dangling)
            writeFile(outside, mine);
        QVERIFY(QFile::link(outside, path("plan.vdp")));
        if (external) {
            writeFile(path("bin/load"), "#!/bin/sh\nprintf '<Pack Name=\"MezhevoiPlan\"/>' > \"$3\"\n");
            QFile::setPermissions(path("bin/load"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSettings().setValue("ExtProcs/ExtProc0/label", "Внешний");
            QSettings().setValue("ExtProcs/ExtProc0/command", "load %1 %2 %3");
        }
        m_overwrite = overwrite;
        UserQuestions::setOpenFileName([&](QWidget*, const QString&, const QString&, const QString&) { return target; });

        MainWindow window;
        ExternalQueryExecutor::setSearchPath(path("bin"));
        mutableGst[Key::procNum] = external ? 1 : 0;
        showWindow(window);
        press(window, "ctrl+shift+o");
        const QStringList expected
            = { "structure", "Файл " + path("plan.vdp") + " уже существует. Перезаписать?", "default No" };
        VERDANO_TRY_VERIFY(m_asked.size() >= expected.size());
        QCOMPARE(m_asked, expected);
        if (overwrite) {
            VERDANO_TRY_COMPARE(window.curHolder ? window.curHolder->fileName : QString(), path("plan.vdp"));
            QVERIFY(!QFileInfo(path("plan.vdp")).isSymLink());
            QCOMPARE(window.curHolder->realChild("Plots")->rowCount, external ? 0 : 3);
        } else {
            QVERIFY(QFileInfo(path("plan.vdp")).isSymLink());
            QVERIFY(!window.curHolder || window.curHolder->fileName.isEmpty());
        }
        if (dangling)
            QVERIFY(!QFileInfo::exists(outside));
        else
            QCOMPARE(readFile(outside), mine);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".part"), QStringList());
    }
};

VERDANO_XVFB_TEST_MAIN(TestFormingCommands)

#include "tst_formingcommands.moc"
