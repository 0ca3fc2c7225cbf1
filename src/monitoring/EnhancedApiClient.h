#pragma once
// The sender of event requests that also obeys the server command in the reply (playback
// reports, the LOGOUT events of a user logout and of a heartbeat stop).

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace varnelo {

class ApiConfig;
class ForceLogoutService;
class HttpClient;
class SecureStorageService;

class EnhancedApiClient : public QObject
{
    Q_OBJECT
public:
    EnhancedApiClient(HttpClient &http, const ApiConfig &api, SecureStorageService &storage,
                      ForceLogoutService &forceLogout, QObject *parent = nullptr);

    // Every event has a deadline: a playback report ends before the next one is due, and a
    // logout goes on locally when the server does not answer.
    static constexpr qint64 kEventTimeoutMs = 12000;
    static constexpr qint64 kLogoutTimeoutMs = 10000;

    // Asked when a reply arrives: does the course the request named still play? A "TIMES_UP"
    // or "EXPIRED" for a course left meanwhile is only logged; "LOGOUT" always acts.
    using StillPlaying = std::function<bool()>;

    // The decoded reply object, or errorReply's map; never throws.
    // A 200 reply's command is handled alongside, without waiting for it.
    QCoro::Task<Json> sync(std::optional<QString> chapterId, QString courseId, int courseIndex, Json deviceInfo,
                           QString appVersion, QString eventName, std::optional<QString> lessonId, QString loginToken,
                           QString studentId, bool isUserLogout = false, StillPlaying stillPlaying = {},
                           QPointer<const QObject> owner = {});

    // The map a failed event stands for: "AppMessage": "Error!" and "error": the failure.
    static Json errorReply(const QString &error);

    // A user logout's LOGOUT event was sent and the server's "LOGOUT" answering it is expected.
    bool userLogoutPending() const { return m_userLogoutPending; }

private:
    QCoro::Task<> handleCommand(Json reply, QString courseId, StillPlaying stillPlaying);

    HttpClient &m_http;
    const ApiConfig &m_api;
    SecureStorageService &m_storage;
    ForceLogoutService &m_forceLogout;
    bool m_userLogoutPending = false;
};

} // namespace varnelo
