#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Key texts to display texts of one (key column, display column) pair of a table,
// in the order of the rows they came from, so that searches by display text give
// the same answer every run. A later row with a key already present replaces its text.
class KeyValueDictionary
{
public:
    void insert(const QString& key, const QString& value)
    {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_keys.append(key);
            m_values.insert(key, value);
        } else {
            it.value() = value;
        }
    }
    void clear()
    {
        m_keys.clear();
        m_values.clear();
    }
    bool isEmpty() const { return m_keys.isEmpty(); }
    int size() const { return m_keys.size(); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    QString value(const QString& key) const { return m_values.value(key); }
    // In row order.
    const QStringList& keys() const { return m_keys; }

private:
    QStringList m_keys;
    QHash<QString, QString> m_values;
};
