/*
 * Builds the student's record from a server reply and answers questions about its courses. The
 * reply may carry a "Data" object, as a login does, or a "Data" list of status records, as a sync
 * does; build brings both to one layout, an ordered list of course ids plus course objects keyed
 * by id. Course entries share that data instead of copying it. The methods leave the record as it
 * is: withCourseStatus returns a changed copy, and only when a status record differs.
 * courseIndexOf looks in the course data first, then in the reply kept in rawResponse.
 */
#include "models/UserData.h"

#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "models/CourseModel.h"

#include <stdexcept>
#include <string>

namespace varnelo {

namespace {

// The kind of a value that is found is not checked, so one of an unexpected kind passes through as
// sent and its reader has to deal with it.
Json valueOr(const Json &object, const char *key, Json fallback)
{
    const Json *v = json::present(object, key);
    return v ? *v : std::move(fallback);
}

// A heartbeat interval of the reply, clamped as the heartbeat clamps one. A value the heartbeat
// would not use (none, 0 or less, no integer) gives the default, so the record never holds a
// period that no timer could run.
Json intervalOr(const Json &reply, const char *key, int fallback)
{
    const Json *v = json::present(reply, key);
    return v ? ServerNumber::interval(*v, logs::userData, QLatin1String(key)).value_or(fallback) : fallback;
}

// A sync reply lists course status records instead of the login reply's course objects;
// each becomes a course object of the login shape, without lessons.
Json courseFromStatusRecord(const std::string &id, const Json &item)
{
    // The id also serves as the name, and the colour is the default one, whatever the record
    // holds. The whole record is kept under "raw_course_data", where courseIndexOf looks when
    // "course_index" at the top does not qualify.
    Json course = Json::object();
    course["course_id"] = id;
    course["course_name"] = id;
    course["course_color_code"] = CourseModel::kDefaultColor;
    course["course_index"] = valueOr(item, "course_index", nullptr);
    course["course_play_length"] = valueOr(item, "course_play_length", 0);
    course["course_play_left"] = valueOr(item, "course_play_left", 0);
    course["expiration_datetime"] = valueOr(item, "expiration_datetime", nullptr);
    course["expiration_day_left"] = valueOr(item, "expiration_day_left", 0);
    course["expiration_already"] = valueOr(item, "expiration_already", 0);
    course["timesup_already"] = valueOr(item, "timesup_already", 0);
    course["first_play_datetime"] = valueOr(item, "first_play_datetime", nullptr);
    course["CheckOutStatusCode"] = valueOr(item, "CheckOutStatusCode", "");
    course["list_lesson_chapter"] = Json::object();
    course["raw_course_data"] = item;
    return course;
}

// An index that is an integer, or a text holding a decimal integer; a real does not qualify.
std::optional<int> indexOf(const Json &object)
{
    const Json *value = json::find(object, "course_index");
    // Reals are turned away before json::integer sees them, so 2.0 gives no index while 2 and the
    // text "2" can. ServerNumber::courseIndex checks the value before it is narrowed to int.
    if (!value || value->is_number_float())
        return std::nullopt;
    const std::optional<qint64> read = json::integer(*value, /*allowText=*/true);
    const std::optional<qint64> index = read ? ServerNumber::courseIndex(*read, logs::userData) : std::nullopt;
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
        // This compares JSON values, and the wanted id is a text, so a "course_id" sent as a
        // number does not match.
        if (!id || *id != courseId)
            continue;
        // A matching item without a usable index does not end the search; a later item for the
        // same course may still supply one.
        if (const auto index = indexOf(item))
            return index;
    }
    return std::nullopt;
}

// Takes the shared reply by value and keeps it in the record. reply, data and source all refer
// into it, so raw may only be moved away once the last field has been read.
UserData build(SharedJson raw)
{
    UserData user;
    const Json &reply = *raw;
    static const Json kEmpty = Json::object();
    // Points to the object that holds the student's fields: the first item of a "Data" list, or
    // the "Data" object itself. It starts at an empty object so that the reads below need no null
    // check.
    const Json *source = &kEmpty;
    const Json *data = json::present(reply, "Data");

    // An empty list matches neither branch and leaves a record without courses.
    if (data && data->is_array() && !data->empty()) {
        const Json &first = data->front();
        if (!first.is_object())
            throw std::invalid_argument(
                "UserData.fromApiResponse: the first item of the \"Data\" list is not an object");
        source = &first;
        Json courses = Json::object();
        for (const Json &item : *data) {
            const Json *courseId = json::present(item, "course_id");
            if (!courseId)
                continue;
            const QString id = json::text(*courseId);
            const std::string key = id.toStdString();
            // courseCodes keeps the order and repeats of the list, while the course objects are
            // keyed by id and a later record replaces an earlier one. Records for A, B, A give
            // three codes but two course objects, with A taken from the third record.
            user.courseCodes.append(id);
            courses[key] = courseFromStatusRecord(key, item);
        }
        user.courseData = std::move(courses);
    } else if (data && data->is_object()) {
        source = data;
        // The ids come either as the items of a list or as the keys of an object.
        if (const Json *relation = json::present(*data, "relation_to_course")) {
            if (relation->is_array()) {
                for (const Json &id : *relation)
                    user.courseCodes.append(json::text(id));
            } else if (relation->is_object()) {
                for (auto it = relation->begin(); it != relation->end(); ++it)
                    user.courseCodes.append(QString::fromStdString(it.key()));
            }
        }
        if (const Json *courses = json::present(*data, "list_course_lesson_chapter")) {
            if (!courses->is_object())
                throw std::invalid_argument(
                    "UserData.fromApiResponse: \"list_course_lesson_chapter\" is not an object");
            // part shares ownership of the reply, so the course data stays valid for as long as
            // any copy of the record holds it.
            user.courseData = raw.part(*courses);
        }
        // This only logs. The record is still built, and courses() then gives each id an entry
        // with the id as its name, the default colour and no raw data.
        if (user.courseData->empty() && !user.courseCodes.isEmpty()) {
            logs::warning(
                QStringLiteral("UserData.fromApiResponse - No lesson data found in server response for courses: [")
                + user.courseCodes.join(QStringLiteral(", ")) + QLatin1Char(']'));
            logs::warning(QStringLiteral("Production mode: Will NOT create sample data - app will show empty "
                                         "state until real data is loaded"));
        }
    }

    user.studentId = json::textOf(*source, "student_id");
    user.loginToken = json::textOf(*source, "login_token");
    user.username = json::textOf(*source, "student_account_username");
    user.firstName = json::textOf(*source, "student_firstname");
    user.lastName = json::textOf(*source, "student_lastname");
    user.email = json::textOf(*source, "student_first_email_address");
    user.mobileNo = json::textOf(*source, "student_first_mobile_no");
    // The student's object takes precedence over the top level of the reply; with neither, the
    // default set in the struct stays.
    if (const Json *v = json::present(*source, "app_version"))
        user.appVersion = json::text(*v);
    else if (const Json *top = json::present(reply, "app_version"))
        user.appVersion = json::text(*top);

    // The sync settings are read from the top level of the reply, not from "Data".
    user.syncSettings = Json::object();
    user.syncSettings["sync_seconds_for_standby"] = intervalOr(reply, "sync_seconds_for_standby", 180);
    user.syncSettings["sync_seconds_for_video"] = intervalOr(reply, "sync_seconds_for_video", 15);
    user.syncSettings["speed_rate_steps"] = valueOr(reply, "speed_rate_steps", Json::object());
    user.rawResponse = std::move(raw);
    return user;
}

Json stringList(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

UserData UserData::fromApiResponse(const Json &reply) { return build(SharedJson(reply)); }

UserData UserData::fromApiResponse(Json &&reply) { return build(SharedJson(std::move(reply))); }

// Trimming removes the joining space when one of the names is empty.
QString UserData::fullName() const { return (firstName + QLatin1Char(' ') + lastName).trimmed(); }

std::vector<CourseEntry> UserData::courses() const
{
    std::vector<CourseEntry> list;
    list.reserve(size_t(courseCodes.size()));
    for (const QString &id : courseCodes)
        list.push_back(courseEntry(id));
    return list;
}

std::optional<CourseEntry> UserData::course(const QString &id) const
{
    // courseCodes decides what is listed: an id that has course data but is missing from the codes
    // gives none.
    if (!courseCodes.contains(id))
        return std::nullopt;
    return courseEntry(id);
}

CourseEntry UserData::courseEntry(const QString &id) const
{
    const std::string key = id.toStdString();
    const Json *course = json::present(*courseData, key.c_str());
    CourseEntry entry;
    entry.id = id;
    // A listed course without data still gets an entry, so it shows up in the list. Leaving
    // rawData unset is what tells it apart from a course whose object is merely empty.
    if (!course) {
        logs::debug(QStringLiteral("UserData.courses - No data found for course: ") + id);
        entry.name = key;
        entry.color = CourseModel::kDefaultColor;
        return entry;
    }
    if (!course->is_object())
        throw std::invalid_argument("UserData.courses: the data of course \"" + key + "\" is not an object");
    const Json *name = json::present(*course, "course_name");
    if (!name)
        name = json::present(*course, "course_id");
    // The kind of the name is not checked here; CourseModel::fromUserData throws when it is not
    // text.
    entry.name = name ? *name : Json(key);
    entry.color = valueOr(*course, "course_color_code", CourseModel::kDefaultColor);
    // Both parts are taken from courseData, so the entry keeps the record's JSON alive and may
    // outlive the UserData it came from.
    if (const Json *lessons = json::present(*course, "list_lesson_chapter"))
        entry.lessons = courseData.part(*lessons);
    entry.rawData = courseData.part(*course);
    return entry;
}

Json CourseEntry::toMap() const
{
    Json map = Json::object();
    map["id"] = id.toStdString();
    map["name"] = name;
    map["color"] = color;
    map["lessons"] = *lessons;
    // Without data the key is left out altogether, which CourseModel reads as no raw data.
    if (rawData)
        map["raw_data"] = **rawData;
    return map;
}

// The login token is part of this map, so whoever stores or logs the map handles the token too.
// rawResponse is left out.
Json UserData::toMap() const
{
    Json map = Json::object();
    map["student_id"] = studentId.toStdString();
    map["login_token"] = loginToken.toStdString();
    map["username"] = username.toStdString();
    map["first_name"] = firstName.toStdString();
    map["last_name"] = lastName.toStdString();
    map["email"] = email.toStdString();
    map["mobile_no"] = mobileNo.toStdString();
    map["app_version"] = appVersion.toStdString();
    map["course_codes"] = stringList(courseCodes);
    map["course_data"] = *courseData;
    map["sync_settings"] = syncSettings;
    map["full_name"] = fullName().toStdString();
    return map;
}

namespace {
// Calls update(course id, key, value) for each value of the status records that differs from
// what the course's entry holds; records of courses not in the entries are passed over.
template<typename Update> void forEachStatusChange(const Json &courses, const Json &statusRecords, Update update)
{
    for (const Json &record : statusRecords) {
        const Json *id = record.is_object() ? json::find(record, "course_id") : nullptr;
        if (!id || !id->is_string())
            continue;
        // Courses are looked up by their text id, so a record without one cannot be matched and is
        // skipped above.
        const Json *course = json::find(courses, id->get<std::string>().c_str());
        if (!course || !course->is_object())
            continue;
        for (const char *key : {"course_play_left", "timesup_already", "expiration_already"}) {
            const Json *value = json::find(record, key);
            const Json *current = json::find(*course, key);
            // A null in the record means no news and never overwrites a held value. A key the
            // course lacks counts as a change and gets added.
            if (value && !value->is_null() && (!current || *current != *value))
                update(id->get<std::string>(), key, *value);
        }
    }
}
} // namespace

std::optional<UserData> UserData::withCourseStatus(const Json &statusRecords) const
{
    if (!statusRecords.is_array() || !courseData->is_object())
        return std::nullopt;
    // Every reply carries these records; the course data (megabytes for a big account) is
    // copied only when one of them changes something.
    bool changed = false;
    // The first pass only finds out whether anything differs. If a course holds 3600 for
    // "course_play_left" and its record says 3540, the copy is made; if both say 3600, it is not.
    forEachStatusChange(*courseData, statusRecords,
                        [&changed](const std::string &, const char *, const Json &) { changed = true; });
    if (!changed)
        return std::nullopt;
    Json courses = *courseData;
    // The second pass still reads the original and writes into the copy, so the writes cannot
    // disturb the values being compared. courses[id] creates no new course, because update is
    // called only for courses already there.
    forEachStatusChange(
        *courseData, statusRecords,
        [&courses](const std::string &id, const char *key, const Json &value) { courses[id][key] = value; });
    // Only the course data is replaced; the copy goes on sharing rawResponse, which keeps the
    // state of the original reply.
    UserData updated = *this;
    updated.courseData = SharedJson(std::move(courses));
    return updated;
}

int UserData::courseIndexOf(const QString &courseId) const
{
    try {
        const std::string key = courseId.toStdString();
        if (const Json *entry = json::find(courseData, key.c_str()); entry && entry->is_object()) {
            if (const auto index = indexOf(*entry))
                return *index;
            if (const Json *raw = json::find(*entry, "raw_course_data"); raw && raw->is_object())
                if (const auto index = indexOf(*raw))
                    return *index;
        }
        // Reached only when the course's own entry gave no index. The id is wrapped as JSON once
        // so that indexInList can compare it directly.
        const Json wanted(key);
        if (const Json *data = json::find(rawResponse, "Data")) {
            if (data->is_array()) {
                if (const auto index = indexInList(*data, wanted))
                    return *index;
            } else if (data->is_object()) {
                // Only a list of objects can supply an index here; for the object form indexInList
                // returns none.
                if (const Json *relation = json::find(*data, "relation_to_course"))
                    if (const auto index = indexInList(*relation, wanted))
                        return *index;
            }
        }
    } catch (const std::exception &) {
        // A record of an unexpected shape gives the default below.
    }
    // Also the result when a lookup throws, since an exception skips the lookups that were still
    // to come.
    return 1;
}

} // namespace varnelo
