#include "session/AppManager.h"

#include "core/Log.h"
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
        if (!m_userData)
            Log::line(QStringLiteral("[DEBUG] AppManager.logout() - ⚠️ No valid session data, skipping server logout"));

        co_await m_auth.clearAllSessionData();
        if (!self)
            co_return;
        Log::line(QStringLiteral("[DEBUG] AppManager.logout() - ✅ Session data cleared from storage"));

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
