#pragma once
// Reads the server's reply to each playback report: another device's login (a "LOGOUT"
// command or a different login token), a spent quota or an expired course of the playing
// course, and the interval settings the server announces.

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace varnelo {

class AppManager;
class Clock;
class ForceLogoutService;
class HeartbeatService;
class NavigationService;
class Preferences;
class ServerCommand;

// The intervals announced in playback-report replies; recorded and logged only.
class HeartbeatTimerConfig
{
public:
    int videoIntervalSeconds() const { return m_videoIntervalSeconds; }
    int idleIntervalSeconds() const { return m_idleIntervalSeconds; }
    // Seconds already clamped by the reader; 0 or less is ignored.
    void updateVideoInterval(int seconds);
    void updateIdleInterval(int seconds);

private:
    int m_videoIntervalSeconds = 15;
    int m_idleIntervalSeconds = 180;
};

class HeartbeatResponseHandler : public QObject
{
    Q_OBJECT
public:
    using ForceLogoutCallback = std::function<void(const QString &message)>;
    using MessageCallback = std::function<void(const QString &type, const QString &message)>;

    static constexpr const char *kPreviousServerTokenKey = "previous_server_token";
    static constexpr qint64 kDialogDelayMs = 500;
    static constexpr qint64 kRestartNoteMs = 2000;

    HeartbeatResponseHandler(AppManager &appManager, ForceLogoutService &forceLogout, NavigationService &navigation,
                             HeartbeatService &heartbeat, Preferences &preferences, Clock &clock,
                             QObject *parent = nullptr);

    void initialize(ForceLogoutCallback forceLogoutCallback, MessageCallback messageCallback);
    QCoro::Task<> handleServerResponse(Json reply, QString courseId);
    // A chapter of the course is open in a video view now.
    bool playsCourse(const QString &courseId) const;
    QCoro::Task<> clearStoredServerToken();

    bool isHandlingTimesUp() const { return m_isHandlingTimesUp; }
    bool isInitialized() const { return bool(m_forceLogoutCallback) || bool(m_messageCallback); }
    const HeartbeatTimerConfig &timerConfig() const { return m_timerConfig; }

private:
    bool stillPlays(const QString &courseId, const QString &what) const;
    void takeCourseStatus(const Json &reply);
    bool validateResponseStructure(const Json &reply);
    void logAnalysis(const Json &reply);
    QCoro::Task<> handleAppProcess(ServerCommand command, Json reply);
    QCoro::Task<> handleForceLogout(Json reply);
    QCoro::Task<> handleTimesUp();
    QCoro::Task<> handleCourseExpired();
    QCoro::Task<> returnToCourseList(QString type, QString note, QString title, QString message, QString reason);
    void handleNormalResponse(const Json &reply);
    // The heartbeat picks up new intervals when its timer next starts.
    void applyServerIntervals();
    void handleResponseError(const QString &error);

    AppManager &m_appManager;
    ForceLogoutService &m_forceLogout;
    NavigationService &m_navigation;
    HeartbeatService &m_heartbeat;
    Preferences &m_preferences;
    Clock &m_clock;
    HeartbeatTimerConfig m_timerConfig;
    ForceLogoutCallback m_forceLogoutCallback;
    MessageCallback m_messageCallback;
    bool m_isHandlingTimesUp = false;
};

} // namespace varnelo
