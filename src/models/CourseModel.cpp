#include "models/CourseModel.h"

#include "core/Clock.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace varnelo {

namespace {

// Several key names carry the same value; the first one present wins.
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (const Json *v = json::present(object, key))
            return v;
    return nullptr;
}

[[noreturn]] void typeFailure(const std::string &what)
{
    throw std::invalid_argument("CourseModel.fromUserData: " + what);
}

// Text of an entry key, or nullopt when absent; any other kind is a type failure.
std::optional<QString> textKey(const Json &object, const char *key)
{
    const Json *v = json::present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeFailure(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(v->get_ref<const std::string &>());
}

std::optional<QString> dateKey(const Json &raw, std::initializer_list<const char *> keys)
{
    const Json *v = firstPresent(raw, keys);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeFailure("a date value is not text: " + json::dump(*v).toStdString());
    return QString::fromStdString(v->get_ref<const std::string &>());
}

qint64 wholeNumber(const Json *v)
{
    return v ? json::integer(*v).value_or(0) : 0;
}

QString progressText(const Json *playLength, const Json *playLeft)
{
    if (!playLength || !playLength->is_number() || playLength->get<double>() <= 0)
        return QStringLiteral("0.0");
    if (!playLeft || !playLeft->is_number())
        typeFailure("the play left is not a number while the play length is " + json::dump(*playLength).toStdString());
    const double length = playLength->get<double>();
    const double used = std::clamp((length - playLeft->get<double>()) / length * 100.0, 0.0, 100.0);
    // Qt rounds an exact half up here (6.25 gives "6.3"), unlike printf.
    return QString::number(used, 'f', 1);
}

// Everything but the two big values, lessons and rawData; the caller copies or moves those.
// Returns where they sit in the entry (nullptr: use the default empty object).
struct BigValues
{
    const Json *lessons = nullptr;
    const Json *rawData = nullptr;
};

BigValues fill(CourseModel &course, const Json &entry)
{
    static const Json kNoRaw = Json::object();
    BigValues big;

    course.id = textKey(entry, "id").value_or(QString());
    if (const Json *raw = json::find(entry, "raw_data"); raw && raw->is_object())
        big.rawData = raw;
    const Json &raw = big.rawData ? *big.rawData : kNoRaw;

    const Json *lessons = json::present(entry, "lessons");
    const size_t lessonCount = lessons && (lessons->is_array() || lessons->is_object()) ? lessons->size() : 0;
    course.description = QStringLiteral("คอร์สเรียนออนไลน์ - %1 บทเรียน").arg(lessonCount);

    const Json *playLength = firstPresent(raw, { "course_play_length", "total_duration", "duration" });
    const Json *playLeft = firstPresent(raw, { "course_play_left", "remaining_duration", "time_left" });
    course.progressPercentage = progressText(playLength, playLeft);

    course.name = textKey(entry, "name").value_or(course.id);
    course.color = textKey(entry, "color").value_or(QString::fromLatin1(CourseModel::kDefaultColor));
    if (lessons) {
        if (!lessons->is_object())
            typeFailure("\"lessons\" is not an object");
        big.lessons = lessons;
    }

    course.playLength = wholeNumber(playLength);
    course.playLeft = wholeNumber(playLeft);
    course.courseVdoLength = wholeNumber(firstPresent(
        raw, { "course_vdo_length", "course_vdo_lengthtime", "course_play_length", "total_duration", "duration" }));
    course.expirationDayLeft = wholeNumber(firstPresent(raw, { "expiration_day_left", "days_left", "remaining_days" }));
    course.expirationDatetime = dateKey(raw, { "expiration_datetime", "expire_date", "end_date" });
    course.creationDatetime = dateKey(raw, { "creation_datetime", "created_at", "created" });

    const Json *expired = firstPresent(raw, { "expiration_already", "is_expired", "expired" });
    const Json *timesUp = firstPresent(raw, { "timesup_already", "is_timesup", "time_up" });
    course.expirationAlready = expired && json::flag(*expired);
    course.timesupAlready = timesUp && json::flag(*timesUp);
    return big;
}

Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

CourseModel CourseModel::fromUserData(const Json &entry)
{
    CourseModel course;
    const BigValues big = fill(course, entry);
    if (big.lessons)
        course.lessons = *big.lessons;
    if (big.rawData)
        course.rawData = *big.rawData;
    return course;
}

CourseModel CourseModel::fromUserData(Json &&entry)
{
    CourseModel course;
    const BigValues big = fill(course, entry);
    // fill only reads; the entry is ours to empty now.
    if (big.lessons)
        course.lessons = std::move(*const_cast<Json *>(big.lessons));
    if (big.rawData)
        course.rawData = std::move(*const_cast<Json *>(big.rawData));
    return course;
}

Json CourseModel::toMap(const Clock &clock) const
{
    Json map = Json::object();
    map["id"] = id.isEmpty() ? "unknown_" + std::to_string(clock.now().toMSecsSinceEpoch()) : id.toStdString();
    map["name"] = name.isEmpty() ? std::string("คอร์สไม่มีชื่อ") : name.toStdString();
    map["description"] = description.toStdString();
    map["color"] = color.toStdString();
    map["lessons"] = lessons;
    map["raw_data"] = rawData;
    map["play_length"] = playLength;
    map["play_left"] = playLeft;
    map["expiration_datetime"] = optionalText(expirationDatetime);
    map["creation_datetime"] = optionalText(creationDatetime);
    map["expiration_day_left"] = expirationDayLeft;
    map["expiration_already"] = expirationAlready;
    map["timesup_already"] = timesupAlready;
    map["progress_percentage"] = progressPercentage.toStdString();
    map["course_vdo_length"] = courseVdoLength;
    return map;
}

} // namespace varnelo
