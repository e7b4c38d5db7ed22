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
    // The list as the C interface hands it out; valid until the next change.
    const MYREFUSAL* list(int* count);

private:
    std::vector<std::pair<int, std::string>> m_entries;
    std::vector<MYREFUSAL> m_list;
};

} // namespace sealkit
