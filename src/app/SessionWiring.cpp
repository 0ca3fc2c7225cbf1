/*
 * Connects AppManager's signals to the services that must react to them, and installs the callback
 * that sends the logout event. A null follower skips its own block, so the blocks stand
 * independently. On loggedOut the connected services cancel requests, stop the heartbeat and the
 * resume sync, and empty their caches. In the other direction, course status received by the
 * heartbeat is applied to AppManager.
 */
#include "app/SessionWiring.h"

#include "core/HttpClient.h"
#include "lessons/LessonCache.h"
#include "monitoring/ApiHelper.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/ForceLogoutService.h"
#include "monitoring/HeartbeatService.h"
#include "resume/LastPlayCache.h"
#include "resume/ResumeCacheManager.h"
#include "session/AppManager.h"
#include "shell/LogoutNotice.h"

namespace varnelo {

namespace {
// Takes its arguments by value: the coroutine frame then owns the pointer and both strings, so
// they last across the co_await even after the calling lambda has returned.
QCoro::Task<> sendUserLogout(ApiHelper *apiHelper, QString loginToken, QString studentId)
{
    co_await apiHelper->syncLogout(true, std::move(loginToken), std::move(studentId));
}
} // namespace

void connectSession(AppManager &appManager, SessionFollowers followers)
{
    if (ApiHelper *apiHelper = followers.apiHelper)
        appManager.setLogoutEventSender([apiHelper](QString loginToken, QString studentId) {
            return sendUserLogout(apiHelper, std::move(loginToken), std::move(studentId));
        });
    if (HttpClient *http = followers.http) {
        QObject::connect(&appManager, &AppManager::loggingOut, http, [http] { http->cancelAll(); });
        QObject::connect(&appManager, &AppManager::loggedOut, http, [http] { http->cancelAll(); });
    }
    // Qt runs direct connections in the order they were made, so moving this block below the
    // caches changes the order of the logout steps.
    if (HeartbeatService *heartbeat = followers.heartbeat) {
        QObject::connect(heartbeat, &HeartbeatService::courseStatusReceived, &appManager,
                         [&appManager](const Json &records) { appManager.applyCourseStatus(records); });
        QObject::connect(&appManager, &AppManager::loggedOut, heartbeat, [heartbeat] {
            // Not awaited: with this reason the heartbeat sends no LOGOUT of its own.
            heartbeat->stopHeartbeat(QStringLiteral("user_logout_completed"));
        });
    }
    if (ResumeCacheManager *resumeCache = followers.resumeCache) {
        QObject::connect(&appManager, &AppManager::userDataChanged, resumeCache, [&appManager, resumeCache] {
            if (appManager.userData())
                resumeCache->startBackgroundSync();
        });
        QObject::connect(&appManager, &AppManager::loggedOut, resumeCache,
                         [resumeCache] { resumeCache->stopBackgroundSync(); });
    }
    if (LastPlayCache *lastPlayCache = followers.lastPlayCache)
        // The next student on this machine must not see this one's last-play records.
        QObject::connect(&appManager, &AppManager::loggedOut, lastPlayCache,
                         [lastPlayCache] { lastPlayCache->clear(); });
    // The context object is the manager, not the cache, so this connection does not end with the
    // cache: it must still exist whenever loggedOut is emitted.
    if (LessonCache *lessonCache = followers.lessonCache)
        // Also a forced logout ends here: the next student's courses are read from their own record.
        QObject::connect(&appManager, &AppManager::loggedOut, &appManager, [lessonCache] { lessonCache->clear(); });
}

void connectLogoutNotice(ForceLogoutService &forceLogout, LogoutNotice &notice)
{
    QObject::connect(&forceLogout, &ForceLogoutService::forcedLogoutStarted, &notice, &LogoutNotice::record);
}

} // namespace varnelo
