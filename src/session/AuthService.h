#pragma once
// Login with its retries and failure classification, the success test and session save of a
// login, and the heartbeat's event requests. Request operations never throw: every failure
// comes back as a result map with "error".

#include "core/Json.h"
#include "session/SecureStorageService.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace varnelo {

class ApiConfig;
class Clock;
class DeviceInfoProvider;
class HttpClient;
class NetworkDebugger;

// What a login hands the login screen.
struct LoginResult
{
    // The decoded reply object, or a result map built by the client with "error".
    Json reply = Json::object();
    // The pair the login stored; nothing when it stored none.
    std::optional<SessionCredentials> session;
    // The reply's "AppProcess" was "LOGOUT": the account had been logged in on another device.
    bool logoutDetected = false;
    // A success without both ids: "No student_id or login_token found".
    std::optional<QString> warning;
};

class AuthService
{
public:
    static constexpr int kLoginAttempts = 3;
    static constexpr qint64 kLoginTimeoutMs = 60000;
    static constexpr qint64 kRetryDelayMs = 2000;

    AuthService(HttpClient &http, const ApiConfig &api, const DeviceInfoProvider &device, SecureStorageService &storage,
                NetworkDebugger &debugger, Clock &clock);

    // The decoded reply object or a client-built result map; nothing only when a 200 reply's
    // body is the JSON value null.
    QCoro::Task<std::optional<Json>> login(QString username, QString password);
    // login() plus the success test and the session save; nothing when login() gave nothing.
    QCoro::Task<std::optional<LoginResult>> loginWithSingleSession(QString username, QString password);
    // One event request to the sync endpoint; never retried, the reply is not interpreted.
    QCoro::Task<Json> sync(std::optional<QString> chapterId, QString courseId, QString courseIndex, QString eventName,
                           std::optional<QString> lessonId, QString loginToken, QString studentId);
    // Empties the credential store; a failure is only logged.
    QCoro::Task<> clearAllSessionData();

    // The success test of a login result, in this order: "success" true, "status" "success",
    // "ToastType" "success", "AppMessage" "Login Success" or "Done!", "Data" an object.
    static bool isLoginSuccess(const Json &result);

private:
    struct Failure;
    QCoro::Task<std::optional<Json>> loginFailureResult(Failure failure);

    HttpClient &m_http;
    const ApiConfig &m_api;
    const DeviceInfoProvider &m_device;
    SecureStorageService &m_storage;
    NetworkDebugger &m_debugger;
    Clock &m_clock;
};

} // namespace varnelo
