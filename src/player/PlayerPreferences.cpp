/*
 * Keeps the player's choices as number texts in the preferences store. Each getter reads through
 * stored() and checks the range again, since the store may hold other text; each setter silently
 * drops a value outside its range and passes the rest to write().
 */
#include "player/PlayerPreferences.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "platform/Preferences.h"
#include "player/PlayerFormat.h"

#include <QLocale>
#include <cmath>
#include <exception>
#include <optional>

namespace varnelo {

namespace {

std::optional<double> stored(const Preferences &store, const QString &key)
{
    const std::optional<QString> text = store.value(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The C locale reads a decimal point whatever the system's language, matching what
    // QString::number writes.
    const double value = QLocale::c().toDouble(*text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

PlayerPreferences::PlayerPreferences(Preferences &store)
    : m_store(store)
{ }

double PlayerPreferences::speed() const
{
    const std::optional<double> value = stored(m_store, kSpeedKey);
    // Exact comparison holds here: the listed speeds are exact in binary, so 1.25 comes back from
    // its text as the same double.
    return value && PlayerFormat::speeds().contains(*value) ? *value : 1.0;
}

double PlayerPreferences::volume() const
{
    const std::optional<double> value = stored(m_store, kVolumeKey);
    return value && *value >= 0 && *value <= 1 ? *value : 1.0;
}

double PlayerPreferences::levelBeforeMute() const
{
    const std::optional<double> value = stored(m_store, kLevelBeforeMuteKey);
    // Zero is refused, so unmuting does not go back to silence.
    return value && *value > 0 && *value <= 1 ? *value : 1.0;
}

int PlayerPreferences::quality() const
{
    const std::optional<double> value = stored(m_store, kQualityKey);
    return value && *value >= 1 && *value <= kHighestQuality && *value == std::floor(*value) ? int(*value) : 0;
}

void PlayerPreferences::setQuality(int height)
{
    // 0 is written too, to replace an earlier height; quality() refuses it as below 1 and so
    // returns 0, automatic.
    if (height >= 0 && height <= kHighestQuality)
        write(kQualityKey, height);
}

void PlayerPreferences::setSpeed(double speed)
{
    if (PlayerFormat::speeds().contains(speed))
        write(kSpeedKey, speed);
}

void PlayerPreferences::setVolume(double volume)
{
    if (std::isfinite(volume) && volume >= 0 && volume <= 1)
        write(kVolumeKey, volume);
}

void PlayerPreferences::setLevelBeforeMute(double volume)
{
    if (std::isfinite(volume) && volume > 0 && volume <= 1)
        write(kLevelBeforeMuteKey, volume);
}

void PlayerPreferences::write(const QString &key, double value)
{
    try {
        // QString::number keeps six significant digits, enough for 4320 or 0.35.
        m_store.setValue(key, QString::number(value));
    } catch (const std::exception &e) {
        logs::desktopVideoPlayer(QStringLiteral("⚠️ Could not keep ") + key + QStringLiteral(": ")
                                 + failureText(e));
    }
}

} // namespace varnelo
