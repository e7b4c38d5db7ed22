/*
 * Reads, writes and deletes secrets under an entry name in the platform keychain through
 * QtKeychain jobs. Both calls return at once and report only through the callback, once the job
 * emits finished. A write with an empty secret deletes the entry instead of storing it.
 */
#include "keychaincredentialstore.h"

#include <QCoreApplication>
#include <QtDebug>

#include <qt5keychain/keychain.h>

namespace placehint {

namespace {

// The application owns the jobs, so one still running when the process ends is freed with it.
template <typename Job>
Job* makeJob(const QString& entry)
{
    // Entries are filed under the application's name as the keychain service.
    auto* job = new Job(QCoreApplication::applicationName(), QCoreApplication::instance());
    // The job frees itself after emitting finished, so neither callback deletes it.
    job->setAutoDelete(true);
    // With no plain-text fallback, a platform without a secure store makes the job fail rather
    // than write the secret to a file.
    job->setInsecureFallback(false);
    job->setKey(entry);
    return job;
}

void logFailure(const QKeychain::Job* job)
{
    qWarning().noquote() << QStringLiteral("Credential store:") << job->errorString();
}

} // namespace

void KeychainCredentialStore::read(const QString& entry, ReadDone done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(entry);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
        const auto* reader = static_cast<QKeychain::ReadPasswordJob*>(finished);
        switch (reader->error()) {
        case QKeychain::NoError:
            done(true, reader->textData());
            break;
        // A missing entry counts as success with an empty secret, so the caller treats it like no
        // key saved yet.
        case QKeychain::EntryNotFound:
            done(true, QString());
            break;
        // Every other error is logged and reported as a failure with an empty string.
        default:
            logFailure(reader);
            done(false, QString());
            break;
        }
    });
    job->start();
}

void KeychainCredentialStore::write(const QString& entry, const QString& secret, WriteDone done)
{
    QKeychain::Job* job = nullptr;
    // Writing an empty secret removes the entry, so clearing the key leaves nothing stored.
    if (secret.isEmpty()) {
        job = makeJob<QKeychain::DeletePasswordJob>(entry);
    } else {
        auto* writer = makeJob<QKeychain::WritePasswordJob>(entry);
        writer->setTextData(secret);
        job = writer;
    }
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
        // Removing an entry that is not there leaves the store as asked.
        const bool accepted = finished->error() == QKeychain::NoError
            || (finished->error() == QKeychain::EntryNotFound
                && qobject_cast<QKeychain::DeletePasswordJob*>(finished));
        if (!accepted)
            logFailure(finished);
        done(accepted);
    });
    job->start();
}

} // namespace placehint
