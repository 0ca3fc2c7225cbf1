#pragma once
// A course's lessons as the student's record holds them, and the last-play record as the lesson
// screen reads it: with the position in minutes and seconds and the names of the lesson and
// chapter it points at. Pure readings of records; the lesson screen's loader (LessonLoader)
// runs them.

#include "core/Json.h"
#include "models/LessonModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace varnelo {

struct UserData;

namespace LessonRecords {

inline const QString kNoUserMessage = QStringLiteral("ไม่พบข้อมูลผู้ใช้ - กรุณาเข้าสู่ระบบใหม่");
inline const QString kLoadFailedMessage = QStringLiteral("เกิดข้อผิดพลาด: ไม่สามารถโหลดข้อมูลบทเรียน");
inline const QString kUnknownLessonTitle = QStringLiteral("ไม่ทราบชื่อบทเรียน");
inline const QString kUnknownChapterTitle = QStringLiteral("ไม่ทราบชื่อตอน");

// The course's lessons in the order of the record's keys; a lesson that cannot be read is
// left out. Nothing when the course is not in the record or its lessons are no object.
std::optional<QList<LessonModel>> fetchFreshLessonData(const UserData &user, const QString &courseId);

// The course's "course_index" read as an integer; 1 when there is none to read.
qint64 courseIndex(const UserData *user, const QString &courseId);

// Whole minutes (not padded, may pass 59) ":" whole seconds in two digits: 3725.9 -> "62:05".
// "0:00" for a number that is no place in a video (not finite, or beyond exact whole seconds).
QString formatPosition(double seconds);

// Whether a record's id value is this id. Ids are texts: the number 5 is not the id "5".
bool isId(const Json *value, const QString &id);

// A record value as the lesson screen's log lines write it: "null" for none, else its text.
QString logValue(const Json *value);

// A copy of the record with "vdo_current_time" and "formatted_position" (when the device
// information holds a position), "last_course_id", "last_lesson_id", "last_chapter_id",
// "lesson_title" and "chapter_title" (names from the first lesson with the record's id).
Json enrichLastPlay(const Json &record, const QList<LessonModel> &lessons);

} // namespace LessonRecords

} // namespace varnelo
