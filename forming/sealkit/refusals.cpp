#include "refusals.h"

#include <algorithm>

namespace sealkit {

void Refusals::clear()
{
    m_list.clear();
    m_entries.clear();
}

void Refusals::add(int reason, const std::string& subject)
{
    const std::pair<int, std::string> entry(reason, subject);
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        m_entries.push_back(entry);
}

const MYREFUSAL* Refusals::list(int* count)
{
    m_list.clear();
    for (const auto& entry : m_entries)
        m_list.push_back(MYREFUSAL { entry.first, entry.second.c_str() });
    *count = static_cast<int>(m_list.size());
    return m_list.empty() ? nullptr : m_list.data();
}

} // namespace sealkit
