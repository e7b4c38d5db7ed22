#pragma once

#include "credentialstore.h"

namespace placehint {

// The desktop's secret store through QtKeychain (Secret Service on Linux), never its plain-text
// fallback.
class KeychainCredentialStore : public CredentialStore
{
public:
    void read(const QString& entry, ReadDone done) override;
    void write(const QString& entry, const QString& secret, WriteDone done) override;
};

} // namespace placehint
