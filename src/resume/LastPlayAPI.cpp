/*
 * Asks the API for a course's last-play record and digs the video position out of such data. A
 * fetch is a chain of checks: transport failure, status, JSON object, "AppMessage", then "Data";
 * the first that fails logs its reason and yields nothing, so callers cannot tell an error from a
 * missing record. The parser half is independent of the request class: it accepts a map with the
 * device information at the top level or below "Data", and range-checks what it finds.
 */
#include "resume/LastPlayAPI.h"

#include "core/HttpClient.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "protocol/ApiConfig.h"
#include "protocol/DeviceInfoProvider.h"
#include "protocol/EventRequest.h"
#include "protocol/ServerReply.h"

namespace varnelo {

namespace {
// These keys only drive the log lines after a successful fetch; the record is returned whole,
// whatever keys it has.
constexpr const char *kRecordKeys[] = {"course_id",          "lesson_id",         "chapter_id",
                                       "chapter_video_path", "lesson_color_code", "start_datetime",
                                       "finish_datetime",    "vdo_second",        "device_info"};
}

LastPlayAPI::LastPlayAPI(HttpClient &http, const ApiConfig &config, const DeviceInfoProvider &deviceInfo)
    : m_http(http)
    , m_config(config)
    , m_deviceInfo(deviceInfo)
{ }

QCoro::Task<std::optional<Json>> LastPlayAPI::getLastPlay(QString courseId, qint64 courseIndex, QString loginToken,
                                                          QString studentId)
{
    logs::lastPlay(QStringLiteral("📡 Fetching fresh from API (no cache): ") + courseId);
    co_return co_await getLastPlayDirect(courseId, courseIndex, loginToken, studentId);
}

QCoro::Task<std::optional<Json>> LastPlayAPI::getLastPlayDirect(QString courseId, qint64 courseIndex,
                                                                QString loginToken, QString studentId)
{
    // The braces fill the event's values by position, so their order must follow the type that
    // build() takes.
    const EventRequest request = EventRequest::build(
        m_config, EventRequest::Preset::LastPlay,
        {QStringLiteral("LAST_PLAY"), studentId, loginToken, QString::number(courseIndex), courseId,
         m_deviceInfo.getAppVersion(), m_deviceInfo.getDeviceInfoJson(), std::nullopt, std::nullopt});
    const HttpResponse response = co_await request.send(m_http);
    // A transport failure is tested first, since status and body mean something only when a reply
    // arrived.
    if (response.failure) {
        logs::lastPlay(QStringLiteral("❌ Error getting last play: ") + response.failure->text);
        co_return std::nullopt;
    }
    const ServerReply serverReply(response);
    // Only 200 counts as success; 204 or any other 2xx status also ends here.
    if (serverReply.status() != 200) {
        logs::lastPlay(QStringLiteral("❌ HTTP Error: %1").arg(serverReply.status()));
        logs::lastPlay(QStringLiteral("❌ Response: ") + Log::maskBody(serverReply.text().toUtf8()));
        logs::lastPlay(QStringLiteral("❌ No last play data available"));
        co_return std::nullopt;
    }
    const auto reply = serverReply.object();
    if (!reply) {
        logs::lastPlay(QStringLiteral("❌ Error getting last play: Failed to parse server response"));
        co_return std::nullopt;
    }
    const Json *message = json::find(*reply, "AppMessage");
    // The kind is checked before get<std::string>(), which throws on a value that is not text. The
    // match is exact, so "done!" counts as a refusal.
    if (!message || !message->is_string() || message->get<std::string>() != "Done!") {
        logs::lastPlay(QStringLiteral("❌ Server response: ") + (message ? json::text(*message) : QString()));
        logs::lastPlay(QStringLiteral("❌ No last play data available"));
        co_return std::nullopt;
    }
    const Json *data = json::find(*reply, "Data");
    if (!data || !data->is_object() || data->empty()) {
        logs::lastPlay(QStringLiteral("ℹ️ No last play data available (Data is empty or not a Map)"));
        co_return std::nullopt;
    }
    logs::lastPlay(QStringLiteral("✅ Last play data retrieved:"));
    for (const char *key : kRecordKeys) {
        const Json *v = json::find(*data, key);
        logs::lastPlay(QStringLiteral("  %1: %2").arg(QLatin1String(key), v ? json::text(*v) : QStringLiteral("null")));
    }
    // data points into the local reply, so the record is copied out before that goes away.
    co_return *data;
}

namespace DeviceInfoParser {

namespace {
// Takes device information either as an object or as text holding one, and brings both to an
// object before the lookup. Nothing comes back for another kind, unreadable text or a missing
// time; the range is left to getVdoCurrentTime().
std::optional<double> parseVdoCurrentTime(const Json &deviceInfo)
{
    Json object;
    if (deviceInfo.is_string()) {
        const auto parsed = json::parse(QByteArray::fromStdString(deviceInfo.get<std::string>()));
        if (!parsed || !parsed->is_object()) {
            logs::deviceInfoParser(QStringLiteral("⚠️ Error parsing vdo_current_time from string: ")
                                   + QStringLiteral("device_info is not a JSON object"));
            return std::nullopt;
        }
        object = *parsed;
    } else if (deviceInfo.is_object()) {
        object = deviceInfo;
    } else {
        return std::nullopt;
    }
    const Json *time = json::find(object, "vdo_current_time");
    if (!time)
        return std::nullopt;
    if (time->is_number())
        return time->get<double>();
    if (time->is_string()) {
        const auto value = json::parseReal(json::qstr(time->get<std::string>()));
        if (!value)
            logs::deviceInfoParser(QStringLiteral("⚠️ Error parsing vdo_current_time from string: ")
                                   + QStringLiteral("not a number: ") + json::qstr(time->get<std::string>()));
        return value;
    }
    return std::nullopt;
}
} // namespace

namespace {
std::optional<double> vdoCurrentTimeIn(const Json &map)
{
    // Once "Data" exists it decides the outcome: a top-level "device_info" is not consulted, even
    // when "Data" holds no usable position.
    if (const Json *data = json::find(map, "Data")) {
        if (data->is_object()) {
            const Json *info = json::find(*data, "device_info");
            return info ? parseVdoCurrentTime(*info) : std::nullopt;
        }
        if (data->is_array()) {
            // The first item with a readable time wins. With times "x", "12.5" and 40 in three
            // items the first is logged and passed over, and 12.5 is returned.
            for (const Json &item : *data) {
                const Json *info = json::find(item, "device_info");
                if (!info)
                    continue;
                if (auto time = parseVdoCurrentTime(*info))
                    return time;
            }
        }
        return std::nullopt;
    }
    if (const Json *info = json::find(map, "device_info"))
        return parseVdoCurrentTime(*info);
    logs::deviceInfoParser(QStringLiteral("ℹ️ No device_info found in server response"));
    return std::nullopt;
}
} // namespace

std::optional<double> getVdoCurrentTime(const Json &map)
{
    // The position becomes a seek target and a minute text: none that no video has.
    const std::optional<double> time = vdoCurrentTimeIn(map);
    return time ? ServerNumber::clamp(*time, ServerNumber::kVideoSeconds, logs::deviceInfoParser,
                                      QStringLiteral("vdo_current_time"))
                : std::nullopt;
}

} // namespace DeviceInfoParser
} // namespace varnelo
