#pragma once
// What the course and chapter cards show of a last-play record: the position to resume at,
// whether a course or chapter is the one last watched, and how long ago that was, in Thai.
// A record is passed as a pointer; nullptr (or a JSON null) means there is none.

#include "core/Json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace varnelo {

namespace LastPlayDataUtils {

// Seconds at which to resume, looked up in "Data", then the record's own keys, then its
// "device_info" text. A value of the wrong kind or a text that is no number ends the lookup
// with nothing, rather than falling through to a less trusted key. A position that no video
// has (below 0 or beyond a day) is nothing too, with a log line.
std::optional<double> getVideoPosition(const Json *record);
inline std::optional<double> getVideoPosition(const std::optional<Json> &record)
{
    return getVideoPosition(record ? &*record : nullptr);
}

} // namespace LastPlayDataUtils

namespace LastPlayUIHelpers {

// The record's "chapter_id" equals chapterId as a JSON value: "5" and 5 differ.
bool isResumeChapter(const Json *record, const Json &chapterId);
// The record's "course_id" equals courseId as a JSON value.
bool hasCourseLastPlay(const Json *record, const Json &courseId);

// {"canResume", "isWatched", "showResumeButton", "lastViewTime"}.
Json getChapterDisplayInfo(const Json *record, const Json &chapterId, const QDateTime &now);
// {"hasProgress", "showResumeButton", "lastViewTime", "resumeChapterId", "resumeLessonId"}.
Json getCourseDisplayInfo(const Json *record, const Json &courseId, const QDateTime &now);

// "ดูแล้ว" when the record has no readable "finish_datetime", else how long before now it was.
// Throws std::invalid_argument when "finish_datetime" is present but not text.
QString getLastViewTimeText(const Json *record, const QDateTime &now);

} // namespace LastPlayUIHelpers

} // namespace varnelo
