#include "dictionarykeyindex.h"

#include <QAbstractItemModel>

namespace {

// Rows read per idle step: a millisecond or two, so a key typed meanwhile
// waits no longer than that.
constexpr int KeySlice = 2048;

} // namespace

DictionaryKeyIndex* DictionaryKeyIndex::of(QAbstractItemModel* model, int column)
{
    if (!model || column < 0)
        return nullptr;
    const auto indexes = model->findChildren<DictionaryKeyIndex*>(QString(), Qt::FindDirectChildrenOnly);
    for (DictionaryKeyIndex* index : indexes) {
        if (index->m_column == column)
            return index;
    }
    return new DictionaryKeyIndex(model, column);
}

DictionaryKeyIndex::DictionaryKeyIndex(QAbstractItemModel* model, int column)
    : QObject(model)
    , m_model(model)
    , m_column(column)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &DictionaryKeyIndex::readSlice);
    connect(model, &QAbstractItemModel::modelReset, this, &DictionaryKeyIndex::drop);
    connect(model, &QAbstractItemModel::layoutChanged, this, &DictionaryKeyIndex::drop);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DictionaryKeyIndex::drop);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DictionaryKeyIndex::drop);
    connect(model, &QAbstractItemModel::rowsMoved, this, &DictionaryKeyIndex::drop);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (!from.isValid() || !to.isValid() || (from.column() <= m_column && m_column <= to.column()))
            drop();
    });
    m_timer.start();
}

void DictionaryKeyIndex::drop()
{
    m_rows.clear();
    m_read = 0;
    m_ready = false;
    m_timer.start();
}

void DictionaryKeyIndex::readSlice()
{
    const int rows = m_model->rowCount();
    // Sized once: a table growing as it fills rehashes everything read so
    // far in one step, which over a large dictionary held a key up.
    if (m_read == 0)
        m_rows.reserve(rows);
    const int end = qMin(rows, m_read + KeySlice);
    for (int row = m_read; row < end; ++row) {
        const QString key = m_model->index(row, m_column).data(Qt::EditRole).toString();
        if (!m_rows.contains(key))
            m_rows.insert(key, row);
    }
    m_read = end;
    if (m_read >= rows) {
        m_ready = true;
        m_timer.stop();
    }
}
