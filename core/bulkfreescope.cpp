/*
 * Switches glibc's fast-bin limit off while a large batch of objects is freed and sets it back
 * afterwards. A file-level depth counter lets nested scopes share one switch.
 */
#include "bulkfreescope.h"

#include <QString>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// glibc's default limit for blocks kept aside (64 * sizeof(size_t) / 4).
constexpr int DefaultFastLimit = 64 * int(sizeof(size_t)) / 4;

int g_depth = 0;

bool allocatorTunedByUser()
{
    return qEnvironmentVariable("GLIBC_TUNABLES").contains(QLatin1String("mxfast"));
}

} // namespace

BulkFreeScope::BulkFreeScope(int objects)
{
#if defined(__GLIBC__)
    // Static: the environment is read once, on the first scope.
    static const bool tuned = allocatorTunedByUser();
    if (objects < Many || tuned)
        return;
    m_active = true;
    // Only the outermost active scope changes the setting; inner ones just count.
    if (g_depth++ == 0)
        mallopt(M_MXFAST, 0);
#else
    Q_UNUSED(objects)
#endif
}

BulkFreeScope::~BulkFreeScope()
{
#if defined(__GLIBC__)
    // Restores glibc's default value, not any value read before.
    if (m_active && --g_depth == 0)
        mallopt(M_MXFAST, DefaultFastLimit);
#endif
}
