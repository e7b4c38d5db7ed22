#pragma once

#include <QPoint>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <functional>

class QMenu;
class QPlainTextEdit;
class SpellChecker;

// Underlines misspelt words of one editor with a red wave and puts
// corrections at the top of the editor's context menu.
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit SpellHighlighter(QPlainTextEdit* editor);

    // Shows the context menu at a global position and returns when it closes.
    // Tests put their own in place of the real pop-up.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& globalPos)>;
    static void setMenuRunner(MenuRunner runner);

protected:
    void highlightBlock(const QString& text) override;

private slots:
    void customContextMenuRequested(QPoint pos);
    void replaceActionTriggered();
    void addToDictActionTriggered();

private:
    QTextCharFormat misspeltFormat;
    SpellChecker* checker;
    QPlainTextEdit* editor;
};
