#pragma once

#include "celleditor.h"

#include <QComboBox>

class SuggestCompletion;

// The select editor: shows a dictionary and reads and writes the key of the
// chosen row. Until the user makes a choice, the key it was given stays its
// key, even when the dictionary does not hold it; typed text that names no
// entry is its key as typed.
class MyComboBox : public QComboBox, public CellEditor
{
    Q_OBJECT
    Q_PROPERTY(QString keyText READ keyText WRITE setKeyText NOTIFY keyTextChanged USER true)

public:
    explicit MyComboBox(QWidget* parent = nullptr);

    void setModelColumn(int column);
    void setModel(QAbstractItemModel* model);
    void setKeyColumn(int column) { keyColumn = column; }
    int displayColumnIndex() const { return displayColumn; }
    int keyColumnIndex() const { return keyColumn; }

    QString keyText() const;
    // The user changed the choice since the last key was given.
    bool isChosen() const;
    // The typed text of an editable select matches no entry; the key stays.
    bool isTextUnmatched() const { return m_unmatched; }
    // After the key was written back: the next choice starts afresh.
    void markCommitted();
    // Typed text that names no entry is kept for the user to mend: marked,
    // told on the status line, and true so the key that would commit it is held.
    bool refuseUnmatchedText();
    // The editor is being closed and will be thrown away.
    void setClosing(bool closing) { m_closing = closing; }
    // The key held that no entry of the list has; a plain select shows it
    // as it is, marked, since no entry can show it.
    QString missingKey() const { return currentIndex() < 0 ? m_heldKey : QString(); }
    void showPopup() override;
    // A list that is open keeps its keys.
    bool wantsKey(const QKeyEvent* e) const override;

public slots:
    void setKeyText(const QString& key);

signals:
    void keyTextChanged(QString text);

protected:
    // The user's choice, typed text that names no entry as it is; a cell left
    // untouched is not written. Each commit starts afresh.
    bool hasChange() const override { return isChosen(); }
    QVariant valueToCommit() override;
    void committed() override { markCommitted(); }
    QString keptReason(const QString& held) const override;
    QString shownText() const override { return currentText(); }
    // Keys in the open list.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    SuggestCompletion* completion() const;
    bool columnsFit(const QAbstractItemModel* model) const;
    QString keyAt(const QAbstractItemModel* model, int row) const;
    int rowOfKey(const QString& key) const;
    QString keyForText(const QString& text, bool* found) const;
    // The text names an entry of the dictionary that the row's filter keeps out of the lists.
    bool isKeptOut(const QString& text) const;
    void updateMark();
    void moveTo(int row);
    void searchList(const QString& search, bool fresh);
    // The open list closed, by a choice or not.
    void listHidden();

    int displayColumn = 0;
    int keyColumn = 0;
    QString m_heldKey;
    bool m_chosen = false;
    bool m_unmatched = false;
    QString m_loadedText;
    bool m_closing = false;
    // The next key typed starts a new search of the list.
    bool m_newSearch = true;
    QString m_search;
    // When the last key of the search was typed.
    ulong m_searchTime = 0;
    // Keys moved the highlight of the open list, and Escape did not close it.
    bool m_listKeys = false;
    bool m_listCancelled = false;
};
