/*
 * Drives a MainWindow through its settings, help, about, jump-to-location, GUID-question and
 * load-query commands, and checks the state each command leaves behind. Dialogs are answered by
 * handlers installed with UserQuestions::setDialog. Each handler finds the dialog's widgets by
 * object name, sets them, and returns a result code. init gives each test a fresh temporary
 * directory and cleared settings. cleanup puts back the dialog handler, status time stamps, spell
 * checker, skip-file-reference flag and default locale, because these are process-wide and would
 * carry into the next test. Tests that open the sample package work on a copy in the temporary
 * directory and close it with detach, so no save question appears.
 */
#include "aboutdialog.h"
#include "annexwatcher.h"
#include "externalqueryexecutor.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "helpdocument.h"
#include "helpers.h"
#include "imagecache.h"
#include "inputnormalizer.h"
#include "internalqueryexecutor.h"
#include "mainwindow.h"
#include "modelviewbunch.h"
#include "mytablemodel.h"
#include "myformview.h"
#include "mytableeditor.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "packtransformdialog.h"
#include "resourcepaths.h"
#include "samplepack.h"
#include "screenshot.h"
#include "settingsdialog.h"
#include "spellchecker.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "userquestions.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>

#include <memory>

namespace {

// Catches what the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to openUrl, in the order it arrived; helpOpensDocumentBesideProgram expects
    // exactly one entry.
    QList<QUrl> urls;
public slots:
    // The slot's name matters: QDesktopServices::setUrlHandler is given the method name as the
    // string "openUrl" and invokes it by that name.
    void openUrl(const QUrl& url) { urls << url; }
};

// Finds the check box by object name and sets it. If the box is absent, QVERIFY2 marks the test
// failed with the name as the message, but it returns only from this helper, so the caller keeps
// running.
void setBox(QDialog& dialog, const QString& name, bool checked)
{
    auto* box = dialog.findChild<QCheckBox*>(name);
    QVERIFY2(box, qPrintable(name));
    box->setChecked(checked);
}

// Does the same lookup as setBox for a QSpinBox. setValue clamps to the spin box's range, so an
// out-of-range value is stored as the nearest limit.
void setSpin(QDialog& dialog, const QString& name, int value)
{
    auto* spin = dialog.findChild<QSpinBox*>(name);
    QVERIFY2(spin, qPrintable(name));
    spin->setValue(value);
}

// Pixels of the spelling underline's red in a grab.
int redPixels(QWidget* widget)
{
    // Converting to RGB32 gives every grab the same pixel layout before pixelColor is read,
    // whatever format the grab produced.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // For example, (200, 100, 100) counts, because red is over 150 and exceeds green and
            // blue by 100. (200, 150, 100) does not count, because red exceeds green by only 50.
            const QColor c = image.pixelColor(x, y);
            // The wave is antialiased: reddish rather than pure red.
            if (c.red() > 150 && c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                ++count;
        }
    }
    // Callers compare this count between two states of the same widget, never against a fixed
    // number, so font and text colour only need to stay the same between grabs.
    return count;
}

QString sampleFile()
{
    // The sample package sits in a samples folder beside the test executable; loadSample copies it
    // from there and never opens it in place.
    return QCoreApplication::applicationDirPath() + "/samples/MezhevoiPlan_obrazec.vdp";
}

} // namespace

// The window's settings, help and about commands, and its target-file and
// forming commands as far as they run without a package road.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The default locale as it stood after installQtRussian. cleanup restores it because the
    // group-separator setting changes QLocale's default.
    QLocale m_locale;

    // All files a test writes go under the temporary directory that init creates for that test.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // The sample package opened by the window's own road.
    PackHolder* loadSample(MainWindow& window, const QString& name = "obrazec.vdp")
    {
        // QFile::copy does not overwrite, and the exists check skips the copy anyway. A second
        // loadSample with the same name in one test therefore reopens the same copy, including
        // anything saved into it.
        if (!QFile::exists(path(name)))
            QFile::copy(sampleFile(), path(name));
        window.openFileName(path(name));
        // openFileName returns nothing, so success is read from curHolder. No holder, or a holder
        // for a different file, yields nullptr, and the caller's QVERIFY fails.
        if (!window.curHolder || window.curHolder->fileName != path(name))
            return nullptr;
        return window.curHolder;
    }

    // The current-row field and the row count of the view tool bar.
    static QLineEdit* rowEdit(MainWindow& window) { return window.viewToolBar->findChild<QLineEdit*>(); }
    static QLabel* rowCountLabel(MainWindow& window)
    {
        // The count label is picked out from the tool bar's other labels by its tool tip, so this
        // text must match the window's exactly; nullptr if none matches.
        for (QLabel* label : window.viewToolBar->findChildren<QLabel*>()) {
            if (label->toolTip() == "Всего записей (рядов)")
                return label;
        }
        return nullptr;
    }

    // Closes the package without the save question.
    static void detach(MainWindow& window)
    {
        // clearClosingFile drops the package without the modified-file question that closeFile
        // could raise.
        window.clearClosingFile();
    }

