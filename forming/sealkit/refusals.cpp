/*
 * Keeps each distinct reason and subject pair once, in arrival order, and lays the pairs out as C
 * records: all of them, or only those not yet handed out.
 */
#include "refusals.h"

#include <algorithm>

namespace sealkit {

void Refusals::clear()
{
    m_list.clear();
    m_entries.clear();
    m_told = 0;
}

void Refusals::add(int reason, const std::string& subject)
{
    const std::pair<int, std::string> entry(reason, subject);
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        m_entries.push_back(entry);
}

const MYREFUSAL* Refusals::list(int* count, bool untold)
{
    m_list.clear();
    // With untold set, the loop starts at m_told: after three entries were told, a fourth added
    // yields one record.
    for (size_t i = untold ? m_told : 0; i < m_entries.size(); ++i)
        m_list.push_back(MYREFUSAL { m_entries[i].first, m_entries[i].second.c_str() });
    if (untold)
        m_told = m_entries.size();
    *count = static_cast<int>(m_list.size());
    return m_list.empty() ? nullptr : m_list.data();
}

} // namespace sealkit
