#pragma once
// The secure store in memory, for tests of the services that use it. Can be told to fail,
// records every call and can hold a read back.

#include "core/Gate.h"
#include "platform/SecureStore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace varnelo::test {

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

} // namespace varnelo::test
