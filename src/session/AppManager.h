#pragma once
// Holds the logged-in student's record for every screen and service, starts and stops the
// background resume cache with it, and runs the user-initiated logout sequence.

#include "models/UserData.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

namespace varnelo {

class ApiHelper;
class AuthService;
class HeartbeatService;
class LastPlayCache;
class ResumeCacheManager;

class AppManager : public QObject
{
    Q_OBJECT
public:
    explicit AppManager(AuthService &auth, QObject *parent = nullptr);

    // The caches read the record back from here, so they are attached after construction.
    void attachCaches(ResumeCacheManager &resumeCache, LastPlayCache &lastPlayCache);
    // The logout's LOGOUT event and heartbeat stop; attached once those services exist.
    void attachMonitoring(ApiHelper &apiHelper, HeartbeatService &heartbeat);

    const std::optional<UserData> &userData() const { return m_userData; }
    // Keeps the record and starts the resume cache manager.
    void setUserData(UserData userData);
    void startResumeCacheManager();
    void stopResumeCacheManager();

    // Never fails; every step runs even when an earlier one failed. Does not navigate.
    QCoro::Task<> logout();

Q_SIGNALS:
    void userDataChanged();

private:
    AuthService &m_auth;
    ResumeCacheManager *m_resumeCache = nullptr;
    LastPlayCache *m_lastPlayCache = nullptr;
    ApiHelper *m_apiHelper = nullptr;
    HeartbeatService *m_heartbeat = nullptr;
    std::optional<UserData> m_userData;
};

} // namespace varnelo
