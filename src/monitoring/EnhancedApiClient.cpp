/*
 * Sends one event and turns the outcome into a JSON map: the decoded body of a 200 reply, or an
 * error map for a failed request, another status, a body that is not an object, or an exception. A
 * good reply also goes to handleCommand, a second coroutine that carries out the server's command
 * through the session storage and ForceLogoutService. The two share m_userLogoutPending: sync sets
 * it when the user logs out, and handleCommand uses it to swallow the LOGOUT that answers.
 */
#include "monitoring/EnhancedApiClient.h"

#include "core/ClientError.h"
#include "core/HttpClient.h"
#include "core/LogChannels.h"
#include "monitoring/ForceLogoutService.h"
#include "protocol/ApiConfig.h"
#include "protocol/EventRequest.h"
#include "protocol/ServerCommand.h"
#include "protocol/ServerReply.h"
#include "session/SecureStorageService.h"

#include <QPointer>

namespace varnelo {

// A failure uses the same AppMessage key as a server reply, so a check such as
// HeartbeatResponseHandler's, which looks for "error" in any letter case, catches "Error!" too.
Json EnhancedApiClient::errorReply(const QString &error)
{
    Json map = Json::object();
    map["AppMessage"] = "Error!";
    map["error"] = json::str(error);
    return map;
}

EnhancedApiClient::EnhancedApiClient(HttpClient &http, const ApiConfig &api, SecureStorageService &storage,
                                     ForceLogoutService &forceLogout, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_api(api)
    , m_storage(storage)
    , m_forceLogout(forceLogout)
{ }

QCoro::Task<Json> EnhancedApiClient::sync(std::optional<QString> chapterId, QString courseId, int courseIndex,
                                          Json deviceInfo, QString appVersion, QString eventName,
                                          std::optional<QString> lessonId, QString loginToken, QString studentId,
                                          bool isUserLogout, StillPlaying stillPlaying, QPointer<const QObject> owner)
{
    // Set before the request leaves, so that it is already up when the reply is handled. The
    // LOGOUT of a heartbeat stop comes with isUserLogout false and leaves it alone.
    if (eventName == QLatin1String("LOGOUT") && isUserLogout)
        m_userLogoutPending = true;
    // The client may be destroyed while the request is under way. After that wait only locals and
    // the static errorReply are used, unless this pointer is still set.
    QPointer<EnhancedApiClient> self(this);
    try {
        EventRequest request = EventRequest::build(m_api, EventRequest::Preset::ContentType,
                                                   {eventName, studentId, loginToken, QString::number(courseIndex),
                                                    courseId, appVersion, json::dump(deviceInfo), lessonId, chapterId});
        request.timeoutMs = eventName == QLatin1String("LOGOUT") ? kLogoutTimeoutMs : kEventTimeoutMs;
        request.owner = owner;
        const HttpResponse reply = co_await request.send(m_http);
        if (!reply.ok())
            co_return errorReply(QStringLiteral("Network error: ") + reply.failure->text);
        const ServerReply serverReply(reply);
        if (serverReply.status() != 200)
            co_return errorReply(serverReply.statusLine());
        auto decoded = serverReply.object();
        if (!decoded)
            co_return errorReply(QStringLiteral("Network error: FormatException: the reply is not a JSON object"));
        // handleCommand takes its arguments by value and so keeps its own copy of the reply when
        // the map is moved out to the caller below.
        if (self)
            handleCommand(*decoded, courseId,
                          std::move(stillPlaying)); // runs alongside the caller's own reading of the reply
        co_return std::move(*decoded);
    } catch (const std::exception &e) {
        co_return errorReply(QStringLiteral("Network error: ") + failureText(e));
    }
}

QCoro::Task<> EnhancedApiClient::handleCommand(Json reply, QString courseId, StillPlaying stillPlaying)
{
    QPointer<EnhancedApiClient> self(this);
    try {
        const ServerCommand command = ServerCommand::of(reply, ServerCommand::Matching::Exact);
        const bool courseBound =
            command.kind() == ServerCommand::Kind::TimesUp || command.kind() == ServerCommand::Kind::Expired;
        // Without a stillPlaying function the command is obeyed unchecked. With one, an EXPIRED
        // for course A that arrives after the student has opened course B ends here.
        if (courseBound && stillPlaying && !stillPlaying()) {
            logs::api(QStringLiteral("⚠️ ") + command.text() + QStringLiteral(" for course ") + courseId
                      + QStringLiteral(", which no longer plays - ignored"));
            co_return;
        }
        switch (command.kind()) {
        case ServerCommand::Kind::Logout:
            // One user logout absorbs one LOGOUT: the flag drops here, so the next LOGOUT counts
            // as forced.
            if (m_userLogoutPending) {
                // The server confirms this device's own logout.
                m_userLogoutPending = false;
                co_return;
            }
            // The stored session goes first, then the forced logout changes the screen. This
            // object may be gone after the wait, so self is tested before m_forceLogout is used.
            co_await m_storage.clearSession();
            if (!self)
                co_return;
            logs::api(QStringLiteral("⚠️ No force logout callback - using immediate logout as fallback"));
            co_await m_forceLogout.forceLogoutImmediate(QStringLiteral("มีการเข้าสู่ระบบบนอุปกรณ์อื่น"));
            break;
        case ServerCommand::Kind::TimesUp:
            co_await m_forceLogout.navigateToHomeImmediate(QStringLiteral("เวลาการเรียนคอร์สนี้หมดแล้ว กลับไปเลือกคอร์สอื่น"),
                                                           QStringLiteral("⏰ หมดเวลาเรียน"));
            break;
        case ServerCommand::Kind::Expired:
            co_await m_forceLogout.navigateToHomeImmediate(
                QStringLiteral("คอร์สเรียนของคุณหมดอายุแล้ว โปรดติดต่อผู้ดูแลระบบเพื่อต่ออายุ หรือเลือกคอร์สอื่น"),
                QStringLiteral("📅 คอร์สหมดอายุ"));
            break;
        // An unrecognised command does nothing here, whereas HeartbeatResponseHandler treats one
        // as a forced logout.
        case ServerCommand::Kind::None:
        case ServerCommand::Kind::Unknown:
            break;
        }
    } catch (...) {
        // A failed command (also a malformed one, or a failed clearing of the session) is dropped
        // on purpose.
    }
}

} // namespace varnelo
