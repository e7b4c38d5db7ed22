#pragma once

#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVariant>
#include <QVector>

class QComboBox;

// A dictionary filtered by an external value (fixed, or the choice of another
// combo box) and, for the suggestion pop-up, by the typed text as well.
class SuggestProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SuggestProxyModel(QObject* parent = nullptr);
    ~SuggestProxyModel() override;

    void setSourceModel(QAbstractItemModel* model) override;

    // The typed text the rows must contain, case ignored. The rows are filtered
    // afresh rather than one by one: Qt's own filter string removes the rows
    // that no longer pass range by range, which grows with the square of the
    // dictionary.
    void setFilterText(const QString& text);
    QString filterText() const { return m_text; }
    // The column the typed text is looked for in; the texts kept of the one before go.
    void setTextColumn(int column);
    // Folds the texts a slice at a time while the event loop is idle, so that the
    // first key press over a large dictionary finds them ready.
    void prepareTexts();
    bool textsReady() const { return m_foldedValid; }
    // A typed text was first tried on the rows folded so far: the rest are
    // being read while the loop is idle, and the rows are filtered again then.
    bool filteringAhead() const { return m_partial; }
    // How many times a row was put to the filter, ever.
    qint64 rowsTested() const { return m_rowsTested; }

    QComboBox* externalCombo = nullptr;
    int externalColumn = -1;
    int filterColumn = -1;
    bool textFilter = false;
    QVariant externalValue;

public slots:
    void updateFiltered();

signals:
    // The rows left out while the texts were being read are filtered now.
    void filteredInFull();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool textAccepts(int sourceRow, const QModelIndex& sourceParent) const;
    void dropFoldedTexts();
    void dictionaryChanging();
    // Starts from the texts another list over the dictionary read, when they reach further.
    void adoptKeptTexts() const;
    void keepTexts() const;
    void foldSlice();
    void foldUpTo(int end);
    void filterInFull();
    int textColumn() const { return filterKeyColumn() < 0 ? 0 : filterKeyColumn(); }

    // Case-folded texts of the filter key column, built on the first filtering
    // after a change: a dictionary of hundreds of thousands of rows is then
    // narrowed without asking the source model for every row at each key press.
    mutable QVector<QString> m_folded;
    mutable bool m_foldedValid = false;
    // Rows folded ahead so far, while m_foldedValid is still false.
    mutable int m_foldedAhead = 0;
    bool m_prepare = false;
    // While a typed text is filtered, rows not folded yet are left out, not
    // folded at once: over a large dictionary that would hold the key up.
    bool m_deferUnfolded = false;
    // While a typed text is filtered without an external filter: the first row left
    // for later, or -1.
    int m_deferFrom = -1;
    mutable qint64 m_rowsTested = 0;
    mutable bool m_partial = false;
    // The texts came from another list and no filtering has gone over all rows yet.
    mutable bool m_adopted = false;
    QTimer m_foldTimer;
    QString m_text;
    QString m_needle;
    // What the text test gave each row for the current needle (0 not asked,
    // 1 passed, 2 failed). When the user types on, a row that failed before
    // fails again without a search.
    mutable QVector<char> m_textResult;
    QVector<char> m_previousResult;
};
