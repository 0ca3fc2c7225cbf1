/*
 * Builds a lesson and its chapters from the service's JSON and finds chapters by id. One malformed
 * chapter rejects the whole lesson, so a LessonModel never holds a partly read list.
 */
#include "models/LessonModel.h"

#include <stdexcept>

namespace varnelo {

LessonModel LessonModel::fromJson(const QString &id, const Json &lesson)
{
    if (!lesson.is_object())
        throw std::invalid_argument("LessonModel.fromJson: lesson " + id.toStdString() + " is not an object");
    LessonModel l;
    l.id = id;
    l.name = json::optText(lesson, "lesson_name").value_or(QStringLiteral("ไม่มีชื่อบทเรียน"));
    l.printFileCode = json::optText(lesson, "lesson_print_file_code");
    l.tabletFileCode = json::optText(lesson, "lesson_tablet_file_code");
    // A lesson without this key is valid and simply has no chapters; only a value of the wrong
    // kind throws.
    if (const Json *chapters = json::present(lesson, "list_chapter")) {
        if (!chapters->is_object())
            throw std::invalid_argument("LessonModel.fromJson: \"list_chapter\" is not an object");
        l.chapters.reserve(qsizetype(chapters->size()));
        for (const auto &[chapterId, chapter] : chapters->items()) {
            if (!chapter.is_object())
                throw std::invalid_argument("LessonModel.fromJson: chapter " + chapterId + " is not an object");
            l.chapters.append(ChapterModel::fromJson(json::qstr(chapterId), chapter));
        }
    }
    return l;
}

// Compares the ids one by one, so with chapters "7" and "9" the id "9" gives 1. Callers must check
// for -1 before using the result as an index.
int LessonModel::indexOfChapter(const QString &chapterId) const
{
    for (int i = 0; i < chapters.size(); ++i)
        if (chapters[i].id == chapterId)
            return i;
    return -1;
}

QString LessonModel::toLogText() const
{
    return QStringLiteral("LessonModel(id: %1, name: %2, chapters: %3)").arg(id, name).arg(chapterCount());
}

} // namespace varnelo
