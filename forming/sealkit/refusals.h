#pragma once

#include "sealkit.h"

#include <string>
#include <utility>
#include <vector>

namespace sealkit {

// What the library declined to use, and why, for the caller to show; each refusal once.
class Refusals
{
public:
    void clear();
    void add(int reason, const std::string& subject);
    // The list as the C interface hands it out; valid until the next change. With `untold`,
    // only the entries no earlier such call handed out, which then count as told.
    const MYREFUSAL* list(int* count, bool untold = false);

private:
    std::vector<std::pair<int, std::string>> m_entries;
    std::vector<MYREFUSAL> m_list;
    size_t m_told = 0;
};

} // namespace sealkit
