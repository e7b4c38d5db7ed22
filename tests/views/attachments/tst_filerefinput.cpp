/*
 * Tests the file-reference cell editor MyFileRefEdit and its delegate: how the file chooser is
 * asked, how chosen files are brought into the package, and how losing focus while choosing is
 * kept from committing the cell. fakeChooser replaces the chooser through
 * MyFileRefEdit::s_chooseFiles: it records each call in g_calls, runs g_whileOpen as if the dialog
 * were open, and returns g_answer. init restores view and annex settings, resets the counter and
 * clears these globals, so every test starts from the same state.
 */
#include "annexfixture.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "viewsettings.h"

#include "annexrenamer.h"
#include "myfilerefedit.h"
#include "myfilerefeditdelegate.h"

#include <QFocusEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <functional>

namespace {

// One call to the chooser, with the arguments it received.
struct ChooserCall
{
    QString title;
    QString folder;
    QString filter;
    bool single = false;
};

QList<ChooserCall> g_calls;
QStringList g_answer;
// Runs inside the chooser call, so a test can send events while the dialog would be open; empty
// unless a test sets it.
std::function<void()> g_whileOpen;

QStringList fakeChooser(QWidget*, const QString& title, const QString& folder, const QString& filter, bool single)
{
    g_calls.append({ title, folder, filter, single });
    if (g_whileOpen)
        g_whileOpen();
    return g_answer;
}

} // namespace

class TestFileRefInput : public QObject
{
    Q_OBJECT

private slots:
    // Set once for all tests, so no real dialog ever opens.
    void initTestCase() { MyFileRefEdit::s_chooseFiles = fakeChooser; }

    void init()
    {
        ViewSettings::reset();
        resetAnnexSettings();
        AnnexRenamer::resetAnnexCounter();
        g_calls.clear();
        g_answer.clear();
        g_whileOpen = nullptr;
    }

    void chooserIsAskedRightly_data()
    {
        QTest::addColumn<bool>("single");
        QTest::newRow("one-row table") << true;
        QTest::newRow("other tables") << false;
    }

    void chooserIsAskedRightly()
    {
        QFETCH(bool, single);
        PackageFolder package;
        MyFileRefEditDelegate delegate;
        delegate.singleFile = single;
        QStandardItemModel model(1, 1);
        QWidget parent;
        auto* edit = static_cast<MyFileRefEdit*>(delegate.createEditor(&parent, {}, model.index(0, 0)));
        QCOMPARE(edit->button()->text(), QStringLiteral(".."));
        // The Down arrow on an empty field opens the chooser once; the delegate's single flag
        // reaches it unchanged and the start folder is the package folder.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(g_calls.size(), 1);
        QCOMPARE(g_calls.first().single, single);
        QCOMPARE(g_calls.first().title, QStringLiteral("Выбор прилагаемых файлов"));
        QCOMPARE(g_calls.first().filter, QStringLiteral("Все файлы (*)"));
        QCOMPARE(QDir(g_calls.first().folder).canonicalPath(), package.path());

        // A filled field opens nothing on the arrows.
        edit->setText(QStringLiteral("a.pdf"));
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(g_calls.size(), 1);
    }

