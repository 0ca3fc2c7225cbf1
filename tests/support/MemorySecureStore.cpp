/*
 * Runs each coroutine of the store in the same order: record the call, test for a requested
 * failure, then touch the entries. A failed read is logged and gives no value, whereas a failed
 * write or removal throws SecureStoreError.
 */
#include "support/MemorySecureStore.h"

#include "core/Log.h"

#include <utility>

namespace varnelo::test {

bool MemorySecureStore::fails(Operation operation, const QString &key) const
{
    // The operations are bits: with Writes | Removes (6) set, 6 & Reads (1) is 0, so reads still
    // work. An empty failing key matches any key.
    return (m_failing & operation) && (m_failingKey.isEmpty() || m_failingKey == key);
}

std::optional<QString> MemorySecureStore::value(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    m_operations.append(QStringLiteral("read ") + key);
    // The exchange clears the hold before waiting, so a second read is not held. The failure test
    // comes after the gate, so a failure set meanwhile counts.
    if (auto held = std::exchange(m_heldRead, std::nullopt))
        co_await *held;
    if (fails(Reads, key)) {
        Log::line(QStringLiteral("[DEBUG] ❌ Secure store read of %1 failed: %2; reading it as no value")
                      .arg(key, m_failureText));
        co_return std::nullopt;
    }
    co_return value(key);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    m_operations.append(QStringLiteral("write ") + key);
    if (fails(Writes, key))
        throw SecureStoreError(m_failureText.toStdString());
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    m_operations.append(QStringLiteral("remove ") + key);
    if (fails(Removes, key))
        throw SecureStoreError(m_failureText.toStdString());
    m_entries.remove(key);
    co_return;
}

QCoro::Task<> MemorySecureStore::removeAll()
{
    m_operations.append(QStringLiteral("removeAll"));
    if ((m_failing & Removes) && m_failingKey.isEmpty())
        throw SecureStoreError(m_failureText.toStdString());
    // Like the keychain: every entry that can be removed is, then the failure is reported.
    const QStringList keys = m_entries.keys();
    // With entries a, b and c and only b failing, a and c go, b stays, and the call throws.
    bool failed = false;
    for (const QString &key : keys) {
        if (fails(Removes, key))
            failed = true;
        else
            m_entries.remove(key);
    }
    if (failed)
        throw SecureStoreError(m_failureText.toStdString());
    co_return;
}

} // namespace varnelo::test
