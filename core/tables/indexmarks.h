#pragma once

#include "gapvector.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <iterator>

// A set of cell or row numbers of one table, kept as one flag per number. A
// row inserted or removed shifts every number above it in one move of the flags'
// gap, where a hash set would have to take out and put back each of them. Numbers
// past the flags' end are simply not members, so appended rows cost nothing.
class IndexMarks
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = int;
        using pointer = const int*;
        using reference = int;

        const_iterator(const GapVector<quint8>* flags, int index)
            : m_flags(flags)
            , m_index(index)
        {
            skip();
        }
        int operator*() const { return m_index; }
        const_iterator& operator++()
        {
            ++m_index;
            skip();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        void skip()
        {
            while (m_index < m_flags->size() && !m_flags->at(m_index))
                ++m_index;
        }
        const GapVector<quint8>* m_flags;
        int m_index;
    };

    IndexMarks() = default;
    IndexMarks(std::initializer_list<int> members);

    bool contains(int index) const { return index >= 0 && index < m_flags.size() && m_flags.at(index); }
    // Both return whether the membership changed.
    bool insert(int index);
    bool remove(int index);
    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    void clear();

    // Numbers from position on move up by count; the new ones are not members.
    void insertGap(int position, int count);
    // Numbers position .. position + count - 1 leave, those above move down by count.
    void removeRange(int position, int count);

    const_iterator begin() const { return const_iterator(&m_flags, 0); }
    const_iterator end() const { return const_iterator(&m_flags, m_flags.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // Members in ascending order.
    QList<int> values() const;
    operator QSet<int>() const;

    bool operator==(const IndexMarks& other) const;
    bool operator!=(const IndexMarks& other) const { return !(*this == other); }
    bool operator==(const QSet<int>& other) const;
    bool operator!=(const QSet<int>& other) const { return !(*this == other); }

private:
    static constexpr int SmallFlags = 64;
    void releaseSmall();

    GapVector<quint8> m_flags;
    int m_count = 0;
};
