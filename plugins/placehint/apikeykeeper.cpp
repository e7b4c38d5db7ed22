#include "apikeykeeper.h"

#include "credentialstore.h"

#include <QPointer>
#include <QSettings>

namespace placehint {

namespace {

const QString settingsKey = QStringLiteral("placehint/apiKey");

QString& sessionKey()
{
    static QString key;
    return key;
}

QString legacyKey()
{
    return QSettings().value(settingsKey).toString();
}

} // namespace

ApiKeyKeeper::ApiKeyKeeper(std::shared_ptr<CredentialStore> store)
    : m_store(std::move(store))
{
}

void ApiKeyKeeper::forgetSessionKey()
{
    sessionKey().clear();
}

void ApiKeyKeeper::read(QObject* context, std::function<void(const QString&)> done)
{
    QPointer<QObject> guard(context);
    m_store->read(settingsKey, [this, guard, done](bool, const QString& secret) {
        if (!guard)
            return;
        // A key typed while the store was away is newer than anything stored.
        QString key = sessionKey();
        if (key.isEmpty())
            key = secret;
        if (key.isEmpty())
            key = legacyKey();
        m_readDone = true;
        m_readKey = key;
        done(key);
    });
}

void ApiKeyKeeper::write(const QString& key)
{
    // Before the store has answered, an empty field means "not shown yet", not "removed".
    if (!m_readDone && key.isEmpty())
        return;
    if (key == m_readKey && sessionKey().isEmpty() && !QSettings().contains(settingsKey))
        return;
    m_store->write(settingsKey, key, [key](bool accepted) {
        // A key the user removed goes from the settings too, store or not, or it would come back.
        if (accepted || key.isEmpty())
            QSettings().remove(settingsKey);
        if (accepted)
            sessionKey().clear();
        else
            sessionKey() = key;
    });
}

} // namespace placehint
