/*
 * Turns lessons, chapters and the last-play record into the texts, flags and resume data that the
 * list models hand out. The functions keep no state: the record and the current time come in as
 * arguments. The resume data made for a chapter is read back when its accessible name is composed,
 * so both must agree on the key "last_view_time".
 */
#include "lessons/LessonListFormat.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "resume/LastPlayDisplay.h"

#include <exception>

namespace varnelo {

namespace LessonListFormat {

namespace {

// A missing key becomes JSON null, so readers of the resume data find the key either way.
Json valueOrNull(const Json &object, const char *key)
{
    const Json *v = json::find(object, key);
    return v ? *v : Json(nullptr);
}

} // namespace

QString lessonNumberText(int row) { return QStringLiteral("บทที่ %1").arg(row + 1); }

QString formatDuration(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("00:00:00");
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3725 seconds gives 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05". Two is a minimum
    // width, so 360000 seconds reads "100:00:00".
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds % 3600 / 60) + QLatin1Char(':') + two(seconds % 60);
}

std::optional<QString> findLessonIdByChapter(const QList<LessonModel> &lessons, const QString &chapterId)
{
    for (const LessonModel &lesson : lessons)
        if (lesson.indexOfChapter(chapterId) >= 0)
            return lesson.id;
    return std::nullopt;
}

bool lessonHasRecentChapter(const LessonModel &lesson, const Json *lastPlayData)
{
    // Without a record no lesson gets the badge.
    if (!json::present(lastPlayData))
        return false;
    for (const ChapterModel &chapter : lesson.chapters)
        if (LastPlayUIHelpers::isResumeChapter(lastPlayData, Json(chapter.id.toStdString())))
            return true;
    return false;
}

std::optional<Json> chapterResumeData(const Json *lastPlayData, const QString &chapterId, const QDateTime &now)
{
    try {
        const Json info = LastPlayUIHelpers::getChapterDisplayInfo(lastPlayData, Json(chapterId.toStdString()), now);
        // The record is dereferenced further down, so this relies on canResume being false when
        // there is none.
        if (!json::flag(info["canResume"]))
            return std::nullopt;
        // A record without a position resumes from the start, and both position keys below carry
        // this same number.
        const double position = LastPlayDataUtils::getVideoPosition(lastPlayData).value_or(0.0);
        Json data = Json::object();
        data["video_position"] = position;
        data["vdo_current_time"] = position;
        data["source"] = "last_play_api";
        data["chapter_id"] = chapterId.toStdString();
        data["can_resume"] = true;
        data["should_resume"] = true;
        data["last_view_time"] = info["lastViewTime"];
        data["chapter_video_path"] = valueOrNull(*lastPlayData, "chapter_video_path");
        data["start_datetime"] = valueOrNull(*lastPlayData, "start_datetime");
        data["finish_datetime"] = valueOrNull(*lastPlayData, "finish_datetime");
        return data;
    } catch (const std::exception &e) {
        // An unreadable record costs the card its resume data only; the list is still built.
        logs::error(QStringLiteral("ChapterCardWithResume: Error loading resume data: ") + failureText(e));
        return std::nullopt;
    }
}

QString lessonAccessibleName(int row, const LessonModel &lesson, bool hasRecent)
{
    QString text = lessonNumberText(row) + QStringLiteral(": ") + lesson.name;
    if (hasRecent)
        text += QStringLiteral(", เพิ่งดูล่าสุด");
    return text;
}

QString chapterAccessibleName(const ChapterModel &chapter, const std::optional<Json> &resumeData)
{
    // An unknown length is read out as "00:00:00".
    QString text = chapter.name + QStringLiteral(", ความยาว ") + formatDuration(chapter.videoLength.value_or(0));
    if (resumeData) {
        text += QStringLiteral(", ดูต่อ");
        const QString lastView = json::textOf(*resumeData, "last_view_time");
        // The brackets are left out when there is no time to put in them.
        if (!lastView.isEmpty())
            text += QStringLiteral(" (") + lastView + QLatin1Char(')');
    }
    return text;
}

} // namespace LessonListFormat

} // namespace varnelo
