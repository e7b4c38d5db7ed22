/*
 * Checks the spelling checker against a dictionary placed beside the test executable and
 * hand-written dictionaries in a fresh temporary folder. It also checks the user word list file
 * that the checker appends to, and the highlighter that underlines misspelt words in a plain text
 * edit and builds its context menu. Per-instance checkers are built directly. The shared global
 * checker is started through startGlobalChecker, which sets the default paths first. Each test
 * stops it again in init, so it is off unless a test starts it. MenuProbe takes the place of the
 * menu popup, so tests can read the entries and trigger one without a real menu.
 */
#include "spellchecker.h"
#include "spellhighlighter.h"
#include "testenvironment.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextLayout>

namespace {

// The ranges the highlighter underlined in the first block.
QList<QPair<int, int>> underlined(QPlainTextEdit& edit)
{
    QList<QPair<int, int>> result;
    const QTextBlock block = edit.document()->firstBlock();
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        // Only red wave underlines count, and ranges are in characters from the start of the
        // block.
        if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline && r.format.underlineColor() == QColor(Qt::red))
            result << qMakePair(r.start, r.length);
    }
    return result;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // On failure QVERIFY returns only from this helper, after recording the failure.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing word list fails the later
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the context menu showed, and a chance to pick an entry.
struct MenuProbe
{
    QStringList texts; // separators as "|"
    QString pick;

    MenuProbe()
    {
        // The runner runs in place of showing the menu. It records each entry's text and triggers
        // the one whose text equals pick, if any.
        SpellHighlighter::setMenuRunner([this](QMenu* menu, const QPoint&) {
            texts.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
                if (!pick.isEmpty() && a->text() == pick)
                    chosen = a;
            }
            if (chosen)
                chosen->trigger();
        });
    }
    // The runner holds this probe, so it is removed before the probe goes away.
    ~MenuProbe() { SpellHighlighter::setMenuRunner(nullptr); }
};

void rightClick(QPlainTextEdit& edit, int position)
{
    QTextCursor c(edit.document());
    c.setPosition(position);
    // One pixel right of the caret, so the click falls on the character that starts at position,
    // not on the boundary before it.
    const QPoint pos = edit.cursorRect(c).center() + QPoint(1, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, edit.viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(edit.viewport(), &event);
}

} // namespace

class TestSpellChecker : public QObject
{
    Q_OBJECT

private:
    QString m_dictionary;
    QString m_userDict;
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_globalDir; // the global checker loads its word list once

private slots:
    void initTestCase()
    {
        m_dictionary = QCoreApplication::applicationDirPath() + "/ru_RU";
    }

    void init()
    {
        // A fresh folder per test keeps word lists and hand-made dictionaries from leaking between
        // tests.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_userDict = m_dir->filePath("userdict.dic");
        // The global checker stays off at the start of every test, whatever the test before did.
        g_spellChecker.stopWorking();
    }

    void cleanup()
    {
        // A failed test keeps its folder for inspection.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
    }

    void dictionaryLiesBesideTheExecutable()
    {
        QVERIFY(QFile::exists(m_dictionary + ".aff"));
        QVERIFY(QFile::exists(m_dictionary + ".dic"));
        QCOMPARE(SpellChecker::locateDictionary(m_dictionary), m_dictionary);
        SpellChecker checker(m_dictionary, QString());
        QVERIFY(checker.isLoaded());
        QVERIFY(checker.isWorking());
        QCOMPARE(checker.dictionaryEncoding(), QString("UTF-8"));
    }

