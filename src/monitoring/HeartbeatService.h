#pragma once
// Reports this device's presence to the server on one timer (idle pace while no video plays,
// video pace while one does) and obeys the command in each reply.

#include "core/Clock.h"
#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace varnelo {

class ApiHelper;
class AuthService;
class ForceLogoutService;
class SecureStorageService;
class ServerCommand;

class HeartbeatService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultSyncIntervalSeconds = 180;
    static constexpr int kDefaultPlayingIntervalSeconds = 15;

    HeartbeatService(AuthService &auth, ApiHelper &apiHelper, SecureStorageService &storage,
                     ForceLogoutService &forceLogout, Clock &clock, QObject *parent = nullptr);

    QCoro::Task<> startHeartbeat();
    QCoro::Task<> stopHeartbeat(QString reason, bool sendLogout = true);
    void setWatchingVideo(bool watching);
    void updateCourseInfo(std::optional<QString> chapterId, QString courseId, std::optional<int> courseIndex,
                          std::optional<QString> lessonId);
    QCoro::Task<> forceSendHeartbeat();
    void updateActivity(const QString &activity);

    bool isActive() const { return m_isActive; }
    bool isWatchingVideo() const { return m_isWatchingVideo; }
    bool hasTimer() const { return !m_timer.isNull(); }
    // The period of the running timer in seconds, 0 when there is none.
    int timerPeriodSeconds() const { return m_timer ? m_timerPeriodSeconds : 0; }
    int syncIntervalSeconds() const { return m_syncIntervalSeconds; }
    int playingIntervalSeconds() const { return m_playingIntervalSeconds; }
    const std::optional<QString> &courseIndex() const { return m_courseIndex; }
    const std::optional<QString> &courseId() const { return m_courseId; }
    const std::optional<QString> &chapterId() const { return m_chapterId; }
    // A chapter of this course is open in a video view: its course info names a chapter.
    bool playsCourse(const QString &courseId) const { return m_chapterId && m_courseId == courseId; }
    // A beat was sent and its reply has not come yet.
    bool beatInFlight() const { return m_beatInFlight; }

Q_SIGNALS:
    // The course, lesson or chapter the beats name has changed.
    void courseInfoChanged();
    // A TIMES_UP or EXPIRED reply's course status records ("Data"), for the student's record.
    void courseStatusReceived(const varnelo::Json &statusRecords);

private:
    void startTimer();
    void restartTimer();
    void cancelTimer();
    QCoro::Task<> sendHeartbeat();
    void logFailure(const QString &failure);
    void handleServerResponse(const Json &reply);
    void updateTimerIntervals(const Json &reply);
    void handleAppProcess(const ServerCommand &command, const Json &reply);
    QCoro::Task<> sendForceLogoutEvent();
    QCoro::Task<> sendLogoutBeforeStop(QString reason);
    QCoro::Task<bool> loadSessionData();

    AuthService &m_auth;
    ApiHelper &m_apiHelper;
    SecureStorageService &m_storage;
    ForceLogoutService &m_forceLogout;
    Clock &m_clock;

    bool m_isActive = false;
    bool m_beatInFlight = false;
    quint64 m_stopCount = 0; // lets a start that awaited see a stop that came meanwhile
    QPointer<ClockTimer> m_timer;
    int m_timerPeriodSeconds = 0;
    bool m_isWatchingVideo = false;
    int m_syncIntervalSeconds = kDefaultSyncIntervalSeconds;
    int m_playingIntervalSeconds = kDefaultPlayingIntervalSeconds;
    std::optional<QString> m_studentId;
    std::optional<QString> m_loginToken;
    std::optional<QString> m_courseId;
    std::optional<QString> m_courseIndex;
    std::optional<QString> m_lessonId;
    std::optional<QString> m_chapterId;
};

} // namespace varnelo
