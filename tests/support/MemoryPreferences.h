/*
 * Keeps string settings in a hash behind the Preferences interface, so they last only as long as
 * the object.
 */
#pragma once
// The preferences store in memory, for tests; can be told to refuse writes.

#include "platform/Preferences.h"

#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

namespace varnelo::test {

class MemoryPreferences final : public Preferences
{
public:
    std::optional<QString> value(const QString &key) const override
    {
        const auto it = m_values.constFind(key);
        // An absent key gives nullopt, which a stored empty string does not.
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    void setValue(const QString &key, const QString &value) override
    {
        // Thrown before the insert, so a refused write leaves the old value readable; remove()
        // does not look at this flag.
        if (m_failWrites)
            throw std::runtime_error("preferences store refused the write");
        m_values.insert(key, value);
    }
    void remove(const QString &key) override { m_values.remove(key); }
    void setFailWrites(bool fail) { m_failWrites = fail; }

private:
    QHash<QString, QString> m_values;
    bool m_failWrites = false;
};

} // namespace varnelo::test
