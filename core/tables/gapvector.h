#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

// A sequence with a movable gap of spare slots: inserting or removing at one
// place first moves the gap there, shifting only the elements between the last
// place and this one. Work in one region of a large table then costs the same
// at any size, where a contiguous vector shifts everything above on each change;
// a change far from the last one costs one such shift. Reading an element costs
// one comparison more than in a plain vector.
//
// Elements move as raw bytes, as Qt's containers move them, so only types that
// Qt declares relocatable are accepted. The gap's slots hold no objects.
template <typename T>
class GapVector
{
    static_assert(QTypeInfo<T>::isRelocatable, "elements move as raw bytes");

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
    explicit GapVector(int size, const T& value = T()) { insert(0, size, value); }
    GapVector(const GapVector& other)
        : m_data(allocate(other.size()))
        , m_capacity(other.size())
        , m_gapBegin(other.size())
        , m_gapEnd(other.size())
    {
        for (int i = 0; i < other.size(); ++i)
            new (m_data + i) T(other.at(i));
    }
    GapVector(GapVector&& other) noexcept { swap(other); }
    GapVector& operator=(GapVector other) noexcept
    {
        swap(other);
        return *this;
    }
    ~GapVector() { clear(); }

    void swap(GapVector& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_gapBegin, other.m_gapBegin);
        std::swap(m_gapEnd, other.m_gapEnd);
    }

    int size() const { return m_capacity - gapSize(); }
    bool isEmpty() const { return size() == 0; }

    const T& at(int i) const { return m_data[slot(i)]; }
    const T& operator[](int i) const { return at(i); }
    T& operator[](int i) { return m_data[slot(i)]; }
    T value(int i, const T& fallback = T()) const { return i >= 0 && i < size() ? at(i) : fallback; }

    void insert(int position, int count, const T& value)
    {
        if (count <= 0)
            return;
        // A copy, as value may be an element that is about to move.
        const T copy = value;
        if (gapSize() < count)
            reallocate(std::max(count, size() / 2), position);
        else
            moveGap(position);
        for (int i = m_gapBegin; i < m_gapBegin + count; ++i)
            new (m_data + i) T(copy);
        m_gapBegin += count;
    }

    void remove(int position, int count)
    {
        if (count <= 0)
            return;
        moveGap(position);
        // The removed elements sit right after the gap, which takes their slots.
        for (int i = m_gapEnd; i < m_gapEnd + count; ++i)
            m_data[i].~T();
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
        for (int i = 0; i < m_gapBegin; ++i)
            m_data[i].~T();
        for (int i = m_gapEnd; i < m_capacity; ++i)
            m_data[i].~T();
        ::operator delete(m_data);
        m_data = nullptr;
        m_capacity = m_gapBegin = m_gapEnd = 0;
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

    void moveBytes(int to, int from, int count)
    {
        std::memmove(static_cast<void*>(m_data + to), static_cast<const void*>(m_data + from), size_t(count) * sizeof(T));
    }

    void moveGap(int position)
    {
        if (position < m_gapBegin)
            moveBytes(position + gapSize(), position, m_gapBegin - position);
        else if (position > m_gapBegin)
            moveBytes(m_gapBegin, m_gapEnd, position - m_gapBegin);
        m_gapEnd = position + gapSize();
        m_gapBegin = position;
    }

    static T* allocate(int count) { return static_cast<T*>(::operator new(size_t(count) * sizeof(T))); }

    // Elements first .. first + count - 1 as raw bytes to target.
    void copyOut(T* target, int first, int count) const
    {
        const int before = std::clamp(m_gapBegin - first, 0, count);
        std::memcpy(static_cast<void*>(target), static_cast<const void*>(m_data + first), size_t(before) * sizeof(T));
        std::memcpy(static_cast<void*>(target + before), static_cast<const void*>(m_data + slot(first + before)),
            size_t(count - before) * sizeof(T));
    }

    // A new buffer with a gap of the given size at position; the elements move
    // over once. The callers grow by half the size, so that appending row by
    // row stays linear.
    void reallocate(int gap, int position)
    {
        const int now = size();
        T* grown = allocate(now + gap);
        if (m_data) {
            copyOut(grown, 0, position);
            copyOut(grown + position + gap, position, now - position);
            ::operator delete(m_data);
        }
        m_data = grown;
        m_capacity = now + gap;
        m_gapBegin = position;
        m_gapEnd = position + gap;
    }

    T* m_data = nullptr;
    int m_capacity = 0;
    int m_gapBegin = 0;
    int m_gapEnd = 0;
};
