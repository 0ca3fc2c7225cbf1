#pragma once
// Sends the LOGOUT events (of a user logout and of a heartbeat stop), unless a forced logout is
// under way: then nothing is sent, and the caller gets an error map.

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace varnelo {

class DeviceInfoProvider;
class EnhancedApiClient;
class ForceLogoutService;

class ApiHelper
{
public:
    ApiHelper(EnhancedApiClient &client, const DeviceInfoProvider &device, const ForceLogoutService &forceLogout);

    QCoro::Task<Json> syncLogout(bool isUserLogout, QString loginToken, QString studentId);
    QCoro::Task<Json> performSync(bool isUserLogout, QString loginToken, QString studentId);

private:
    EnhancedApiClient &m_client;
    const DeviceInfoProvider &m_device;
    const ForceLogoutService &m_forceLogout;
};

} // namespace varnelo
