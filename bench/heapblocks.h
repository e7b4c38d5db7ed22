#pragma once

// Heap blocks that the calling thread has taken from malloc and not yet given
// back. Counted by the program's own malloc and free, which pass every call on
// to the C library; link heapblocks.cpp into the one benchmark that asks.
long heapBlocksInUse();
