/*
 * Sends the logout sync request and turns a std::exception on the way into an error reply, so the
 * awaiting caller gets JSON to inspect instead. The client, device provider and logout service are
 * held by reference and must outlive the helper.
 */
#include "monitoring/ApiHelper.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/ForceLogoutService.h"
#include "protocol/DeviceInfoProvider.h"

namespace varnelo {

ApiHelper::ApiHelper(EnhancedApiClient &client, const DeviceInfoProvider &device, const ForceLogoutService &forceLogout)
    : m_client(client)
    , m_device(device)
    , m_forceLogout(forceLogout)
{ }

QCoro::Task<Json> ApiHelper::syncLogout(bool isUserLogout, QString loginToken, QString studentId)
{
    co_return co_await performSync(isUserLogout, loginToken, studentId);
}

QCoro::Task<Json> ApiHelper::performSync(bool isUserLogout, QString loginToken, QString studentId)
{
    // Checked before any device data is gathered, so an active forced logout sends no request.
    if (m_forceLogout.globalActive()) {
        logs::apiHelper(QStringLiteral("🚨 EMERGENCY: ForceLogoutService is active - aborting sync API call"));
        co_return EnhancedApiClient::errorReply(QStringLiteral("Force logout active - API call aborted"));
    }
    try {
        const QString version = m_device.getAppVersion();
        Json info = m_device.getDeviceInfo();
        // Awaiting inside the try block matters: a failure that arises while the request is
        // pending is rethrown here and reaches the catch below.
        co_return co_await m_client.sync(std::nullopt, QStringLiteral("logout"), 1, std::move(info), version,
                                         QStringLiteral("LOGOUT"), std::nullopt, loginToken, studentId, isUserLogout);
    } catch (const std::exception &e) {
        co_return EnhancedApiClient::errorReply(QStringLiteral("Sync helper error: ") + failureText(e));
    }
}

} // namespace varnelo
