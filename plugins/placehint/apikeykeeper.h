#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace placehint {

class CredentialStore;

// Where the service key lives: in the credential store, never in the settings file. A key left
// in the settings by an older version is read from there and moved into the store on the next
// write; without a store the key lasts for this process only.
class ApiKeyKeeper
{
public:
    explicit ApiKeyKeeper(std::shared_ptr<CredentialStore> store);

    // Calls `done` with the key (empty when there is none), unless `context`, the object that
    // owns this keeper, is gone by then.
    void read(QObject* context, std::function<void(const QString& key)> done);
    void write(const QString& key);

    // Forgets the key kept for this process when the store was not there.
    static void forgetSessionKey();

private:
    std::shared_ptr<CredentialStore> m_store;
    bool m_readDone = false;
    QString m_readKey;
};

} // namespace placehint
