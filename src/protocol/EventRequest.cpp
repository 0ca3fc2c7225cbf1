#include "protocol/EventRequest.h"

#include "protocol/ApiConfig.h"

#include <QUrl>

namespace varnelo {

namespace {
using Preset = EventRequest::Preset;

HttpHeaders headersOf(Preset preset, const QString &appVersion)
{
    switch (preset) {
    case Preset::Default:
        return ApiConfig::defaultHeaders();
    case Preset::ContentType:
        return ApiConfig::contentTypeHeaders();
    case Preset::LastPlay:
        return ApiConfig::lastPlayHeaders(appVersion);
    }
    Q_UNREACHABLE();
}

qint64 timeoutOf(Preset preset)
{
    switch (preset) {
    case Preset::Default:
        return EventRequest::kDefaultTimeoutMs;
    case Preset::ContentType:
        return 0;
    case Preset::LastPlay:
        return EventRequest::kLastPlayTimeoutMs;
    }
    Q_UNREACHABLE();
}
} // namespace

EventRequest EventRequest::build(const ApiConfig &api, Preset preset, const EventFields &fields)
{
    EventRequest request;
    request.url = fields.eventName == QLatin1String("LAST_PLAY") ? api.lastPlayUrl(fields.appVersion)
                                                                 : api.syncUrl(fields.appVersion);
    request.headers = headersOf(preset, fields.appVersion);
    request.timeoutMs = timeoutOf(preset);
    request.form = {
        {QStringLiteral("student_id"), fields.studentId},     {QStringLiteral("login_token"), fields.loginToken},
        {QStringLiteral("course_index"), fields.courseIndex}, {QStringLiteral("course_id"), fields.courseId},
        {QStringLiteral("event_name"), fields.eventName},     {QStringLiteral("app_version"), fields.appVersion},
        {QStringLiteral("device_info"), fields.deviceInfo}};
    if (fields.lessonId)
        request.form.append({QStringLiteral("lesson_id"), *fields.lessonId});
    if (fields.chapterId)
        request.form.append({QStringLiteral("chapter_id"), *fields.chapterId});
    return request;
}

QCoro::Task<HttpResponse> EventRequest::send(HttpClient &http) const
{
    // Not a coroutine: the arguments are copied into the client's own task, so the request
    // need not outlive the call.
    return http.post(QUrl(url), headers, body(), timeoutMs, owner);
}

} // namespace varnelo
