/*
 * Runs keychain jobs as coroutines that end with the job's result or a time-out, whichever comes
 * first. Each operation builds a job and hands it to run, which returns an Outcome; read turns
 * failures into no value, while write and remove throw. A job can outlive both its caller and the
 * store, so whatever its callbacks need is copied or shared. m_writes lets a write that succeeds
 * too late tell whether a newer one has replaced it.
 */
#include "platform/SecureStore.h"

#include "core/Clock.h"
#include "core/Gate.h"
#include "core/LogChannels.h"

#include <QCoreApplication>
#include <coroutine>
#include <memory>
#include <qt6keychain/keychain.h>

namespace varnelo {

// ---- keychain ----

struct KeychainSecureStore::Outcome
{
    bool timedOut = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

KeychainSecureStore::KeychainSecureStore(Clock &clock, QStringList appKeys, QString service, JobStarter starter)
    : m_clock(clock)
    , m_keys(std::move(appKeys))
    , m_service(std::move(service))
    , m_starter(starter ? std::move(starter) : JobStarter([](QKeychain::Job *job) { job->start(); }))
{ }

QCoro::Task<KeychainSecureStore::Outcome> KeychainSecureStore::run(QKeychain::Job *job,
                                                                   std::function<void()> lateSuccess)
{
    // Never secrets in a file: no plain-text fallback when the keychain is missing.
    job->setInsecureFallback(false);
    // A finished job deletes itself. A job that times out is left alone: the backend may
    // still call back into it, and it deletes itself if it ever finishes.
    job->setAutoDelete(true);

    Gate gate;
    // Shared, because a job that finishes after the time-out still reads it when this coroutine is
    // gone.
    auto outcome = std::make_shared<Outcome>();
    QObject::connect(job, &QKeychain::Job::finished, job, [gate, outcome, lateSuccess](QKeychain::Job *finished) {
        // An open gate means the caller already has its answer, so the result is not recorded;
        // only a late success still has work to do.
        if (gate.isOpen()) {
            if (outcome->timedOut && finished->error() == QKeychain::NoError && lateSuccess)
                lateSuccess();
            return;
        }
        outcome->error = finished->error();
        outcome->errorText = finished->errorString();
        // Only a read job carries text; for writes and deletions the text stays empty.
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome->text = reader->textData();
        gate.open();
    });
    // Owned by the coroutine, so once the job has answered, the timer is destroyed and cannot fire
    // later.
    std::unique_ptr<ClockTimer> timer(m_clock.createTimer());
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [gate, outcome] {
        if (gate.isOpen())
            return;
        outcome->timedOut = true;
        gate.open();
    });
    // Started before the job, so the time-out also covers a job that never reports back.
    timer->start(kTimeoutMs);
    m_starter(job);
    co_await gate;
    co_return *outcome;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const Outcome outcome = co_await run(job);
    if (outcome.timedOut) {
        logs::debug(QStringLiteral("⚠️ Secure store did not answer within %1 ms reading %2 (keychain locked "
                                   "or missing?); reading it as no value")
                        .arg(kTimeoutMs)
                        .arg(key));
        co_return std::nullopt;
    }
    // A missing entry is an ordinary answer and is not logged, unlike the failures below.
    if (outcome.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (outcome.error != QKeychain::NoError) {
        logs::debug(
            QStringLiteral("❌ Secure store read of %1 failed: %2; reading it as no value").arg(key, outcome.errorText));
        co_return std::nullopt;
    }
    co_return outcome.text;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    if (!m_keys.contains(key))
        m_keys.append(key); // so removeAll() reaches it
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    // Numbers the writes of each key. If write 1 times out and write 2 starts, the count is 2, so
    // a late success of write 1 sees 2 instead of 1 and leaves the entry alone.
    const quint64 generation = ++(*m_writes)[key];
    // The caller was told this write failed, so a value that lands afterwards must not stay
    // behind in the store. Copies only: the store may be gone by then.
    auto removeLateValue = [writes = m_writes, generation, key, service = m_service, starter = m_starter] {
        if (writes->value(key) != generation)
            return;
        logs::debug(QStringLiteral("⚠️ Secure store wrote %1 after its time-out; removing it").arg(key));
        // This deletion runs outside any coroutine, with nobody waiting, so it has no time-out and
        // its failure can only be logged.
        auto *remover = new QKeychain::DeletePasswordJob(service);
        remover->setKey(key);
        remover->setInsecureFallback(false);
        remover->setAutoDelete(true);
        QObject::connect(remover, &QKeychain::Job::finished, remover, [key](QKeychain::Job *finished) {
            if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
                logs::debug(
                    QStringLiteral("❌ Secure store could not remove late %1: %2").arg(key, finished->errorString()));
        });
        starter(remover);
    };
    const Outcome outcome = co_await run(job, std::move(removeLateValue));
    if (outcome.timedOut)
        throw SecureStoreError(
            QStringLiteral("secure store did not answer within %1 ms").arg(kTimeoutMs).toStdString());
    if (outcome.error != QKeychain::NoError)
        throw SecureStoreError(outcome.errorText.toStdString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const Outcome outcome = co_await run(job);
    if (outcome.timedOut)
        throw SecureStoreError(
            QStringLiteral("secure store did not answer within %1 ms").arg(kTimeoutMs).toStdString());
    // EntryNotFound counts as success, since the key holds nothing either way.
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        throw SecureStoreError(outcome.errorText.toStdString());
}

QCoro::Task<> KeychainSecureStore::removeAll()
{
    std::optional<SecureStoreError> first;
    // Iterates over a copy, because a write that runs during one of the waits may append to
    // m_keys.
    const QStringList keys = m_keys;
    for (const QString &key : keys) {
        try {
            co_await remove(key);
        } catch (const SecureStoreError &e) {
            // Only the first failure is kept, and the loop goes on, so one bad entry does not
            // leave the later ones in place.
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

} // namespace varnelo
