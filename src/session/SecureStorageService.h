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

struct SessionData
{
    std::optional<QString> studentId;
    std::optional<QString> loginToken;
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
