#pragma once

#include <string>

namespace sealkit {

// An output file that replaces its target only once it is complete: the bytes go to a
// fresh file beside the target, which is renamed over it after a full write and sync.
// Until then, and after any failure, an existing target stays as it was.
class PendingFile
{
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() { discard(); }

    bool open(const std::string& target);
    bool isOpen() const { return m_fd >= 0; }
    // Writes everything and puts the file in place; the file is closed whatever the outcome.
    bool commit(const char* bytes, size_t length);
    void discard();

private:
    int m_fd = -1;
    std::string m_target;
    std::string m_temp;
};

} // namespace sealkit
