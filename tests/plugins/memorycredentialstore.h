#pragma once

#include "credentialstore.h"

#include <QHash>
#include <QTimer>

// A credential store in memory that answers through the event loop, as a real one does; an
// unavailable one answers nothing and accepts nothing.
class MemoryCredentialStore : public placehint::CredentialStore
{
public:
    explicit MemoryCredentialStore(bool available = true)
        : m_available(available)
    {
    }

    void read(const QString& entry, ReadDone done) override
    {
        const bool available = m_available;
        const QString secret = m_entries.value(entry);
        QTimer::singleShot(0, [done, available, secret] { done(available, available ? secret : QString()); });
    }

    void write(const QString& entry, const QString& secret, WriteDone done) override
    {
        ++writes;
        if (m_available) {
            if (secret.isEmpty())
                m_entries.remove(entry);
            else
                m_entries.insert(entry, secret);
        }
        const bool available = m_available;
        QTimer::singleShot(0, [done, available] { done(available); });
    }

    QHash<QString, QString> m_entries;
    int writes = 0;

private:
    bool m_available;
};
