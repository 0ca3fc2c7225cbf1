/*
 * Reports the student's playback to the server on a repeating timer and acts on what the replies
 * say. Each timer tick calls sendHeartbeat, which passes a series of guards before it calls the
 * sync client; handleServerResponse then either hands a command to handleAppProcess or stores new
 * intervals. Logout, time-up and expiry commands stop the service first and then pass control to
 * ForceLogoutService. The watching flag selects both the event name and the timer period, and a
 * beat needs course details from updateCourseInfo. Because the coroutines share these fields
 * across waits, they check a QPointer before touching them again, and m_stopCount tells a pending
 * start that a stop came in between.
 */
#include "monitoring/HeartbeatService.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "monitoring/ApiHelper.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/ForceLogoutService.h"
#include "protocol/ServerCommand.h"
#include "session/AuthService.h"
#include "session/SecureStorageService.h"

namespace varnelo {

namespace {
// An absent value and an empty string both count as missing, so a stored but blank student id or
// token never passes for a credential in the start and send checks.
bool missing(const std::optional<QString> &value) { return !value || value->isEmpty(); }
// True for a token such as "|abc|", false for "abc|" or "abc". The result only decides whether a
// warning is logged; no token is rejected because of it.
bool framedToken(const QString &token)
{
    return token.startsWith(QLatin1Char('|')) && token.endsWith(QLatin1Char('|'));
}
QString kindOf(const Json &value) { return QString::fromUtf8(value.type_name()); }
} // namespace

// Keeps references to the services, so they must outlive this object. No timer is created here.
HeartbeatService::HeartbeatService(AuthService &auth, ApiHelper &apiHelper, SecureStorageService &storage,
                                   ForceLogoutService &forceLogout, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_apiHelper(apiHelper)
    , m_storage(storage)
    , m_forceLogout(forceLogout)
    , m_clock(clock)
{ }

// Replaces any running timer with one for the current mode, so the wait for the next beat begins
// again from zero. The period is fixed when the timer is created: later changes to the intervals
// or the mode reach it only through another call.
void HeartbeatService::startTimer()
{
    if (!m_isActive) {
        logs::simpleHeartbeat(QStringLiteral("🛑 Service is not active - skipping timer start"));
        return;
    }
    // Without this a restart would leave the old timer ticking beside the new one and beats would
    // go out at both rates.
    cancelTimer();
    m_timerPeriodSeconds = m_isWatchingVideo ? m_playingIntervalSeconds : m_syncIntervalSeconds;
    // The widening to qint64 comes before the multiplication, so the product is computed in 64
    // bits; an interval of 15 seconds becomes 15000 ms.
    m_timer = m_clock.every(qint64(m_timerPeriodSeconds) * 1000, this, [this] {
        if (!m_isActive) {
            cancelTimer();
            return;
        }
        logs::simpleHeartbeat(QStringLiteral("⏰ Timer triggered - sending heartbeat"));
        // The returned task is not awaited. A QCoro task starts running at once and carries on by
        // itself after its first wait, so the tick returns without waiting for the server.
        sendHeartbeat();
    });
}

// Does nothing when inactive, so callers need no check of their own and startTimer's "not active"
// line stays out of the log.
void HeartbeatService::restartTimer()
{
    if (m_isActive)
        startTimer();
}

void HeartbeatService::cancelTimer()
{
    if (m_timer) {
        m_timer->stop();
        // Deletion is deferred because the timer's own callback can call this method, and the
        // timer must not be destroyed while it is still delivering that tick. The pointer is
        // cleared straight away, so a second call finds nothing to stop.
        m_timer->deleteLater();
    }
    m_timer.clear();
}

void HeartbeatService::setWatchingVideo(bool watching)
{
    // A repeated report of the same state must not reach restartTimer: each restart puts the next
    // beat a full period away, and frequent repeats could keep it from ever firing.
    if (watching == m_isWatchingVideo)
        return;
    // Set before the restart because startTimer reads this flag to choose the period.
    m_isWatchingVideo = watching;
    logs::simpleHeartbeat(QStringLiteral("🎬 Video watching: %1 (interval: %2s)")
                              .arg(watching ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(watching ? m_playingIntervalSeconds : m_syncIntervalSeconds));
    if (m_isActive)
        restartTimer();
}

// Stores the course details the next beat will carry. An absent index becomes "1", so after this
// call both the course id and the index hold a value, which sendHeartbeat requires.
void HeartbeatService::updateCourseInfo(std::optional<QString> chapterId, QString courseId,
                                        std::optional<int> courseIndex, std::optional<QString> lessonId)
{
    const QString index = QString::number(courseIndex.value_or(1));
    // Compared before the moves below, which leave the parameters without usable content; for the
    // same reason the log line reads the members and not the parameters.
    const bool changed =
        m_chapterId != chapterId || m_courseId != courseId || m_courseIndex != index || m_lessonId != lessonId;
    m_chapterId = std::move(chapterId);
    m_courseId = std::move(courseId);
    m_courseIndex = index;
    m_lessonId = std::move(lessonId);
    logs::simpleHeartbeat(QStringLiteral("📚 Course info updated: course ") + *m_courseId + QStringLiteral(", index ")
                          + *m_courseIndex);
    // Emitted only for a real change and after all four fields are set, so a listener that reads
    // them back sees one consistent course.
    if (changed)
        Q_EMIT courseInfoChanged();
}

void HeartbeatService::updateActivity(const QString &activity)
{
    logs::simpleHeartbeat(QStringLiteral("📊 Activity updated: ") + activity);
}

QCoro::Task<> HeartbeatService::startHeartbeat()
{
    QPointer<HeartbeatService> self(this);
    // A stop while this start waits (a logout during the store read, a command in the first
    // beat's reply) wins: the service must not come back to life with the old session.
    const quint64 stopsAtStart = m_stopCount;
    // Compares the stop counter with its value at entry, which also catches a stop that hit an
    // already inactive service, where m_isActive would show no difference. It reads a member
    // through this, so callers must test self first, as the checks below do.
    auto stoppedMeanwhile = [&] {
        if (m_stopCount == stopsAtStart)
            return false;
        logs::simpleHeartbeat(QStringLiteral("🛑 Stopped while starting - staying inactive"));
        return true;
    };
    // A start from rest always re-reads the store: after a logout and a new login the pair
    // held here belongs to the previous login, whose token the server no longer accepts.
    if (!m_isActive || missing(m_studentId) || missing(m_loginToken)) {
        // The returned bool is not used; the test of the two fields below decides whether the
        // start goes on.
        co_await loadSessionData();
        if (!self || stoppedMeanwhile())
            co_return;
    }
    if (missing(m_studentId) || missing(m_loginToken)) {
        logs::simpleHeartbeat(QStringLiteral("❌ Cannot start heartbeat: Missing student_id or login_token"));
        co_return;
    }
    logs::simpleHeartbeat(QStringLiteral("🚀 Starting heartbeat - student_id: ") + *m_studentId
                          + QStringLiteral(", login_token: ") + Log::maskToken(*m_loginToken));
    co_await sendHeartbeat();
    if (!self || stoppedMeanwhile())
        co_return;
    startTimer();
    m_isActive = true;
}

// Sends an extra beat outside the timer's rhythm. It passes through the same guards as a timed
// beat, so it is dropped while another one waits for its reply, and it leaves the timer's next
// tick where it was.
QCoro::Task<> HeartbeatService::forceSendHeartbeat()
{
    if (!m_isActive) {
        logs::simpleHeartbeat(QStringLiteral("⚠️ forceSendHeartbeat skipped (inactive)"));
        co_return;
    }
    co_await sendHeartbeat();
}

// Sends one beat if all guards pass. A null reply, an error reply or an exception is only logged
// and leaves the timer running, so the next tick tries again; the guards for a forced logout and
// for credentials still missing after a reload stop the service instead.
QCoro::Task<> HeartbeatService::sendHeartbeat()
{
    QPointer<HeartbeatService> self(this);
    if (!m_isActive) {
        logs::simpleHeartbeat(
            QStringLiteral("🛑 Service is stopped (_isActive=false) - skipping heartbeat completely"));
        co_return;
    }
    // The seconds in these labels are fixed text and do not follow intervals set by the server.
    logs::simpleHeartbeat(QStringLiteral("📡 Sending heartbeat - Mode: ")
                          + (m_isWatchingVideo ? QStringLiteral("PLAYING(15s)") : QStringLiteral("SYNC(180s)")));
    if (m_forceLogout.globalActive()) {
        logs::simpleHeartbeat(
            QStringLiteral("🚨 EMERGENCY: ForceLogoutService is active - stopping heartbeat immediately"));
        co_await stopHeartbeat(QStringLiteral("Force logout service active"));
        co_return;
    }
    if (missing(m_studentId) || missing(m_loginToken)) {
        logs::simpleHeartbeat(QStringLiteral("❌ Cannot send heartbeat: Missing credentials"));
        // The store gets one chance to supply the pair. If either value is still missing
        // afterwards, the service stops, since no later beat could identify the student.
        co_await loadSessionData();
        if (!self)
            co_return;
        if (missing(m_studentId) || missing(m_loginToken)) {
            logs::simpleHeartbeat(QStringLiteral("❌ Session invalid - stopping heartbeat"));
            co_await stopHeartbeat(QStringLiteral("Invalid session"));
            co_return;
        }
    }
    // Only skips this beat and keeps the timer, because updateCourseInfo may supply the course
    // before the next tick.
    if (!m_courseId || !m_courseIndex) {
        logs::simpleHeartbeat(QStringLiteral("⚠️ Cannot send heartbeat: Missing course info"));
        co_return;
    }
    // One beat at a time: against a server that stopped answering, beats that pile up until their
    // deadline would take every connection to the host, and the logout with them.
    if (m_beatInFlight) {
        logs::simpleHeartbeat(
            QStringLiteral("⚠️ Previous heartbeat still waiting for its reply - skipping this beat"));
        co_return;
    }
    const QString eventName = m_isWatchingVideo ? QStringLiteral("PLAYING") : QStringLiteral("SYNC");
    logs::simpleHeartbeat(QStringLiteral("📤 student_id: ") + *m_studentId + QStringLiteral(", course_id: ")
                          + *m_courseId + QStringLiteral(", course_index: ") + *m_courseIndex);
    // An unusual id or token format is logged but the beat still goes out; judging the values is
    // left to the server.
    if (!m_studentId->startsWith(QLatin1String("std-")))
        logs::simpleHeartbeat(QStringLiteral("⚠️ WARNING: Sending non-standard student_id format: ")
                              + *m_studentId);
    if (!framedToken(*m_loginToken))
        logs::simpleHeartbeat(QStringLiteral("⚠️ WARNING: Sending non-standard login_token format: ")
                              + Log::maskToken(*m_loginToken));
    // Set only after the last guard, with no early return between here and the request. Both the
    // reply path and the exception path must clear it, or each later beat would be skipped as
    // still waiting.
    m_beatInFlight = true;
    try {
        const Json reply = co_await m_auth.sync(m_chapterId, *m_courseId, *m_courseIndex, eventName, m_lessonId,
                                                *m_loginToken, *m_studentId);
        // The object may have been destroyed during the request, so this check has to come before
        // any member is touched, including the flag.
        if (!self)
            co_return;
        m_beatInFlight = false;
        if (reply.is_null()) {
            logs::simpleHeartbeat(QStringLiteral("⚠️ No response from server"));
        } else if (const Json *error = json::find(reply, "error")) {
            // The request failed (no connection, a time-out, an HTTP error): nothing was delivered.
            logFailure(json::text(*error));
        } else {
            logs::simpleHeartbeat(QStringLiteral("✅ Heartbeat sent successfully"));
            handleServerResponse(reply);
        }
    } catch (const std::exception &e) {
        // A failed request can also resume after the object is gone, so the exception path needs
        // the same check before it writes the flag.
        if (!self)
            co_return;
        m_beatInFlight = false;
        logFailure(failureText(e));
    }
}

// Sorts failures by words in the text, for the log only. "Connection refused" contains
// "connection" in some letter case and counts as a network issue, while "HTTP 500" matches none of
// the three words and is logged as critical.
void HeartbeatService::logFailure(const QString &failure)
{
    logs::simpleHeartbeat(QStringLiteral("❌ Heartbeat error: ") + failure);
    if (failure.contains(QLatin1String("timeout"), Qt::CaseInsensitive)
        || failure.contains(QLatin1String("timed out"), Qt::CaseInsensitive)
        || failure.contains(QLatin1String("connection"), Qt::CaseInsensitive))
        logs::simpleHeartbeat(QStringLiteral("🌐 Network issue - continuing with offline mode"));
    else
        logs::simpleHeartbeat(QStringLiteral("❌ Critical error: ") + failure);
}

// A command takes precedence: when one is given, the intervals and Data checks in the rest of this
// method are not reached. Exceptions derived from std::exception end here, so a malformed reply
// costs only the remainder of its own processing and the beats go on.
void HeartbeatService::handleServerResponse(const Json &reply)
{
    try {
        if (!reply.is_object()) {
            logs::simpleHeartbeat(QStringLiteral("❌ Unexpected response structure: ") + kindOf(reply));
            return;
        }
        const Json *message = json::find(reply, "AppMessage");
        // The type test must come before get, which throws for a value that is not a string. A
        // mismatch only warns, and a command in the same reply is still carried out.
        if (!message || !message->is_string() || message->get<std::string>() != "Done!")
            logs::simpleHeartbeat(QStringLiteral("⚠️ Unexpected AppMessage: ")
                                  + (message ? json::text(*message) : QStringLiteral("null"))
                                  + QStringLiteral(" (Expected: \"Done!\")"));
        const ServerCommand command = ServerCommand::of(reply, ServerCommand::Matching::Exact);
        if (command.given()) {
            logs::simpleHeartbeat(QStringLiteral("🚨 Server Command: ") + command.text());
            handleAppProcess(command, reply);
            return;
        }
        updateTimerIntervals(reply);
        // These branches only log the shape of Data and store nothing from it. An array such as
        // [5], whose first item is no object, falls through to the last branch and is reported as
        // "array".
        if (const Json *data = json::find(reply, "Data")) {
            if (data->is_array() && data->empty())
                logs::simpleHeartbeat(QStringLiteral("⚠️ Course data is empty array - skipping update"));
            else if (data->is_array() && data->front().is_object())
                logs::simpleHeartbeat(QStringLiteral("📊 Course data is array, using first item"));
            else if (!data->is_object())
                logs::simpleHeartbeat(QStringLiteral("⚠️ Unexpected course data format: ") + kindOf(*data));
        } else {
            logs::simpleHeartbeat(QStringLiteral("⚠️ Unexpected course data format: null"));
        }
        logs::simpleHeartbeat(QStringLiteral("✅ Normal heartbeat completed successfully"));
    } catch (const std::exception &e) {
        logs::simpleHeartbeat(QStringLiteral("❌ Error processing server response: ") + failureText(e));
    }
}

// Stores the intervals without touching the running timer. If the standby interval goes from 180
// to 120, the current timer keeps its 180 seconds until startTimer runs again, for example when
// the watching state changes.
void HeartbeatService::updateTimerIntervals(const Json &reply)
{
    auto apply = [&](const char *key, int &seconds, const QString &updated) {
        const Json *value = json::find(reply, key);
        if (!value)
            return;
        // An absent key keeps the old interval, but a wrong type throws to handleServerResponse.
        // With a valid standby value and the video value sent as the string "15", the standby
        // interval is already stored, the video interval stays as it was and the Data check is
        // skipped.
        if (!value->is_number_integer())
            throw ClientError(QStringLiteral("%1 is not an integer").arg(QLatin1String(key)));
        // Clamped before it is stored: the period becomes the milliseconds of a timer.
        if (const auto used = ServerNumber::interval(*value, logs::simpleHeartbeat, QLatin1String(key))) {
            seconds = *used;
            logs::simpleHeartbeat(updated.arg(*used));
        }
    };
    apply("sync_seconds_for_standby", m_syncIntervalSeconds, QStringLiteral("⏱️ Updated SYNC interval: %1s"));
    apply("sync_seconds_for_video", m_playingIntervalSeconds, QStringLiteral("⏱️ Updated PLAYING interval: %1s"));
}

void HeartbeatService::handleAppProcess(const ServerCommand &command, const Json &reply)
{
    switch (command.kind()) {
    case ServerCommand::Kind::Logout: {
        const QString message =
            json::optText(reply, "ToastMessage")
                .value_or(QStringLiteral("There have been other authentications from another device"));
        logs::simpleHeartbeat(QStringLiteral("🚨 Force logout detected: ") + message);
        // Not awaited, but the task runs up to its first wait before returning, so the request is
        // made from the present credentials and course before the stop and the forced logout
        // begin.
        sendForceLogoutEvent();
        // The acknowledgement above is this device's LOGOUT. A second one through the sync
        // client would be answered "LOGOUT" and, arriving after the forced logout's short
        // window, start a second forced logout.
        stopHeartbeat(QStringLiteral("Force logout"), false);
        m_forceLogout.forceLogoutImmediate(message);
        break;
    }
    case ServerCommand::Kind::TimesUp:
        logs::simpleHeartbeat(QStringLiteral("⏰ Course time limit reached"));
        // Sent to listeners before the stop and the navigation, and only when the reply carries
        // Data.
        if (const Json *data = json::find(reply, "Data"))
            Q_EMIT courseStatusReceived(*data);
        // The session stays: a LOGOUT event here would end it on the server, and its
        // "LOGOUT" answer would log the student out instead of returning to the course list.
        stopHeartbeat(QStringLiteral("Course time limit reached"), false);
        m_forceLogout.navigateToHomeImmediate(QStringLiteral("เวลาการเรียนคอร์สนี้หมดแล้ว กลับไปเลือกคอร์สอื่น"),
                                              QStringLiteral("⏰ หมดเวลาเรียน"), ForceLogoutService::kOrange);
        break;
    case ServerCommand::Kind::Expired:
        logs::simpleHeartbeat(QStringLiteral("📅 Course subscription expired"));
        if (const Json *data = json::find(reply, "Data"))
            Q_EMIT courseStatusReceived(*data);
        stopHeartbeat(QStringLiteral("Course expired"), false); // session kept, as for TIMES_UP
        m_forceLogout.navigateToHomeImmediate(QStringLiteral("คอร์สของคุณหมดอายุแล้ว กลับไปเลือกคอร์สใหม่"),
                                              QStringLiteral("📅 คอร์สหมดอายุ"), ForceLogoutService::kRed);
        break;
    // Beats continue unchanged after such a command.
    case ServerCommand::Kind::None: // here an empty command is an unknown one
    case ServerCommand::Kind::Unknown:
        logs::simpleHeartbeat(QStringLiteral("⚠️ Unknown AppProcess command: ") + command.text());
        break;
    }
}

// Calls the sync client directly instead of going through sendHeartbeat, so neither the active
// flag nor a beat in flight can hold the acknowledgement back. No field is read after the wait, so
// no check of the object's lifetime is needed.
QCoro::Task<> HeartbeatService::sendForceLogoutEvent()
{
    if (!m_studentId || !m_loginToken) {
        logs::simpleHeartbeat(QStringLiteral("⚠️ Cannot send Force Logout event: Missing credentials"));
        co_return;
    }
    try {
        // The substitutes "force_logout" and "1" let the event go out even when no course has been
        // set yet.
        const Json reply = co_await m_auth.sync(m_chapterId, m_courseId.value_or(QStringLiteral("force_logout")),
                                                m_courseIndex.value_or(QStringLiteral("1")), QStringLiteral("LOGOUT"),
                                                m_lessonId, *m_loginToken, *m_studentId);
        if (reply.is_null())
            logs::simpleHeartbeat(QStringLiteral("⚠️ Force Logout LOGOUT event: No response from server"));
        else
            logs::simpleHeartbeat(QStringLiteral("✅ Force Logout LOGOUT event sent successfully"));
    } catch (const std::exception &e) {
        logs::simpleHeartbeat(QStringLiteral("❌ Failed to send Force Logout LOGOUT event: ") + failureText(e));
    }
}

// There are three outcomes: with sendLogout the server is told, unless the reason is exactly
// "user_logout_completed", in which case no event is sent; without sendLogout the event is skipped
// and logged as such. The credentials stay in their fields, which the LOGOUT request needs.
QCoro::Task<> HeartbeatService::stopHeartbeat(QString reason, bool sendLogout)
{
    QPointer<HeartbeatService> self(this);
    logs::simpleHeartbeat(QStringLiteral("⏹️ Stopping heartbeat (") + reason + QStringLiteral(")"));
    // Counter, timer and flag all change before the wait below, so no new beat can slip out while
    // the LOGOUT request is pending and a start that is waiting sees the stop.
    ++m_stopCount;
    cancelTimer();
    m_isActive = false;
    if (sendLogout && reason != QLatin1String("user_logout_completed")) {
        co_await sendLogoutBeforeStop(reason);
        if (!self)
            co_return;
    } else if (!sendLogout) {
        logs::simpleHeartbeat(QStringLiteral("⚠️ Skipping LOGOUT event (session preserved)"));
    }
    logs::simpleHeartbeat(QStringLiteral("✅ Heartbeat stopped completely - no more 180s or 15s sends"));
}

// Failures are only logged, since the local stop has already taken effect and does not depend on
// the server's answer.
QCoro::Task<> HeartbeatService::sendLogoutBeforeStop(QString reason)
{
    if (!m_studentId || !m_loginToken) {
        logs::simpleHeartbeat(QStringLiteral("⚠️ No valid session data, skipping server logout"));
        co_return;
    }
    try {
        const Json result = co_await m_apiHelper.syncLogout(false, *m_loginToken, *m_studentId);
        // The key must be known to exist before it is read below: indexing a const JSON object
        // with an absent key is undefined behaviour.
        if (json::has(result, "error"))
            logs::simpleHeartbeat(QStringLiteral("⚠️ LOGOUT before stop (") + reason + QStringLiteral(") failed: ")
                                  + json::text(result["error"]));
        else
            logs::simpleHeartbeat(QStringLiteral("✅ LOGOUT event sent before stop (") + reason + QStringLiteral(")"));
    } catch (const std::exception &e) {
        logs::simpleHeartbeat(QStringLiteral("❌ LOGOUT before stop failed: ") + failureText(e));
    }
}

// Copies the stored pair into the fields even when it is incomplete and returns whether it forms
// full credentials. If the read throws, the fields keep their earlier values and the result is
// false.
QCoro::Task<bool> HeartbeatService::loadSessionData()
{
    QPointer<HeartbeatService> self(this);
    try {
        const SessionData session = co_await m_storage.getSessionData();
        if (!self)
            co_return false;
        m_studentId = session.studentId;
        m_loginToken = session.loginToken;
        logs::simpleHeartbeat(QStringLiteral("📋 Session loaded - student_id: ")
                              + m_studentId.value_or(QStringLiteral("null")) + QStringLiteral(", login_token: ")
                              + (m_loginToken ? Log::maskToken(*m_loginToken) : QStringLiteral("null")));
        // Format deviations are only reported here; they do not influence the returned result.
        if (m_studentId && !m_studentId->startsWith(QLatin1String("std-")))
            logs::simpleHeartbeat(
                QStringLiteral("⚠️ WARNING: student_id format may be incorrect. Expected: std-xxxxxxxxx, Got: ")
                + *m_studentId);
        if (m_loginToken && !framedToken(*m_loginToken))
            logs::simpleHeartbeat(
                QStringLiteral("⚠️ WARNING: login_token format may be incorrect. Expected: |xxxxx|, Got: ")
                + Log::maskToken(*m_loginToken));
        const bool valid = session.credentials().has_value();
        logs::simpleHeartbeat(valid ? QStringLiteral("✅ Valid session loaded")
                                    : QStringLiteral("❌ No valid session found"));
        co_return valid;
    } catch (const std::exception &e) {
        logs::simpleHeartbeat(QStringLiteral("❌ Error loading session: ") + failureText(e));
        co_return false;
    }
}

} // namespace varnelo
