#include "suggestproxymodel.h"

#include "foldedtexts.h"

#include <QComboBox>

namespace {

// Rows folded per idle step: a few milliseconds, so typing is never held up.
constexpr int FoldSlice = 4096;
// Rows a typed key folds at once when the idle steps have not read them yet:
// a small dictionary is filtered in full, a large one shows the matches among
// its first rows and, while typing goes on, among those read since.
constexpr int KeyFoldRows = FoldSlice;

} // namespace

SuggestProxyModel::SuggestProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    m_foldTimer.setInterval(0);
    connect(&m_foldTimer, &QTimer::timeout, this, &SuggestProxyModel::foldSlice);
}

SuggestProxyModel::~SuggestProxyModel()
{
    keepTexts();
}

void SuggestProxyModel::keepTexts() const
{
    // A dictionary already gone leaves the base class an empty stand-in.
    if (sourceModel() && m_foldedAhead > 0 && m_folded.size() == m_foldedAhead
        && m_foldedAhead <= sourceModel()->rowCount())
        FoldedTexts::of(sourceModel())->keep(textColumn(), filterRole(), m_folded);
}

void SuggestProxyModel::adoptKeptTexts() const
{
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    if (rows <= m_foldedAhead)
        return;
    const QVector<QString> kept = FoldedTexts::of(sourceModel())->texts(textColumn(), filterRole());
    if (kept.size() <= m_foldedAhead || kept.size() > rows)
        return;
    m_folded = kept;
    m_foldedAhead = kept.size();
    m_foldedValid = m_foldedAhead == rows;
    m_adopted = m_foldedValid;
}

void SuggestProxyModel::prepareTexts()
{
    adoptKeptTexts();
    m_prepare = true;
    if (!m_foldedValid && sourceModel())
        m_foldTimer.start();
}

void SuggestProxyModel::foldSlice()
{
    if (!m_foldedValid && sourceModel())
        foldUpTo(m_foldedAhead + FoldSlice);
    if (m_foldedValid || !sourceModel()) {
        m_foldTimer.stop();
        filterInFull();
    }
}

void SuggestProxyModel::foldUpTo(int end)
{
    adoptKeptTexts();
    const QAbstractItemModel* model = sourceModel();
    const int rows = model->rowCount();
    end = qMin(rows, end);
    // Grown with the rows read, not sized for all at once: over a large
    // dictionary the fresh memory alone held the first key up for milliseconds.
    if (m_folded.size() < end)
        m_folded.resize(end);
    const int column = textColumn();
    for (int row = m_foldedAhead; row < end; ++row)
        m_folded[row] = model->index(row, column).data(filterRole()).toString().toCaseFolded();
    m_foldedAhead = qMax(m_foldedAhead, end);
    if (m_foldedAhead == rows && !m_foldedValid) {
        m_foldedValid = true;
        keepTexts();
    }
}

void SuggestProxyModel::filterInFull()
{
    if (!m_partial)
        return;
    m_partial = false;
    m_adopted = false;
    m_textResult.clear();
    m_previousResult.clear();
    invalidate();
    emit filteredInFull();
}

void SuggestProxyModel::setSourceModel(QAbstractItemModel* model)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    dropFoldedTexts();
    // Connected before the base class connects, so the cache is dropped
    // before the base class re-filters the changed rows.
    if (model)
        FoldedTexts::beforeChange(model, this, &SuggestProxyModel::dictionaryChanging);
    QSortFilterProxyModel::setSourceModel(model);
}

void SuggestProxyModel::dictionaryChanging()
{
    // The shared texts go first: the base class filters the changed rows before
    // they learn of the change themselves.
    FoldedTexts::of(sourceModel())->drop();
    dropFoldedTexts();
}

void SuggestProxyModel::dropFoldedTexts()
{
    m_foldedValid = false;
    m_adopted = false;
    m_foldedAhead = 0;
    m_folded.clear();
    m_textResult.clear();
    m_previousResult.clear();
    // The dictionary changed: its texts are read again when the loop is idle.
    if (m_prepare || m_partial)
        m_foldTimer.start();
}

