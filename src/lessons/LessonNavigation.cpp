/*
 * Finds the neighbour of a chapter by row arithmetic alone, changing nothing. Both directions
 * check the starting place, try the same lesson, and then look at one adjoining lesson. An empty
 * adjoining lesson ends the search; it is not skipped.
 */
#include "lessons/LessonNavigation.h"

namespace varnelo::LessonNavigation {

namespace {
bool valid(const QList<LessonModel> &lessons, ChapterRef ref)
{
    // Chapter row -1 is accepted: from {2, -1}, nextChapter gives {2, 0} if lesson 2 has chapters.
    // The lesson row is tested first so that the index is in range.
    return ref.lesson >= 0 && ref.lesson < lessons.size() && ref.chapter >= -1
           && ref.chapter < lessons[ref.lesson].chapterCount();
}
} // namespace

std::optional<Step> nextChapter(const QList<LessonModel> &lessons, ChapterRef current)
{
    if (!valid(lessons, current))
        return std::nullopt;
    if (current.chapter + 1 < lessons[current.lesson].chapterCount())
        return Step{{current.lesson, current.chapter + 1}, false};
    const int following = current.lesson + 1;
    if (following >= lessons.size() || lessons[following].chapters.isEmpty())
        return std::nullopt;
    return Step{{following, 0}, true};
}

std::optional<Step> previousChapter(const QList<LessonModel> &lessons, ChapterRef current)
{
    if (!valid(lessons, current))
        return std::nullopt;
    if (current.chapter >= 1)
        return Step{{current.lesson, current.chapter - 1}, false};
    const int before = current.lesson - 1;
    if (before < 0 || lessons[before].chapters.isEmpty())
        return std::nullopt;
    return Step{{before, lessons[before].chapterCount() - 1}, true};
}

} // namespace varnelo::LessonNavigation
