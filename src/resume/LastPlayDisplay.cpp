/*
 * Derives what course and chapter cards show from a last-play record. The position search tries
 * its sources in a fixed order, with a small result struct telling each step whether the search is
 * over, and range-checks the outcome at the end. The card builders first compare ids and read the
 * record further only on a match. The current time is passed in, so the same record and time give
 * the same text.
 */
#include "resume/LastPlayDisplay.h"

#include "core/DateTime.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"

#include <initializer_list>
#include <stdexcept>

namespace varnelo {

namespace {

// Keeps two empty outcomes apart: stop with no value means unreadable text was met, no stop means
// no usable key was there and the next source may be tried.
struct Lookup
{
    bool stop = false; // the lookup ends here, with `value` or with nothing
    std::optional<double> value;
};

// The first key holding a number, or a text that parses as one, wins. A text that does not
// parse ends the whole lookup; values of other kinds are passed over.
Lookup firstPosition(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json *v = json::present(object, key);
        if (!v)
            continue;
        if (v->is_number())
            return {true, v->get<double>()};
        if (v->is_string())
            return {true, json::parseReal(json::qstr(v->get_ref<const std::string &>()))};
    }
    return {};
}

// A missing key reads as JSON null, so a null id matches a record that lacks the key.
Json valueOrNull(const Json &object, const char *key)
{
    const Json *v = json::find(object, key);
    return v ? *v : Json(nullptr);
}

} // namespace

namespace LastPlayDataUtils {

namespace {

std::optional<double> positionIn(const Json *record)
{
    if (!json::present(record))
        return std::nullopt;

    if (const Json *data = json::present(*record, "Data")) {
        if (!data->is_object())
            return std::nullopt;
        // With "Data" as {"vdo_second": "abc"} and an own "vdo_second" of 40 the result is
        // nothing; with an empty "Data" object it is 40.
        const Lookup fromData =
            firstPosition(*data, {"vdo_second", "video_position", "current_time", "currentTime", "position", "time"});
        if (fromData.stop)
            return fromData.value;
    }

    const Lookup own = firstPosition(*record, {"vdo_second", "video_position", "position"});
    if (own.stop)
        return own.value;

    if (const Json *info = json::present(*record, "device_info")) {
        // Device information counts here only as text; an object ends the search with nothing,
        // while empty text falls through to the same end.
        if (!info->is_string())
            return std::nullopt;
        const std::string &text = info->get_ref<const std::string &>();
        if (!text.empty()) {
            const auto decoded = json::parseObject(QByteArray::fromStdString(text));
            if (!decoded)
                return std::nullopt;
            const Lookup fromInfo =
                firstPosition(*decoded, {"vdo_current_time", "video_position", "position", "vdo_second"});
            if (fromInfo.stop)
                return fromInfo.value;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<double> getVideoPosition(const Json *record)
{
    // The position becomes a seek target and a minute text: none that no video has.
    const std::optional<double> position = positionIn(record);
    return position ? ServerNumber::clamp(*position, ServerNumber::kVideoSeconds, logs::lastPlay,
                                          QStringLiteral("video position"))
                    : std::nullopt;
}

} // namespace LastPlayDataUtils

namespace LastPlayUIHelpers {

bool isResumeChapter(const Json *record, const Json &chapterId)
{
    return json::present(record) && valueOrNull(*record, "chapter_id") == chapterId;
}

bool hasCourseLastPlay(const Json *record, const Json &courseId)
{
    return json::present(record) && valueOrNull(*record, "course_id") == courseId;
}

Json getChapterDisplayInfo(const Json *record, const Json &chapterId, const QDateTime &now)
{
    const bool resume = isResumeChapter(record, chapterId);
    Json info = Json::object();
    info["canResume"] = resume;
    info["isWatched"] = resume;
    info["showResumeButton"] = resume;
    // The text is built only on a match, so a "finish_datetime" of the wrong kind throws for the
    // matching chapter alone.
    info["lastViewTime"] = resume ? json::str(getLastViewTimeText(record, now)) : std::string();
    return info;
}

Json getCourseDisplayInfo(const Json *record, const Json &courseId, const QDateTime &now)
{
    // True only with a present record, which is what makes the dereferences below valid.
    const bool ours = hasCourseLastPlay(record, courseId);
    Json info = Json::object();
    info["hasProgress"] = ours;
    info["showResumeButton"] = ours;
    info["lastViewTime"] = ours ? json::str(getLastViewTimeText(record, now)) : std::string();
    info["resumeChapterId"] = ours ? valueOrNull(*record, "chapter_id") : Json(nullptr);
    info["resumeLessonId"] = ours ? valueOrNull(*record, "lesson_id") : Json(nullptr);
    return info;
}

QString getLastViewTimeText(const Json *record, const QDateTime &now)
{
    if (!json::present(record))
        return {};
    const Json *finish = json::present(*record, "finish_datetime");
    if (!finish)
        return QStringLiteral("ดูแล้ว");
    if (!finish->is_string())
        throw std::invalid_argument("finish_datetime is not text: " + finish->dump());
    const QString text = json::qstr(finish->get_ref<const std::string &>());
    if (text.isEmpty())
        return QStringLiteral("ดูแล้ว");

    const auto finishedAt = datetime::parse(text);
    // Unreadable text is logged and shown as plainly watched, whereas a value that is not text
    // throws above.
    if (!finishedAt) {
        logs::lastPlay(QStringLiteral("❌ Error parsing finish_datetime: invalid date-time: ") + text);
        return QStringLiteral("ดูแล้ว");
    }

    // Whole units, truncated toward zero; a time in the future reads as "just now".
    const qint64 elapsedMs = finishedAt->msecsTo(now);
    const qint64 days = elapsedMs / 86400000;
    const qint64 hours = elapsedMs / 3600000;
    const qint64 minutes = elapsedMs / 60000;
    // The largest unit goes first, because 25 hours also satisfy the hour test. 90 minutes are
    // 5400000 ms: 0 days, 1 hour, so the hour text shows 1. 59 seconds give 0 minutes and read as
    // just now, as does a negative span.
    if (days >= 1)
        return QStringLiteral("ดูล่าสุด %1 วันที่แล้ว").arg(days);
    if (hours >= 1)
        return QStringLiteral("ดูล่าสุด %1 ชั่วโมงที่แล้ว").arg(hours);
    if (minutes < 1)
        return QStringLiteral("เพิ่งดูเมื่อสักครู่");
    return QStringLiteral("ดูล่าสุด %1 นาทีที่แล้ว").arg(minutes);
}

} // namespace LastPlayUIHelpers

} // namespace varnelo
