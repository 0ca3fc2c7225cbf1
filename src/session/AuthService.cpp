/*
 * Sends login and sync requests and turns the outcome, transport failures included, into a JSON
 * map; a login reply of plain null gives an empty optional instead. loginWithSingleSession calls
 * login, judges the reply with isLoginSuccess and saves the student id and token to storage. login
 * posts the form with retries, has a worker decode the body and passes failures to
 * loginFailureResult. Errors travel between these steps as a Failure and end up as text under the
 * map's "error" key. sync sends its request without that retry loop, and clearAllSessionData
 * empties the storage at logout.
 */
#include "session/AuthService.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/FormEncoding.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "core/Worker.h"
#include "protocol/ApiConfig.h"
#include "protocol/ApiEncoder.h"
#include "protocol/DeviceInfoProvider.h"
#include "protocol/EventRequest.h"
#include "protocol/ServerReply.h"
#include "session/NetworkDebugger.h"
#include "session/SecureStorageService.h"

#include <QStringList>
#include <QUrl>
#include <exception>

namespace varnelo {

// Carries an error out of a try block. C++ forbids co_await inside a catch handler, so handlers
// fill one of these in and the code after them does the awaiting and builds the reply.
struct AuthService::Failure
{
    QString text;
    QString typeName;
    // Set for failures of the HTTPS client; the classification looks only at these kinds.
    std::optional<HttpFailure::Kind> kind;

