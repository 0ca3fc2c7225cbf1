#pragma once
// What follows the logged-in session, connected to AppManager's signals: the logout's LOGOUT
// event goes through the sync helper, the heartbeat stops when the student logs out, and the
// resume caches run while a record is held and forget the student at logout, and so does the
// lesson cache. The application and the tests wire the same way; a service left out is simply
// not connected.

namespace varnelo {

class ApiHelper;
class AppManager;
class ForceLogoutService;
class LogoutNotice;
class HeartbeatService;
class HttpClient;
class LastPlayCache;
class LessonCache;
class ResumeCacheManager;

struct SessionFollowers
{
    ApiHelper *apiHelper = nullptr;
    HeartbeatService *heartbeat = nullptr;
    ResumeCacheManager *resumeCache = nullptr;
    LastPlayCache *lastPlayCache = nullptr;
    LessonCache *lessonCache = nullptr;
    // Its open requests end when a logout begins, and again once it is done (those sent meanwhile).
    HttpClient *http = nullptr;
};

// Call once per AppManager. At logout the heartbeat stops before the caches.
void connectSession(AppManager &appManager, SessionFollowers followers);

// The login screen learns why the last forced logout happened.
void connectLogoutNotice(ForceLogoutService &forceLogout, LogoutNotice &notice);

} // namespace varnelo
