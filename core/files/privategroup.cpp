/*
 * Reads group and user entries with the reentrant lookups, growing the buffer while they answer
 * ERANGE. lookUpGroup fills both the group's listed members and, by scanning every user entry, the
 * users whose primary group it is; isPrivateGroupOf then requires the group's name to be the
 * user's and every member of either kind to be that user.
 */
#include "privategroup.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Room for one account entry; grown while the database asks for more.
std::vector<char> entryBuffer()
{
    const long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf returns -1 where no size limit is given; 16384 bytes are used then.
    return std::vector<char>(size > 0 ? size_t(size) : 16384);
}

} // namespace

bool lookUpGroup(gid_t gid, GroupMembership* group)
{
    std::vector<char> buffer = entryBuffer();
    struct group entry = {};
    struct group* found = nullptr;
    int error = 0;
    // Doubling stops at 16 MiB (1 << 24): from 16384 that takes ten doublings, and an ERANGE still
    // returned then counts as failure.
    while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return false;
    group->name = entry.gr_name;
    group->listedMembers.clear();
    for (char** member = entry.gr_mem; member && *member; ++member)
        group->listedMembers.emplace_back(*member);

    group->primaryMembers.clear();
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        if (user->pw_gid == gid)
            group->primaryMembers.push_back(user->pw_uid);
    }
    ::endpwent();
    return true;
}

bool isPrivateGroupOf(const GroupMembership& group, uid_t uid, const std::string& userName)
{
    if (userName.empty() || group.name != userName)
        return false;
    // Without this check a group with no members would pass both loops below.
    if (group.listedMembers.empty() && group.primaryMembers.empty())
        return false;
    for (const std::string& member : group.listedMembers) {
        if (member != userName)
            return false;
    }
    for (const uid_t member : group.primaryMembers) {
        if (member != uid)
            return false;
    }
    return true;
}

std::string userNameOf(uid_t uid)
{
    std::vector<char> buffer = entryBuffer();
    struct passwd entry = {};
    struct passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    return error == 0 && found ? std::string(entry.pw_name) : std::string();
}
