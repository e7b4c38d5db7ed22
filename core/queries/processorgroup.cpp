#include "processorgroup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Long enough for what SIGKILL leaves to go; only a process stuck in the kernel outlasts it.
constexpr int endWaitMs = 5000;

// Reads at most size bytes of a file of /proc; -1 when it cannot be read.
ssize_t readProcFile(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, buffer + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += size_t(got);
    }
    ::close(fd);
    return ssize_t(total);
}

struct ProcessState
{
    char state = 0;
    pid_t group = 0;
};

// The state and group of a process from its stat line, past the name in parentheses, which
// may itself hold any character.
bool readState(pid_t pid, ProcessState* out)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char line[1024];
    const ssize_t got = readProcFile(path, line, sizeof line - 1);
    if (got <= 0)
        return false;
    line[got] = '\0';
    const char* end = std::strrchr(line, ')');
    int parent = 0;
    int group = 0;
    if (!end || std::sscanf(end + 1, " %c %d %d", &out->state, &parent, &group) != 3)
        return false;
    out->group = pid_t(group);
    return true;
}

bool isLive(const ProcessState& state)
{
    return state.state != 'Z' && state.state != 'X';
}

// The live members of a group.
std::vector<pid_t> liveMembers(pid_t group)
{
    std::vector<pid_t> members;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return members;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        ProcessState state;
        if (readState(pid_t(pid), &state) && state.group == group && isLive(state))
            members.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return members;
}

bool carriesMark(pid_t pid, const QByteArray& markEntry)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
    // An environment past this is cut; the mark is among the first entries given.
    std::vector<char> environment(1 << 20);
    const ssize_t got = readProcFile(path, environment.data(), environment.size());
    for (ssize_t at = 0; at < got;) {
        const char* entry = environment.data() + at;
        const size_t length = strnlen(entry, size_t(got - at));
        if (length == size_t(markEntry.size()) && std::memcmp(entry, markEntry.constData(), length) == 0)
            return true;
        at += ssize_t(length) + 1;
    }
    return false;
}

void waitAMoment()
{
    const timespec step = { 0, 2 * 1000 * 1000 };
    ::nanosleep(&step, nullptr);
}

} // namespace

void enterOwnProcessGroup(pid_t starter, int recordFd)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Its starter died before the signal was set: nobody would end it now.
    if (::getppid() != starter)
        ::_exit(127);
    if (recordFd < 0)
        return;
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\n';
    for (unsigned long pid = static_cast<unsigned long>(::getpid()); at > 0;) {
        digits[--at] = char('0' + pid % 10);
        pid /= 10;
        if (pid == 0)
            break;
    }
    if (::write(recordFd, digits + at, sizeof digits - size_t(at)) != ssize_t(sizeof digits - size_t(at)))
        ::_exit(127);
}

namespace {

// With known set, the group is the run's from the start; otherwise once a member carries the mark.
bool endGroup(pid_t group, const QByteArray& markEntry, bool known)
{
    if (group <= 1 || (!known && markEntry.isEmpty()))
        return true;
    // Its id is no other group's while any member of it lives: once one is known for the
    // run's, the group is, for as long as it is ended.
    for (int waited = 0;; waited += 2) {
        const std::vector<pid_t> members = liveMembers(group);
        if (members.empty())
            return true;
        for (size_t i = 0; !known && i < members.size(); ++i)
            known = carriesMark(members[i], markEntry);
        if (!known)
            return true;
        if (::kill(-group, SIGKILL) != 0 && errno == ESRCH)
            return true;
        if (waited >= endWaitMs)
            return false;
        waitAMoment();
    }
}

} // namespace

bool endRunGroup(pid_t group)
{
    return endGroup(group, QByteArray(), true);
}

bool endProcessGroup(pid_t group, const QByteArray& markEntry)
{
    return endGroup(group, markEntry, false);
}
