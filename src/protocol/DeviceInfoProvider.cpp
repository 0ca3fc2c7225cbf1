#include "protocol/DeviceInfoProvider.h"

#include "core/LogChannels.h"
#include "protocol/ApiEncoder.h"

#include <QStringList>
#include <cmath>
#include <exception>

namespace varnelo {

namespace {
constexpr int kFallbackWidth = 360;
constexpr int kFallbackHeight = 640;

Json deviceObject(const QString &osName, const QString &osVersion, const QString &brand, const Json &screen,
                  double current, double duration)
{
    Json info = Json::object();
    info["os_name"] = json::str(osName);
    info["os_version"] = json::str(osVersion);
    info["os_build"] = json::str(osVersion);
    info["device_brand"] = json::str(brand);
    for (const char *key : {"viewport_width", "viewport_height", "device_screen_width", "device_screen_height"})
        info[key] = screen[key];
    info["vdo_current_time"] = current;
    info["vdo_duration"] = duration;
    return info;
}
} // namespace

Json DeviceInfoProvider::getScreenInfo() const
{
    int width = kFallbackWidth;
    int height = kFallbackHeight;
    if (const auto view = m_platform.firstView()) {
        const double w = view->physicalWidth / view->devicePixelRatio;
        const double h = view->physicalHeight / view->devicePixelRatio;
        if (std::isfinite(w) && std::isfinite(h)) {
            width = int(std::lround(w));
            height = int(std::lround(h));
        }
    }
    Json screen = Json::object();
    screen["viewport_width"] = width;
    screen["viewport_height"] = height;
    screen["device_screen_width"] = width;
    screen["device_screen_height"] = height;
    return screen;
}

Json DeviceInfoProvider::getDeviceInfo(std::optional<double> vdoCurrentTime, std::optional<double> vdoDuration) const
{
    logs::debug(QStringLiteral("Getting device info..."));
    const Json screen = getScreenInfo();
    const double current = vdoCurrentTime.value_or(0.0);
    const double duration = vdoDuration.value_or(0.0);
    try {
        (void)m_platform.packageVersion(); // only its failure matters here
        const QString osVersion = m_platform.osVersion();
        return deviceObject(QStringLiteral("Windows"), osVersion, QStringLiteral("Windows"), screen, current, duration);
    } catch (const std::exception &e) {
        logs::debug(QStringLiteral("Error getting device info: ") + QString::fromUtf8(e.what()));
        const QString unknown = QStringLiteral("Unknown");
        return deviceObject(unknown, unknown, unknown, getScreenInfo(), current, duration);
    }
}

QString DeviceInfoProvider::getDeviceInfoJson(std::optional<double> vdoCurrentTime,
                                              std::optional<double> vdoDuration) const
{
    const QString text = json::dump(getDeviceInfo(vdoCurrentTime, vdoDuration));
    logs::debug(QStringLiteral("Device info JSON generated (length: %1)").arg(text.size()));
    return text;
}

QString DeviceInfoProvider::plainVersionText(const QString &packageVersion)
{
    const QStringList parts = packageVersion.split(QLatin1Char('.'));
    const QString major = parts.value(0);
    const QString minor = parts.size() > 1 ? parts.at(1) : QStringLiteral("0");
    return QStringLiteral("windows|") + major + QLatin1Char('.') + minor;
}

QString DeviceInfoProvider::getAppVersion() const
{
    try {
        const QString raw = m_platform.packageVersion();
        logs::debug(QStringLiteral("Raw app version: ") + raw);
        const QString formatted = plainVersionText(raw);
        logs::debug(QStringLiteral("Formatted app version: ") + formatted);
        const QString encoded = hexStringWithLittleEncode(formatted);
        logs::debug(QStringLiteral("Encoded app version: ") + encoded);
        return encoded;
    } catch (const std::exception &e) {
        logs::debug(QStringLiteral("Error getting app version: ") + QString::fromUtf8(e.what()));
        return hexStringWithLittleEncode(QStringLiteral("android|1.5"));
    }
}

QString DeviceInfoProvider::hexStringWithLittleEncode(const QString &text)
{
    return ApiEncoder::hexStringWithLittleEncode(text);
}

} // namespace varnelo
