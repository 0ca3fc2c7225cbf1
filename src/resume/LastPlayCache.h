#pragma once
// One last-play record per course for the course list, valid for 5 minutes and refreshed
// for every course of the logged-in student every 3 minutes, at most 3 requests at a time.

#include "core/Json.h"
#include "models/UserData.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace varnelo {

class AppManager;
class Clock;
class ClockTimer;
class LastPlayAPI;
class SecureStorageService;

class LastPlayCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalMs = 180 * 1000;
    static constexpr qint64 kValidityMs = 5 * 60 * 1000;
    static constexpr int kMaxInFlight = 3;
    static constexpr int kRecentDays = 30;

    LastPlayCache(LastPlayAPI &api, SecureStorageService &store, const AppManager &appManager, Clock &clock,
                  QObject *parent = nullptr);

    QCoro::Task<> initializeAndStartBackgroundRefresh();
    void startBackgroundUpdates();
    void saveToCache(const QString &courseId, const Json &record);
    // The record when it was stored less than 5 minutes ago; an expired one is dropped.
    std::optional<Json> getCachedLastPlay(const QString &courseId);
    // Entries {"course_id", "last_play_data", "days_since_last_play", "last_play_date"} of
    // records whose viewing began at most 30 days ago, most recent first.
    Json getRecentCoursesFromCache() const;

    // Listeners are called after each refresh pass, in the order added; the id removes one.
    int addUpdateListener(std::function<void()> listener);
    void removeUpdateListener(int id);

    // Forgets every record and timestamp: a new student must not see the previous one's. A pass
    // still waiting for replies is abandoned: its results are dropped and it no longer counts
    // as running.
    void clear();

    // One refresh pass over the student's courses (the timer's work; public for tests).
    QCoro::Task<> updateAllCoursesInBackground();
    bool isUpdating() const { return m_isUpdating; }
    int size() const { return int(m_lastPlayCache.size()); }

private:
    QCoro::Task<> updateSingleCourseInBackground(CourseEntry course, QString loginToken, QString studentId,
                                                 quint64 generation);

    LastPlayAPI &m_api;
    SecureStorageService &m_store;
    const AppManager &m_appManager;
    Clock &m_clock;

    QHash<QString, Json> m_lastPlayCache;
    QHash<QString, QDateTime> m_cacheTimestamps;
    std::vector<std::pair<int, std::function<void()>>> m_updateListeners;
    int m_nextListenerId = 1;
    QPointer<ClockTimer> m_refreshTimer;
    bool m_isUpdating = false;
    // Bumped by clear(); a pass started under an older value is the previous student's.
    quint64 m_generation = 0;
};

} // namespace varnelo