private slots:
    void initTestCase()
    {
        // Installed before the locale is captured, so m_locale holds the state every test should
        // start from.
        installQtRussian();
        m_locale = QLocale();
    }

    void init()
    {
        // Resetting destroys the previous test's directory object, which deletes that directory
        // unless cleanup turned auto-removal off after a failure.
        m_dir.reset(new QTemporaryDir);
        // Global settings and QSettings are both cleared, so stored modes, thumb sizes and
        // external processor entries from an earlier test do not leak in.
        clearGlobalSettings();
        QSettings().clear();
        // Empty functions replace any dialog or open-file handler left from an earlier test; a
        // test that expects a dialog installs its own.
        UserQuestions::setDialog({});
        UserQuestions::setOpenFileName({});
        InputNormalizer::s_skipFileRef = false;
    }

    void cleanup()
    {
        // From here until the next init, any dialog reaching UserQuestions is rejected rather than
        // answered by a handler that captured a finished test's locals.
        UserQuestions::setDialog([](QDialog&) { return int(QDialog::Rejected); });
        // settingsAccepted turns status time stamps on; later tests expect plain status lines.
        setStatusDateTime(false);
        // Settings tests start the spell checker, whose dictionary loads on a worker; stopping it
        // here keeps the next test's starting state known.
        g_spellChecker.stopWorking();
        InputNormalizer::s_skipFileRef = false;
        QLocale::setDefault(m_locale);
        // A failed test's directory is kept so its files can be inspected.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
    }

    // Accepting the settings applies them in the order the window's state
    // depends on: time stamps, attachment watching, spelling, number format,
    // the mode actions, the image cache.
    void settingsAccepted()
    {
        MainWindow window;
        QStringList events;
        // Each lambda records state at the moment its action toggles, so the list shows both order
        // and what was already applied. For example, "annex 1 skip 1" proves s_skipFileRef was set
        // before the annex action emitted toggled.
        connect(window.annexNotWatchAction, &QAction::toggled, &window, [&](bool on) {
            events << QString("annex %1 skip %2").arg(on).arg(InputNormalizer::s_skipFileRef);
        });
        connect(window.autoSpellCheckAction, &QAction::toggled, &window,
                [&](bool on) { events << QString("spell %1").arg(on); });
        // Action 0 of the display group is the system-data mode. Capturing the group-separator
        // flag here shows that the number format was applied before the display mode changed.
        connect(window.displayModeGroup->actions().at(0), &QAction::toggled, &window, [&](bool on) {
            events << QString("display system %1 omit separator %2")
                          .arg(on)
                          .arg(bool(QLocale().numberOptions() & QLocale::OmitGroupSeparator));
        });
        // Action 1 of the copy group is the user-data copy mode; behavCopyUserDataBox set to true
        // toggles it on.
        connect(window.copyModeGroup->actions().at(1), &QAction::toggled, &window,
                [&](bool on) { events << QString("copy %1").arg(on); });

        bool asked = false;
        // The handler checks that the dialog is a SettingsDialog parented to the window, sets
        // every option under test by object name, then accepts. Accepting sets the dialog's own
        // result so it agrees with the returned code.
        UserQuestions::setDialog([&](QDialog& dialog) {
            auto* settings = qobject_cast<SettingsDialog*>(&dialog);
            asked = settings && settings->parentWidget() == &window;
            setBox(dialog, "behavStatusDateTimeBox", true);
            setBox(dialog, "annexNotWatchBox", true);
            setBox(dialog, "behavAutoSpellCheckBox", false);
            setBox(dialog, "behavOmitGroupSeparatorBox", true);
            setBox(dialog, "behavDisplayUserDataBox", false);
            setBox(dialog, "behavCopyUserDataBox", true);
            setSpin(dialog, "thumbWidthSpin", 222);
            setSpin(dialog, "thumbHeightSpin", 111);
            setBox(dialog, "pdfRenderingBox", false);
            setSpin(dialog, "pdfDpiSpin", 123);
            dialog.accept();
            return int(QDialog::Accepted);
        });
        // Triggering the menu action, not calling settingsDialog, also proves the action is
        // connected to the dialog.
        window.settingsAction->trigger();
        QVERIFY(asked);

        // Only these four events appear, in this order. Time stamps and the image cache have no
        // signal spied here; their effects are checked directly below.
        QCOMPARE(events, QStringList({ "annex 1 skip 1", "spell 0", "display system 1 omit separator 1", "copy 1" }));
        QVERIFY(g_statusDateTime);
        QVERIFY(InputNormalizer::s_skipFileRef);
        QVERIFY(window.annexNotWatchAction->isChecked());
        QVERIFY(!window.autoSpellCheckAction->isChecked());
        QVERIFY(!g_spellChecker.isWorking());
        // With OmitGroupSeparator in the default locale, 1234567 prints as "1234567" with no
        // separators.
        QCOMPARE(QLocale().toString(1234567), QString("1234567"));
        QVERIFY(window.displayModeGroup->actions().at(0)->isChecked());
        QVERIFY(window.copyModeGroup->actions().at(1)->isChecked());
        // The thumbnail size, PDF rendering switch and DPI reach the shared image cache exactly as
        // entered: 222, 111, false, 123.
        ImageCache* cache = ImageCache::instance();
        QCOMPARE(cache->scaledWidth, 222);
        QCOMPARE(cache->scaledHeight, 111);
        QCOMPARE(cache->pdfRendering, false);
        QCOMPARE(cache->pdfDpi, 123);

        // A status line written now carries its time stamp.
        showStatus("после настроек");
        // The status text is polled until it shows up. The regular expression then requires the
        // last line to be exactly a four-digit year, month and day, hours:minutes:seconds with
        // milliseconds, " : " and the message.
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains(" : после настроек"));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} : после настроек$")
                    .match(window.statusEdit->toPlainText().split('\n').last())
                    .hasMatch());

        // Switching back: the group separator returns, spelling starts, skipping stops.
        UserQuestions::setDialog([&](QDialog& dialog) {
            setBox(dialog, "annexNotWatchBox", false);
            setBox(dialog, "behavAutoSpellCheckBox", true);
            setBox(dialog, "behavOmitGroupSeparatorBox", false);
            dialog.accept();
            return int(QDialog::Accepted);
        });
        // The second round changes only three boxes. Every other option keeps what the first round
        // stored, so only watching, spelling and the group separator flip back.
        window.settingsDialog();
        QVERIFY(!InputNormalizer::s_skipFileRef);
        QVERIFY(!window.annexNotWatchAction->isChecked());
        QVERIFY(window.autoSpellCheckAction->isChecked());
        VERDANO_TRY_VERIFY(g_spellChecker.isWorking()); // the dictionary loads on a worker
        QVERIFY(!(QLocale().numberOptions() & QLocale::OmitGroupSeparator));
    }

    // OK without changes re-checks the modes and reapplies the images, but
    // leaves spelling and watching alone; Cancel applies nothing.
    void settingsUnchangedOrCancelled_data()
    {
        // The OK row accepts with nothing touched; the Cancel row changes widgets and then
        // rejects.
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void settingsUnchangedOrCancelled()
    {
        QFETCH(bool, accept);
        MainWindow window;
        // The opposite of the stored modes (the user's form shown, the system's copied).
        QVERIFY(gst[Key::behavDisplayUserData].toBool());
        QVERIFY(!gst[Key::behavCopyUserData].toBool());
        window.displayModeGroup->actions().at(0)->setChecked(true);
        window.copyModeGroup->actions().at(1)->setChecked(true);
        // 33 by 44 differs from the stored thumb size, so an OK that reapplies the images visibly
        // resets it.
        ImageCache::instance()->setScaledSize(33, 44);
        // The spies must stay at zero in both rows: OK without changes does not toggle watching or
        // spelling.
        QSignalSpy annex(window.annexNotWatchAction, &QAction::toggled);
        QSignalSpy spell(window.autoSpellCheckAction, &QAction::toggled);
        UserQuestions::setDialog([&](QDialog& dialog) {
            if (accept) {
                dialog.accept();
                return int(QDialog::Accepted);
            }
            // In the Cancel row, changes made before rejecting must not be stored: annexNotWatch
            // stays false and the cached width stays 33.
            setBox(dialog, "annexNotWatchBox", true);
            setSpin(dialog, "thumbWidthSpin", 500);
            dialog.reject();
            return int(QDialog::Rejected);
        });
        window.settingsDialog();
        QCOMPARE(annex.count(), 0);
        QCOMPARE(spell.count(), 0);
        // The mode actions return to the stored defaults only when the dialog was accepted.
        QCOMPARE(window.displayModeGroup->actions().at(1)->isChecked(), accept);
        QCOMPARE(window.copyModeGroup->actions().at(0)->isChecked(), accept);
        QCOMPARE(ImageCache::instance()->scaledWidth, accept ? gst[Key::thumbWidth].toInt() : 33);
        QCOMPARE(ImageCache::instance()->scaledHeight, accept ? gst[Key::thumbHeight].toInt() : 44);
        QVERIFY(!gst[Key::annexNotWatch].toBool());
        QVERIFY(!InputNormalizer::s_skipFileRef);
    }

    // After OK the shown table is repainted with the new display settings.
    void settingsRepaintShownTable()
    {
        MainWindow window;
        PackHolder* holder = loadSample(window);
        QVERIFY(holder);
        NestTable* plots = holder->realChild("Plots");
        // Jumping to a cell of Plots shows that table, so tableModel(plots) is the model the
        // window repaints.
        window.activateIndex({ plots, 1, 1 });
        QSignalSpy repaint(window.modelViewBunch->tableModel(plots), &QAbstractItemModel::dataChanged);
        UserQuestions::setDialog([&](QDialog& dialog) {
            dialog.accept();
            return int(QDialog::Accepted);
        });
        window.settingsDialog();
        // The last dataChanged must span the whole table: for a table of n rows, from row 0 to row
        // n-1.
        QVERIFY(!repaint.isEmpty());
        const auto args = repaint.constLast();
        QCOMPARE(args.at(0).toModelIndex().row(), 0);
        QCOMPARE(args.at(1).toModelIndex().row(), plots->rowCount - 1);
        detach(window);
    }

    // Choosing the other display mode repaints the shown table at once.
    void displayModeRepaintsShownTable()
    {
        MainWindow window;
        PackHolder* holder = loadSample(window);
        QVERIFY(holder);
        NestTable* plots = holder->realChild("Plots");
        window.activateIndex({ plots, 1, 1 });
        QSignalSpy repaint(window.modelViewBunch->tableModel(plots), &QAbstractItemModel::dataChanged);
        QAction* other = nullptr;
        // The loop takes the last unchecked action in the group. Triggering an unchecked action of
        // an exclusive group checks it, switching the mode.
        for (QAction* action : window.displayModeGroup->actions()) {
            if (!action->isChecked())
                other = action;
        }
        QVERIFY(other);
        other->trigger();
        // As in settingsRepaintShownTable, the repaint covers every row, here without any dialog.
        QVERIFY(!repaint.isEmpty());
        const auto args = repaint.constLast();
        QCOMPARE(args.at(0).toModelIndex().row(), 0);
        QCOMPARE(args.at(1).toModelIndex().row(), plots->rowCount - 1);
        detach(window);
    }

    // The GUID answer holds for the file it was given for: a stored answer is honoured when the
    // file opens again, a save under another name asks anew, and a closed file takes it away.
    void guidAnswerFollowsTheFile()
    {
        // With this on, the answer is stored per file name, so it survives closing and reopening
        // the same file.
        mutableGst[Key::behavStoreGuidRegeneration] = true;
        int asked = 0;
        // Every dialog shown is counted, and a GUID box is answered by clicking the keep button.
        UserQuestions::setDialog([&](QDialog& dialog) {
            ++asked;
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (box) {
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == "Нет, не изменять")
                        b->click();
                }
            }
            return int(QDialog::Rejected);
        });
        MainWindow window;
        QVERIFY(loadSample(window));
        // The first check on the freshly loaded copy asks once.
        window.checkRegenerateGuids();
        QCOMPARE(asked, 1);
        detach(window);
        // Reopening the same copy finds the stored answer, so the count stays at 1.
        QVERIFY(loadSample(window));
        window.checkRegenerateGuids();
        QCOMPARE(asked, 1);

        // The save-as hook answers with copy.vdp, a file name that has no stored answer yet.
        UserQuestions::setSaveFileName([this](QWidget*, const QString&, const QString&, const QString&) {
            return path("copy.vdp");
        });
        const bool saved = window.saveAs();
        UserQuestions::setSaveFileName({});
        QVERIFY(saved);
        // After the save under a new name, the question is asked again: count 2.
        window.checkRegenerateGuids();
        QCOMPARE(asked, 2);

        // A new package after a close starts unanswered.
        UserQuestions::setPackStructure([](QWidget*, PackListControl*, int) { return 0; });
        window.closeFile();
        window.newFile();
        UserQuestions::setPackStructure({});
        NestTable* info = window.curHolder->realChild("GeneralInfo");
        // One row is appended to GeneralInfo before the check; the check then asks for the new
        // package, raising the count to 3.
        info->appendRows(1);
        window.checkRegenerateGuids();
        QCOMPARE(asked, 3);
        // The new package is marked unmodified before detaching.
        window.curHolder->setNotModified();
        detach(window);
    }

    // The spelling switch repaints the open form: its underlines come and go at once.
    void spellingSwitchRepaintsForm()
    {
        MainWindow window;
        PackHolder* holder = loadSample(window);
        QVERIFY(holder);
        NestTable* plots = holder->realChild("Plots");
        QVERIFY(plots);
        int address = -1;
        // Finds the column whose input control is named Address; the loop keeps the last match.
        for (int c = 0; c < plots->colCount; ++c) {
            if (plots->inputControl(c)->name == "Address")
                address = c;
        }
        QVERIFY(address >= 0);
        // The text contains words that the spell checker should underline.
        QVERIFY(plots->setData(0, address, "Московская обл., превед медвед"));

        window.show();
        // Grabbing the editor's pixels needs a window that is actually on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        window.activateIndex({ plots, 0, address });
        // toggleView switches between the window's views. Up to five calls are made until the
        // splitter's first widget is a form; a count of 1 then means the form is shown alone.
        for (int i = 0; i < 5 && !qobject_cast<MyFormView*>(window.splitter->widget(0)); ++i)
            window.toggleView();
        auto* form = qobject_cast<MyFormView*>(window.splitter->widget(0));
        QVERIFY(form);
        QCOMPARE(window.splitter->count(), 1);

        QPlainTextEdit* editor = nullptr;
        // Picks the form's editor that shows the written text; the last match wins.
        for (QPlainTextEdit* e : form->findChildren<QPlainTextEdit*>()) {
            if (e->toPlainText().contains("превед"))
                editor = e;
        }
        QVERIFY(editor);
        // Spelling is on by default: off first, to see the underlines come.
        window.autoSpellCheckAction->setChecked(false);
        QVERIFY(!g_spellChecker.isWorking());
        // The baseline is taken with spelling off, so any red in it comes from something other
        // than underlines.
        const int clean = redPixels(editor->viewport());

        window.autoSpellCheckAction->setChecked(true);
        // The dictionary the window started loading may still be on its way.
        VERDANO_TRY_VERIFY(g_spellChecker.isWorking());
        // More than 10 pixels above the baseline counts as underlines drawn, leaving slack for
        // antialiasing noise.
        VERDANO_TRY_VERIFY(redPixels(editor->viewport()) > clean + 10);
        saveScreenshot(&window, "spelling-on");
        QVERIFY(gst[Key::behavAutoSpellCheck].toBool());

        window.autoSpellCheckAction->setChecked(false);
        QVERIFY(!g_spellChecker.isWorking());
        // An exact return to the baseline, with no wait, shows the underlines are removed as soon
        // as the switch goes off.
        QCOMPARE(redPixels(editor->viewport()), clean);
        saveScreenshot(&window, "spelling-off");

        detach(window);
    }

    // Not watching attachments: a missing attached file no longer marks its cell.
    void attachmentWatchSwitch()
    {
        MainWindow window;
        PackHolder* holder = loadSample(window); // without its two PDF files
        QVERIFY(holder);
        NestTable* documents = holder->realChild("Documents");
        // The sample refers to attached PDF files that are not beside the copy, so Documents
        // starts invalid.
        QVERIFY(!documents->valid);
        AnnexWatcher* watcher = AnnexWatcher::instance();
        // Starting the watcher fills fileStates with the referenced files.
        watcher->startWatching(true, {});
        QVERIFY(!watcher->fileStates.isEmpty());

        // Turning watching off sets the skip flag, stores the setting, empties the watcher and
        // makes Documents valid again.
        window.annexNotWatchAction->setChecked(true);
        QVERIFY(InputNormalizer::s_skipFileRef);
        QVERIFY(gst[Key::annexNotWatch].toBool());
        QVERIFY(watcher->fileStates.isEmpty());
        QVERIFY(documents->valid);

        // Turning it back on reverses each of these effects.
        window.annexNotWatchAction->setChecked(false);
        QVERIFY(!InputNormalizer::s_skipFileRef);
        QVERIFY(!watcher->fileStates.isEmpty());
        QVERIFY(!documents->valid);
        detach(window);
    }

    void helpAddress_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("document");
        // Each row names an executable and the PDF expected beside it. Only the part before the
        // first dot is kept, so "Verdano.2.0.bin" gives "Verdano.pdf". '#', '?', "%20" and spaces
        // must stay literal in the path and must not be read as fragment, query or escape.
        QTest::newRow("plain") << "/opt/verdano/bin/Verdano" << "/opt/verdano/bin/Verdano.pdf";
        QTest::newRow("name with dots") << "/opt/v/Verdano.2.0.bin" << "/opt/v/Verdano.pdf";
        QTest::newRow("hash") << "/home/u/Проекты #2/Verdano" << "/home/u/Проекты #2/Verdano.pdf";
        QTest::newRow("question mark") << "/srv/why?/Verdano" << "/srv/why?/Verdano.pdf";
        QTest::newRow("percent") << "/srv/50%20off/Verdano" << "/srv/50%20off/Verdano.pdf";
        QTest::newRow("spaces") << "/home/u/My Apps/Verdano" << "/home/u/My Apps/Verdano.pdf";
    }
    void helpAddress()
    {
        QFETCH(QString, executable);
        QFETCH(QString, document);
        // The URL must be a plain local file URL with no query or fragment, mapping back to
        // exactly the expected path.
        const QUrl url = helpDocumentUrl(executable);
        QVERIFY(url.isValid());
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.scheme(), QString("file"));
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
        QCOMPARE(url.toLocalFile(), document);
        // What the desktop is handed reads back as the same file.
        QCOMPARE(QUrl(url.toString(QUrl::FullyEncoded)).toLocalFile(), document);
    }

    // The desktop is asked to open the PDF beside the program; no message either way.
    void helpOpensDocumentBesideProgram()
    {
        MainWindow window;
        UrlCatcher catcher;
        // Registering a handler for the file scheme catches the open request instead of launching
        // a viewer. It is unset right after, so later tests are unaffected.
        QDesktopServices::setUrlHandler("file", &catcher, "openUrl");
        window.helpAction->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 1);
        // The expected path is the program's folder plus the executable name up to its first dot
        // plus ".pdf". For example, an executable named "tst_x" gives "tst_x.pdf".
        const QString expected = QCoreApplication::applicationDirPath() + '/'
            + QFileInfo(QCoreApplication::applicationFilePath()).fileName().section('.', 0, 0) + ".pdf";
        QCOMPARE(catcher.urls.first().toLocalFile(), expected);
        // Help also answers to F1.
        QCOMPARE(window.helpAction->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void aboutBox()
    {
        MainWindow window;
        QString label;
        UserQuestions::setDialog([&](QDialog& dialog) {
            // The label is recorded only for an AboutDialog parented to the window; any other
            // dialog leaves it empty and fails the checks below.
            auto* about = qobject_cast<AboutDialog*>(&dialog);
            if (about && about->parentWidget() == &window)
                label = about->findChild<QLabel*>("aboutLabel")->text();
            return int(QDialog::Accepted);
        });
        window.aboutAction->trigger();
        // The label must carry the version text, and the "[%SV%]" placeholder must have been
        // replaced.
        QVERIFY(label.contains(softwareVersion(true)));
        QVERIFY(!label.contains("[%SV%]"));
    }

    // The jump to an error location, in either tree form; no location, no move.
    void activateIndex_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("plain tree") << false;
        QTest::newRow("grouped tree") << true;
    }
    void activateIndex()
    {
        QFETCH(bool, grouped);
        MainWindow window;
        // The tree form is chosen before loading, so the tree is built in that form.
        window.groupTreeAction->setChecked(grouped);
        PackHolder* holder = loadSample(window);
        QVERIFY(holder);
        NestTable* contours = holder->realChild("Plots")->nestedChild(1, "Contours");
        QVERIFY(contours);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, hangCeilingMs));
        const QModelIndex before = window.treeView->currentIndex();
        // Three locations that must not move the tree: no table, a negative row, and a negative
        // column.
        for (const MyIndex& none : { MyIndex { nullptr, 1, 1 }, MyIndex { contours, -1, 1 }, MyIndex { contours, 7, -1 } }) {
            window.activateIndex(none);
            QCOMPARE(window.treeView->currentIndex(), before);
        }

        // Row 7, column 1 are zero-based. The path uses one-based Row[8]/Cell[2], and the row
        // field shows 8.
        window.activateIndex({ contours, 7, 1 });
        QVERIFY(window.treeView->currentIndex().isValid());
        QVERIFY(window.treeView->currentIndex() != before);
        // The jump must select both the tree node and the table cell, and put the editor on that
        // cell.
        QVERIFY(window.treeView->selectionModel()->isSelected(window.treeView->currentIndex()));
        const QModelIndex cell = window.modelViewBunch->tableSelection(contours)->currentIndex();
        QCOMPARE(cell.row(), 7);
        QCOMPARE(cell.column(), 1);
        QVERIFY(window.modelViewBunch->tableSelection(contours)->isSelected(cell));
        int row = -1;
        int column = -1;
        QVERIFY(window.tableEditor->getCurrentRowColumn(&row, &column));
        QCOMPARE(row, 7);
        QCOMPARE(column, 1);
        // The stacked widget must show the editor page, not any other page.
        QCOMPARE(window.stackWidget->currentIndex(), int(MainWindow::EditorViewsPage));
        QCOMPARE(window.getCurrentTreeXPathWithRowCol(), contours->xmlPath(false) + "/Row[8]/Cell[2]");
        // The tool bar counts the rows of the table jumped into.
        QVERIFY(contours->rowCount > 8);
        // The row field shows the one-based row, and the count label reads " / " followed by the
        // table's row count.
        QCOMPARE(rowEdit(window)->text(), QString("8"));
        QCOMPARE(rowCountLabel(window)->text(), QString(" / %1").arg(contours->rowCount));
        detach(window);
    }

    // "Ещё..." of the forming options opens the forming page of the settings alone.
    void formingOptionsOpenSettingsPage()
    {
        MainWindow window;
        QStringList pages;
        // One handler serves two dialogs. For the PackTransformDialog it clicks moreButton; the
        // settings dialog opened by that click comes back through this handler, which records its
        // visible pages and its parent's class. The transform dialog is then rejected.
        UserQuestions::setDialog([&](QDialog& dialog) {
            if (qobject_cast<PackTransformDialog*>(&dialog)) {
                auto* more = dialog.findChild<QPushButton*>("moreButton");
                if (more && more->isEnabled())
                    more->click();
                dialog.reject();
                return int(QDialog::Rejected);
            }
            auto* list = dialog.findChild<QListWidget*>("listWidget");
            for (int i = 0; list && i < list->count(); ++i) {
                if (!list->isRowHidden(i))
                    pages << list->item(i)->text();
            }
            // The parent's class name shows that the settings opened over the options dialog
            // rather than over the main window.
            pages << dialog.parentWidget()->metaObject()->className();
            return int(QDialog::Rejected);
        });
        PackTransformDialog options(&window);
        // The options dialog is shown through UserQuestions::dialog, so the handler receives it.
        UserQuestions::dialog(options);
        // Exactly one settings page is visible, followed by the parent's class name.
        QCOMPARE(pages, QStringList({ "Формирование пакета", "PackTransformDialog" }));
    }

    // The question about GUIDs never changed: its two answers, its two wordings, and once per file.
    void guidQuestion_data()
    {
        QTest::addColumn<bool>("store");
        QTest::addColumn<bool>("regenerate");
        QTest::newRow("remembered per file, regenerate") << true << true;
        QTest::newRow("remembered per file, keep") << true << false;
        QTest::newRow("until closed, regenerate") << false << true;
        QTest::newRow("until closed, keep") << false << false;
    }
    void guidQuestion()
    {
        QFETCH(bool, store);
        QFETCH(bool, regenerate);
        MainWindow window;
        // The mode is set before loading; it changes both the question's wording and where the
        // answer is kept.
        mutableGst[Key::behavStoreGuidRegeneration] = store;
        PackHolder* holder = loadSample(window);
        QVERIFY(holder);
        NestTable* info = holder->realChild("GeneralInfo");
        const QString guid = info->data(0, 0).toString();
        QVERIFY(!guid.isEmpty());
        // The sample's GUIDs have never been regenerated, so the check must ask.
        QVERIFY(holder->hasNotRegeneratedGuids());

        QStringList texts;
        UserQuestions::setDialog([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            // Title, text and icon are recorded on one line, and each button's text with its role
            // on the next, so wording, icon and roles are compared in one assertion.
            texts << box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text() + ":" + QString::number(box->buttonRole(b));
            texts << buttons.join(',');
            for (QAbstractButton* b : box->buttons()) {
                // Clicking the chosen button closes the box with that button's result.
                if (b->text() == (regenerate ? "Да, сгенерировать" : "Нет, не изменять"))
                    b->click();
            }
            // Returns whatever result the click left in the box.
            return box->result();
        });
        window.checkRegenerateGuids();
        // The wording varies with the mode: the first phrase says since when the values have been
        // unchanged, the second says how long the answer is kept.
        const QString when = store ? "создания" : "загрузки";
        const QString kept = store ? "для данного файла" : "до закрытия файла";
        QCOMPARE(texts,
                 QStringList({ "Verdano|В пакете имеются поля GUID, значения которых не заданы или не изменены с момента "
                                   + when + ".\nВыбранное далее действие будет запомнено " + kept
                                   + ".\nСгенерировать новые значения полей GUID?|"
                                   + QString::number(QMessageBox::Warning),
                               QString("Да, сгенерировать:%1,Нет, не изменять:%2")
                                   .arg(QMessageBox::AcceptRole)
                                   .arg(QMessageBox::RejectRole) }));
        // The first GeneralInfo value changes only when regeneration was chosen.
        QCOMPARE(info->data(0, 0).toString() != guid, regenerate);
        QCOMPARE(holder->hasNotRegeneratedGuids(), !regenerate);
        // guidRegenerated is set after either answer, which settles the question for the open
        // file.
        QVERIFY(window.guidRegenerated);
        // The recent-files list records the answer for the file name only in the per-file mode.
        QCOMPARE(window.recentFilesManager.isGuidRegenerated(holder->fileName), store);

        // Settled: not asked again while the file stays open.
        texts.clear();
        window.checkRegenerateGuids();
        QVERIFY(texts.isEmpty());
        detach(window);
    }

    // A package whose GUIDs were all given new values asks nothing.
    void guidQuestionNotNeeded()
    {
        MainWindow window;
        PackHolder* holder = loadSample(window);
        QVERIFY(holder);
        // Once every GUID has a new value, there is nothing to ask about.
        holder->regenerateGuids();
        int asked = 0;
        UserQuestions::setDialog([&](QDialog&) {
            ++asked;
            return int(QDialog::Rejected);
        });
        window.checkRegenerateGuids();
        QCOMPARE(asked, 0);
        // After detaching, with no package open, the check still asks nothing.
        detach(window);
        window.checkRegenerateGuids();
        QCOMPARE(asked, 0);
    }

    // The load query through the chosen processor, into a native file that is
    // replaced only by a complete result.
    void loadQueryProcessor_data()
    {
        // procNum 0 or below runs the internal query. A number within the configured list picks
        // that processor. A number beyond it falls back to the last one, so 3 with two entries
        // runs "second".
        QTest::addColumn<int>("procNum");
        QTest::addColumn<QString>("ran"); // "internal" or the processor's name
        QTest::newRow("internal") << 0 << "internal";
        QTest::newRow("negative") << -2 << "internal";
        QTest::newRow("first") << 1 << "first";
        QTest::newRow("beyond the list: the last") << 3 << "second";
    }
    void loadQueryProcessor()
    {
        QFETCH(int, procNum);
        QFETCH(QString, ran);
        MainWindow window;
        mutableGst[Key::procNum] = procNum;
        // The window needs a package description for the transform; it is reset to nullptr before
        // the window is destroyed.
        window.curPack = samplePack();

        // A target made by the sample's own transform.
        const QString target = path("GKUZU_x_MP.xml");
        // The target comes from the sample's own transform query, so the internal load has real
        // data to read back.
        QVERIFY(InternalQueryExecutor::executeQuery(sampleFile(),
                                                    locateInResource("Queries/MezhevoiPlan", "MP_transform.xq"), target,
                                                    "UTF-8", true, true, false, { { "inputSoftwareVersion", "2.0.7" } }));
        // Each fake processor is a shell script. It writes its arguments to <name>.args and writes
        // a minimal Pack element to its third argument, the output file.
        for (const QString name : { "first", "second" }) {
            writeFile(path("bin/" + name),
                      QString("#!/bin/sh\necho \"$@\" > '%1'\nprintf '<Pack Name=\"MezhevoiPlan\"/>' > \"$3\"\n")
                          .arg(path(name + ".args"))
                          .toUtf8());
            // Without the owner's execute bit, the script could not be run as a processor.
            QFile::setPermissions(path("bin/" + name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        ExternalQueryExecutor::setSearchPath(path("bin"));
        QSettings settings;
        // The first entry uses the xmlCommand key and the second the command key; both pass three
        // arguments.
        settings.setValue("ExtProcs/ExtProc0/label", "Первый");
        settings.setValue("ExtProcs/ExtProc0/xmlCommand", "first %1 %2 %3");
        settings.setValue("ExtProcs/ExtProc1/label", "Второй");
        settings.setValue("ExtProcs/ExtProc1/command", "second %1 %2 %3");

        const QString native = path("x.vdp");
        QVERIFY(window.preTransform(target, native));
        VERDANO_TRY_VERIFY(
            window.statusEdit->toPlainText().contains("Преобразование выполнено успешно в файл: " + native));
        QString root;
        // Both the internal result and the scripts' output must have Pack as the root element,
        // with MezhevoiPlan as the second value read.
        QCOMPARE(readXmlRootName(native, &root), QString("Pack"));
        QCOMPARE(root, QString("MezhevoiPlan"));
        // Only the expected processor leaves an args file; the internal row leaves none.
        QCOMPARE(QFile::exists(path("first.args")), ran == "first");
        QCOMPARE(QFile::exists(path("second.args")), ran == "second");
        if (ran == "internal") {
            PackHolder holder(samplePack(), nullptr);
            QVERIFY(holder.load(native));
            // The internal load reproduces the sample: 3 plots, and 11 contours under plot 1.
            QCOMPARE(holder.realChild("Plots")->rowCount, 3);
            QCOMPARE(holder.realChild("Plots")->nestedChild(1, "Contours")->rowCount, 11);
        } else {
            // The processor received the load query's path first and the target second.
            const QString args = QString::fromUtf8(readFile(path(ran + ".args"))).trimmed();
            QCOMPARE(args.section(' ', 0, 0), locateInResource("Queries/MezhevoiPlan", "MP_load.xq"));
            QCOMPARE(args.section(' ', 1, 1), target);
        }
        // No file containing ".part" or "x.vdp." is left, so nothing written on the way remains
        // beside the native file.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter("x.vdp.").size(), 0);
        // Resets the package description assigned at the start before the window is destroyed.
        window.curPack = nullptr;
    }

    // A failing load query leaves an existing native file as it was, and no scraps beside it.
    void failedLoadQueryKeepsNativeFile()
    {
        MainWindow window;
        window.curPack = samplePack();
        mutableGst[Key::procNum] = 1;
        // This processor writes a truncated Pack element to the output, prints a message on
        // stderr, and exits with status 2.
        writeFile(path("bin/broken"), "#!/bin/sh\nprintf '<Pack Na' > \"$3\"\necho 'processor failed' >&2\nexit 2\n");
        QFile::setPermissions(path("bin/broken"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        QSettings().setValue("ExtProcs/ExtProc0/label", "Сломанный");
        QSettings().setValue("ExtProcs/ExtProc0/command", "broken %1 %2 %3");
        writeFile(path("t.xml"), "<MP/>");
        // An existing native file with known content, which the failed run must not touch.
        writeFile(path("t.vdp"), "<Pack Name=\"MezhevoiPlan\">старое</Pack>");

        QVERIFY(!window.preTransform(path("t.xml"), path("t.vdp")));
        // The file must be byte-for-byte identical to what was written before the run.
        QCOMPARE(readFile(path("t.vdp")), QString("<Pack Name=\"MezhevoiPlan\">старое</Pack>").toUtf8());
        // Only the two input files remain; bin is a directory and is not listed with QDir::Files.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "t.vdp", "t.xml" }));
        // The processor's stderr text reaches the status pane, and the success message never
        // appears.
        VERDANO_TRY_VERIFY(window.statusEdit->toPlainText().contains("processor failed"));
        QVERIFY(!window.statusEdit->toPlainText().contains("Преобразование выполнено успешно"));
        window.curPack = nullptr;
    }
};

// UrlCatcher and the test class declare Q_OBJECT inside this .cpp file, so the .moc include on the
// following line is required for them to build.
VERDANO_TEST_MAIN(TestMainWindowCommands)
#include "tst_mainwindowcommands.moc"
