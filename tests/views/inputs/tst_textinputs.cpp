/*
 * Qt Test cases for the project's text inputs. They cover the validator that tidies whitespace and
 * checks an optional pattern, MyLineEdit and its refusal messages, OneLineEdit's single-line
 * rules, MyTextEdit, the three editor delegates, wave underlining from the spell checker, and
 * TimerBlockFilter. Table tests build a TableWindow, wait for it to become active, open a cell
 * editor through the view and then drive it with key events. initTestCase puts a display settings
 * group with sizeMultiLines 3 into the global settings, and the multi-line height test relies on
 * that value. Messages shown to the user are read back from the StatusCollector singleton.
 */
#include "globalsettings.h"
#include "mylineedit.h"
#include "mylineeditdelegate.h"
#include "mytextedit.h"
#include "mytexteditdelegate.h"
#include "mytextvalidator.h"
#include "names.h"
#include "onelineedit.h"
#include "onelineeditdelegate.h"
#include "settingsgroup.h"
#include "spellchecker.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "timerblockfilter.h"

#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimerEvent>

// Registers the enum so QTest::addColumn and QFETCH can carry validator states in the data tables.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

// A window with a table over a small model and a second widget to take the focus.
struct TableWindow
{
    // The window owns the view and the second line edit through the layout, so neither raw pointer
    // below is deleted by hand.
    QWidget window;
    // Two rows and two columns give the cells (0,0) to (1,1) that the table tests edit.
    QStandardItemModel model { 2, 2 };
    QTableView* view;
    // Second focusable widget: moving focus here makes the open cell editor lose focus, which is
    // what the focus-out commit test needs.
    QLineEdit* other;

    explicit TableWindow(QAbstractItemDelegate* delegate)
    {
        auto* layout = new QHBoxLayout(&window);
        view = new QTableView;
        view->setModel(&model);
        // setItemDelegate does not take ownership, so the delegate is reparented to the view on
        // the next line and is destroyed with the window.
        view->setItemDelegate(delegate);
        delegate->setParent(view);
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        window.resize(500, 200);
        window.show();
        // Keyboard focus only reaches a widget in the active window; tests still wait with
        // qWaitForWindowActive before typing.
        QApplication::setActiveWindow(&window);
    }

    // Opens the cell's editor and gives it the focus.
    template <typename Editor> Editor* edit(int row, int column)
    {
        const QModelIndex index = model.index(row, column);
        view->setCurrentIndex(index);
        // edit() opens the delegate's editor as a child of the view.
        view->edit(index);
        // The editor is looked up first as the index widget, then among the view's descendants; a
        // wrong type gives null, which callers check with QVERIFY.
        auto* editor = view->indexWidget(index) ? qobject_cast<Editor*>(view->indexWidget(index)) : nullptr;
        if (!editor)
            editor = view->findChild<Editor*>();
        if (editor)
            editor->setFocus();
        return editor;
    }
};

// Collects (start, length) of the wave-underlined ranges in the first block's layout formats, the
// marks left for misspelt words. Only the first block is read, so callers use one-line text.
QList<QPair<int, int>> underlined(QPlainTextEdit& edit)
{
    QList<QPair<int, int>> result;
    for (const QTextLayout::FormatRange& r : edit.document()->firstBlock().layout()->formats()) {
        if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            result << qMakePair(r.start, r.length);
    }
    return result;
}

} // namespace

class TestTextInputs : public QObject
{
    Q_OBJECT

private:
    // Holds the user dictionary file, so the spell-check test writes only into a directory removed
    // with the test object.
    QTemporaryDir m_dir;

private slots:
    // Runs once before every test slot; the multi-line height test expects the three-line default
    // set here.
    void initTestCase()
    {
        SettingsGroup display(Key::DisplaySettings);
        display.addKey(Key::sizeMultiLines, 3);
        mutableGst.addGroup(display);
    }

