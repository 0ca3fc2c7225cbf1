#pragma once
// The one owner of the logged-in state: the session pair of the login and the student's record
// for every screen and service, and the user-initiated logout sequence. What follows the
// session (the heartbeat, the resume caches) reacts to its signals; the application wires it.

#include "models/UserData.h"
#include "session/SecureStorageService.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace varnelo {

class AuthService;
class Clock;

class AppManager : public QObject
{
    Q_OBJECT
public:
    // Sends the user's LOGOUT event with the login token and the student id; may throw.
    using LogoutEventSender = std::function<QCoro::Task<>(QString loginToken, QString studentId)>;

    explicit AppManager(AuthService &auth, QObject *parent = nullptr);

    // The event sender lives with the session monitoring, which is built after this.
    void setLogoutEventSender(LogoutEventSender sender) { m_sendLogoutEvent = std::move(sender); }

    // The pair of the current login: set by the login, or by the record, which carries it.
    const std::optional<SessionCredentials> &session() const { return m_session; }
    // A new login's pair; loggedIn when it differs from the one held.
    void setSession(SessionCredentials session);

    const std::optional<UserData> &userData() const { return m_userData; }
    // Keeps the record and, with it, its session; the resume cache starts on userDataChanged.
    void setUserData(UserData userData);
    // Takes the state of the courses from a reply's course status records (a spent quota, an
    // expiry); coursesChanged when the record changed.
    void applyCourseStatus(const Json &statusRecords);
    // Completes with true as soon as a record is held, or with false after timeoutMs.
    QCoro::Task<bool> waitForUserData(Clock &clock, qint64 timeoutMs);

    // Never fails; every step runs even when an earlier one failed. Does not navigate.
    QCoro::Task<> logout();

Q_SIGNALS:
    void loggedIn();
    // A logout begins: the open requests of the session end before its LOGOUT is sent, so no
    // late reply of the session can act on the next one.
    void loggingOut();
    // The store is emptied: what follows the session stops now, before the record goes.
    void loggedOut();
    void userDataChanged();
    // The state of some course of the record changed (its quota or its expiry).
    void coursesChanged();

private:
    void dropSession();

    AuthService &m_auth;
    LogoutEventSender m_sendLogoutEvent;
    std::optional<SessionCredentials> m_session;
    std::optional<UserData> m_userData;
};

} // namespace varnelo
