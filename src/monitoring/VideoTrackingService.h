#pragma once
// Turns each playback position the player reports into one "PLAYING" event through the sync
// client, and hands the server's reply to the response handler, which acts on a login
// elsewhere, a spent quota or an expired course. A report never fails towards the player: any
// failure ends it silently, and the next one comes with the player's next tick.

#include "core/Json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

namespace varnelo {

class AppManager;
class DeviceInfoProvider;
class EnhancedApiClient;
class HeartbeatResponseHandler;
class SecureStorageService;
struct UserData;

class VideoTrackingService : public QObject
{
    Q_OBJECT
public:
    VideoTrackingService(AppManager &appManager, SecureStorageService &storage, const DeviceInfoProvider &device,
                         EnhancedApiClient &client, HeartbeatResponseHandler &handler, QObject *parent = nullptr);

    // position: whole seconds of the player's position. player: the report ends when it goes
    // (none: it lives to its reply or its deadline).
    QCoro::Task<> sendPlayingEvent(QString chapterId, QString courseId, qint64 position, QString lessonId,
                                   QString studentId, QPointer<const QObject> player = {});

    // The course's index in the held record; 1 when it is found nowhere.
    int getCourseIndexFromServer(const QString &courseId) const;
    static int courseIndexIn(const UserData *user, const QString &courseId);
    // Reports sent and not yet answered.
    int reportsInFlight() const { return int(m_open.size()); }

private:
    AppManager &m_appManager;
    SecureStorageService &m_storage;
    const DeviceInfoProvider &m_device;
    EnhancedApiClient &m_client;
    HeartbeatResponseHandler &m_handler;
    // The chapters (course, lesson, chapter) with a report open. One at a time for each: the
    // reports then reach the server in order, so the place it stores never moves backwards,
    // and a server that stops answering holds one connection, not one more every 15 s.
    QSet<QString> m_open;
};

} // namespace varnelo
