#pragma once
// A copy of each course's last-play record per chapter, refreshed every 2 minutes while a
// student is logged in and kept in the preferences store under "resume_data_cache".

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace varnelo {

class AppManager;
class Clock;
class ClockTimer;
class LastPlayAPI;
class Preferences;

class ResumeCacheManager : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kSyncIntervalMs = 120 * 1000;
    static constexpr qint64 kRequestPauseMs = 100;
    static constexpr const char *kStorageKey = "resume_data_cache";

    ResumeCacheManager(LastPlayAPI &api, const AppManager &appManager, Preferences &preferences, Clock &clock,
                       QObject *parent = nullptr);

    void startBackgroundSync();
    void stopBackgroundSync();
    void restartBackgroundSync();

    QCoro::Task<> loadCacheFromStorage();
    QCoro::Task<> saveCacheToStorage();
    QCoro::Task<> loadAllResumeData();

    bool isRunning() const { return m_isRunning; }
    // Key: course id + "_" + chapter id.
    const Json &cache() const { return m_resumeCache; }

private:
    QCoro::Task<> refreshIgnoringFailures();

    LastPlayAPI &m_api;
    const AppManager &m_appManager;
    Preferences &m_preferences;
    Clock &m_clock;

    Json m_resumeCache = Json::object();
    bool m_isRunning = false;
    QPointer<ClockTimer> m_syncTimer;
    // Bumped by stopBackgroundSync(): a refresh begun before it (the student who logged out)
    // sends no more requests and keeps nothing.
    quint64 m_generation = 0;
};

} // namespace varnelo
