#include "contenthash.h"

#include <openssl/evp.h>

ContentHash::ContentHash()
    : m_context(EVP_MD_CTX_new())
{
    // Without a digest the stamp is empty: a file with no stamp is not taken as unchanged.
    if (m_context && EVP_DigestInit_ex(m_context, EVP_sha1(), nullptr) != 1) {
        EVP_MD_CTX_free(m_context);
        m_context = nullptr;
    }
}

ContentHash::~ContentHash()
{
    EVP_MD_CTX_free(m_context);
}

void ContentHash::addData(const char* data, qint64 size)
{
    if (m_context && size > 0)
        EVP_DigestUpdate(m_context, data, size_t(size));
}

QByteArray ContentHash::result() const
{
    // Finished on a copy, so the running digest can go on.
    if (!m_context)
        return QByteArray();
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool done = copy && EVP_MD_CTX_copy_ex(copy, m_context) == 1 && EVP_DigestFinal_ex(copy, digest, &size) == 1;
    EVP_MD_CTX_free(copy);
    return done ? QByteArray(reinterpret_cast<const char*>(digest), int(size)) : QByteArray();
}
