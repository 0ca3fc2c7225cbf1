/*
 * Holds the logged-in student's credentials and record, and signals each change so that dependents
 * can start and stop with them. setUserData stores both together and dropSession drops both
 * together, while setSession can put the credentials in place before a record exists. Logout is a
 * coroutine that sends a farewell event, empties the store, emits loggedOut and then drops the
 * record. Coroutines here check a QPointer after they resume, because the manager may be destroyed
 * while they wait.
 */
#include "session/AppManager.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/Gate.h"
#include "core/LogChannels.h"
#include "session/AuthService.h"

#include <QPointer>

namespace varnelo {

AppManager::AppManager(AuthService &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
{ }

void AppManager::setSession(SessionCredentials session)
{
    // A login that sets a pair and then a record carrying the same pair emits loggedIn once: the
    // second call ends here.
    if (m_session == session)
        return;
    m_session = std::move(session);
    Q_EMIT loggedIn();
}

void AppManager::setUserData(UserData userData)
{
    // The pair is copied out before the record is moved away. The record is stored before
    // setSession runs, so a slot on loggedIn already finds it in userData().
    SessionCredentials session{userData.studentId, userData.loginToken};
    m_userData = std::move(userData);
    setSession(std::move(session));
    logs::appManagerDebug(QStringLiteral("Starting Resume Cache Manager..."));
    Q_EMIT userDataChanged();
}

void AppManager::applyCourseStatus(const Json &statusRecords)
{
    if (!m_userData)
        return;
    if (std::optional<UserData> updated = m_userData->withCourseStatus(statusRecords)) {
        m_userData = std::move(*updated);
        logs::appManagerDebug(QStringLiteral("course status updated from the server"));
        Q_EMIT coursesChanged();
    }
}

QCoro::Task<bool> AppManager::waitForUserData(Clock &clock, qint64 timeoutMs)
{
    if (m_userData)
        co_return true;
    QPointer<AppManager> self(this);
    Gate settled;
    // Owns the connection and the timer: both end with this wait.
    QObject scope;
    // dropSession emits this signal too, with no record held, so the slot checks before it opens
    // the gate.
    connect(this, &AppManager::userDataChanged, &scope, [this, settled] {
        if (m_userData)
            settled.open();
    });
    clock.after(timeoutMs, &scope, [settled] { settled.open(); });
    co_await settled;
    co_return self &&m_userData.has_value();
}

void AppManager::dropSession()
{
    m_session.reset();
    m_userData.reset();
    Q_EMIT userDataChanged();
}

QCoro::Task<> AppManager::logout()
{
    QPointer<AppManager> self(this);
    bool ended = false;
    Q_EMIT loggingOut();
    if (!self)
        co_return;
    try {
        if (!m_userData) {
            logs::debug(QStringLiteral("AppManager.logout() - ⚠️ No valid session data, skipping server logout"));
        } else {
            logs::debug(QStringLiteral("AppManager.logout() - Sending LOGOUT event to server..."));
            try {
                if (!m_sendLogoutEvent)
                    throw ClientError(QStringLiteral("no LOGOUT event sender"));
                // Copies, because the record may be replaced or dropped while the event is in
                // flight. A failed send is logged below and the store is still emptied.
                const QString token = m_userData->loginToken;
                const QString studentId = m_userData->studentId;
                co_await m_sendLogoutEvent(token, studentId);
                if (!self)
                    co_return;
                logs::debug(QStringLiteral("AppManager.logout() - ✅ LOGOUT event sent successfully"));
            } catch (const std::exception &e) {
                logs::debug(QStringLiteral("AppManager.logout() - ⚠️ Failed to send LOGOUT event: ")
                            + failureText(e));
            }
        }

        co_await m_auth.clearAllSessionData();
        if (!self)
            co_return;
        logs::debug(QStringLiteral("AppManager.logout() - ✅ Session data cleared from storage"));

        // The heartbeat stops (with a reason that sends no LOGOUT of its own) and the resume
        // caches stop and forget this student, all before the record goes.
        ended = true;
        Q_EMIT loggedOut();
        logs::appManagerDebug(QStringLiteral("Stopping Resume Cache Manager..."));
        dropSession();
        logs::debug(QStringLiteral("AppManager.logout() - User data cleared and heartbeat stopped."));
    } catch (const std::exception &e) {
        logs::debug(QStringLiteral("AppManager.logout() error: ") + QString::fromUtf8(e.what()));
        // If the error came from a loggedOut slot, ended is already true and the signal is not
        // sent twice.
        if (self) {
            dropSession();
            // The next student on this machine must not see this one's last-play records.
            if (!ended)
                Q_EMIT loggedOut();
        }
    }
}

} // namespace varnelo
