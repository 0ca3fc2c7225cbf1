#pragma once
// The platform's encrypted key-value store of text values (the session lives here, nowhere
// else). Production uses the system keychain; tests of other services use an in-memory
// store of their own.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace QKeychain {
class Job;
}

namespace varnelo {

class Clock;

// A failure reported by the store itself; what() is the store's own text.
class SecureStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // The value of key; nothing when there is none. Never throws: a store that fails or does
    // not answer reads as "no value" (and says so in the log).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws SecureStoreError.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds. Throws SecureStoreError.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every entry this application keeps in the store. Tries them all; throws the
    // first SecureStoreError afterwards.
    virtual QCoro::Task<> removeAll() = 0;
};

// The system keychain (Secret Service on Linux, Credential Manager on Windows) through
// QtKeychain. A keychain that is locked or has no backend can leave a job pending forever
// (it waits for an unlock prompt), so every job runs under a time-out on the clock.
class KeychainSecureStore final : public SecureStore
{
public:
    static constexpr const char *kService = "varnelo-online";
    static constexpr qint64 kTimeoutMs = 5000;

    // Starts a job; production calls job->start(). A test can hold jobs back to reach the
    // time-out without a real stuck keychain.
    using JobStarter = std::function<void(QKeychain::Job *)>;

    // The keychain cannot list its entries, so removeAll() removes appKeys (every key the
    // application uses) plus any other key written through this store.
    KeychainSecureStore(Clock &clock, QStringList appKeys, QString service = QString::fromLatin1(kService),
                        JobStarter starter = {});

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    const QString &service() const { return m_service; }

private:
    struct Outcome;
    // lateSuccess runs when the job succeeds only after its time-out has been reported.
    QCoro::Task<Outcome> run(QKeychain::Job *job, std::function<void()> lateSuccess = {});

    Clock &m_clock;
    QStringList m_keys;
    QString m_service;
    JobStarter m_starter;
    // Per key, how many writes have been started: a late write that a newer one follows is
    // the newer one's business, not something to remove.
    std::shared_ptr<QHash<QString, quint64>> m_writes = std::make_shared<QHash<QString, quint64>>();
};

} // namespace varnelo
