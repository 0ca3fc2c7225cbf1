#pragma once
// What the lesson list shows of its lessons and chapters: numbers, lengths, which lesson
// holds the chapter last watched, and the resume data a chapter card carries.

#include "core/Json.h"
#include "models/LessonModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace varnelo {

namespace LessonListFormat {

// "บทที่ n", n counted from 1 by position in the list, whatever the lesson ids are.
QString lessonNumberText(int row);

// "hh:mm:ss", each two digits; "00:00:00" below one second.
QString formatDuration(qint64 seconds);

// The id of the first lesson, in list order, holding a chapter with this id.
std::optional<QString> findLessonIdByChapter(const QList<LessonModel> &lessons, const QString &chapterId);

// Whether one of the lesson's chapters is the one the record says was watched last.
bool lessonHasRecentChapter(const LessonModel &lesson, const Json *lastPlayData);

// The resume data of a chapter card, computed when the card is made: "video_position",
// "vdo_current_time", "source", "chapter_id", "can_resume", "should_resume",
// "last_view_time", "chapter_video_path", "start_datetime", "finish_datetime". Nothing when
// the record is not about this chapter, or cannot be read.
std::optional<Json> chapterResumeData(const Json *lastPlayData, const QString &chapterId, const QDateTime &now);

// What a screen reader says for a lesson card and a chapter card.
QString lessonAccessibleName(int row, const LessonModel &lesson, bool hasRecent);
QString chapterAccessibleName(const ChapterModel &chapter, const std::optional<Json> &resumeData);

} // namespace LessonListFormat

} // namespace varnelo
