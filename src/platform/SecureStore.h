#pragma once
// The platform's encrypted key-value store of text values (the session lives here, nowhere
// else). Production uses the system keychain; tests of other services use the in-memory store.

#include "core/Gate.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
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
    QCoro::Task<Outcome> run(QKeychain::Job *job);

    Clock &m_clock;
    QStringList m_keys;
    QString m_service;
    JobStarter m_starter;
};

// In memory: for tests of the services that use the store. Can be told to fail.
class MemorySecureStore final : public SecureStore
{
public:
    enum Operation { Reads = 1, Writes = 2, Removes = 4 };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    // Makes the given operations (Reads | Writes | Removes) fail with text; a failed read gives
    // nothing. With onlyKey set, only that key fails.
    void setFailure(int operations, QString text = QStringLiteral("secure store unavailable"), QString onlyKey = {})
    {
        m_failing = operations;
        m_failureText = std::move(text);
        m_failingKey = std::move(onlyKey);
    }
    void clearFailure() { m_failing = 0; }
    // Holds the next read (that one only) until the returned gate is opened.
    Gate holdNextRead() { return m_heldRead.emplace(); }

    const QHash<QString, QString> &entries() const { return m_entries; }
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value) { m_entries.insert(key, value); }
    // Every call in order, as "read key", "write key", "remove key" or "removeAll"; never values.
    const QStringList &operations() const { return m_operations; }
    void clearOperations() { m_operations.clear(); }

private:
    bool fails(Operation operation, const QString &key) const;

    QHash<QString, QString> m_entries;
    int m_failing = 0;
    QString m_failureText;
    QString m_failingKey;
    QStringList m_operations;
    std::optional<Gate> m_heldRead;
};

} // namespace varnelo