    static Failure fromHttp(const HttpFailure &f) { return {f.text, f.typeName, f.kind}; }
    static Failure fromClient(const ClientError &e) { return {e.text(), ClientError::typeName(), std::nullopt}; }
    // A ClientError keeps its own text and type name, and anything else is reported as
    // "Exception". Both leave kind empty, so loginFailureResult can judge them by their text
    // alone.
    static Failure fromException(const std::exception &e)
    {
        if (auto *client = dynamic_cast<const ClientError *>(&e))
            return fromClient(*client);
        return {failureText(e), QStringLiteral("Exception"), std::nullopt};
    }
};

namespace {
// Builds one log line of the form {name: value, name: value}; no headers give {}.
QString headersText(const HttpHeaders &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers)
        parts.append(QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString textOrNull(const Json &object, const char *key)
{
    return json::optText(object, key).value_or(QStringLiteral("null"));
}

// The type is checked before the value is read, so a missing key, a null or a number counts as no
// match. The comparison is exact, including case.
bool isText(const Json &object, const char *key, const char *expected)
{
    const Json *v = json::find(object, key);
    return v && v->is_string() && v->get<std::string>() == expected;
}

// A login reply that says the account had been logged in on another device.
bool loggedOutElsewhere(const Json &reply) { return isText(reply, "AppProcess", "LOGOUT"); }

// The body is kept as plain text even if it holds JSON. A 503 gives "error": "HTTP 503" and
// "status_code": 503. None of these keys is one that isLoginSuccess looks at, so the map counts as
// a failed login.
Json httpErrorMap(const ServerReply &reply)
{
    Json map = Json::object();
    map["error"] = json::str(QStringLiteral("HTTP %1").arg(reply.status()));
    map["status_code"] = reply.status();
    map["body"] = json::str(reply.text());
    return map;
}

// Keeps the unparsed text under "raw_body" so the caller can still see what the server sent.
Json parseErrorMap(const QString &rawBody)
{
    Json map = Json::object();
    map["error"] = "Failed to parse server response";
    map["raw_body"] = json::str(rawBody);
    return map;
}

// A login reply as the UI thread needs it: decoded, read as JSON once, and its log line made
// from that reading with tokens masked.
struct ReadLoginReply
{
    ServerReply reply;
    HttpHeaders headers;
    std::optional<Json> decoded;
    QString bodyLine;
};

// Megabytes for a big account, and many frames' worth of work: runs on a worker.
std::shared_ptr<ReadLoginReply> readLoginReply(const HttpResponse &response)
{
    // Held by shared_ptr so that handing the result back from the worker passes a pointer and not
    // the whole decoded tree.
    auto read =
        std::make_shared<ReadLoginReply>(ReadLoginReply{ServerReply(response), response.headers, std::nullopt, {}});
    const QByteArray utf8 = read->reply.text().toUtf8();
    read->decoded = json::parse(utf8);
    read->bodyLine = QStringLiteral("[DEBUG] Login response body: ") + Log::maskBody(utf8, read->decoded);
    return read;
}

// The general form of a failure, used by sync and by login when no more specific message fits.
Json failureMap(const QString &text, const QString &typeName)
{
    Json map = Json::object();
    map["error"] = json::str(text);
    map["error_type"] = json::str(typeName);
    return map;
}
} // namespace

AuthService::AuthService(HttpClient &http, const ApiConfig &api, const DeviceInfoProvider &device,
                         SecureStorageService &storage, NetworkDebugger &debugger, Clock &clock)
    : m_http(http)
    , m_api(api)
    , m_device(device)
    , m_storage(storage)
    , m_debugger(debugger)
    , m_clock(clock)
{ }

// One matching indicator is enough, and they are tried in order. {"status": "success"} passes
// without any "Data", and {"Data": {}} passes without any marker. {"success": "true"} alone does
// not, because that key must hold a real boolean.
bool AuthService::isLoginSuccess(const Json &result)
{
    if (const Json *s = json::find(result, "success"); s && s->is_boolean() && s->get<bool>())
        return true;
    if (isText(result, "status", "success") || isText(result, "ToastType", "success"))
        return true;
    if (isText(result, "AppMessage", "Login Success") || isText(result, "AppMessage", "Done!"))
        return true;
    // A "Data" that is null, a list or a string is no sign of success here; if an earlier marker
    // matched, loginWithSingleSession deals with such a value itself.
    const Json *data = json::find(result, "Data");
    return data && data->is_object();
}

// Returns the server's object as it came, or a map with "error" for a bad status, an unreadable
// body or a failed request. Whether the login succeeded is not decided here, so callers need
// isLoginSuccess for that.
QCoro::Task<std::optional<Json>> AuthService::login(QString username, QString password)
{
    logs::debug(QStringLiteral("login() called with username=") + username + QStringLiteral(", password=***"));
    Failure failure;
    try {
        const QString appVersion = m_device.getAppVersion();
        const QString url = m_api.loginUrl(appVersion);
        const FormFields form{{QStringLiteral("user_loginname"), username},
                              {QStringLiteral("user_password"), password},
                              {QStringLiteral("app_version"), appVersion},
                              {QStringLiteral("device_info"), m_device.getDeviceInfoJson()}};
        logs::debug(QStringLiteral("Login URL: ") + Log::maskUrl(url));
        logs::debug(QStringLiteral("App version: ") + appVersion);
        logs::debug(QStringLiteral("Decoded app version: ") + ApiEncoder::stringFromLittleDecode(appVersion));
        logs::debug(QStringLiteral("Request body keys: [") + FormEncoding::names(form).join(QStringLiteral(", "))
                    + QLatin1Char(']'));
        logs::debug(QStringLiteral("Sending login request..."));
        // Encoded once before the loop, so each attempt sends the same bytes.
        const QByteArray body = FormEncoding::encode(form);

        std::optional<HttpResponse> reply;
        int counter = 0;
        // counter holds the number of failed attempts so far. The pause comes after the limit
        // check, so with a limit of 3 there would be three posts and two pauses, and the last
        // failure is reported without a further wait.
        while (counter < kLoginAttempts) {
            HttpResponse attempt = co_await m_http.post(QUrl(url), ApiConfig::defaultHeaders(), body, kLoginTimeoutMs);
            if (attempt.ok()) {
                // Any status ends the loop: only failures to get a reply are retried.
                reply = std::move(attempt);
                break;
            }
            if (attempt.failure->kind == HttpFailure::Kind::Deadline) {
                logs::debug(QStringLiteral("Login request timed out after %1 seconds (attempt %2/%3)")
                                .arg(kLoginTimeoutMs / 1000)
                                .arg(counter + 1)
                                .arg(kLoginAttempts));
                // Turning the deadline into a ClientError replaces the client's text with a
                // message for the user and leaves kind empty, which keeps this failure out of the
                // connection branch of loginFailureResult.
                failure = Failure::fromClient(
                    ClientError(QStringLiteral("Login request timed out. Please check your internet connection.")));
            } else {
                // Each failed attempt overwrites the one before, so the caller hears about the
                // last one.
                failure = Failure::fromHttp(*attempt.failure);
            }
            ++counter;
            if (counter >= kLoginAttempts) {
                logs::debug(QStringLiteral("All %1 login attempts failed").arg(kLoginAttempts));
                break;
            }
            logs::debug(QStringLiteral("Login attempt %1 failed, retrying... (%2)").arg(counter).arg(failure.text));
            co_await m_clock.sleep(kRetryDelayMs);
        }

        // Without a reply all attempts have failed, and control runs past the handler to
        // loginFailureResult with the last failure.
        if (reply) {
            // Named, not a temporary of the co_await: g++ 12 may destroy such a temporary twice.
            auto readReply = [response = std::move(*reply)] { return readLoginReply(response); };
            const std::shared_ptr<ReadLoginReply> read = co_await onWorker(std::move(readReply));
            const ServerReply &serverReply = read->reply;
            // A reference into the object that read owns, so read must stay alive for as long as
            // bodyText is used.
            const QString &bodyText = serverReply.text();
            logs::debug(QStringLiteral("Login response status: %1").arg(serverReply.status()));
            logs::debug(QStringLiteral("Login response headers: ") + headersText(read->headers));
            Log::line(read->bodyLine);
            // The status is checked before the decoded body: an error page in valid JSON is still
            // returned as an HTTP error.
            if (serverReply.status() != 200) {
                logs::debug(QStringLiteral("login failed with status code: %1").arg(serverReply.status()));
                co_return httpErrorMap(serverReply);
            }
            std::optional<Json> decoded = std::move(read->decoded);
            // A body that is the JSON literal null differs from one that could not be parsed. The
            // first gives an empty optional, which loginWithSingleSession passes on; the second
            // gives the parse error map.
            if (decoded && decoded->is_null()) {
                logs::debug(QStringLiteral("Login response is null"));
                co_return std::nullopt;
            }
            if (!decoded || !decoded->is_object()) {
                logs::debug(QStringLiteral("Failed to parse login response as a JSON object"));
                co_return parseErrorMap(bodyText);
            }
            Json result = std::move(*decoded);
            logs::debug(QStringLiteral("AppProcess: ") + textOrNull(result, "AppProcess"));
            // Only logged at this point. The reply goes back unchanged, and loginWithSingleSession
            // repeats the check to set logoutDetected.
            if (loggedOutElsewhere(result))
                logs::debug(QStringLiteral(
                    "⚠️ LOGOUT detected in login response - user was logged out from another device"));
            co_return result;
        }
    } catch (const std::exception &e) {
        failure = Failure::fromException(e);
    }
    // Reached when the attempts are used up or an exception was caught. The await stands here
    // because a handler may not contain one.
    co_return co_await loginFailureResult(std::move(failure));
}

// Picks the message for the user in a fixed order: first by the kind of HTTP failure, then by the
// word "timeout" in the text, and last the plain failure map. The first two keep the technical
// text under "original_error".
QCoro::Task<std::optional<Json>> AuthService::loginFailureResult(Failure failure)
{
    logs::debug(QStringLiteral("login error: ") + failure.text + QStringLiteral(" (") + failure.typeName
                + QLatin1Char(')'));
    using K = HttpFailure::Kind;
    // The test of failure.kind comes first because the optional is empty for anything but an HTTP
    // client failure, and dereferencing it then would be undefined.
    const bool connectionOrTransportTimeout =
        failure.kind
        && (*failure.kind == K::HostLookup || *failure.kind == K::Connection || *failure.kind == K::TransportTimeout);
    if (connectionOrTransportTimeout) {
        // A failed host lookup waits for the diagnostics before it answers, so this path takes
        // longer than the others.
        if (*failure.kind == K::HostLookup) {
            logs::debug(QStringLiteral("DNS lookup failed - running network diagnostics..."));
            // Stays empty if the tests throw. The lookup failure then falls through to the
            // "Network Timeout" map below, so a broken diagnosis still leaves the user with an
            // answer.
            std::optional<Json> diagnostics;
            try {
                diagnostics = co_await m_debugger.runAllTests();
            } catch (const std::exception &e) {
                logs::debug(QStringLiteral("Network diagnostics failed: ") + failureText(e));
            }
            if (diagnostics) {
                logs::debug(QStringLiteral("Network diagnostics completed"));
                Json map = Json::object();
                map["error"] = "Network Connection Failed";
                map["details"] = "ไม่สามารถเชื่อมต่อกับเซิร์ฟเวอร์ได้ กรุณาตรวจสอบการเชื่อมต่ออินเทอร์เน็ต";
                map["original_error"] = json::str(failure.text);
                map["diagnostic_results"] = std::move(*diagnostics);
                map["help"] = "กรุณาไปที่เมนู \"Debug Network\" เพื่อดูข้อมูลการวินิจฉัยเพิ่มเติม";
                co_return map;
            }
        }
        Json map = Json::object();
        map["error"] = "Network Timeout";
        map["details"] = "การเชื่อมต่อใช้เวลานานเกินไป กรุณาตรวจสอบอินเทอร์เน็ตและลองใหม่";
        map["original_error"] = json::str(failure.text);
        co_return map;
    }
    // The search is case-sensitive: "connection timeout" matches, while "timed out" does not and
    // ends in failureMap.
    if (failure.text.contains(QStringLiteral("timeout"))) {
        Json map = Json::object();
        map["error"] = "Request Timeout";
        map["details"] = "เซิร์ฟเวอร์ไม่ตอบสนองภายในเวลาที่กำหนด กรุณาลองใหม่";
        map["original_error"] = json::str(failure.text);
        co_return map;
    }
    co_return failureMap(failure.text, failure.typeName);
}

// Adds the session handling to login. The result carries the server's reply in every case but a
// null one, which gives an empty optional, and an exception, which replaces the reply with an
// error. A session is set just when both credentials were found and saved.
QCoro::Task<std::optional<LoginResult>> AuthService::loginWithSingleSession(QString username, QString password)
{
    logs::debug(QStringLiteral("loginWithSingleSession() called with username=") + username);
    std::optional<Json> loginResult = co_await login(username, std::move(password));
    if (!loginResult)
        co_return std::nullopt;
    LoginResult outcome;
    // Must be read before the next statement moves the JSON out of loginResult.
    outcome.logoutDetected = loggedOutElsewhere(*loginResult);
    // result refers to the reply inside outcome, so outcome must not be moved from until result is
    // no longer needed; the returns below do it last.
    const Json &result = outcome.reply = std::move(*loginResult);

    QString failure;
    try {
        const bool success = isLoginSuccess(result);
        logs::debug(QStringLiteral("Login success check: %1, AppMessage: %2, ToastType: %3, Has Data: %4")
                        .arg(success ? QStringLiteral("true") : QStringLiteral("false"),
                             textOrNull(result, "AppMessage"), textOrNull(result, "ToastType"),
                             json::has(result, "Data") ? QStringLiteral("true") : QStringLiteral("false")));
        // Not an exception: the caller gets the reply with its error or message fields, and
        // nothing is written to storage.
        if (!success) {
            Log::line(QStringLiteral("❌ Login not successful based on response indicators"));
            co_return std::move(outcome);
        }

        const Json *data = json::find(result, "Data");
        // A null "Data" is treated like a missing one and leads to the warning about missing
        // credentials. Any other non-object, such as a list beside "status": "success", throws and
        // becomes a "Login failed: " reply.
        if (data && data->is_null())
            data = nullptr;
        if (data && !data->is_object())
            throw ClientError(QStringLiteral("Login reply \"Data\" is not an object"));
        const std::optional<QString> studentId = data ? json::optText(*data, "student_id") : std::nullopt;
        const std::optional<QString> loginToken = data ? json::optText(*data, "login_token") : std::nullopt;
        logs::debug(QStringLiteral("Student ID: ") + studentId.value_or(QStringLiteral("null")));
        logs::debug(QStringLiteral("Login token: ")
                    + (loginToken ? Log::maskToken(*loginToken) : QStringLiteral("null")));
        // The two format checks only log. An id or token of unexpected shape is still saved and
        // used.
        if (studentId && !studentId->startsWith(QStringLiteral("std-")))
            Log::line(
                QStringLiteral("⚠️ WARNING: student_id format may be incorrect. Expected: std-xxxxxxxxx, Got: ")
                + *studentId);
        if (loginToken && !(loginToken->startsWith(QLatin1Char('|')) && loginToken->endsWith(QLatin1Char('|'))))
            Log::line(QStringLiteral("⚠️ WARNING: login_token format may be incorrect. Expected: |xxxxx|, Got: ")
                      + Log::maskToken(*loginToken));
        if (data) {
            QStringList names;
            for (auto it = data->begin(); it != data->end(); ++it)
                names.append(json::qstr(it.key()));
            logs::debug(QStringLiteral("Data fields: ") + names.join(QStringLiteral(", ")));
            // Only the fields logged are masked: the course data beside them is megabytes.
            for (auto it = data->begin(); it != data->end(); ++it) {
                // Lowercased so that "Student_ID" matches as well. The test is for a substring, so
                // "id" also selects a key such as "video".
                const QString name = json::qstr(it.key()).toLower();
                // The value is wrapped in a one-key object so that the masking gets the key along
                // with it; front() then takes the masked value out again.
                if (name.contains(QStringLiteral("student")) || name.contains(QStringLiteral("id"))
                    || name.contains(QStringLiteral("username")))
                    logs::debug(QStringLiteral("  ") + json::qstr(it.key()) + QStringLiteral(": ")
                                + json::text(Log::maskJson(Json::object({{it.key(), it.value()}})).front()));
            }
        }

        // Both values must be present and non-empty. Half a pair is not stored.
        if (studentId && !studentId->isEmpty() && loginToken && !loginToken->isEmpty()) {
            // Saved before outcome.session is set. If the save throws, the handler below discards
            // outcome, so the caller does not receive a session that failed to reach storage.
            co_await m_storage.saveSession(*studentId, *loginToken);
            Log::line(QStringLiteral("✅ Session saved: Student ID = ") + *studentId);
            outcome.session = SessionCredentials{*studentId, *loginToken};
        } else {
            Log::line(QStringLiteral("⚠️ No valid session data in login response"));
            // The login still counts as answered: the caller gets the reply and this warning, but
            // no session.
            outcome.warning = QStringLiteral("No student_id or login_token found");
        }
        co_return std::move(outcome);
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    logs::debug(QStringLiteral("loginWithSingleSession error: ") + failure);
    // A new result is built, so the server's reply, the warning and the logoutDetected flag of
    // outcome are not passed on.
    LoginResult failed;
    failed.reply["error"] = json::str(QStringLiteral("Login failed: ") + failure);
    co_return failed;
}

// Reports one event to the server and returns its JSON object, or a map with "error" in the same
// shapes that login uses. The chapter and lesson ids are optional, since an event need not belong
// to one.
QCoro::Task<Json> AuthService::sync(std::optional<QString> chapterId, QString courseId, QString courseIndex,
                                    QString eventName, std::optional<QString> lessonId, QString loginToken,
                                    QString studentId)
{
    logs::debug(QStringLiteral("sync() called with eventName=") + eventName + QStringLiteral(", courseId=") + courseId);
    Failure failure;
    try {
        const EventRequest request =
            EventRequest::build(m_api, EventRequest::Preset::Default,
                                {eventName, studentId, loginToken, courseIndex, courseId, m_device.getAppVersion(),
                                 m_device.getDeviceInfoJson(), lessonId, chapterId});
        logs::debug(QStringLiteral("Sync URL: ") + Log::maskUrl(request.url));

        const HttpResponse reply = co_await request.send(m_http);
        if (!reply.ok()) {
            // Thrown to the handler at the end of this function, so the map carries this message
            // and the ClientError type name in place of the client's own text.
            if (reply.failure->kind == HttpFailure::Kind::Deadline)
                throw ClientError(QStringLiteral("Sync request timed out. Please check your internet connection."));
            failure = Failure::fromHttp(*reply.failure);
        } else {
            // The reply is decoded right here, without the worker that login uses for its much
            // larger body.
            const ServerReply serverReply(reply);
            const QString &bodyText = serverReply.text();
            logs::debug(QStringLiteral("Sync response status: %1").arg(serverReply.status()));
            logs::debug(QStringLiteral("Sync response body: ") + Log::maskBody(bodyText.toUtf8()));
            if (serverReply.status() != 200) {
                logs::debug(QStringLiteral("sync failed with status code: %1").arg(serverReply.status()));
                co_return httpErrorMap(serverReply);
            }
            // When object() yields nothing, the text goes back under "raw_body" so that the caller
            // still gets a map.
            if (auto decoded = serverReply.object())
                co_return std::move(*decoded);
            logs::debug(QStringLiteral("Failed to parse sync response as a JSON object"));
            co_return parseErrorMap(bodyText);
        }
    } catch (const std::exception &e) {
        failure = Failure::fromException(e);
    }
    logs::debug(QStringLiteral("sync error: ") + failure.text);
    // Unlike login, a connection failure gets no special message here: its text and type name are
    // passed on as they are.
    co_return failureMap(failure.text, failure.typeName);
}

// A storage error is logged and goes no further, so AppManager::logout carries on to loggedOut and
// drops the record even when the store could not be emptied.
QCoro::Task<> AuthService::clearAllSessionData()
{
    try {
        co_await m_storage.clearAllData();
        Log::line(QStringLiteral("✅ All session data cleared"));
    } catch (const std::exception &e) {
        logs::debug(QStringLiteral("Error clearing all data: ") + failureText(e));
    }
}

} // namespace varnelo
