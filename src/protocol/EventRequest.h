#pragma once
// The one builder of an event request to the sync or last-play endpoint: URL, header set,
// form in its fixed order, and the sender's time-out.

#include "core/FormEncoding.h"
#include "core/HttpClient.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace varnelo {

class ApiConfig;

// The values of one event form. Every value is sent as it stands, as text.
struct EventFields
{
    QString eventName;
    QString studentId;
    QString loginToken;
    QString courseIndex;
    QString courseId;
    QString appVersion; // scrambled; the URL carries the same text
    QString deviceInfo; // compact JSON text
    // Sent after "device_info" only when the sender holds one (an empty text is still sent).
    std::optional<QString> lessonId;
    std::optional<QString> chapterId;
};

struct EventRequest
{
    // How an event travels: the header set it carries and how long its sender waits.
    enum class Preset {
        Default,     // default header set, 60 s: the heartbeat's events
        ContentType, // content-type header set only, no time-out: the sync client's events
        LastPlay,    // last-play header set, 15 s
    };

    static constexpr qint64 kDefaultTimeoutMs = 60000;
    static constexpr qint64 kLastPlayTimeoutMs = 15000;

    // "LAST_PLAY" goes to the last-play endpoint, every other event to the sync endpoint.
    static EventRequest build(const ApiConfig &api, Preset preset, const EventFields &fields);

    QString url;
    HttpHeaders headers;
    FormFields form;
    qint64 timeoutMs = 0;           // 0: no time-out of the sender's own
    const QObject *owner = nullptr; // the request ends when it goes; none: it lives to its reply

    QByteArray body() const { return FormEncoding::encode(form); }
    QCoro::Task<HttpResponse> send(HttpClient &http) const;
};

} // namespace varnelo
