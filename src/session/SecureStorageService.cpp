/*
 * Saves, reads and clears the login session as separate string entries in the platform store.
 * Writing and clearing turn a store failure into a ClientError with a prefix naming the operation,
 * while the reads pass on what the store returns. The entries are handled one by one and not as a
 * transaction, so a failure can leave part of them changed.
 */
#include "session/SecureStorageService.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/DateTime.h"
#include "platform/SecureStore.h"

namespace varnelo {

std::optional<SessionCredentials> SessionData::credentials() const
{
    // An empty string counts as missing, so an id "42" with an empty token gives nothing rather
    // than half a pair.
    if (!studentId || studentId->isEmpty() || !loginToken || loginToken->isEmpty())
        return std::nullopt;
    return SessionCredentials{*studentId, *loginToken};
}

SecureStorageService::SecureStorageService(SecureStore &store, Clock &clock)
    : m_store(store)
    , m_clock(clock)
{ }

// A key added to saveSession must be added here too, or clearSession will leave its entry behind.
QStringList SecureStorageService::storeKeys()
{
    return {QString::fromLatin1(kStudentId), QString::fromLatin1(kLoginToken), QString::fromLatin1(kLastLoginTime)};
}

QString SecureStorageService::loginTimeText(const QDateTime &time) { return datetime::isoLocal(time); }

QCoro::Task<> SecureStorageService::saveSession(QString studentId, QString loginToken)
{
    QList<std::pair<QString, QString>> entries;
    entries.append({QString::fromLatin1(kStudentId), studentId});
    entries.append({QString::fromLatin1(kLoginToken), loginToken});
    entries.append({QString::fromLatin1(kLastLoginTime), loginTimeText(m_clock.now())});
    // The order is id, token, time, and the first failed write ends the loop: if the token cannot
    // be written, the new id is already stored and the time is not touched.
    for (const auto &[key, value] : entries) {
        // Remove first: some platform stores refuse to overwrite an entry or keep its old
        // access settings. A failed removal is harmless; the write below decides.
        try {
            co_await m_store.remove(key);
        } catch (const std::exception &) { }
        try {
            co_await m_store.write(key, value);
        } catch (const std::exception &e) {
            throw ClientError(QStringLiteral("Failed to save session: ") + failureText(e));
        }
    }
}

QCoro::Task<std::optional<QString>> SecureStorageService::getStudentId()
{
    co_return co_await m_store.read(QString::fromLatin1(kStudentId));
}

QCoro::Task<std::optional<QString>> SecureStorageService::getLoginToken()
{
    co_return co_await m_store.read(QString::fromLatin1(kLoginToken));
}

QCoro::Task<SessionData> SecureStorageService::getSessionData()
{
    SessionData data;
    data.studentId = co_await getStudentId();
    data.loginToken = co_await getLoginToken();
    co_return data;
}

// Removes only this service's own keys and stops at the first failure, whereas clearAllData
// empties the store as a whole.
QCoro::Task<> SecureStorageService::clearSession()
{
    for (const QString &key : storeKeys()) {
        try {
            co_await m_store.remove(key);
        } catch (const std::exception &e) {
            throw ClientError(QStringLiteral("Failed to clear session: ") + failureText(e));
        }
    }
}

QCoro::Task<> SecureStorageService::clearAllData()
{
    try {
        co_await m_store.removeAll();
    } catch (const std::exception &e) {
        throw ClientError(QStringLiteral("Failed to clear all data: ") + failureText(e));
    }
}

} // namespace varnelo
