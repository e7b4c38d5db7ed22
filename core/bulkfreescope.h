#pragma once

// While many objects are deleted at once, glibc is asked to merge each freed
// small block with its free neighbours at once, while they are still in the
// cache. By default it keeps small blocks aside and merges them later in one
// sweep over all of them, which after a large table or tree went is a second,
// cold walk over tens of megabytes and made clearing cost more per row the
// larger the table. The setting is restored when the scope ends; scopes may
// nest. Does nothing for fewer than Many objects, elsewhere than glibc, or when
// the user tuned the allocator.
class BulkFreeScope
{
public:
    static constexpr int Many = 1024;

    explicit BulkFreeScope(int objects);
    ~BulkFreeScope();
    BulkFreeScope(const BulkFreeScope&) = delete;
    BulkFreeScope& operator=(const BulkFreeScope&) = delete;

private:
    bool m_active = false;
};