    void spell_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("known") << "корова" << true;
        QTest::newRow("known, inflected") << "документами" << true;
        QTest::newRow("misspelt") << "карова" << false;
        QTest::newRow("misspelt latin") << "qwzrtx" << false;
    }

    void spell()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        SpellChecker checker(m_dictionary, QString());
        QCOMPARE(checker.spell(word), correct);
    }

    void suggestsTheRightWord()
    {
        SpellChecker checker(m_dictionary, QString());
        QVERIFY(checker.suggest("карова").contains("корова"));
    }

    void missingDictionaryChecksNothing()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Spelling dictionary .* not found"));
        SpellChecker checker(m_dir->filePath("xx_XX"), m_userDict);
        QVERIFY(!checker.isLoaded());
        QVERIFY(!checker.isWorking());
        // With no dictionary, every word passes and nothing is suggested. Adding a word creates no
        // file.
        QVERIFY(checker.spell("карова"));
        QVERIFY(checker.suggest("карова").isEmpty());
        checker.addToUserWordlist("слово");
        QVERIFY(!QFile::exists(m_userDict));
    }

    void missingCopyFallsBackToTheSystemFolder()
    {
        // The temporary folder holds no dictionary, yet the checker still loads one and rejects
        // the misspelling.
        SpellChecker checker(m_dir->filePath("ru_RU"), QString());
        QVERIFY(checker.isLoaded());
        QVERIFY(!checker.spell("карова"));
    }

    // Hand-made dictionaries: the SET line after comments and a blank line,
    // a single-byte encoding, and an encoding no codec knows.
    void affixEncoding_data()
    {
        QTest::addColumn<QByteArray>("affix");
        QTest::addColumn<QByteArray>("codecName");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("set after blank line") << QByteArray("# tiny\n\n# more\nSET UTF-8\n") << QByteArray("UTF-8") << true;
        QTest::newRow("koi8-r") << QByteArray("SET KOI8-R\n") << QByteArray("KOI8-R") << true;
        // Hunspell itself reads only "SET"; the word conversion still follows the line.
        QTest::newRow("lower case, indented") << QByteArray("  set KOI8-R\n") << QByteArray("KOI8-R") << true;
        QTest::newRow("no set line") << QByteArray("TRY abc\n") << QByteArray("UTF-8") << false;
        QTest::newRow("unknown encoding") << QByteArray("SET NO-SUCH-1\n") << QByteArray("UTF-8") << false;
    }

    void affixEncoding()
    {
        QFETCH(QByteArray, affix);
        QFETCH(QByteArray, codecName);
        QFETCH(bool, loaded);
        QTextCodec* codec = QTextCodec::codecForName(codecName);
        const QString base = m_dir->filePath("tiny");
        // The affix header is written as given. The rest of both files is written in the codec
        // under test, which falls back to UTF-8 for the unknown name.
        writeFile(base + ".aff", affix + codec->fromUnicode("TRY окиам\n"));
        // The first line of the word file gives the word count, two.
        writeFile(base + ".dic", codec->fromUnicode("2\nкот\nдом\n"));
        if (affix.contains("NO-SUCH"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown encoding NO-SUCH-1"));
        SpellChecker checker(base, QString());
        QCOMPARE(checker.isLoaded(), loaded);
        if (!loaded)
            return;
        QCOMPARE(checker.dictionaryEncoding().toLatin1(), codecName);
        QVERIFY(checker.spell("кот"));
        QVERIFY(checker.spell("дом"));
        QVERIFY(!checker.spell("кит"));
        // Suggestions are checked only when SET starts a line in upper case. Then the TRY letters
        // let кит be corrected to кот.
        if (affix.startsWith("SET") || affix.contains("\nSET"))
            QCOMPARE(checker.suggest("кит"), QStringList("кот"));
    }

    void userWordlistRoundTrip()
    {
        {
            SpellChecker checker(m_dictionary, m_userDict);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
            // A second checker on the same path; the file does not exist yet when it is built.
            SpellChecker second(m_dictionary, m_userDict); // first run: no file yet
            QVERIFY(!checker.spell("Верданоид"));
            checker.addToUserWordlist("Верданоид");
            // An added word is accepted at once, before any reload.
            QVERIFY(checker.spell("Верданоид"));
            checker.addToUserWordlist("ёжикоид");
        }
        // Words are appended one per line, each ending with a newline, once the checkers have
        // gone.
        QCOMPARE(readFile(m_userDict), QString("Верданоид\nёжикоид\n").toUtf8());
        SpellChecker again(m_dictionary, m_userDict);
        QVERIFY(again.spell("Верданоид"));
        QVERIFY(again.spell("ёжикоид"));
    }

    // The word list is UTF-8 even where the system's locale writes another encoding.
    void wordlistIsUtf8WhateverTheLocale()
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("KOI8-R"));
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
            SpellChecker checker(m_dictionary, m_userDict);
            checker.addToUserWordlist("Ёлкоид");
        }
        const QByteArray bytes = readFile(m_userDict);
        SpellChecker again(m_dictionary, m_userDict);
        const bool known = again.spell("Ёлкоид");
        // The locale codec is restored before comparing, because a failing QCOMPARE would return
        // early and leave KOI8-R in place for later tests.
        QTextCodec::setCodecForLocale(nullptr);
        QCOMPARE(bytes, QString("Ёлкоид\n").toUtf8());
        QVERIFY(known);
    }

    void blankLineKeepsTheWordsBelow()
    {
        writeFile(m_userDict, QString("первоид\n\nвтороид\n").toUtf8());
        SpellChecker checker(m_dictionary, m_userDict);
        QVERIFY(checker.spell("первоид"));
        QVERIFY(checker.spell("второид"));
        QVERIFY(!checker.spell("третоид"));
    }

    void unwritableWordlistKeepsTheWordForTheRun()
    {
        // The folder does not exist, so the word list can be neither read nor appended to.
        const QString path = m_dir->filePath("no/such/folder/userdict.dic");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened$"));
        SpellChecker checker(m_dictionary, path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened for appending a new word"));
        checker.addToUserWordlist("Верданоид");
        // The word is still accepted for the rest of the run.
        QVERIFY(checker.spell("Верданоид"));
    }

    void startRetriesAfterAFailedLoad()
    {
        SpellChecker checker;
        QVERIFY(!checker.isWorking());
        SpellChecker::setDefaultDictionaryPath(m_dir->filePath("xx_XX"));
        SpellChecker::setDefaultUserDictionary(m_userDict);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not found"));
        // Loading runs in the background; the test waits until it finishes, then sees that it
        // failed.
        checker.startWorking();
        VERDANO_TRY_VERIFY(!checker.isLoading());
        QVERIFY(!checker.isWorking());
        SpellChecker::setDefaultDictionaryPath(m_dictionary);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        checker.startWorking();
        // A second startWorking after a failed load tries again with the new default path.
        VERDANO_TRY_VERIFY(checker.isWorking());
        checker.stopWorking();
        QVERIFY(!checker.isWorking());
        QVERIFY(checker.isLoaded());
        // Stopping turns checking off but keeps the dictionary loaded, and spell still answers.
        QVERIFY(!checker.spell("карова"));
    }

    void highlightsMisspeltWords()
    {
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        const QString text = "Мама мыла карова и abc_12 тут";
        edit.setPlainText(text);
        QVERIFY(underlined(edit).isEmpty()); // not started yet

        startGlobalChecker();
        // Setting the text again makes the highlighter run now that checking is on.
        edit.setPlainText(text);
        // abc_12 is underlined as one 6-character word, so the underscore and digits count as part
        // of the word.
        const QList<QPair<int, int>> expected = { { text.indexOf("карова"), 6 }, { text.indexOf("abc_12"), 6 } };
        QCOMPARE(underlined(edit), expected);

        g_spellChecker.stopWorking();
        QCOMPARE(underlined(edit), expected); // drawn underlines stay until the next highlight
        edit.setPlainText(text);
        QVERIFY(underlined(edit).isEmpty());
    }

    void contextMenuOffersSuggestions()
    {
        startGlobalChecker();
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        edit.setPlainText("Купи «карова» сегодня");
        edit.resize(400, 100);
        MenuProbe probe;
        probe.pick = "корова";
        rightClick(edit, edit.toPlainText().indexOf("карова") + 2);
        const int add = probe.texts.indexOf("Добавить в словарь");
        // Suggestions come first with no separators between them, then a separator, the add entry
        // and another separator. An index above 1 means at least one suggestion is listed.
        QVERIFY(add > 1);
        QCOMPARE(probe.texts.at(add - 1), QString("|"));
        QCOMPARE(probe.texts.at(add + 1), QString("|"));
        QVERIFY(probe.texts.mid(0, add - 1).contains("корова"));
        QVERIFY(!probe.texts.mid(0, add - 1).contains("|"));
        // Only the word is replaced; the guillemets around it stay.
        QCOMPARE(edit.toPlainText(), QString("Купи «корова» сегодня"));
    }

    void contextMenuOnABackwardSelection()
    {
        startGlobalChecker();
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        edit.setPlainText("Купи карова");
        edit.resize(400, 100);
        QTextCursor c(edit.document());
        c.setPosition(11);
        // Positions 5..11 cover the misspelt word, with the anchor at its end.
        c.setPosition(5, QTextCursor::KeepAnchor); // selected from right to left
        edit.setTextCursor(c);
        MenuProbe probe;
        probe.pick = "корова";
        rightClick(edit, 7);
        QCOMPARE(edit.toPlainText(), QString("Купи корова"));
    }

    void contextMenuWithoutSpelling_data()
    {
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("selectTwoWords");
        QTest::newRow("checking off") << false << false;
        QTest::newRow("two words selected") << true << true;
    }

    void contextMenuWithoutSpelling()
    {
        QFETCH(bool, working);
        QFETCH(bool, selectTwoWords);
        if (working)
            startGlobalChecker();
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        edit.setPlainText("мыла карова сегодня");
        edit.resize(400, 100);
        if (selectTwoWords) {
            QTextCursor c(edit.document());
            c.setPosition(0);
            // The selection spans two words, so the menu offers no spelling entries.
            c.setPosition(11, QTextCursor::KeepAnchor);
            edit.setTextCursor(c);
        }
        MenuProbe probe;
        rightClick(edit, 7);
        QVERIFY(!probe.texts.isEmpty());
        QVERIFY(!probe.texts.contains("Добавить в словарь"));
        // With no spelling entries, the menu does not start with a separator.
        QVERIFY(probe.texts.first() != "|");
    }

    void wordWithoutSuggestionsStartsWithSeparator()
    {
        startGlobalChecker();
        const QString word = "щщщщщщщщщщщ";
        QVERIFY(g_spellChecker.suggest(word).isEmpty());
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        edit.setPlainText(word);
        MenuProbe probe;
        rightClick(edit, 3);
        QVERIFY(probe.texts.size() > 2);
        // With no suggestions, the menu opens with the separator before the add entry.
        QCOMPARE(probe.texts.mid(0, 3), QStringList({ "|", "Добавить в словарь", "|" }));
    }

    void addingAWordClearsItsUnderlines()
    {
        startGlobalChecker();
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        const QString text = "слово Кракозяброид и снова Кракозяброид";
        edit.setPlainText(text);
        QCOMPARE(underlined(edit).size(), 2);
        MenuProbe probe;
        probe.pick = "Добавить в словарь";
        rightClick(edit, text.lastIndexOf("Кракозяброид") + 3);
        QVERIFY(probe.texts.contains("Добавить в словарь"));
        // Adding the word through one occurrence clears the underlines of both.
        QVERIFY(underlined(edit).isEmpty());
        QVERIFY(g_spellChecker.spell("Кракозяброид"));
        // The word goes into the global checker's list, which sits in the folder that lasts for
        // the whole test case.
        QCOMPARE(readFile(m_globalDir.filePath("userdict.dic")), QString("Кракозяброид\n").toUtf8());
        QCOMPARE(edit.toPlainText(), text);
    }

private:
    void startGlobalChecker()
    {
        SpellChecker::setDefaultDictionaryPath(m_dictionary);
        SpellChecker::setDefaultUserDictionary(m_globalDir.filePath("userdict.dic"));
        // The warning about the missing word list is expected only on the first load, before that
        // file exists.
        if (!g_spellChecker.isLoaded())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        g_spellChecker.startWorking();
        // Loading is asynchronous, so the test waits until checking is on.
        VERDANO_TRY_VERIFY(g_spellChecker.isWorking());
    }
};

VERDANO_TEST_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
