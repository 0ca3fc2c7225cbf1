#pragma once
// Where the student last stopped in a course, as the server remembers it.

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace varnelo {

class ApiConfig;
class DeviceInfoProvider;
class HttpClient;

class LastPlayAPI
{
public:
    LastPlayAPI(HttpClient &http, const ApiConfig &config, const DeviceInfoProvider &deviceInfo);

    // The "Data" record of a "LAST_PLAY" reply, or nothing (no record, any failure). One
    // request per call: there is no caching here.
    QCoro::Task<std::optional<Json>> getLastPlay(QString courseId, qint64 courseIndex, QString loginToken,
                                                 QString studentId);

private:
    QCoro::Task<std::optional<Json>> getLastPlayDirect(QString courseId, qint64 courseIndex, QString loginToken,
                                                       QString studentId);

    HttpClient &m_http;
    const ApiConfig &m_config;
    const DeviceInfoProvider &m_deviceInfo;
};

// Reads the exact video position out of the device information a record carries; nothing for
// a position that no video has (below 0 or beyond a day), with a log line.
namespace DeviceInfoParser {
std::optional<double> getVdoCurrentTime(const Json &map);
}

} // namespace varnelo
