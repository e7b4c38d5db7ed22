/*
 * Exercises the structure-choice dialog against the shipped two-entry pack list. Each test builds
 * a dialog over a list, finds its combo box and description box by child lookup, and checks the
 * shown index, the tip text, completion and the value exec() returns. Modal runs go through
 * runWith. It queues the user's steps on the event loop before exec() starts, and it forces the
 * dialog shut after hangCeilingMs, so a hung dialog fails the test instead of blocking it. The
 * shared list is read once and kept alive for the whole run, so every test sees the two structures
 * that initTestCase counted.
 */
#include "keepalive.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "packstructdialog.h"
#include "resourcepaths.h"
#include "screenshot.h"
#include "testenvironment.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The pack list shipped with the program: "Межевой план", then "Акт обследования".
PackListControl* samplePackList()
{
    // Built on the first call and shared by every later test. Resource paths are initialised
    // before the first read, and keepAlive holds the list beyond any single dialog.
    static PackListControl* list = nullptr;
    if (!list) {
        initGlobalResourcePaths();
        list = keepAlive(new PackListControl(nullptr));
        list->readFromXmlFile(QStringLiteral("Verdano"));
    }
    return list;
}

QComboBox* combo(PackStructDialog& dialog)
{
    // Looked up by object name. If the combo is renamed in the dialog, this returns null and each
    // test crashes at its first use.
    return dialog.findChild<QComboBox*>("packStructCombo");
}

QString description(PackStructDialog& dialog)
{
    // Takes the first plain text edit among the dialog's children, which the tests treat as the
    // description box.
    return dialog.findChild<QPlainTextEdit*>()->toPlainText();
}

// Types text the way a keyboard does, Cyrillic included.
void typeText(QWidget* widget, const QString& text)
{
    // Each character goes as its own click with Qt::Key_unknown and the character as event text.
    // The widget receives the text without needing a key code for Cyrillic letters.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs the dialog modally while a queued step plays the user's part; a dialog
// the step left open is closed after a while and reported as -2.
int runWith(PackStructDialog& dialog, const std::function<void()>& user)
{
    // Captured by reference in the timeout lambda. Both lambdas run inside dialog.exec(), while
    // this frame is still alive.
    bool leftOpen = false;
    // A zero-delay timer fires only once exec() is running its event loop, so the user's steps act
    // on the modal dialog while it is shown.
    QTimer::singleShot(0, &dialog, user);
    // Tied to the dialog as context, so the timer goes away with it. If the dialog is still
    // visible at the ceiling, it is marked as left open and rejected, so exec() returns.
    QTimer::singleShot(hangCeilingMs, &dialog, [&] {
        leftOpen = dialog.isVisible();
        dialog.reject();
    });
    const int result = dialog.exec();
    // -2 cannot be mistaken for the 1 and -1 that the tests expect from exec().
    return leftOpen ? -2 : result;
}

} // namespace

class TestPackStructDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installQtRussian();
        // Every data row below assumes exactly two structures, so this check guards against a
        // changed sample list.
        QCOMPARE(samplePackList()->realChildren.size(), 2);
    }

    // The rows cover values below, at, and past both ends. An index under zero shows the first
    // structure, and 2 or more shows the last.
    void indexIsClamped_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("tip");
        const QString first = "Межевой план при образовании земельных участков (учебная структура)";
        const QString second = "Акт обследования объекта недвижимости (учебная структура)";
        QTest::newRow("negative") << -5 << 0 << first;
        QTest::newRow("first") << 0 << 0 << first;
        QTest::newRow("last") << 1 << 1 << second;
        QTest::newRow("count") << 2 << 1 << second;
        QTest::newRow("far beyond") << 40 << 1 << second;
    }

    void indexIsClamped()
    {
        QFETCH(int, index);
        QFETCH(int, expected);
        QFETCH(QString, tip);
        PackStructDialog dialog(nullptr, samplePackList(), index);
        QCOMPARE(combo(dialog)->count(), 2);
        QCOMPARE(combo(dialog)->itemText(0), QString("Межевой план"));
        QCOMPARE(combo(dialog)->itemText(1), QString("Акт обследования"));
        QCOMPARE(combo(dialog)->currentIndex(), expected);
        QCOMPARE(description(dialog), tip);
        // The dialog must also keep a minimum size of at least 400 by 200.
        QVERIFY(dialog.minimumWidth() >= 400 && dialog.minimumHeight() >= 200);
    }

    // Named like every other window of the program, not after its settings store.
    void titleIsTheProgramName()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        QCOMPARE(dialog.windowTitle(), QString("Verdano"));
    }

    void choosingShowsTheTip()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        // Setting the index in code must update the description too, not only a choice made by the
        // user.
        combo(dialog)->setCurrentIndex(1);
        QCOMPARE(description(dialog), QString("Акт обследования объекта недвижимости (учебная структура)"));
    }

    void completionIgnoresCaseAndNeverAddsItems()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        // A completion popup appears only for a shown and exposed window, so the dialog is shown
        // first.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, hangCeilingMs));
        QComboBox* box = combo(dialog);
        QCompleter* completer = box->completer();
        QVERIFY(completer);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);

        box->lineEdit()->setFocus();
        box->lineEdit()->clear();
        typeText(box->lineEdit(), "акт");
        VERDANO_TRY_VERIFY(completer->popup()->isVisible());
        // Lower-case "акт" matches only "Акт обследования", which shows that completion ignores
        // case.
        QCOMPARE(completer->completionCount(), 1);
        QCOMPARE(completer->currentCompletion(), QString("Акт обследования"));
        // Choosing the match selects that structure.
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(description(dialog), QString("Акт обследования объекта недвижимости (учебная структура)"));

        // Text that names no structure adds nothing and leaves the choice alone.
        box->lineEdit()->selectAll();
        typeText(box->lineEdit(), "Неизвестная структура");
        // An editable QComboBox normally inserts unknown text as a new item on Return. The dialog
        // must keep the count at two and put the chosen label back.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(box->currentText(), QString("Акт обследования"));
    }

    void returnAcceptsTheCurrentStructure()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        const int result = runWith(dialog, [&] {
            combo(dialog)->setCurrentIndex(1);
            // The key goes to the dialog itself, not to the combo, so acceptance comes from the
            // dialog's own handling of Return.
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QCOMPARE(result, 1);
    }

    void typedLabelAndReturnAccepts()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        const int result = runWith(dialog, [&] {
            QLineEdit* edit = combo(dialog)->lineEdit();
            edit->setFocus();
            edit->selectAll();
            typeText(edit, "акт обследования");
            // The popup is hidden first so that it does not take the Return, which then reaches
            // the line edit and the dialog.
            combo(dialog)->completer()->popup()->hide();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(result, 1);
    }

    void buttonAccepts()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 1);
        // Takes the first push button among the dialog's children as the accept button.
        const int result = runWith(dialog, [&] { dialog.findChild<QPushButton*>()->click(); });
        QCOMPARE(result, 1);
    }

    void escapeReturnsMinusOne()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        const int result = runWith(dialog, [&] {
            combo(dialog)->setCurrentIndex(1);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        // Escape rejects even after a choice was made. On reject, exec() here yields -1, not 0.
        QCOMPARE(result, -1);
    }

    void structureWithoutTipShowsNothing()
    {
        // A hand-built list. Each PackControl is created with the list as parent, and only the
        // first one gets a tip.
        auto* list = keepAlive(new PackListControl(nullptr));
        auto* first = new PackControl(list);
        first->name = "One";
        first->label = "Первая";
        first->tip = "Есть описание";
        auto* second = new PackControl(list);
        second->name = "Two";
        second->label = "Вторая";
        PackStructDialog dialog(nullptr, list, 0);
        QCOMPARE(description(dialog), QString("Есть описание"));
        combo(dialog)->setCurrentIndex(1);
        // Switching to the structure without a tip must clear the text rather than leave the
        // previous tip shown.
        QCOMPARE(description(dialog), QString());
    }

    void emptyListReturnsMinusOne()
    {
        auto* list = keepAlive(new PackListControl(nullptr));
        // Index 0 on an empty list must not fail, and the accept button is disabled instead.
        PackStructDialog dialog(nullptr, list, 0);
        QCOMPARE(combo(dialog)->count(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>()->isEnabled());
        const int result = runWith(dialog, [&] {
            // Return has nothing to accept, so the dialog stays open and only Escape ends it, with
            // -1.
            QTest::keyClick(&dialog, Qt::Key_Return); // nothing to accept
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(result, -1);
    }

    void screenshot()
    {
        PackStructDialog dialog(nullptr, samplePackList(), 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, hangCeilingMs));
        // Two images are saved: the dialog at rest, and the completer popup after two letters are
        // typed.
        saveScreenshot(&dialog, "packstruct");
        QLineEdit* edit = combo(dialog)->lineEdit();
        edit->setFocus();
        edit->clear();
        typeText(edit, "ме");
        VERDANO_TRY_VERIFY(combo(dialog)->completer()->popup()->isVisible());
        saveScreenshot(combo(dialog)->completer()->popup(), "packstruct-completer");
    }
};

VERDANO_TEST_MAIN(TestPackStructDialog)
#include "tst_packstructdialog.moc"
