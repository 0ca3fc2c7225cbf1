#pragma once
// The session pair and the time of the last login, kept in the platform's encrypted store.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace varnelo {

class Clock;
class SecureStore;

// The pair a request to the server carries.
struct SessionCredentials
{
    QString studentId;
    QString loginToken;

    bool operator==(const SessionCredentials &) const = default;
};

// The session as read from the store: each entry or nothing.
struct SessionData
{
    std::optional<QString> studentId;
    std::optional<QString> loginToken;

    // The pair when both entries are present and not empty: what a sender needs before it sends.
    std::optional<SessionCredentials> credentials() const;
};

class SecureStorageService
{
public:
    static constexpr const char *kStudentId = "student_id";
    static constexpr const char *kLoginToken = "login_token";
    static constexpr const char *kLastLoginTime = "last_login_time";

    SecureStorageService(SecureStore &store, Clock &clock);

    // Every key the service writes, for a store that cannot list its entries
    // (KeychainSecureStore's appKeys).
    static QStringList storeKeys();
    // The "last_login_time" text: local ISO 8601 without a zone, with milliseconds.
    static QString loginTimeText(const QDateTime &time);

    // Throws ClientError("Failed to save session: " + failure).
    QCoro::Task<> saveSession(QString studentId, QString loginToken);
    // Never throw: a failed read is nothing.
    QCoro::Task<std::optional<QString>> getStudentId();
    QCoro::Task<std::optional<QString>> getLoginToken();
    // The student id, then the login token: the one read of the session for every sender.
    QCoro::Task<SessionData> getSessionData();
    // Throws ClientError("Failed to clear session: " + failure).
    QCoro::Task<> clearSession();
    // Throws ClientError("Failed to clear all data: " + failure).
    QCoro::Task<> clearAllData();

private:
    SecureStore &m_store;
    Clock &m_clock;
};

} // namespace varnelo
