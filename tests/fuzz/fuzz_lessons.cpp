// A course's lessons and chapters as the lesson screen reads them out of the student's record:
// the lesson and chapter records, the cards' texts and buttons, the steps between chapters and
// the last-play record matched against them. The input is one course object of the login
// reply's "list_course_lesson_chapter"; its "last_play" key, when there, stands for the record.
#include "FuzzSupport.h"

#include "lessons/LessonDocuments.h"
#include "lessons/LessonListFormat.h"
#include "lessons/LessonNavigation.h"
#include "lessons/LessonRecords.h"
#include "models/UserData.h"

using namespace varnelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietLog();
    std::optional<Json> course = json::parse(fuzz::bytes(data, size));
    if (!course)
        return 0;
    const Json *lastPlay = json::present(*course, "last_play");
    const std::optional<Json> lastPlayRecord = lastPlay ? std::optional<Json>(*lastPlay) : std::nullopt;

    Json reply = {{"Data", {{"student_id", "1"}, {"list_course_lesson_chapter", {{"C1", std::move(*course)}}}}}};
    fuzz::readHandled([&] {
        const UserData user = UserData::fromApiResponse(std::move(reply));
        const std::optional<QList<LessonModel>> lessons =
            LessonRecords::fetchFreshLessonData(user, QStringLiteral("C1"));
        (void)LessonRecords::courseIndex(&user, QStringLiteral("C1"));
        if (!lessons)
            return;
        const Json *record = lastPlayRecord ? &*lastPlayRecord : nullptr;
        if (record)
            (void)json::dump(LessonRecords::enrichLastPlay(*record, *lessons));
        for (int l = 0; l < lessons->size(); ++l) {
            const LessonModel &lesson = lessons->at(l);
            (void)lesson.toLogText();
            (void)LessonDocuments::buttons(lesson);
            const bool recent = LessonListFormat::lessonHasRecentChapter(lesson, record);
            (void)LessonListFormat::lessonAccessibleName(l, lesson, recent);
            for (int c = 0; c < lesson.chapterCount(); ++c) {
                const ChapterModel &chapter = lesson.chapters.at(c);
                (void)chapter.toLogText();
                (void)chapter.hasVideo();
                if (chapter.videoLength)
                    (void)LessonListFormat::formatDuration(*chapter.videoLength);
                (void)lesson.indexOfChapter(chapter.id);
                (void)LessonListFormat::findLessonIdByChapter(*lessons, chapter.id);
                const auto resume = LessonListFormat::chapterResumeData(record, chapter.id, fuzz::fixedNow());
                (void)LessonListFormat::chapterAccessibleName(chapter, resume);
                (void)LessonNavigation::nextChapter(*lessons, {l, c});
                (void)LessonNavigation::previousChapter(*lessons, {l, c});
            }
        }
    });
    return 0;
}
