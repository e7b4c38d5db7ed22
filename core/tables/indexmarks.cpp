#include "indexmarks.h"

#include <algorithm>

IndexMarks::IndexMarks(std::initializer_list<int> members)
{
    for (int index : members)
        insert(index);
}

bool IndexMarks::insert(int index)
{
    if (index < 0 || contains(index))
        return false;
    if (index >= m_flags.size())
        m_flags.resize(index + 1);
    m_flags[index] = 1;
    ++m_count;
    return true;
}

bool IndexMarks::remove(int index)
{
    if (!contains(index))
        return false;
    m_flags[index] = 0;
    if (--m_count == 0)
        releaseSmall();
    return true;
}

void IndexMarks::clear()
{
    m_flags.clear();
    m_count = 0;
}

void IndexMarks::insertGap(int position, int count)
{
    if (m_count == 0 || count <= 0 || position < 0 || position >= m_flags.size())
        return;
    m_flags.insert(position, count, 0);
}

void IndexMarks::removeRange(int position, int count)
{
    if (m_count == 0 || count <= 0 || position < 0 || position >= m_flags.size())
        return;
    const int removed = std::min(count, m_flags.size() - position);
    for (int i = position; i < position + removed; ++i)
        m_count -= m_flags.at(i);
    m_flags.remove(position, removed);
    if (m_count == 0)
        releaseSmall();
}

void IndexMarks::releaseSmall()
{
    // The sets of the many small nested tables mostly end up empty and then hold
    // no storage. A large table keeps its flags, so that a mark near its end does
    // not allocate and zero them all again.
    if (m_flags.size() <= SmallFlags)
        m_flags.clear();
}

QList<int> IndexMarks::values() const
{
    QList<int> members;
    members.reserve(m_count);
    for (int index : *this)
        members.append(index);
    return members;
}

IndexMarks::operator QSet<int>() const
{
    QSet<int> set;
    set.reserve(m_count);
    for (int index : *this)
        set.insert(index);
    return set;
}

bool IndexMarks::operator==(const IndexMarks& other) const
{
    if (m_count != other.m_count)
        return false;
    // Equal counts and all members inside the common part: the same members.
    const int common = std::min(m_flags.size(), other.m_flags.size());
    int shared = 0;
    for (int i = 0; i < common; ++i) {
        if (m_flags.at(i) != other.m_flags.at(i))
            return false;
        shared += m_flags.at(i);
    }
    return shared == m_count;
}

bool IndexMarks::operator==(const QSet<int>& other) const
{
    if (m_count != other.size())
        return false;
    for (int index : other) {
        if (!contains(index))
            return false;
    }
    return true;
}
