#pragma once
// The platform's preferences store of text values (caches that may be lost without harm).
// Never holds a secret.

#include <QSettings>
#include <QString>
#include <optional>

namespace varnelo {

class Preferences
{
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    // Throws std::runtime_error when the store refuses the write.
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// QSettings in the user's configuration folder.
class SettingsPreferences final : public Preferences
{
public:
    SettingsPreferences();
    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    mutable QSettings m_settings;
};

} // namespace varnelo
