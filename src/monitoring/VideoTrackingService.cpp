#include "monitoring/VideoTrackingService.h"

#include "core/ServerNumber.h"
#include "monitoring/EnhancedApiClient.h"
#include "monitoring/HeartbeatResponseHandler.h"
#include "protocol/DeviceInfoProvider.h"
#include "session/AppManager.h"
#include "session/SecureStorageService.h"

#include <QPointer>
#include <exception>

namespace varnelo {

namespace {

// An index that is an integer, or a text holding a decimal integer; a real does not qualify.
std::optional<int> indexOf(const Json &object)
{
    const Json *value = json::find(object, "course_index");
    if (!value || value->is_number_float())
        return std::nullopt;
    const std::optional<qint64> read = json::integer(*value, /*allowText=*/true);
    const std::optional<qint64> index = read ? ServerNumber::courseIndex(*read, "VideoTracking") : std::nullopt;
    return index ? std::optional<int>(int(*index)) : std::nullopt;
}

// The first object of items for this course whose index qualifies.
std::optional<int> indexInList(const Json &items, const Json &courseId)
{
    if (!items.is_array())
        return std::nullopt;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        const Json *id = json::find(item, "course_id");
        if (!id || *id != courseId)
            continue;
        if (const auto index = indexOf(item))
            return index;
    }
    return std::nullopt;
}

} // namespace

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

int VideoTrackingService::courseIndexIn(const UserData *user, const QString &courseId)
{
    if (!user)
        return 1;
    try {
        const std::string key = courseId.toStdString();
        if (const Json *entry = json::find(user->courseData, key.c_str()); entry && entry->is_object()) {
            if (const auto index = indexOf(*entry))
                return *index;
            if (const Json *raw = json::find(*entry, "raw_course_data"); raw && raw->is_object())
                if (const auto index = indexOf(*raw))
                    return *index;
        }
        const Json wanted(key);
        if (const Json *data = json::find(user->rawResponse, "Data")) {
            if (data->is_array()) {
                if (const auto index = indexInList(*data, wanted))
                    return *index;
            } else if (data->is_object()) {
                if (const Json *relation = json::find(*data, "relation_to_course"))
                    if (const auto index = indexInList(*relation, wanted))
                        return *index;
            }
        }
    } catch (const std::exception &) {
        // A record of an unexpected shape gives the default below.
    }
    return 1;
}

int VideoTrackingService::getCourseIndexFromServer(const QString &courseId) const
{
    const auto &user = m_appManager.userData();
    return courseIndexIn(user ? &*user : nullptr, courseId);
}

QCoro::Task<> VideoTrackingService::sendPlayingEvent(QString chapterId, QString courseId, qint64 position,
                                                     QString lessonId, QString studentId)
{
    QPointer<VideoTrackingService> self(this);
    try {
        const std::optional<QString> token = co_await m_storage.getLoginToken();
        if (!self || !token || token->isEmpty())
            co_return;
        const int courseIndex = getCourseIndexFromServer(courseId);
        const QString appVersion = m_device.getAppVersion();
        const std::optional<Json> deviceInfo = json::parseObject(
            m_device.getDeviceInfoJson(double(position), 0.0).toUtf8());
        if (!deviceInfo)
            co_return;
        const Json reply = co_await m_client.sync(chapterId, courseId, courseIndex, *deviceInfo, appVersion,
                                                  QStringLiteral("PLAYING"), lessonId, *token, studentId);
        if (!self || reply.is_null())
            co_return;
        co_await m_handler.handleServerResponse(reply, courseId);
    } catch (...) {
        // A failed report is dropped on purpose: the next one follows with the player's next tick.
    }
}

} // namespace varnelo