void SuggestProxyModel::setTextColumn(int column)
{
    if (column == filterKeyColumn())
        return;
    dropFoldedTexts();
    setFilterKeyColumn(column);
}

void SuggestProxyModel::updateFiltered()
{
    m_adopted = false;
    invalidateFilter();
}

void SuggestProxyModel::setFilterText(const QString& text)
{
    if (text == m_text)
        return;
    const QString needle = text.toCaseFolded();
    const bool narrowing = !m_needle.isEmpty() && needle.contains(m_needle) && m_foldedValid;
    m_previousResult = narrowing ? m_textResult : QVector<char>();
    m_textResult.clear();
    m_text = text;
    m_needle = needle;
    m_partial = false;
    if (!m_foldedValid && sourceModel() && !m_needle.isEmpty()) {
        foldUpTo(KeyFoldRows);
        m_deferUnfolded = true;
    } else if (m_adopted && !m_needle.isEmpty() && sourceModel() && sourceModel()->rowCount() > KeyFoldRows) {
        // Texts another list read: until the rows are filtered in full once,
        // keys filter the first rows, as if this list had read them itself.
        m_deferUnfolded = true;
    }
    if (m_deferUnfolded && !externalCombo && externalValue.isNull())
        m_deferFrom = m_foldedValid ? KeyFoldRows : m_foldedAhead;
    invalidate();
    rowCount(); // filter now, while the previous results are at hand
    m_deferUnfolded = false;
    m_deferFrom = -1;
    m_previousResult.clear();
    if (m_partial)
        m_foldTimer.start();
}

bool SuggestProxyModel::textAccepts(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_needle.isEmpty())
        return true;
    const int column = textColumn();
    if (sourceParent.isValid())
        return sourceModel()
            ->index(sourceRow, column, sourceParent)
            .data(filterRole())
            .toString()
            .toCaseFolded()
            .contains(m_needle);
    if (m_deferUnfolded) {
        if (sourceRow >= (m_foldedValid ? KeyFoldRows : m_foldedAhead)) {
            m_partial = true;
            return false;
        }
    } else if (!m_foldedValid) {
        adoptKeptTexts();
    }
    if (!m_foldedValid && !m_deferUnfolded) {
        const QAbstractItemModel* model = sourceModel();
        const int rows = model->rowCount();
        if (m_folded.size() != m_foldedAhead || m_foldedAhead > rows)
            m_foldedAhead = 0;
        m_folded.resize(rows);
        // Only what the idle preparation has not reached yet.
        for (int row = m_foldedAhead; row < rows; ++row)
            m_folded[row] = model->index(row, column).data(filterRole()).toString().toCaseFolded();
        m_foldedAhead = rows;
        m_foldedValid = true;
        keepTexts();
    }
    if (sourceRow < 0 || sourceRow >= m_folded.size())
        return false;
    if (sourceRow < m_previousResult.size() && m_previousResult.at(sourceRow) == 2)
        return false;
    const bool passed = m_folded.at(sourceRow).contains(m_needle);
    if (m_textResult.size() != m_folded.size())
        m_textResult.fill(0, m_folded.size());
    m_textResult[sourceRow] = passed ? 1 : 2;
    return passed;
}

bool SuggestProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    ++m_rowsTested;
    // Most rows of a large dictionary wait for a key's text: they are left out before
    // anything else is asked of them.
    if (m_deferFrom >= 0 && sourceRow >= m_deferFrom && !sourceParent.isValid()) {
        m_partial = true;
        return false;
    }
    if (!externalCombo && externalValue.isNull())
        return textAccepts(sourceRow, sourceParent);

    const QVariant a = sourceModel()->index(sourceRow, filterColumn, sourceParent).data(Qt::EditRole);
    QVariant b = externalValue;
    if (b.isNull() && externalCombo) {
        const QAbstractItemModel* other = externalCombo->model();
        b = other ? other->index(externalCombo->currentIndex(), externalColumn).data(Qt::EditRole) : QVariant();
    }
    if (a != b)
        return false;
    return !textFilter || textAccepts(sourceRow, sourceParent);
}
