/*
 * Filters a source model's rows by a case-folded substring of the filter-role text, and optionally
 * keeps only rows whose value in filterColumn equals a fixed value or the value picked in another
 * combo box. For top-level rows the folded texts of the whole key column are built once and reused
 * across filter-text changes. That cache is dropped whenever the source resets, re-lays out,
 * inserts, removes, moves or changes rows. Child rows are folded on every check instead.
 */
#include "suggestproxymodel.h"

#include <QComboBox>

SuggestProxyModel::SuggestProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{ }

void SuggestProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // Every connection from the old source to this proxy goes, so a source that was replaced can
    // no longer drop the cache.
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
    m_folded.clear();
}

void SuggestProxyModel::updateFiltered()
{
    invalidateFilter();
}

void SuggestProxyModel::setFilterText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The needle is folded once here, and each candidate is folded the same way, so "abc" matches
    // "ABC". A changed text keeps the cache: only the source's signals drop it.
    m_needle = text.toCaseFolded();
    invalidate();
}

bool SuggestProxyModel::textAccepts(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_needle.isEmpty())
        return true;
    // A negative key column is read as column 0 here. The cache is built from that same column.
    const int column = filterKeyColumn() < 0 ? 0 : filterKeyColumn();
    // The cache is indexed by top-level row only, so a child row is folded on each check.
    if (sourceParent.isValid())
        return sourceModel()
            ->index(sourceRow, column, sourceParent)
            .data(filterRole())
            .toString()
            .toCaseFolded()
            .contains(m_needle);
    // One folded text per top-level source row is built on the first check after a drop. Filtering
    // n rows then folds each text once, not once per filter text.
    if (!m_foldedValid) {
        const QAbstractItemModel* model = sourceModel();
        const int rows = model->rowCount();
        m_folded.resize(rows);
        for (int row = 0; row < rows; ++row)
            m_folded[row] = model->index(row, column).data(filterRole()).toString().toCaseFolded();
        m_foldedValid = true;
    }
    // A row outside the cached range is rejected rather than read out of range.
    if (sourceRow < 0 || sourceRow >= m_folded.size())
        return false;
    return m_folded.at(sourceRow).contains(m_needle);
}

bool SuggestProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // With neither a combo nor a fixed value set, only the text filter applies.
    if (!externalCombo && externalValue.isNull())
        return textAccepts(sourceRow, sourceParent);

    // The row's value is compared with the fixed value or, when that is null, with the combo's
    // current row in externalColumn. A combo without a model, or with no current row, gives a null
    // value.
    const QVariant a = sourceModel()->index(sourceRow, filterColumn, sourceParent).data(Qt::EditRole);
    QVariant b = externalValue;
    if (b.isNull() && externalCombo) {
        const QAbstractItemModel* other = externalCombo->model();
        b = other ? other->index(externalCombo->currentIndex(), externalColumn).data(Qt::EditRole) : QVariant();
    }
    if (a != b)
        return false;
    // A row that meets the condition must also pass the text when textFilter is set.
    return !textFilter || textAccepts(sourceRow, sourceParent);
}
