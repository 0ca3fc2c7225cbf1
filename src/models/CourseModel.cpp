/*
 * Turns a course entry, in map form or as a CourseEntry, into the flat values of a CourseModel.
 * Each fromUserData gathers borrowed pointers in an EntryValues, lets fill check the values and
 * derive the small fields, and only then copies, moves or shares the lessons and raw data. A
 * rejected entry is therefore left as it was, because fill throws before anything is moved. A text
 * or date of the wrong kind fails the whole course, while most numbers of the wrong kind count as
 * 0.
 */
#include "models/CourseModel.h"
#include "core/LogChannels.h"

#include "core/Clock.h"
#include "core/ServerNumber.h"
#include "models/UserData.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace varnelo {

namespace {

// Several key names carry the same value; the first one present wins.
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    // The order of the keys is their priority. The search stops at the first hit whatever its
    // kind, so a text under "course_play_length" hides a usable number under "duration", and the
    // progress then reads "0.0".
    for (const char *key : keys)
        if (const Json *v = json::present(object, key))
            return v;
    return nullptr;
}

[[noreturn]] void typeFailure(const std::string &what)
{
    throw std::invalid_argument("CourseModel.fromUserData: " + what);
}

// Text of an entry value, or nullopt when absent or null; any other kind is a type failure.
std::optional<QString> textValue(const Json *value, const char *key)
{
    if (!json::present(value))
        return std::nullopt;
    if (!value->is_string())
        typeFailure(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(value->get_ref<const std::string &>());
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

// A number of the course record in the range its meaning allows (a quota of 1e308 seconds
// would otherwise be no number at all, and the course expired); 0 for any other kind.
double bounded(const Json *v, const QString &name, const NumberRange &range)
{
    return v ? ServerNumber::real(*v, range, logs::courseModel, name).value_or(0) : 0;
}

// Drops the fraction towards zero, so 59.9 becomes 59. The cast is undefined for a double outside
// the qint64 range, which is why callers pass values through bounded first.
qint64 wholeNumber(double value) { return qint64(std::trunc(value)); }

// The share of play time already used, in percent. A length of 3600 with 2700 left gives (3600 -
// 2700) / 3600 * 100, so "25.0"; more left than the length would come out negative and is clamped
// to "0.0".
QString progressText(const Json *playLength, double length, const Json *playLeft, double left)
{
    // Without a positive length there is no share to work out, so the play left is not checked; a
    // missing one fails the course only when the length is positive.
    if (!playLength || !playLength->is_number() || playLength->get<double>() <= 0)
        return QStringLiteral("0.0");
    if (!playLeft || !playLeft->is_number())
        typeFailure("the play left is not a number while the play length is " + json::dump(*playLength).toStdString());
    const double used = std::clamp((length - left) / length * 100.0, 0.0, 100.0);
    // Qt rounds an exact half up here (6.25 gives "6.3"), unlike printf.
    return QString::number(used, 'f', 1);
}

// The values of an entry, in the map form or as a course of UserData::courses.
struct EntryValues
{
    std::optional<QString> id;
    // These pointers borrow from the entry, which must stay alive and unmoved until fill has
    // returned.
    const Json *name = nullptr;
    const Json *color = nullptr;
    const Json *lessons = nullptr; // nullptr: none
    const Json *rawData = nullptr; // nullptr: none, or not an object
};

EntryValues valuesOf(const Json &entry)
{
    EntryValues values;
    values.id = textValue(json::find(entry, "id"), "id");
    values.name = json::present(entry, "name");
    values.color = json::present(entry, "color");
    values.lessons = json::present(entry, "lessons");
    // Raw data that is no object is dropped without an error, unlike lessons, which fill rejects.
    if (const Json *raw = json::find(entry, "raw_data"); raw && raw->is_object())
        values.rawData = raw;
    return values;
}

// Everything but the two big values, lessons and rawData, which the caller copies, moves or
// shares; they are checked here.
void fill(CourseModel &course, const EntryValues &entry)
{
    // With this empty object a course without raw data needs no special case: the lookups below
    // find nothing and give zeros, "0.0", no dates and false flags.
    static const Json kNoRaw = Json::object();

    course.id = entry.id.value_or(QString());
    const Json &raw = entry.rawData ? *entry.rawData : kNoRaw;

    const Json *lessons = entry.lessons;
    const size_t lessonCount = lessons && (lessons->is_array() || lessons->is_object()) ? lessons->size() : 0;
    course.description = QStringLiteral("คอร์สเรียนออนไลน์ - %1 บทเรียน").arg(lessonCount);

    const Json *playLength = firstPresent(raw, {"course_play_length", "total_duration", "duration"});
    const Json *playLeft = firstPresent(raw, {"course_play_left", "remaining_duration", "time_left"});
    const QString of = QStringLiteral(" of course ") + course.id;
    const double length = bounded(playLength, QStringLiteral("play length") + of, ServerNumber::kQuotaSeconds);
    const double left = bounded(playLeft, QStringLiteral("play left") + of, ServerNumber::kTimeLeftSeconds);
    course.progressPercentage = progressText(playLength, length, playLeft, left);

    course.name = textValue(entry.name, "name").value_or(course.id);
    course.color = textValue(entry.color, "color").value_or(QString::fromLatin1(CourseModel::kDefaultColor));
    if (lessons && !lessons->is_object())
        typeFailure("\"lessons\" is not an object");

    course.playLength = wholeNumber(length);
    course.playLeft = wholeNumber(left);
    // A record without a video length of its own falls back to the play length keys, so one that
    // holds only "duration" fills both fields from it.
    course.courseVdoLength =
        wholeNumber(bounded(firstPresent(raw, {"course_vdo_length", "course_vdo_lengthtime", "course_play_length",
                                               "total_duration", "duration"}),
                            QStringLiteral("video length") + of, ServerNumber::kQuotaSeconds));
    course.expirationDayLeft =
        wholeNumber(bounded(firstPresent(raw, {"expiration_day_left", "days_left", "remaining_days"}),
                            QStringLiteral("days left") + of, ServerNumber::kDaysLeft));
    course.expirationDatetime = dateKey(raw, {"expiration_datetime", "expire_date", "end_date"});
    course.creationDatetime = dateKey(raw, {"creation_datetime", "created_at", "created"});

    const Json *expired = firstPresent(raw, {"expiration_already", "is_expired", "expired"});
    const Json *timesUp = firstPresent(raw, {"timesup_already", "is_timesup", "time_up"});
    // A missing flag counts as false; the pointer has to be tested before json::flag reads through
    // it.
    course.expirationAlready = expired && json::flag(*expired);
    course.timesupAlready = timesUp && json::flag(*timesUp);
}

Json optionalText(const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(nullptr); }

} // namespace

CourseModel CourseModel::fromUserData(const Json &entry)
{
    CourseModel course;
    const EntryValues values = valuesOf(entry);
    fill(course, values);
    if (values.lessons)
        course.lessons = *values.lessons;
    if (values.rawData)
        course.rawData = *values.rawData;
    return course;
}

// The const_casts are valid because entry itself is not const; only valuesOf hands out const
// pointers. Lessons and raw data are separate members, so moving one leaves the pointer to the
// other usable.
CourseModel CourseModel::fromUserData(Json &&entry)
{
    CourseModel course;
    const EntryValues values = valuesOf(entry);
    fill(course, values);
    // fill only reads; the entry is ours to empty now.
    if (values.lessons)
        course.lessons = std::move(*const_cast<Json *>(values.lessons));
    if (values.rawData)
        course.rawData = std::move(*const_cast<Json *>(values.rawData));
    return course;
}

// Needs no valuesOf, since a CourseEntry already holds its values apart. A null name or color
// still gets its fallback in fill.
CourseModel CourseModel::fromUserData(const CourseEntry &entry)
{
    CourseModel course;
    EntryValues values;
    values.id = entry.id;
    values.name = &entry.name;
    values.color = &entry.color;
    values.lessons = &*entry.lessons;
    if (entry.rawData && (*entry.rawData)->is_object())
        values.rawData = &**entry.rawData;
    fill(course, values);
    course.lessons = entry.lessons;
    if (values.rawData)
        course.rawData = *entry.rawData;
    return course;
}

// Of these keys fromUserData reads back only the id, name, color, lessons and raw data; it works
// the others out again from the raw data.
Json CourseModel::toMap(const Clock &clock) const
{
    Json map = Json::object();
    map["id"] = id.isEmpty() ? "unknown_" + std::to_string(clock.now().toMSecsSinceEpoch()) : id.toStdString();
    map["name"] = name.isEmpty() ? std::string("คอร์สไม่มีชื่อ") : name.toStdString();
    map["description"] = description.toStdString();
    map["color"] = color.toStdString();
    map["lessons"] = *lessons;
    map["raw_data"] = *rawData;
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
