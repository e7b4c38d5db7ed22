#pragma once

#include <string>

namespace sealkit {

// An output file that replaces its target only once it is complete: the bytes go to a
// fresh file made beneath the target's folder, held open from the opening on, which is
// renamed over the target after a full write and sync. Until then the file is the user's
// alone (mode 0600), and after any failure it is gone and an existing target stays as it
// was, even when the folder's path leads elsewhere by then.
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
    // The errno of the last commit that failed, 0 after one that succeeded.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_folderFd = -1;
    std::string m_leaf;
    char m_temporary[32] = {};
    unsigned m_mode = 0; // the permissions the file takes with its name
    int m_error = 0;
};

// The file the process's umask is read from; tests point it elsewhere to take the road of a
// process without /proc.
extern const char* processStatusPath;

} // namespace sealkit
