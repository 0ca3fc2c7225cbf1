#pragma once
// The two identity fields of every login, event and last-play request: the scrambled
// application version and the device-information JSON. Both are computed anew on each call.

#include "core/Json.h"
#include "platform/PlatformInfo.h"

#include <QString>
#include <optional>

namespace varnelo {

class DeviceInfoProvider
{
public:
    explicit DeviceInfoProvider(const PlatformInfo &platform)
        : m_platform(platform)
    { }

    // Compact JSON text of the device-information object; never fails (falls back to "Unknown").
    QString getDeviceInfoJson(std::optional<double> vdoCurrentTime = std::nullopt,
                              std::optional<double> vdoDuration = std::nullopt) const;
    // The same object, for senders that take it decoded.
    Json getDeviceInfo(std::optional<double> vdoCurrentTime = std::nullopt,
                       std::optional<double> vdoDuration = std::nullopt) const;
    // "viewport_width", "viewport_height", "device_screen_width", "device_screen_height".
    Json getScreenInfo() const;
    // The scrambled "windows|major.minor"; the scramble of "android|1.5" when the version is unreadable.
    QString getAppVersion() const;

    static QString hexStringWithLittleEncode(const QString &text);
    // "1.7.0" -> "windows|1.7"; "2" -> "windows|2.0".
    static QString plainVersionText(const QString &packageVersion);

private:
    const PlatformInfo &m_platform;
};

} // namespace varnelo
