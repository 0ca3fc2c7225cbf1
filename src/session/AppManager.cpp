#include "session/AppManager.h"

#include "core/ClientError.h"
#include "core/Log.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/HeartbeatService.h"
#include "resume/LastPlayCache.h"
#include "resume/ResumeCacheManager.h"
#include "session/AuthService.h"

namespace varnelo {

AppManager::AppManager(AuthService &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
{
}

void AppManager::attachCaches(ResumeCacheManager &resumeCache, LastPlayCache &lastPlayCache)
{
    m_resumeCache = &resumeCache;
    m_lastPlayCache = &lastPlayCache;
}

void AppManager::attachMonitoring(ApiHelper &apiHelper, HeartbeatService &heartbeat)
{
    m_apiHelper = &apiHelper;
    m_heartbeat = &heartbeat;
}

void AppManager::setUserData(UserData userData)
{
    m_userData = std::move(userData);
    Q_EMIT userDataChanged();
    startResumeCacheManager();
}

void AppManager::startResumeCacheManager()
{
    Log::line(QStringLiteral("[DEBUG] AppManager: Starting Resume Cache Manager..."));
    if (!m_resumeCache) {
        Log::line(QStringLiteral("[DEBUG] AppManager: Error starting Resume Cache Manager: no resume cache attached"));
        return;
    }
    m_resumeCache->startBackgroundSync();
}

void AppManager::stopResumeCacheManager()
{
    Log::line(QStringLiteral("[DEBUG] AppManager: Stopping Resume Cache Manager..."));
    if (!m_resumeCache) {
        Log::line(QStringLiteral("[DEBUG] AppManager: Error stopping Resume Cache Manager: no resume cache attached"));
        return;
    }
    m_resumeCache->stopBackgroundSync();
}

QCoro::Task<> AppManager::logout()
{
    QPointer<AppManager> self(this);
    try {
        if (!m_userData) {
            Log::line(QStringLiteral("[DEBUG] AppManager.logout() - ⚠️ No valid session data, skipping server logout"));
        } else {
            Log::line(QStringLiteral("[DEBUG] AppManager.logout() - Sending LOGOUT event to server..."));
            try {
                if (!m_apiHelper)
                    throw ClientError(QStringLiteral("no sync helper attached"));
                const QString token = m_userData->loginToken;
                const QString studentId = m_userData->studentId;
                co_await m_apiHelper->syncLogout(true, token, studentId);
                if (!self)
                    co_return;
                Log::line(QStringLiteral("[DEBUG] AppManager.logout() - ✅ LOGOUT event sent successfully"));
            } catch (const std::exception &e) {
                Log::line(QStringLiteral("[DEBUG] AppManager.logout() - ⚠️ Failed to send LOGOUT event: ")
                          + failureText(e));
            }
        }

        co_await m_auth.clearAllSessionData();
        if (!self)
            co_return;
        Log::line(QStringLiteral("[DEBUG] AppManager.logout() - ✅ Session data cleared from storage"));

        // Not awaited: with this reason the heartbeat sends no LOGOUT of its own.
        if (m_heartbeat)
            m_heartbeat->stopHeartbeat(QStringLiteral("user_logout_completed"));
        stopResumeCacheManager();
        m_userData.reset();
        Q_EMIT userDataChanged();
        // The next student on this machine must not see this one's last-play records.
        if (m_lastPlayCache)
            m_lastPlayCache->clear();
        Log::line(QStringLiteral("[DEBUG] AppManager.logout() - User data cleared and heartbeat stopped."));
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("[DEBUG] AppManager.logout() error: ") + QString::fromUtf8(e.what()));
        if (self) {
            m_userData.reset();
            Q_EMIT userDataChanged();
            if (m_lastPlayCache)
                m_lastPlayCache->clear();
        }
    }
}

} // namespace varnelo
