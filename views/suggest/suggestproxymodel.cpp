#include "suggestproxymodel.h"

#include <QComboBox>

namespace {

// Rows folded per idle step: a few milliseconds, so typing is never held up.
constexpr int FoldSlice = 4096;

} // namespace

SuggestProxyModel::SuggestProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    m_foldTimer.setInterval(0);
    connect(&m_foldTimer, &QTimer::timeout, this, &SuggestProxyModel::foldSlice);
}

void SuggestProxyModel::prepareTexts()
{
    m_prepare = true;
    if (!m_foldedValid && sourceModel())
        m_foldTimer.start();
}

void SuggestProxyModel::foldSlice()
{
    const QAbstractItemModel* model = sourceModel();
    if (m_foldedValid || !model) {
        m_foldTimer.stop();
        return;
    }
    const int rows = model->rowCount();
    if (m_folded.size() != rows)
        m_folded.resize(rows);
    const int column = textColumn();
    const int end = qMin(rows, m_foldedAhead + FoldSlice);
    for (int row = m_foldedAhead; row < end; ++row)
        m_folded[row] = model->index(row, column).data(filterRole()).toString().toCaseFolded();
    m_foldedAhead = end;
    if (end == rows) {
        m_foldedValid = true;
        m_foldTimer.stop();
    }
}

void SuggestProxyModel::setSourceModel(QAbstractItemModel* model)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    dropFoldedTexts();
    // Connected before the base class connects, so the cache is dropped
    // before the base class re-filters the changed rows.
    if (model) {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &SuggestProxyModel::dropFoldedTexts);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &SuggestProxyModel::dropFoldedTexts);
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &SuggestProxyModel::dropFoldedTexts);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &SuggestProxyModel::dropFoldedTexts);
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &SuggestProxyModel::dropFoldedTexts);
        connect(model, &QAbstractItemModel::dataChanged, this, &SuggestProxyModel::dropFoldedTexts);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void SuggestProxyModel::dropFoldedTexts()
{
    m_foldedValid = false;
    m_foldedAhead = 0;
    m_folded.clear();
    m_textResult.clear();
    m_previousResult.clear();
    // The dictionary changed: its texts are read again when the loop is idle.
    if (m_prepare)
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
    invalidate();
    rowCount(); // filter now, while the previous results are at hand
    m_previousResult.clear();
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
    if (!m_foldedValid) {
        const QAbstractItemModel* model = sourceModel();
        const int rows = model->rowCount();
        if (m_folded.size() != rows) {
            m_folded.resize(rows);
            m_foldedAhead = 0;
        }
        // Only what the idle preparation has not reached yet.
        for (int row = m_foldedAhead; row < rows; ++row)
            m_folded[row] = model->index(row, column).data(filterRole()).toString().toCaseFolded();
        m_foldedAhead = rows;
        m_foldedValid = true;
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
