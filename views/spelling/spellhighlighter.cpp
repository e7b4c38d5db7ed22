/*
 * Underlines each run of word characters that the shared checker rejects, and builds the editor's
 * context menu around the right-clicked word, with suggestions and an add action above the
 * standard entries. Replacing and adding both act on the editor's text cursor, which the menu code
 * leaves selecting the misspelt word. Menus open through a runner shared by every highlighter.
 */
#include "spellhighlighter.h"

#include "spellchecker.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegExp>

namespace {

// A function-local static shared by every highlighter; it stays empty until setMenuRunner fills
// it.
SpellHighlighter::MenuRunner& menuRunner()
{
    static SpellHighlighter::MenuRunner runner;
    return runner;
}

bool isGuillemet(QChar c)
{
    return c == QChar(0x00AB) || c == QChar(0x00BB);
}

} // namespace

SpellHighlighter::SpellHighlighter(QPlainTextEdit* editor)
    : QSyntaxHighlighter(editor->document())
    , checker(&g_spellChecker)
    , editor(editor)
{
    misspeltFormat.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    misspeltFormat.setUnderlineColor(QColor(QStringLiteral("red")));
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, &SpellHighlighter::customContextMenuRequested);
    // Editors shown while the dictionary was still loading were checked against nothing.
    connect(checker, &SpellChecker::dictionaryLoaded, this, [this] {
        if (checker->isWorking())
            rehighlight();
    });
}

void SpellHighlighter::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!checker->isWorking() || !checker->isLoaded())
        return;
    // QRegExp's \w takes combining marks as word characters too.
    const QRegExp word(QStringLiteral("\\w+"));
    int pos = 0;
    while ((pos = word.indexIn(text, pos)) != -1) {
        const int length = word.matchedLength();
        if (!checker->spell(word.cap(0)))
            setFormat(pos, length, misspeltFormat);
        // Moving past the match checks each word once; \w+ never matches empty text, so pos always
        // advances.
        pos += length;
    }
}

void SpellHighlighter::customContextMenuRequested(QPoint pos)
{
    auto* source = qobject_cast<QPlainTextEdit*>(sender());
    if (!source)
        return;
    QMenu* menu = source->createStandardContextMenu();
    QTextCursor cursor = source->textCursor();

    if (checker->isWorking() && checker->isLoaded()) {
        const QRegExp space(QStringLiteral("\\s"));
        const int clicked = source->cursorForPosition(pos).position();
        // A click on either edge of the selection counts as inside it: clicked equal to
        // selectionEnd keeps the selection.
        const bool insideSelection = cursor.hasSelection() && clicked >= cursor.selectionStart()
            && clicked <= cursor.selectionEnd();
        // A right click does not move the text cursor; the word clicked is the one meant.
        if (!insideSelection)
            cursor.setPosition(clicked);
        // A selection holding any whitespace spans several words and gets no spelling entries.
        const bool severalWords = cursor.hasSelection() && cursor.selectedText().contains(space);
        if (!severalWords) {
            if (cursor.hasSelection())
                cursor.setPosition(cursor.selectionStart());
            cursor.select(QTextCursor::WordUnderCursor);
            QString text = cursor.selectedText();
            // Trailing guillemets are trimmed from both the text and the selection, pulling the
            // end back one position per mark.
            while (!text.isEmpty() && isGuillemet(text.back())) {
                text.chop(1);
                cursor.setPosition(cursor.selectionEnd() - 1, QTextCursor::KeepAnchor);
            }
            int dropped = 0;
            while (!text.isEmpty() && isGuillemet(text.front())) {
                text.remove(0, 1);
                ++dropped;
            }
            // Leading marks move the start: with "«word", dropped is 1 and the selection becomes
            // start+1 to start+5.
            if (dropped > 0) {
                const int start = cursor.selectionStart() + dropped;
                cursor.setPosition(start);
                cursor.setPosition(start + text.size(), QTextCursor::KeepAnchor);
            }
            if (!text.isEmpty() && !checker->spell(text)) {
                // The trimmed word becomes the editor's selection, which both the replace and the
                // add actions read later.
                source->setTextCursor(cursor);
                QAction* first = menu->actions().value(0);
                // Inserting before the first standard action puts the add action, then a
                // separator, above the standard entries; suggestions go above a second separator,
                // so they come first.
                QAction* separator = menu->insertSeparator(first);
                auto* add = new QAction(QStringLiteral("Добавить в словарь"), menu);
                connect(add, &QAction::triggered, this, &SpellHighlighter::addToDictActionTriggered);
                menu->insertAction(separator, add);
                QAction* top = menu->insertSeparator(add);
                const QStringList suggestions = checker->suggest(text);
                for (const QString& s : suggestions) {
                    auto* action = new QAction(s, menu);
                    // The word itself, not the text a style may decorate with mnemonics.
                    action->setData(s);
                    connect(action, &QAction::triggered, this, &SpellHighlighter::replaceActionTriggered);
                    menu->insertAction(top, action);
                }
            }
        }
    }

    const QPoint globalPos = source->viewport()->mapToGlobal(pos);
    if (menuRunner())
        menuRunner()(menu, globalPos);
    else
        menu->exec(globalPos);
    // Deleting the menu later also deletes the actions made with the menu as their parent.
    menu->deleteLater();
}

void SpellHighlighter::replaceActionTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    QTextCursor cursor = editor->textCursor();
    // Replaces the selection made when the menu opened with the suggestion kept in the action's
    // data.
    cursor.insertText(action->data().toString());
    editor->setTextCursor(cursor);
}

void SpellHighlighter::addToDictActionTriggered()
{
    if (!qobject_cast<QAction*>(sender()))
        return;
    // Highlighting again at once clears the underline from the word just added.
    checker->addToUserWordlist(editor->textCursor().selectedText());
    rehighlight();
}
