#pragma once
// The chapter the previous and next buttons of the lesson screen lead to.

#include "models/LessonModel.h"

#include <QList>
#include <optional>

namespace varnelo {

// A chapter by its place: the lesson's row in the course and the chapter's row in the lesson.
struct ChapterRef
{
    int lesson = -1;
    int chapter = -1;
    bool operator==(const ChapterRef &) const = default;
};

namespace LessonNavigation {

struct Step
{
    ChapterRef target;
    bool otherLesson = false; // the step crosses into another lesson
};

// The chapter after `current`: the next one of its lesson, else the first of the following
// lesson. Nothing at the end of the course, or when the following lesson has no chapters.
std::optional<Step> nextChapter(const QList<LessonModel> &lessons, ChapterRef current);
// The chapter before `current`: the one before it in its lesson, else the last of the lesson
// before. Nothing at the start of the course, or when the lesson before has no chapters.
std::optional<Step> previousChapter(const QList<LessonModel> &lessons, ChapterRef current);

} // namespace LessonNavigation

} // namespace varnelo
