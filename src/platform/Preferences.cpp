/*
 * Stores text values in the user's native QSettings, syncing after each change.
 */
#include "platform/Preferences.h"

#include <stdexcept>

namespace varnelo {

SettingsPreferences::SettingsPreferences()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("varnelo"),
                 QStringLiteral("varnelo-online"))
{ }

std::optional<QString> SettingsPreferences::value(const QString &key) const
{
    const QVariant v = m_settings.value(key);
    // An invalid variant means the key is absent, which keeps a missing value distinct from a
    // stored empty text.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void SettingsPreferences::setValue(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
    // setValue alone may only change QSettings' memory; syncing first lets status() reflect the
    // actual write.
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        throw std::runtime_error("preferences store refused the write");
}

void SettingsPreferences::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.sync();
}

} // namespace varnelo