    // Each row gives the pattern, the text and cursor before validate, the text and cursor it must
    // leave, and the state. For example, in "ab   cd" with the cursor at 4, inside the run of
    // three spaces, the run becomes one space and the cursor lands right after it at 3.
    void validate_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("outPos");
        QTest::addColumn<QValidator::State>("state");
        const auto A = QValidator::Acceptable;
        const auto I = QValidator::Intermediate;
        const auto X = QValidator::Invalid;
        QTest::newRow("empty") << "" << "" << 0 << "" << 0 << A;
        QTest::newRow("only a space") << "" << " " << 1 << "" << 0 << A;
        QTest::newRow("leading spaces") << "" << "  a" << 3 << "a" << 1 << A;
        QTest::newRow("double space") << "" << "a  bc" << 3 << "a bc" << 2 << A;
        QTest::newRow("cursor past the simplified end") << "" << "a  b" << 3 << "a b" << 3 << A;
        QTest::newRow("cursor inside a run") << "" << "ab   cd" << 4 << "ab cd" << 3 << A;
        QTest::newRow("cursor at start") << "" << " ab" << 0 << "ab" << 0 << A;
        QTest::newRow("tab becomes space") << "" << "a\tb" << 3 << "a b" << 3 << A;
        // A single trailing space is kept as Intermediate while no pattern is set, so a word can
        // still be continued; a trailing tab is dropped instead.
        QTest::newRow("trailing space") << "" << "word " << 5 << "word " << 5 << I;
        QTest::newRow("trailing spaces") << "" << "word   " << 7 << "word " << 5 << I;
        QTest::newRow("trailing tab") << "" << "word\t" << 5 << "word" << 4 << A;
        // ".*" counts as no pattern, so the trailing space stays Intermediate just as with an
        // empty one.
        QTest::newRow("pattern .* is not applied") << ".*" << "word " << 5 << "word " << 5 << I;
        QTest::newRow("pattern matches") << "\\d{4}" << "1234" << 4 << "1234" << 4 << A;
        QTest::newRow("pattern prefix") << "\\d{4}" << "12" << 2 << "12" << 2 << I;
        QTest::newRow("pattern refuses") << "\\d{4}" << "12a" << 3 << "12a" << 3 << X;
        // With a pattern set, a trailing space is dropped before matching, whereas an inner space
        // stays and makes the text Invalid.
        QTest::newRow("space dropped for the pattern") << "\\d+" << "12 " << 3 << "12" << 2 << A;
        QTest::newRow("inner space refused") << "\\d+" << "12 3" << 4 << "12 3" << 4 << X;
    }

    void validate()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, input);
        QFETCH(int, pos);
        QFETCH(QValidator::State, state);
        QFETCH(QString, output);
        QFETCH(int, outPos);
        MyTextValidator validator { QRegExp(pattern) };
        // validate edits input and pos through its reference arguments, so the two compares that
        // follow check those edits.
        QCOMPARE(validator.validate(input, pos), state);
        QCOMPARE(input, output);
        QCOMPARE(pos, outPos);
    }

    // Unlike validate, fixup also removes the last trailing space, leaving fully simplified text.
    void fixupSimplifies()
    {
        MyTextValidator validator;
        QString text = "  a \t b ";
        validator.fixup(text);
        QCOMPARE(text, QString("a b"));
    }

    // Leading spaces are dropped and inner runs collapse while typing; one trailing space stays
    // but is not acceptable, and Return makes QLineEdit run fixup on it.
    void typingCollapsesSpaces()
    {
        MyLineEdit edit { QRegExp() };
        QTest::keyClicks(&edit, "  two   words");
        QCOMPARE(edit.text(), QString("two words"));
        QCOMPARE(edit.cursorPosition(), edit.text().size());
        QTest::keyClicks(&edit, " ");
        QCOMPARE(edit.text(), QString("two words "));
        QVERIFY(!edit.hasAcceptableInput());
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), QString("two words"));
    }

    // With a pattern, the typed trailing space is dropped at once and the cursor stays after the
    // digits.
    void typingDigitsAndASpace()
    {
        MyLineEdit edit { QRegExp("\\d+") };
        QTest::keyClicks(&edit, "12 ");
        QCOMPARE(edit.text(), QString("12"));
        QCOMPARE(edit.cursorPosition(), 2);
    }

    // A character the pattern refuses is told with the field's own hint, or with the
    // pattern when the field gives none; Return over text the pattern does not take
    // yet says so. Spaces the text only tidies away, and text without a pattern,
    // are not told.
    void refusedCharacterTold_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("told");
        // Typing "123-456-78 01": the space comes where the third block needs a digit and is
        // refused, "0" completes the block, then "1" comes where the pattern wants "-" and is
        // refused, giving the two messages in that order.
        const QString snils = "\\d{3}-\\d{3}-\\d{3} \\d{2}";
        const QString snilsHint = "Страховой номер в виде 000-000-000 00";
        QTest::newRow("space in a block of digits")
            << snils << "" << "123-456-78 01" << "123-456-780"
            << QStringList({ "Пробел не принят. Шаблон поля: " + snils, "Символ «1» не принят. Шаблон поля: " + snils });
        QTest::newRow("space in a block of digits, hint")
            << snils << snilsHint << "123-456-78 01" << "123-456-780"
            << QStringList({ "Пробел не принят. " + snilsHint, "Символ «1» не принят. " + snilsHint });
        QTest::newRow("letter") << ":ЗУ\\d+" << "" << ":ЗУx1" << ":ЗУ1"
                                << QStringList("Символ «x» не принят. Шаблон поля: :ЗУ\\d+");
        QTest::newRow("letter, hint") << ":ЗУ\\d+" << "Например :ЗУ1" << ":ЗУx1" << ":ЗУ1"
                                      << QStringList("Символ «x» не принят. Например :ЗУ1");
        // A "\r" in the typed text stands for the Return key in the test below; Return on an
        // Intermediate prefix gives the "допишите или исправьте" message, naming the hint in
        // parentheses when one is set.
        QTest::newRow("half typed, Return") << ":ЗУ\\d+" << "" << ":ЗУ\r" << ":ЗУ"
                                            << QStringList("«:ЗУ» не соответствует шаблону :ЗУ\\d+: допишите или исправьте");
        QTest::newRow("half typed, Return, hint")
            << "\\d{2}:\\d{2}:\\d{6,7}:\\d+" << "Например 77:01:0001001:1234" << "77:01\r" << "77:01"
            << QStringList("«77:01» не соответствует полю (Например 77:01:0001001:1234): допишите или исправьте");
        QTest::newRow("whole, Return") << ":ЗУ\\d+" << "Например :ЗУ1" << ":ЗУ12\r" << ":ЗУ12" << QStringList();
        QTest::newRow("double space tidied") << "[а-я ]+" << "" << "два  слова" << "два слова" << QStringList();
        QTest::newRow("no pattern") << "" << "Любой текст" << "  два   слова\r" << "два слова" << QStringList();
    }

    void refusedCharacterTold()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, hint);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, told);
        MyLineEdit edit { QRegExp(pattern) };
        edit.setPatternHint(hint);
        // Clearing the singleton keeps messages from earlier rows out of this row's comparison.
        StatusCollector::instance().clear();
        // Each character is sent as its own key event, as a user would type it; space gets
        // Key_Space, and other characters reach the edit through the event text alone with
        // Key_unknown.
        for (const QChar c : typed) {
            if (c == QLatin1Char('\r'))
                QTest::keyClick(&edit, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, &edit, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown,
                    QString(c), Qt::NoModifier);
        }
        QCOMPARE(edit.text(), shown);
        QCOMPARE(StatusCollector::instance().lines(), told);
    }

    // Leaving the cell commits even a half-typed value; Enter does not.
    void focusOutCommitsWhatEnterRefuses()
    {
        TableWindow w(new MyLineEditDelegate(QRegExp("\\d{4}")));
        QVERIFY(QTest::qWaitForWindowActive(&w.window, hangCeilingMs));
        // The value is set before the editor opens, so setEditorData loads it into the editor.
        w.model.setData(w.model.index(0, 0), "5678");
        auto* editor = w.edit<MyLineEdit>(0, 0);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("5678"));
        editor->selectAll();
        // "12" is only a prefix of \d{4}, so it is Intermediate and the Return that follows is
        // refused.
        QTest::keyClicks(editor, "12");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits Enter queued
        QCOMPARE(w.model.data(w.model.index(0, 0)).toString(), QString("5678"));
        QCOMPARE(editor->text(), QString("12"));
        w.other->setFocus();
        VERDANO_TRY_COMPARE(w.model.data(w.model.index(0, 0)).toString(), QString("12"));
    }

    // Return on text that fixup can make acceptable commits the tidied text: "new  text " reaches
    // the model as "new text".
    void enterCommitsAcceptableText()
    {
        TableWindow w(new MyLineEditDelegate(QRegExp()));
        QVERIFY(QTest::qWaitForWindowActive(&w.window, hangCeilingMs));
        auto* editor = w.edit<MyLineEdit>(1, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, "new  text ");
        QTest::keyClick(editor, Qt::Key_Return);
        VERDANO_TRY_COMPARE(w.model.data(w.model.index(1, 1)).toString(), QString("new text")); // committed queued
    }

    void delegateRoundTrip_data()
    {
        QTest::addColumn<int>("kind");
        // 0, 1 and 2 pick MyLineEditDelegate, OneLineEditDelegate and MyTextEditDelegate in
        // delegateRoundTrip.
        QTest::newRow("line") << 0;
        QTest::newRow("one line") << 1;
        QTest::newRow("multi line") << 2;
    }

    void delegateRoundTrip()
    {
        QFETCH(int, kind);
        QStyledItemDelegate* delegate = kind == 0 ? static_cast<QStyledItemDelegate*>(new MyLineEditDelegate(QRegExp()))
            : kind == 1                           ? static_cast<QStyledItemDelegate*>(new OneLineEditDelegate)
                                                  : static_cast<QStyledItemDelegate*>(new MyTextEditDelegate);
        // The delegate is heap-allocated and unparented here, so this pointer deletes it when the
        // test ends.
        std::unique_ptr<QStyledItemDelegate> owner(delegate);
        QStandardItemModel model(1, 1);
        const QModelIndex index = model.index(0, 0);
        model.setData(index, "было");
        QFont bold;
        bold.setBold(true);
        model.setData(index, bold, Qt::FontRole);

        QWidget parent;
        QStyleOptionViewItem option;
        option.rect = QRect(3, 4, 150, 22);
        // The editors are held in unique_ptrs declared after parent, so they are destroyed first
        // and parent does not delete them again.
        std::unique_ptr<QWidget> editor(delegate->createEditor(&parent, option, index));
        QCOMPARE(editor->parentWidget(), &parent);
        // The bold font set in the cell's FontRole must reach the editor.
        QVERIFY(editor->font().bold());
        delegate->updateEditorGeometry(editor.get(), option, index);
        QCOMPARE(editor->geometry(), option.rect);
        delegate->setEditorData(editor.get(), index);
        // Reading the editor's user property lets the same round trip work for each editor type,
        // whatever property holds its text.
        const QByteArray user = editor->metaObject()->userProperty().name();
        QCOMPARE(editor->property(user).toString(), QString("было"));
        editor->setProperty(user, "стало");
        delegate->setModelData(editor.get(), &model, index);
        QCOMPARE(model.data(index, Qt::EditRole), QVariant("стало"));

        // With the font role cleared, a new editor must get the default font rather than the bold
        // one.
        model.setData(index, QVariant(), Qt::FontRole);
        std::unique_ptr<QWidget> plain(delegate->createEditor(&parent, option, index));
        QCOMPARE(plain->font(), QFont());
    }

    // As a cell editor the one-line edit may grow to the cell's height, unlike its Fixed vertical
    // policy when used alone.
    void oneLineDelegateFillsTheCell()
    {
        OneLineEditDelegate delegate;
        QStandardItemModel model(1, 1);
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
        QCOMPARE(editor->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(editor->maximumHeight(), QWIDGETSIZE_MAX);
    }

    // Space is not inserted at the start or after a space; before an existing space the cursor
    // just steps over it; inside a word it splits the word. For example "abcd" at 2 gives "ab cd"
    // with the cursor at 3.
    void oneLineSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("resultCursor");
        QTest::newRow("at start") << "ab" << 0 << "ab" << 0;
        QTest::newRow("after a space") << "ab cd" << 3 << "ab cd" << 3;
        QTest::newRow("before an inner space") << "ab cd" << 2 << "ab cd" << 3;
        QTest::newRow("before the last space") << "ab " << 2 << "ab  " << 3;
        QTest::newRow("after a word") << "abcd" << 2 << "ab cd" << 3;
    }

    void oneLineSpaces()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        OneLineEdit edit;
        edit.setPlainText(text);
        QTextCursor c = edit.textCursor();
        c.setPosition(cursor);
        edit.setTextCursor(c);
        QFETCH(QString, result);
        QFETCH(int, resultCursor);
        QTest::keyClick(&edit, Qt::Key_Space);
        QCOMPARE(edit.toPlainText(), result);
        QCOMPARE(edit.textCursor().position(), resultCursor);
    }

    // Pasted lines are joined with single spaces and trailing line feeds are dropped, so the
    // document keeps one block.
    void oneLinePasteJoinsLines_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("result");
        QTest::newRow("two lines, trailing feeds") << "первая\nвторая\n\n" << "до первая вторая";
        QTest::newRow("one line") << "просто" << "до просто";
    }

    void oneLinePasteJoinsLines()
    {
        OneLineEdit edit;
        edit.setPlainText("до ");
        edit.moveCursor(QTextCursor::End);
        QFETCH(QString, clip);
        QFETCH(QString, result);
        QApplication::clipboard()->setText(clip);
        edit.paste();
        QCOMPARE(edit.toPlainText(), result);
        QCOMPARE(edit.document()->blockCount(), 1);
    }

    void oneLineReturnCommitsAndKeepsFocus()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* edit = new OneLineEdit;
        auto* other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        QStandardItemModel model(1, 1);
        QDataWidgetMapper mapper;
        mapper.setModel(&model);
        // The mapper loads row 0 of the model into the edit after toFirst and writes the edit back
        // to it when the edit commits.
        mapper.addMapping(edit, 0);
        mapper.toFirst();
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        edit->setFocus();
        QTest::keyClicks(edit, "slovo");
        QTextCursor c = edit->textCursor();
        c.setPosition(2);
        edit->setTextCursor(c);
        // Return commits through the mapper without inserting a newline, moving the cursor or
        // taking the focus away.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("slovo"));
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->textCursor().position(), 2);
        QCOMPARE(edit->toPlainText(), QString("slovo"));
    }

    void oneLineTabSelectsAll()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* other = new QLineEdit;
        auto* edit = new OneLineEdit;
        layout->addWidget(other);
        layout->addWidget(edit);
        edit->setPlainText("весь текст");
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));
        other->setFocus();
        // Tabbing into the edit selects all its text; a second Tab leaves the edit and clears the
        // selection.
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->textCursor().selectedText(), QString("весь текст"));
        QTest::keyClick(edit, Qt::Key_Tab); // Tab leaves, inserts nothing
        QVERIFY(!edit->hasFocus());
        QCOMPARE(edit->toPlainText(), QString("весь текст"));
        QVERIFY(!edit->textCursor().hasSelection());
    }

    // Checks that a lone one-line edit matches QLineEdit in height and that its scroll bars are
    // off.
    void oneLineSizeLikeALineEdit()
    {
        OneLineEdit edit;
        QLineEdit line;
        QCOMPARE(edit.minimumSizeHint(), QSize());
        QCOMPARE(edit.sizeHint().height(), line.sizeHint().height());
        QCOMPARE(edit.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(edit.tabChangesFocus());
    }

    void oneLineUnderlinesMisspeltWords()
    {
        // The dictionary is looked for under the test binary's directory and the user dictionary
        // in the temporary directory.
        SpellChecker::setDefaultDictionaryPath(QCoreApplication::applicationDirPath() + "/ru_RU");
        SpellChecker::setDefaultUserDictionary(m_dir.filePath("userdict.dic"));
        // One warning matching "could not be opened" is expected while the spell checker starts;
        // without it QTest reports a failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        g_spellChecker.startWorking();
        VERDANO_TRY_VERIFY(g_spellChecker.isWorking());
        OneLineEdit edit;
        edit.setPlainText("Мама мыла раму карова");
        // "Мама ", "мыла " and "раму " take five characters each, so the misspelt "карова" starts
        // at 15 and is 6 long.
        QCOMPARE(underlined(edit), (QList<QPair<int, int>>{ { 15, 6 } }));
        MyTextEdit multi;
        multi.setPlainText("карова");
        QCOMPARE(underlined(multi), (QList<QPair<int, int>>{ { 0, 6 } }));
        // Stopping the checker keeps spell checking out of the tests that run after this one.
        g_spellChecker.stopWorking();
    }

    void timerEventsAreSwallowed()
    {
        struct Counter : QObject
        {
            int timers = 0;
            int others = 0;
            // Counts events by type and returns true so that each one counts as handled.
            bool event(QEvent* e) override
            {
                (e->type() == QEvent::Timer ? timers : others)++;
                return true;
            }
        } target;
        // The filter must swallow the timer event before it reaches the target and let the user
        // event through.
        TimerBlockFilter filter;
        target.installEventFilter(&filter);
        QTimerEvent timer(1);
        QCoreApplication::sendEvent(&target, &timer);
        QEvent other(QEvent::User);
        QCoreApplication::sendEvent(&target, &other);
        QCOMPARE(target.timers, 0);
        QCOMPARE(target.others, 1);
    }

    void multiLineHeightFollowsTheSetting()
    {
        MyTextEdit edit;
        // The extra height depends on the style's frame width: 8 pixels below a width of 2, else
        // 10.
        const int extra = edit.frameWidth() < 2 ? 8 : 10;
        // The minimum height is sizeMultiLines lines of the font's line spacing plus that extra,
        // at a width of 100; the same edit follows a change of the setting without being rebuilt.
        QCOMPARE(edit.minimumSizeHint(), QSize(100, 3 * edit.fontMetrics().lineSpacing() + extra));
        mutableGst[Key::sizeMultiLines] = 5;
        QCOMPARE(edit.minimumSizeHint().height(), 5 * edit.fontMetrics().lineSpacing() + extra);
        // The setting is put back to 3 here, before the remaining checks in this test.
        mutableGst[Key::sizeMultiLines] = 3;
        QVERIFY(edit.tabChangesFocus());
        QTest::keyClicks(&edit, "a");
        QTest::keyClick(&edit, Qt::Key_Return);
        // Unlike OneLineEdit, Return in the multi-line edit inserts a new block.
        QCOMPARE(edit.document()->blockCount(), 2);
    }
};

VERDANO_TEST_MAIN(TestTextInputs)
#include "tst_textinputs.moc"
