#include "contenthash.h"

#include <xxhash.h>

ContentHash::ContentHash()
    : m_state(XXH3_createState())
{
    // Without a state the stamp is empty: a file with no stamp is not taken as unchanged.
    if (m_state && XXH3_128bits_reset(m_state) != XXH_OK) {
        XXH3_freeState(m_state);
        m_state = nullptr;
    }
}

ContentHash::~ContentHash()
{
    XXH3_freeState(m_state);
}

void ContentHash::addData(const char* data, qint64 size)
{
    if (m_state && size > 0)
        XXH3_128bits_update(m_state, data, size_t(size));
}

QByteArray ContentHash::result() const
{
    // The digest leaves the running state as it was.
    if (!m_state)
        return QByteArray();
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), int(sizeof canonical.digest));
}
