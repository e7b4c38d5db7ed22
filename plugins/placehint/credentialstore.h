#pragma once

#include <QString>

#include <functional>

namespace placehint {

// The desktop's secret store, behind a seam so that tests need no daemon. Both calls answer
// later, through the event loop, and may answer after their caller is gone.
class CredentialStore
{
public:
    // `answered` is false when no store could be asked; a missing entry answers an empty secret.
    using ReadDone = std::function<void(bool answered, const QString& secret)>;
    using WriteDone = std::function<void(bool accepted)>;

    virtual ~CredentialStore() = default;
    virtual void read(const QString& entry, ReadDone done) = 0;
    // An empty secret removes the entry.
    virtual void write(const QString& entry, const QString& secret, WriteDone done) = 0;
};

} // namespace placehint
