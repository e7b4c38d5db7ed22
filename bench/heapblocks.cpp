#include "heapblocks.h"

#include <cstddef>

// The C library's own entry points; the definitions below take the place of
// malloc and free for the whole process, Qt and the C++ runtime included.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// Per thread, so that counting needs no lock; the tables live on one thread.
thread_local long t_blocks = 0;

} // namespace

long heapBlocksInUse()
{
    return t_blocks;
}

extern "C" {

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    t_blocks += block != nullptr;
    return block;
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    t_blocks += block != nullptr;
    return block;
}

void* realloc(void* block, size_t size)
{
    void* moved = __libc_realloc(block, size);
    if (!block)
        t_blocks += moved != nullptr;
    else if (size == 0)
        --t_blocks;
    return moved;
}

void free(void* block)
{
    t_blocks -= block != nullptr;
    __libc_free(block);
}

} // extern "C"
