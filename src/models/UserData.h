#pragma once
// The logged-in student's record, built once from the login reply and never changed.

#include "core/Json.h"

#include <QString>
#include <QStringList>

namespace varnelo {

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
    Json courseData = Json::object();   // course id -> course object
    Json syncSettings = Json::object(); // "sync_seconds_for_standby", "sync_seconds_for_video", "speed_rate_steps"
    Json rawResponse = Json::object();

    // Throws std::invalid_argument (a type failure) for a "Data" list whose first item is
    // no object, or a "list_course_lesson_chapter" that is no object.
    static UserData fromApiResponse(const Json &reply);
    // The same, keeping the reply without copying it (a login reply can be megabytes).
    static UserData fromApiResponse(Json &&reply);

    QString fullName() const;
    // One entry per course id, in order: "id", "name", "color", "lessons" and, when the
    // course data has the course, "raw_data". Built anew on every call. Throws
    // std::invalid_argument when a course's entry is present but no object.
    Json courses() const;
    Json toMap() const;
};

} // namespace varnelo
