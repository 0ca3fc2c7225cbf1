/*
 * Sends one playback report and passes its reply on: it reserves the stream, reads the login
 * token, gathers course index and device data, calls the sync client and awaits the response
 * handler. The service or the player can go away during any wait, so both are held by QPointer and
 * checked again afterwards. The set of open streams is the state that overlapping reports share.
 */
#include "monitoring/VideoTrackingService.h"

#include "core/LogChannels.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/HeartbeatResponseHandler.h"
#include "protocol/DeviceInfoProvider.h"
#include "session/AppManager.h"
#include "session/SecureStorageService.h"

#include <QPointer>
#include <QScopeGuard>
#include <exception>

namespace varnelo {

VideoTrackingService::VideoTrackingService(AppManager &appManager, SecureStorageService &storage,
                                           const DeviceInfoProvider &device, EnhancedApiClient &client,
                                           HeartbeatResponseHandler &handler, QObject *parent)
    : QObject(parent)
    , m_appManager(appManager)
    , m_storage(storage)
    , m_device(device)
    , m_client(client)
    , m_handler(handler)
{ }

// Without a user record the index is 1.
int VideoTrackingService::courseIndexIn(const UserData *user, const QString &courseId)
{
    return user ? user->courseIndexOf(courseId) : 1;
}

int VideoTrackingService::getCourseIndexFromServer(const QString &courseId) const
{
    const auto &user = m_appManager.userData();
    return courseIndexIn(user ? &*user : nullptr, courseId);
}

QCoro::Task<> VideoTrackingService::sendPlayingEvent(QString chapterId, QString courseId, qint64 position,
                                                     QString lessonId, QString studentId,
                                                     QPointer<const QObject> player)
{
    // Remembered now because a null player later could mean either that none was given or that it
    // has been destroyed; only the second ends the report.
    const bool sentByPlayer = !player.isNull();
    QPointer<VideoTrackingService> self(this);
    // The separator keeps the parts distinct: without it, course "1" with lesson "23" and course
    // "12" with lesson "3" would give the same key.
    const QString stream = courseId + QChar(0x1f) + lessonId + QChar(0x1f) + chapterId;
    if (m_open.contains(stream)) {
        logs::videoTracking(
            QStringLiteral("⚠️ Previous report still open - skipping this one (position %1s)").arg(position));
        co_return;
    }
    m_open.insert(stream);
    // Frees the stream on every way out, early returns and exceptions included; otherwise it could
    // never report again. The service may be gone by then, hence the check.
    const auto closed = qScopeGuard([self, stream] {
        if (self)
            self->m_open.remove(stream);
    });
    try {
        const std::optional<QString> token = co_await m_storage.getLoginToken();
        // self is tested first, before any member is touched after the wait. A missing or empty
        // token ends the report unsent.
        if (!self || !token || token->isEmpty())
            co_return;
        if (sentByPlayer && !player) {
            logs::videoTracking(QStringLiteral("⚠️ The player closed before its report went out - not sent"));
            co_return;
        }
        const int courseIndex = getCourseIndexFromServer(courseId);
        logs::videoTracking(QStringLiteral("📤 PLAYING report - course_id: %1, course_index: %2, position: %3s")
                                .arg(courseId)
                                .arg(courseIndex)
                                .arg(position));
        const QString appVersion = m_device.getAppVersion();
        const std::optional<Json> deviceInfo =
            json::parseObject(m_device.getDeviceInfoJson(double(position), 0.0).toUtf8());
        // Device information that does not parse as a JSON object ends the report.
        if (!deviceInfo)
            co_return;
        HeartbeatResponseHandler *handler = &m_handler;
        // A named value, not a temporary inside the co_await: the compiler mishandles those.
        EnhancedApiClient::StillPlaying stillPlaying = [self, handler, courseId] {
            // self is checked before the handler is used, so the handler must live at least as
            // long as this service.
            return self && handler->playsCourse(courseId);
        };
        const Json reply =
            co_await m_client.sync(chapterId, courseId, courseIndex, *deviceInfo, appVersion, QStringLiteral("PLAYING"),
                                   lessonId, *token, studentId, false, std::move(stillPlaying), player);
        if (!self || reply.is_null())
            co_return;
        co_await m_handler.handleServerResponse(reply, courseId);
    } catch (...) {
        // A failed report is dropped on purpose: the next one follows with the player's next tick.
    }
}

} // namespace varnelo
