#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Key texts to display texts of one (key column, display column) pair of a table,
// in the order of the rows they came from, so that searches by display text give
// the same answer every run. A later row with a key already present replaces its text;
// the first row holding each key is kept too, so that an editor opened over a large
// table finds its cell's row without walking the rows.
class KeyValueDictionary
{
public:
    void insert(const QString& key, const QString& value, int row = -1)
    {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_keys.append(key);
            m_values.insert(key, { value, row });
        } else {
            it.value().value = value;
        }
    }
    void clear()
    {
        m_keys.clear();
        m_values.clear();
        m_rowsKnown = true;
    }
    // Rows inserted before some keys moved them; their texts stay right.
    void forgetRows() { m_rowsKnown = false; }
    bool rowsKnown() const { return m_rowsKnown; }
    bool isEmpty() const { return m_keys.isEmpty(); }
    int size() const { return m_keys.size(); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    QString value(const QString& key) const { return m_values.value(key).value; }
    // The first row holding the key, -1 when none does or the rows were not given.
    int firstRow(const QString& key) const { return m_rowsKnown ? m_values.value(key).row : -1; }
    // In row order.
    const QStringList& keys() const { return m_keys; }

private:
    QStringList m_keys;
    struct Entry
    {
        QString value;
        int row = -1;
    };
    QHash<QString, Entry> m_values;
    bool m_rowsKnown = true;
};