    void severalFilesGiveExtraRows()
    {
        PackageFolder package;
        QStringList outside;
        for (const char* name : { "план.pdf", "схема.png", "акт.doc" }) {
            outside << package.outside(QString::fromUtf8(name));
            writeFile(outside.last(), QByteArray(name));
        }
        // The chooser returns three outside files: the first fills the cell and the other two are
        // reported through hasExtraFiles.
        g_answer = outside;

        MyFileRefEditDelegate delegate;
        QStandardItemModel model(1, 1);
        const QModelIndex index = model.index(0, 0);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = static_cast<MyFileRefEdit*>(delegate.createEditor(&window, {}, index));
        layout->addWidget(edit);
        // The delegate filters the editor's events, and that is where a focus-out is swallowed
        // while choosing.
        edit->installEventFilter(&delegate);
        delegate.setEditorData(edit, index);
        window.show();
        window.activateWindow();
        edit->setFocus();
        VERDANO_TRY_VERIFY(edit->hasFocus());

        QSignalSpy extra(&delegate, &MyFileRefEditDelegate::hasExtraFiles);
        QSignalSpy commits(&delegate, &QAbstractItemDelegate::commitData);
        // While the chooser is open the editor loses the focus: no commit.
        bool swallowed = false;
        // A focus-out sent while the chooser runs must be consumed, so the delegate does not
        // commit a half-chosen value.
        g_whileOpen = [&] {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            swallowed = QApplication::sendEvent(edit, &out);
        };
        QTest::mouseClick(edit->button(), Qt::LeftButton);
        QVERIFY(swallowed);
        QVERIFY(!edit->isSelecting());

        QCOMPARE(edit->text(), QStringLiteral("план.pdf"));
        // Each chosen file is copied into the package under its own name, since the settings init
        // restores keep names.
        QCOMPARE(readFile(package.file(QStringLiteral("план.pdf"))), QByteArray("план.pdf"));
        QCOMPARE(extra.count(), 1);
        const QStringList rest = extra.first().first().toStringList();
        QCOMPARE(rest.size(), 2);
        QCOMPARE(QFileInfo(rest.at(0)).fileName(), QStringLiteral("схема.png"));
        QVERIFY(QFileInfo::exists(package.file(QStringLiteral("акт.doc"))));
        // The editor let go of the focus, so the cell was committed once.
        QCOMPARE(commits.count(), 1);
        delegate.setModelData(edit, &model, index);
        QCOMPARE(model.data(index).toString(), QStringLiteral("план.pdf"));
    }

    void focusOutWhileChoosingIsSwallowed()
    {
        PackageFolder package;
        MyFileRefEditDelegate delegate;
        QStandardItemModel model(1, 1);
        QWidget parent;
        auto* edit = static_cast<MyFileRefEdit*>(delegate.createEditor(&parent, {}, model.index(0, 0)));
        edit->installEventFilter(&delegate);
        QSignalSpy commits(&delegate, &QAbstractItemDelegate::commitData);
        bool swallowed = false;
        g_whileOpen = [&] {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            // Calls eventFilter directly rather than sending the event, so the editor need not be
            // shown.
            swallowed = delegate.eventFilter(edit, &out);
        };
        // g_answer is empty, so the chooser returns nothing and the choice counts as cancelled.
        edit->selectFile();
        QVERIFY(swallowed);
        QCOMPARE(commits.count(), 0);
        // Cancelled: nothing changed, and focus loss is handled as usual again.
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!edit->isSelecting());
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // Once selecting is over, focus-out passes through the filter again and it returns false.
        QVERIFY(!delegate.eventFilter(edit, &out));
    }

    void oneFileInsideThePackageKeepsItsPlace()
    {
        PackageFolder package;
        writeFile(package.file(QStringLiteral("docs/акт.pdf")), "a");
        g_answer = QStringList { package.file(QStringLiteral("docs/акт.pdf")) };
        MyFileRefEdit edit;
        QSignalSpy extra(&edit, &MyFileRefEdit::hasExtraFiles);
        edit.selectFile();
        // A single file already inside the package is neither copied nor renamed: the field shows
        // its path relative to the package and no extra files are reported.
        QCOMPARE(edit.text(), QStringLiteral("docs/акт.pdf"));
        QCOMPARE(extra.count(), 0);
        // A picture of the editor is saved only when this environment variable names a folder.
        const QString dir = qEnvironmentVariable("VERDANO_SHOT_DIR");
        if (!dir.isEmpty()) {
            edit.resize(300, 24);
            QVERIFY(edit.grab().save(dir + QStringLiteral("/file-edit.png")));
        }
    }
};

VERDANO_TEST_MAIN(TestFileRefInput)
#include "tst_filerefinput.moc"
