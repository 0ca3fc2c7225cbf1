/*
 * Judges the reply to a heartbeat and acts on it. The tests run in a fixed order: structure, error
 * text, server command, login token, then the expiry and time flags of the playing course; the
 * first that applies ends the handling, and a reply that passes them has its intervals recorded. A
 * LOGOUT, an unknown command or a foreign token goes to handleForceLogout, while spent time or an
 * expired course goes to returnToCourseList, which keeps the session. Verdicts on a course count
 * only while HeartbeatService still plays it.
 */
#include "monitoring/HeartbeatResponseHandler.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "monitoring/ForceLogoutService.h"
#include "monitoring/HeartbeatService.h"
#include "monitoring/NavigationService.h"
#include "platform/Preferences.h"
#include "protocol/ServerCommand.h"
#include "session/AppManager.h"

#include <QPointer>

namespace varnelo {

namespace {

// A text value, none for absent or null; another kind is a malformed reply.
std::optional<QString> textField(const Json &reply, const char *key)
{
    const Json *value = json::find(reply, key);
    // Checked before the conversion, so that a reply such as {"AppMessage": 5} is refused and not
    // mistaken for one without a message.
    if (value && !value->is_null() && !value->is_string())
        throw ClientError(QStringLiteral("%1 is not text").arg(QLatin1String(key)));
    return json::optString(reply, key);
}

// A reply value as the log shows it: "None" when the key is missing.
QString logValue(const Json &reply, const char *key)
{
    const Json *value = json::find(reply, key);
    return value ? json::text(*value) : QStringLiteral("None");
}

// Describes a value by its kind, and a list by its length, so that three courses take up one short
// log entry, "List (3 items)".
QString shapeOf(const Json *value)
{
    if (!value)
        return QStringLiteral("None");
    if (value->is_array())
        return QStringLiteral("List (%1 items)").arg(value->size());
    return QString::fromUtf8(value->type_name());
}

const char *const kOtherDeviceToast =
    "There have been other authentications\nwhich have done after the authentication\nof this device.";
} // namespace

void HeartbeatTimerConfig::updateVideoInterval(int seconds)
{
    // Zero and negative values are ignored and the last good interval stays: after 30, a 0 leaves
    // 30. An equal value is skipped as well, so the log shows real changes only.
    // updateIdleInterval keeps the same rule.
    if (seconds <= 0 || seconds == m_videoIntervalSeconds)
        return;
    logs::timerConfig(QStringLiteral("🔄 Video interval updated: %1s -> %2s").arg(m_videoIntervalSeconds).arg(seconds));
    m_videoIntervalSeconds = seconds;
}

void HeartbeatTimerConfig::updateIdleInterval(int seconds)
{
    if (seconds <= 0 || seconds == m_idleIntervalSeconds)
        return;
    logs::timerConfig(QStringLiteral("🔄 Idle interval updated: %1s -> %2s").arg(m_idleIntervalSeconds).arg(seconds));
    m_idleIntervalSeconds = seconds;
}

HeartbeatResponseHandler::HeartbeatResponseHandler(AppManager &appManager, ForceLogoutService &forceLogout,
                                                   NavigationService &navigation, HeartbeatService &heartbeat,
                                                   Preferences &preferences, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_appManager(appManager)
    , m_forceLogout(forceLogout)
    , m_navigation(navigation)
    , m_heartbeat(heartbeat)
    , m_preferences(preferences)
    , m_clock(clock)
{ }

void HeartbeatResponseHandler::initialize(ForceLogoutCallback forceLogoutCallback, MessageCallback messageCallback)
{
    // Either callback may be empty, and each is tested before it is called. Without the first one,
    // a forced logout goes to ForceLogoutService directly; without the second, no message is
    // passed on. A later call replaces both.
    m_forceLogoutCallback = std::move(forceLogoutCallback);
    m_messageCallback = std::move(messageCallback);
    logs::responseHandler(QStringLiteral("✅ Initialized with callbacks"));
}

// AppMessage is the one field a reply must have; a missing clock text only earns a warning. A map
// from EnhancedApiClient::errorReply would pass here, as it has an AppMessage, and be stopped by
// the error test that follows in handleServerResponse.
bool HeartbeatResponseHandler::validateResponseStructure(const Json &reply)
{
    if (!reply.is_object() || reply.empty()) {
        logs::responseHandler(QStringLiteral("❌ Empty response received"));
        return false;
    }
    if (!json::has(reply, "AppMessage")) {
        logs::responseHandler(QStringLiteral("❌ Missing required field: AppMessage"));
        return false;
    }
    if (!json::has(reply, "ServerClockString"))
        logs::responseHandler(QStringLiteral("⚠️ Missing ServerClockString (unusual for server.js)"));
    return true;
}

void HeartbeatResponseHandler::logAnalysis(const Json &reply)
{
    QStringList keys;
    for (auto it = reply.begin(); it != reply.end(); ++it)
        keys << json::qstr(it.key());
    logs::responseHandler(QStringLiteral("📊 === RESPONSE ANALYSIS (PLAYING) ==="));
    logs::responseHandler(QStringLiteral("Keys: ") + keys.join(QStringLiteral(", ")));
    logs::responseHandler(QStringLiteral("AppMessage: ") + logValue(reply, "AppMessage"));
    logs::responseHandler(QStringLiteral("AppProcess: ") + logValue(reply, "AppProcess"));
    logs::responseHandler(QStringLiteral("ServerClockString: ") + logValue(reply, "ServerClockString"));
    logs::responseHandler(QStringLiteral("sync_seconds_for_standby: ") + logValue(reply, "sync_seconds_for_standby"));
    logs::responseHandler(QStringLiteral("sync_seconds_for_video: ") + logValue(reply, "sync_seconds_for_video"));
    // Only the shape is logged, because the entries of Data carry the login token that
    // handleServerResponse compares later and masks in its own log line.
    logs::responseHandler(QStringLiteral("Data: ") + shapeOf(json::find(reply, "Data")));
    logs::responseHandler(QStringLiteral("Toast: [") + logValue(reply, "ToastType") + QStringLiteral("] ")
                          + logValue(reply, "ToastMessage"));
    logs::responseHandler(QStringLiteral("====================================="));
}

QCoro::Task<> HeartbeatResponseHandler::handleServerResponse(Json reply, QString courseId)
{
    QPointer<HeartbeatResponseHandler> self(this);
    try {
        if (!validateResponseStructure(reply)) {
            logs::responseHandler(QStringLiteral("❌ Invalid response structure - aborting"));
            co_return;
        }
        logAnalysis(reply);

        const std::optional<QString> appMessage = textField(reply, "AppMessage");
        // A text other than "Done!", or none, is noted and the handling goes on. Only a text with
        // "error" in it, in any letter case, stops the reply: "Error!" ends below, "Busy" does
        // not.
        if (appMessage != QStringLiteral("Done!"))
            logs::responseHandler(QStringLiteral("⚠️ Unexpected AppMessage: ")
                                  + appMessage.value_or(QStringLiteral("null"))
                                  + QStringLiteral(" (Expected: \"Done!\")"));
        if (appMessage && appMessage->toLower().contains(QLatin1String("error"))) {
            logs::responseHandler(QStringLiteral("❌ Server error detected in AppMessage"));
            handleResponseError(QStringLiteral("Server error: ") + *appMessage);
            co_return;
        }

        const ServerCommand command = ServerCommand::of(reply, ServerCommand::Matching::Lenient);
        // A command settles the reply, even one that is not recognised: neither the token nor the
        // course flags in Data are looked at afterwards.
        if (command.kind() != ServerCommand::Kind::None) {
            logs::responseHandler(QStringLiteral("🚨 Server Command: ") + command.text());
            logs::responseHandler(QStringLiteral("🛑 Processing AppProcess - skipping course validation"));
            // These two concern one course, so they lapse once it no longer plays. LOGOUT and
            // unknown commands concern the session and are carried out whichever course is open.
            const bool courseBound =
                command.kind() == ServerCommand::Kind::TimesUp || command.kind() == ServerCommand::Kind::Expired;
            if (courseBound && !stillPlays(courseId, command.text()))
                co_return;
            // Has to come before handleAppProcess, which opens the course list; otherwise the list
            // would appear with the old status.
            if (courseBound)
                takeCourseStatus(reply);
            co_await handleAppProcess(command, reply);
            co_return;
        }

        if (const Json *data = json::find(reply, "Data"); data && data->is_array()) {
            logs::responseHandler(QStringLiteral("🔍 === COURSE VALIDATION (No AppProcess) ==="));
            // The first entry alone supplies the token for the comparison. An empty list, or a
            // first entry that is not an object, leaves the token unchecked and the handling goes
            // on.
            if (!data->empty() && data->front().is_object()) {
                const Json &first = data->front();
                const Json *serverValue = json::find(first, "student_account_encrypted_2_password");
                const QString serverToken = serverValue ? json::text(*serverValue) : QString();
                std::optional<QString> currentToken;
                if (const auto &user = m_appManager.userData())
                    currentToken = user->loginToken;
                logs::responseHandler(QStringLiteral("🔑 Server token: ") + Log::maskToken(serverToken)
                                      + QStringLiteral(", current token: ")
                                      + (currentToken ? Log::maskToken(*currentToken) : QStringLiteral("null")));
                // A token missing on either side proves nothing about another device, so the
                // comparison is skipped and the session stays. Only two non-empty tokens that
                // differ lead to a logout.
                if (serverToken.isEmpty()) {
                    logs::responseHandler(
                        QStringLiteral("⚠️ Server response token is empty - skipping validation"));
                } else if (!currentToken || currentToken->isEmpty()) {
                    logs::responseHandler(
                        QStringLiteral("⚠️ Current login token is missing - skipping validation"));
                } else if (serverToken != *currentToken) {
                    logs::responseHandler(QStringLiteral("🚨 TOKEN MISMATCH - Someone logged in from another device"));
                    // The mismatch is rewritten as a LOGOUT command with its own toast, on a copy,
                    // so that it takes the same path as a LOGOUT sent by the server and
                    // handleForceLogout finds a message to show.
                    Json copy = reply;
                    copy["AppProcess"] = "LOGOUT";
                    copy["ToastMessage"] = kOtherDeviceToast;
                    copy["ToastType"] = "error";
                    co_await handleAppProcess(ServerCommand::of(copy, ServerCommand::Matching::Lenient), copy);
                    co_return;
                } else {
                    logs::responseHandler(QStringLiteral("✅ Token validation passed - same device confirmed"));
                }
            }

            // Made into a JSON string once, since JSON values of different kinds never compare
            // equal: an entry whose course_id is the number 12 does not match the course "12" and
            // is passed over.
            const Json wanted = json::str(courseId);
            for (const Json &item : *data) {
                const Json *id = item.is_object() ? json::find(item, "course_id") : nullptr;
                if (!id || *id != wanted)
                    continue;
                const Json expired = item.value("expiration_already", Json());
                const Json timesUp = item.value("timesup_already", Json());
                logs::responseHandler(QStringLiteral("📋 Course ") + courseId + QStringLiteral(": expiration_already=")
                                      + json::text(expired) + QStringLiteral(", timesup_already=")
                                      + json::text(timesUp));
                // Expiry takes precedence: with both flags true the log names EXPIRED, and the
                // student sees the expiry dialog, not the one for spent time. With neither flag
                // set, HeartbeatService is not asked.
                if ((json::flag(expired) || json::flag(timesUp))
                    && !stillPlays(courseId,
                                   json::flag(expired) ? QStringLiteral("EXPIRED") : QStringLiteral("TIMES_UP")))
                    co_return;
                if (json::flag(expired) || json::flag(timesUp))
                    takeCourseStatus(reply);
                if (json::flag(expired)) {
                    logs::responseHandler(QStringLiteral("🚨 CURRENT Course EXPIRED: ") + courseId);
                    co_await handleCourseExpired();
                    co_return;
                }
                if (json::flag(timesUp)) {
                    logs::responseHandler(QStringLiteral("🚨 CURRENT Course TIMES_UP (from course data): ") + courseId);
                    if (m_isHandlingTimesUp)
                        logs::responseHandler(QStringLiteral("⚠️ Times Up already being processed, skipping"));
                    else
                        co_await handleTimesUp();
                    co_return;
                }
                logs::responseHandler(QStringLiteral("✅ Current course (") + courseId + QStringLiteral(") is valid"));
                // The first entry with this course_id decides. When no entry matches, the loop
                // simply ends and the reply counts as normal.
                break;
            }
        }
        if (!self)
            co_return;
        logs::responseHandler(QStringLiteral("✅ Normal response - session valid"));
        // The time each course has left, for the player's bar and the cards.
        takeCourseStatus(reply);
        handleNormalResponse(reply);
    } catch (const std::exception &e) {
        logs::responseHandler(QStringLiteral("❌ Error handling server response: ") + failureText(e));
        handleResponseError(failureText(e));
    }
}

bool HeartbeatResponseHandler::stillPlays(const QString &courseId, const QString &what) const
{
    // A late reply for a course the student has left must not throw them out of the one they
    // are in now; the course left is no longer charged, so there is nothing to stop.
    if (m_heartbeat.playsCourse(courseId))
        return true;
    logs::responseHandler(QStringLiteral("⚠️ ") + what + QStringLiteral(" for course ") + courseId
                          + QStringLiteral(", which no longer plays - ignored"));
    return false;
}

void HeartbeatResponseHandler::takeCourseStatus(const Json &reply)
{
    // The course list must show the spent or expired course as such when the student is back,
    // and every course the time it has left.
    if (const Json *data = json::find(reply, "Data"))
        m_appManager.applyCourseStatus(*data);
}

bool HeartbeatResponseHandler::playsCourse(const QString &courseId) const { return m_heartbeat.playsCourse(courseId); }

// Writes to the log and nothing more: a server error or an unreadable reply ends neither the
// session nor the playback here, and the next reply is judged on its own.
void HeartbeatResponseHandler::handleResponseError(const QString &error)
{
    logs::responseHandler(QStringLiteral("❌ === RESPONSE ERROR ==="));
    logs::responseHandler(QStringLiteral("Event Type: PLAYING"));
    logs::responseHandler(QStringLiteral("Error: ") + error);
    logs::responseHandler(QStringLiteral("================================"));
}

// Command and reply are taken by value, so both live in the coroutine's own frame and stay valid
// across the waits in the handlers.
QCoro::Task<> HeartbeatResponseHandler::handleAppProcess(ServerCommand command, Json reply)
{
    switch (command.kind()) {
    case ServerCommand::Kind::Logout:
        co_await handleForceLogout(reply);
        break;
    case ServerCommand::Kind::TimesUp:
        co_await handleTimesUp();
        break;
    case ServerCommand::Kind::Expired:
        co_await handleCourseExpired();
        break;
    case ServerCommand::Kind::None: // never passed here
    // An unrecognised command is resolved towards logging out: the session ends as if the server
    // had sent LOGOUT.
    case ServerCommand::Kind::Unknown:
        logs::responseHandler(QStringLiteral("❓ Unknown AppProcess: ") + command.text());
        logs::responseHandler(QStringLiteral("🚨 Treating as generic authentication failure"));
        co_await handleForceLogout(reply);
        break;
    }
}

QCoro::Task<> HeartbeatResponseHandler::handleForceLogout(Json reply)
{
    QPointer<HeartbeatResponseHandler> self(this);
    logs::responseHandler(QStringLiteral("🚪 === FORCE LOGOUT DETECTED ==="));
    logs::responseHandler(QStringLiteral("📊 Time: ") + m_clock.now().toString(Qt::ISODateWithMs));
    logs::responseHandler(QStringLiteral("📊 Event Type: PLAYING"));
    // Only decorates the logout, which goes ahead whatever the server put there.
    const std::optional<QString> toast = json::optString(reply, "ToastMessage");
    // An empty toast counts as none: the message callback is then not called, and the forced
    // logout callback gets the fixed English sentence below.
    const bool hasToast = toast && !toast->isEmpty();
    if (hasToast) {
        logs::responseHandler(QStringLiteral("💬 Server message: ") + *toast);
        if (m_messageCallback)
            m_messageCallback(json::optString(reply, "ToastType").value_or(QStringLiteral("error")), *toast);
    }
    const QString message =
        hasToast ? *toast : QStringLiteral("Video session terminated - login detected from another device");
    // Just one of the two ways is taken: a callback replaces the call to ForceLogoutService, so
    // the logout is not started twice.
    if (m_forceLogoutCallback) {
        m_forceLogoutCallback(message);
    } else {
        logs::responseHandler(QStringLiteral("⚠️ No callback - using ForceLogoutService as fallback"));
        try {
            // Started without waiting for it, so the stored token is cleared below while the
            // forced logout is still in its own delay.
            m_forceLogout.forceLogoutImmediate();
        } catch (const std::exception &e) {
            logs::responseHandler(QStringLiteral("❌ Failed to call ForceLogoutService: ") + failureText(e));
        }
    }
    // The callbacks run foreign code that may destroy this handler, so self is tested before its
    // members are used again.
    if (!self)
        co_return;
    co_await clearStoredServerToken();
    logs::responseHandler(QStringLiteral("🚪 Force logout handling completed"));
}

QCoro::Task<> HeartbeatResponseHandler::handleTimesUp()
{
    if (m_isHandlingTimesUp) {
        logs::responseHandler(QStringLiteral("⚠️ Times Up already being processed, skipping duplicate"));
        co_return;
    }
    QPointer<HeartbeatResponseHandler> self(this);
    // Held until returnToCourseList has finished, dialog included. Heartbeat replies that report
    // the same spent time meanwhile are skipped, so the student gets one dialog and one change of
    // screen.
    m_isHandlingTimesUp = true;
    try {
        co_await returnToCourseList(QStringLiteral("warning"), QStringLiteral("Your time limit has been reached!"),
                                    QStringLiteral("หมดเวลาการใช้งาน"),
                                    QStringLiteral("เวลาการเรียนในคอร์สนี้ได้หมดลงแล้ว\nคุณสามารถเลือกคอร์สอื่นต่อได้"),
                                    QStringLiteral("Times Up - preventing duplicate dialogs"));
    } catch (...) {
        // The flag has to drop on a failure too, or later reports of spent time would be skipped
        // for good. The exception then travels on to handleServerResponse, which logs it.
        if (self)
            m_isHandlingTimesUp = false;
        throw;
    }
    if (self)
        m_isHandlingTimesUp = false;
}

QCoro::Task<> HeartbeatResponseHandler::handleCourseExpired()
{
    co_await returnToCourseList(QStringLiteral("error"), QStringLiteral("Your course has expired!"),
                                QStringLiteral("คอร์สหมดอายุ"),
                                QStringLiteral("คอร์สนี้ได้หมดอายุการใช้งานแล้ว\nคุณสามารถเลือกคอร์สอื่นต่อได้"),
                                QStringLiteral("Course Expired - preventing duplicate dialogs"));
}

// The order matters: first the message, then the course list, then a pause of kDialogDelayMs so
// that the dialog opens after the change of screen, and the heartbeat stops last. The texts are
// taken by value because they are needed again after the waits. After each wait self is tested,
// and if the handler is gone the remaining steps are left out.
QCoro::Task<> HeartbeatResponseHandler::returnToCourseList(QString type, QString note, QString title, QString message,
                                                           QString reason)
{
    QPointer<HeartbeatResponseHandler> self(this);
    if (m_messageCallback)
        m_messageCallback(type, note);
    m_navigation.navigateToHome();
    co_await m_clock.sleep(kDialogDelayMs);
    if (!self)
        co_return;
    co_await m_navigation.showTimeUpDialog(message, title);
    if (!self)
        co_return;
    // The session stays valid: the student may open another course, which starts the heartbeat again.
    m_heartbeat.stopHeartbeat(reason, false);
    // Only a later log line; it restarts nothing.
    m_clock.after(kRestartNoteMs, this, [] {
        logs::responseHandler(QStringLiteral("🔄 Heartbeat will restart when user selects new course"));
    });
}

QCoro::Task<> HeartbeatResponseHandler::clearStoredServerToken()
{
    try {
        // A failed removal is logged and goes no further, so that handleForceLogout still runs to
        // its end.
        m_preferences.remove(QString::fromLatin1(kPreviousServerTokenKey));
        logs::responseHandler(QStringLiteral("🧹 Stored server token cleared"));
    } catch (const std::exception &e) {
        logs::responseHandler(QStringLiteral("❌ Error clearing stored server token: ") + failureText(e));
    }
    co_return;
}

// Touches no timer, it only writes a log line. The values themselves were stored in m_timerConfig
// by handleNormalResponse just before.
void HeartbeatResponseHandler::applyServerIntervals()
{
    logs::timerManager(QStringLiteral("⏸️ Timer not active - server intervals will apply on next start"));
}

void HeartbeatResponseHandler::handleNormalResponse(const Json &reply)
{
    bool intervals = false;
    // Recorded as the heartbeat would use them: clamped where they are read.
    auto record = [&](const char *key, const QString &note, void (HeartbeatTimerConfig::*update)(int)) {
        const Json *value = json::find(reply, key);
        // Only a JSON integer counts. A missing key, null, the text "30" or 30.5 leaves the
        // recorded interval as it was and writes no note.
        if (!value || !value->is_number_integer())
            return;
        intervals = true;
        // The result may be empty. The value is then logged as the server sent it, and the
        // recorded interval stays unchanged.
        const std::optional<int> used = ServerNumber::interval(*value, logs::responseHandler, QLatin1String(key));
        logs::responseHandler(note.arg(used ? QString::number(*used) : json::text(*value)));
        if (used)
            (m_timerConfig.*update)(*used);
    };
    record("sync_seconds_for_standby", QStringLiteral("⏱️ Server idle interval: %1s"),
           &HeartbeatTimerConfig::updateIdleInterval);
    record("sync_seconds_for_video", QStringLiteral("⏱️ Server video interval: %1s"),
           &HeartbeatTimerConfig::updateVideoInterval);
    if (intervals) {
        logs::responseHandler(QStringLiteral("🔄 Server intervals updated - requesting timer restart"));
        applyServerIntervals();
    }
    // The presence of the setting is logged; its value is not read here.
    if (json::has(reply, "speed_rate_steps"))
        logs::responseHandler(QStringLiteral("⚙️ Speed rate settings received from server"));

    auto logCourse = [](const Json &item) {
        // item.value throws on anything but an object, and that would send the whole reply to the
        // catch in handleServerResponse over a mere log line.
        if (!item.is_object())
            return;
        logs::responseHandler(
            QStringLiteral("📚 course_id: ") + json::text(item.value("course_id", Json()))
            + QStringLiteral(", course_index: ") + json::text(item.value("course_index", Json()))
            + QStringLiteral(", expired: ") + (json::flag(item.value("expiration_already", Json())) ? "yes" : "no")
            + QStringLiteral(", times up: ") + (json::flag(item.value("timesup_already", Json())) ? "yes" : "no")
            + QStringLiteral(", play left: ") + json::text(item.value("course_play_left", Json()))
            + QStringLiteral("s"));
    };
    if (const Json *data = json::find(reply, "Data")) {
        // A list gives one line per course, and a single object is logged as one course. Any other
        // kind, null included, is dropped by the test in logCourse.
        if (data->is_array()) {
            logs::responseHandler(QStringLiteral("📚 Courses: %1").arg(data->size()));
            for (const Json &item : *data)
                logCourse(item);
        } else {
            logCourse(*data);
        }
    }
    if (const Json *clock = json::find(reply, "ServerClockString"))
        logs::responseHandler(QStringLiteral("🕐 ServerClockString: ") + json::text(*clock));
    logs::responseHandler(QStringLiteral("✅ === END RESPONSE ==="));
}

} // namespace varnelo
