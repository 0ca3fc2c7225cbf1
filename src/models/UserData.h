#pragma once
// The logged-in student's record, built once from the login reply and never changed.

#include "core/Json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace varnelo {

// One course of the record, as UserData::courses lists it. The course's lessons and data are
// shared with the record, not copied.
struct CourseEntry
{
    QString id;
    Json name;          // "course_name", else "course_id", else the id
    Json color;         // "course_color_code", else the default colour
    SharedJson lessons; // "list_lesson_chapter", else an empty object
    // The course object; none when the record has no data for the course.
    std::optional<SharedJson> rawData;

    // The map form: "id", "name", "color", "lessons" and, with data, "raw_data".
    Json toMap() const;
};

struct UserData
{
    QString studentId;
    QString loginToken;
    QString username;
    QString firstName;
    QString lastName;
    QString email;
    QString mobileNo;
    QString appVersion = QStringLiteral("1.7.0");
    QStringList courseCodes;
    // The reply is held once: the course data of a login reply is a part of rawResponse, and
    // copies of the record share both.
    SharedJson courseData;              // course id -> course object
    Json syncSettings = Json::object(); // "sync_seconds_for_standby", "sync_seconds_for_video", "speed_rate_steps"
    SharedJson rawResponse;

    // Throws std::invalid_argument (a type failure) for a "Data" list whose first item is
    // no object, or a "list_course_lesson_chapter" that is no object.
    static UserData fromApiResponse(const Json &reply);
    // The same, keeping the reply without copying it (a login reply can be megabytes).
    static UserData fromApiResponse(Json &&reply);

    QString fullName() const;
    // The course's index within the account, as the server numbers it: the course's own entry,
    // its raw data, then the login reply's course list; 1 when it is found nowhere. Every
    // request that names a course sends this one index.
    int courseIndexOf(const QString &courseId) const;
    // The record with the state of its courses taken from a reply's course status records
    // ("course_play_left", "timesup_already", "expiration_already" of each listed course);
    // none when no record changes anything. A spent or expired course then reads as such at
    // once, without a new login.
    std::optional<UserData> withCourseStatus(const Json &statusRecords) const;
    // One entry per course id, in order, built anew on every call. Throws
    // std::invalid_argument when a course's entry is present but no object.
    std::vector<CourseEntry> courses() const;
    // The entry of one listed course, as courses() builds it; none for a course not listed.
    std::optional<CourseEntry> course(const QString &id) const;
    Json toMap() const;

private:
    CourseEntry courseEntry(const QString &id) const;
};

} // namespace varnelo
