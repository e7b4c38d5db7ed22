#pragma once

// An outside program started for one run leads a process group of its own, so that the
// workers a wrapper script starts go with it. Plain POSIX over /proc.

#include <QByteArray>

#include <sys/types.h>

// In the child between fork and exec (only calls safe there): a group of its own, death with
// the program that started it (starter), its group's id written to recordFd when that is not
// -1. A child whose starter died before the death signal was set ends at once.
void enterOwnProcessGroup(pid_t starter, int recordFd);

// Ends what is left of the group of the run going on, whose leader this program started:
// every live member is the run's, whatever environment it gave itself, since the group's id
// is no other group's while a member of it lives. True when nothing of it runs any more.
bool endRunGroup(pid_t group);

// Ends what is left of a killed run's process group: once a live member carries markEntry
// ("NAME=value") in its environment, which tells the run's group from one that got its id
// later, the whole group is killed and awaited. True when nothing of the run's group runs any
// more.
bool endProcessGroup(pid_t group, const QByteArray& markEntry);
