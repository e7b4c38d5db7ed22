// Engines are the only way Debian's GOST support plugs into OpenSSL 3; their API is deprecated there.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "osslutil.h"

#include <openssl/engine.h>
#include <openssl/err.h>

#include <mutex>

namespace sealkit {

void loadOptionalEngines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ENGINE_load_builtin_engines();
        ENGINE* engine = ENGINE_by_id("gost");
        if (engine) {
            if (ENGINE_init(engine)) {
                // Registers the GOST key types, digests and ciphers for everything that follows;
                // the functional reference stays for the process.
                ENGINE_set_default(engine, ENGINE_METHOD_ALL);
            }
            ENGINE_free(engine);
        }
        ERR_clear_error();
    });
}

BioPtr memoryInput(const unsigned char* data, long length)
{
    static const unsigned char empty[1] = { 0 };
    if (!data || length <= 0)
        return BioPtr(BIO_new_mem_buf(empty, 0));
    return BioPtr(BIO_new_mem_buf(data, static_cast<int>(length)));
}

} // namespace sealkit
