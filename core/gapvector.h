#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

// A sequence with a movable gap of spare slots: inserting or removing at one
// place first moves the gap there, shifting only the elements between the last
// place and this one. Work in one region of a large table then costs the same
// at any size; a contiguous vector would shift everything above on each change.
// Reading an element costs one comparison more than in a plain vector.
template <typename T>
class GapVector
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = int;
        using pointer = const T*;
        using reference = const T&;

        const_iterator(const GapVector* vector, int index)
            : m_vector(vector)
            , m_index(index)
        { }
        const T& operator*() const { return m_vector->at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const GapVector* m_vector;
        int m_index;
    };

    GapVector() = default;
    GapVector(int size, const T& value = T())
        : m_slots(size_t(std::max(size, 0)), value)
        , m_gapBegin(std::max(size, 0))
        , m_gapEnd(m_gapBegin)
    { }

    int size() const { return int(m_slots.size()) - gapSize(); }
    bool isEmpty() const { return size() == 0; }

    const T& at(int i) const { return m_slots[slot(i)]; }
    const T& operator[](int i) const { return at(i); }
    T& operator[](int i) { return m_slots[slot(i)]; }
    T value(int i, const T& fallback = T()) const { return i >= 0 && i < size() ? at(i) : fallback; }

    void insert(int position, int count, const T& value)
    {
        if (count <= 0)
            return;
        if (gapSize() < count)
            regrow(position, count);
        else
            moveGap(position);
        std::fill(m_slots.begin() + m_gapBegin, m_slots.begin() + m_gapBegin + count, value);
        m_gapBegin += count;
    }

    void remove(int position, int count)
    {
        if (count <= 0)
            return;
        moveGap(position);
        // The removed elements sit right after the gap; they become part of it.
        std::fill(m_slots.begin() + m_gapEnd, m_slots.begin() + m_gapEnd + count, T());
        m_gapEnd += count;
    }

    void append(const T& value) { insert(size(), 1, value); }

    // Grows with default values or drops elements at the end.
    void resize(int newSize)
    {
        const int now = size();
        if (newSize > now)
            insert(now, newSize - now, T());
        else if (newSize < now)
            remove(newSize, now - newSize);
    }

    void clear()
    {
        std::vector<T>().swap(m_slots);
        m_gapBegin = 0;
        m_gapEnd = 0;
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool operator==(const GapVector& other) const
    {
        if (size() != other.size())
            return false;
        for (int i = 0; i < size(); ++i) {
            if (!(at(i) == other.at(i)))
                return false;
        }
        return true;
    }
    bool operator!=(const GapVector& other) const { return !(*this == other); }

private:
    int gapSize() const { return m_gapEnd - m_gapBegin; }
    int slot(int i) const { return i < m_gapBegin ? i : i + gapSize(); }

    // The gap starts at element position afterwards; its slots hold default values.
    void moveGap(int position)
    {
        const auto base = m_slots.begin();
        const int gap = gapSize();
        if (position < m_gapBegin) {
            const int moved = m_gapBegin - position;
            std::move_backward(base + position, base + m_gapBegin, base + m_gapEnd);
            std::fill(base + position, base + position + std::min(moved, gap), T());
        } else if (position > m_gapBegin) {
            const int moved = position - m_gapBegin;
            std::move(base + m_gapEnd, base + m_gapEnd + moved, base + m_gapBegin);
            std::fill(base + std::max(m_gapEnd, position), base + m_gapEnd + moved, T());
        }
        m_gapBegin = position;
        m_gapEnd = position + gap;
    }

    // A gap too small for count elements: all elements move into a larger
    // buffer once, with the new gap at position, grown by half the size so that
    // appending row by row stays linear.
    void regrow(int position, int count)
    {
        const int now = size();
        const int gap = std::max(count, now / 2);
        std::vector<T> grown;
        grown.reserve(size_t(now + gap));
        for (int i = 0; i < position; ++i)
            grown.push_back(std::move((*this)[i]));
        grown.resize(size_t(position + gap));
        for (int i = position; i < now; ++i)
            grown.push_back(std::move((*this)[i]));
        m_slots.swap(grown);
        m_gapBegin = position;
        m_gapEnd = position + gap;
    }

    std::vector<T> m_slots;
    int m_gapBegin = 0;
    int m_gapEnd = 0;
};
