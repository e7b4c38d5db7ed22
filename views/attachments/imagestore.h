#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <list>

// A least-recently-used store bounded both by a count and by bytes. The count
// is a soft bound: an entry used within the protection window (as everything
// on screen is, at every paint) is not evicted for it, so a view showing more
// entries than the count does not evict and reload its own entries forever.
// The byte bound is hard, except that the newest entry always stays. Entries
// that leave can be handed out, so a caller may free big ones elsewhere.
template<typename T>
class ImageStore
{
public:
    ImageStore(int maxCount, qint64 maxBytes)
        : m_maxCount(maxCount)
        , m_maxBytes(maxBytes)
    { }

    void setLimits(int maxCount, qint64 maxBytes, qint64 protectMs)
    {
        m_maxCount = maxCount;
        m_maxBytes = maxBytes;
        m_protectMs = protectMs;
    }

    bool contains(const QString& key) const { return m_entries.contains(key); }
    int count() const { return m_entries.size(); }
    qint64 bytes() const { return m_bytes; }

    // The entry, made the most recently used; null when absent.
    const T* object(const QString& key, qint64 now)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->pos);
        it->used = now;
        return &it->value;
    }

    void insert(const QString& key, const T& value, qint64 bytes, qint64 now, QVector<T>* dropped = nullptr)
    {
        remove(key, dropped);
        m_order.push_front(key);
        m_entries.insert(key, Entry{value, bytes, now, m_order.begin()});
        m_bytes += bytes;
        trim(now, dropped);
    }

    bool remove(const QString& key, QVector<T>* dropped = nullptr)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return false;
        if (dropped)
            dropped->append(it->value);
        m_bytes -= it->bytes;
        m_order.erase(it->pos);
        m_entries.erase(it);
        return true;
    }

    template<typename Pred>
    void removeIf(Pred pred, QVector<T>* dropped = nullptr)
    {
        for (auto it = m_order.begin(); it != m_order.end();) {
            const QString key = *it++;
            if (pred(key))
                remove(key, dropped);
        }
    }

    void clear(QVector<T>* dropped = nullptr)
    {
        if (dropped) {
            for (const Entry& entry : qAsConst(m_entries))
                dropped->append(entry.value);
        }
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
    }

private:
    struct Entry
    {
        T value;
        qint64 bytes;
        qint64 used;
        std::list<QString>::iterator pos;
    };

    void trim(qint64 now, QVector<T>* dropped)
    {
        while (m_order.size() > 1) {
            const QString& oldest = m_order.back();
            const bool overBytes = m_bytes > m_maxBytes;
            const bool overCount = m_entries.size() > m_maxCount;
            if (!overBytes && !(overCount && now - m_entries.find(oldest)->used >= m_protectMs))
                return;
            remove(QString(oldest), dropped);
        }
    }

    QHash<QString, Entry> m_entries;
    std::list<QString> m_order; // most recently used first
    int m_maxCount;
    qint64 m_maxBytes;
    qint64 m_protectMs = 2000;
    qint64 m_bytes = 0;
};
