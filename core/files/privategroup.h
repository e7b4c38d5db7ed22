#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A group as the account database tells it: its name, the users it lists as members and the
// users whose primary group it is.
struct GroupMembership
{
    std::string name;
    std::vector<std::string> listedMembers;
    std::vector<uid_t> primaryMembers;
};

// Reads the group from the system's account database; false when the group is unknown.
// Walks the user list, so it belongs to one thread at a time.
bool lookUpGroup(gid_t gid, GroupMembership* group);

// Whether the group is the user's private group, as systems with user private groups give every
// login: named like the user, with the user as its only member, listed or by primary group. A
// group without any member is not one (such groups serve set-group-id programs).
bool isPrivateGroupOf(const GroupMembership& group, uid_t uid, const std::string& userName);

// The user's login name, or an empty string for a user the database does not know.
std::string userNameOf(uid_t uid);
