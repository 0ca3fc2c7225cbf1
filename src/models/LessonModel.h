#pragma once
// One lesson of a course with its chapters in the order the service lists them. Built when
// a course is opened and never changed afterwards.

#include "core/Json.h"
#include "models/ChapterModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace varnelo {

struct LessonModel
{
    QString id;
    QString name;
    std::optional<QString> printFileCode;
    std::optional<QString> tabletFileCode;
    // In the order of the keys of "list_chapter", never sorted; ids are unique within a lesson.
    QList<ChapterModel> chapters;

    // Reads a lesson object of a course's "list_lesson_chapter". Throws std::invalid_argument
    // when the lesson is no object, or its "list_chapter" is present but is no object or holds
    // a chapter that is no object: the caller leaves that one lesson out.
    static LessonModel fromJson(const QString &id, const Json &lesson);

    const QList<ChapterModel> &chaptersList() const { return chapters; }
    int chapterCount() const { return int(chapters.size()); }
    // Position of the chapter with that id, -1 when there is none.
    int indexOfChapter(const QString &chapterId) const;
    // "LessonModel(id: …, name: …, chapters: n)", for log lines.
    QString toLogText() const;
};

} // namespace varnelo
