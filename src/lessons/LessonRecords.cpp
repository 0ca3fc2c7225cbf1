/*
 * Turns loosely shaped JSON into values the lesson screen can rely on. A course that cannot be
 * read is kept apart from one that has no lessons, and one bad lesson does not spoil the rest. For
 * the last-play record, the ids are matched against the loaded lessons and the position is
 * formatted, with the results written into a copy.
 */
#include "lessons/LessonRecords.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "models/UserData.h"
#include "resume/LastPlayAPI.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace varnelo {

namespace LessonRecords {

namespace {
// 2^53: up to here a double holds every whole number of seconds exactly.
constexpr double kLargestExactSeconds = 9007199254740992.0;

Json valueOrNull(const Json &object, const char *key)
{
    const Json *v = json::find(object, key);
    return v ? *v : Json(nullptr);
}

} // namespace

std::optional<QList<LessonModel>> fetchFreshLessonData(const UserData &user, const QString &courseId)
{
    try {
        const Json *course = json::present(user.courseData, courseId.toStdString().c_str());
        if (!course) {
            logs::lessonScreenNoCacheDebug(QStringLiteral("No course data found for ") + courseId);
            return std::nullopt;
        }
        // This throw and the one for the lessons below are caught at the end of this function, so
        // the caller gets an empty optional and the log gets the reason.
        if (!course->is_object())
            throw std::invalid_argument("the course record is not an object");
        const Json *lessons = json::present(*course, "list_lesson_chapter");
        // A missing list and an empty object both count as a valid answer of no lessons, so
        // LessonLoader caches it and sets no error message.
        if (!lessons || (lessons->is_object() && lessons->empty())) {
            logs::lessonScreenNoCacheDebug(QStringLiteral("No lessons found in course data"));
            return QList<LessonModel>();
        }
        if (!lessons->is_object())
            throw std::invalid_argument("\"list_lesson_chapter\" is not an object");

        QList<LessonModel> list;
        list.reserve(qsizetype(lessons->size()));
        for (const auto &[lessonId, lesson] : lessons->items()) {
            const QString id = json::qstr(lessonId);
            // The inner try confines a failure to its own lesson. The list then closes up: if the
            // second of three lessons fails, the third one gets row 1.
            try {
                list.append(LessonModel::fromJson(id, lesson));
            } catch (const std::exception &e) {
                logs::lessonScreenNoCacheDebug(QStringLiteral("Error creating lesson ") + id + QStringLiteral(": ")
                                               + failureText(e));
            }
        }
        logs::lessonScreenNoCacheDebug(
            QStringLiteral("Successfully loaded %1 real lessons from server data").arg(list.size()));
        return list;
    } catch (const std::exception &e) {
        logs::lessonScreenNoCacheDebug(QStringLiteral("Error loading real lesson data: ") + failureText(e));
        return std::nullopt;
    }
}

qint64 courseIndex(const UserData *user, const QString &courseId)
{
    if (!user)
        return 1;
    const Json *course = json::find(user->courseData, courseId.toStdString().c_str());
    if (!course)
        return 1;
    // The value is read as text and then parsed. Text that is no integer, or an integer that
    // ServerNumber::courseIndex gives no value for, ends in 1 just as a missing course does.
    const std::optional<QString> text = json::optText(*course, "course_index");
    if (!text)
        return 1;
    const std::optional<qint64> index = json::parseInteger(*text);
    return index ? ServerNumber::courseIndex(*index, logs::lessonScreen).value_or(1) : 1;
}

QString formatPosition(double seconds)
{
    // The bound also keeps the conversions to qint64 below within range.
    if (!(std::isfinite(seconds) && std::abs(seconds) < kLargestExactSeconds))
        return QStringLiteral("0:00");
    const double minutes = std::floor(seconds / 60);
    // Rounding down, not to the nearest, keeps the seconds below 60: 119.9 gives 1 minute and a
    // rest of 59.9, shown as "1:59" and not "1:60".
    const double rest = std::floor(seconds - minutes * 60);
    return QStringLiteral("%1:%2").arg(qint64(minutes)).arg(qint64(rest), 2, 10, QLatin1Char('0'));
}

bool isId(const Json *value, const QString &id)
{
    // The type is tested before get_ref, which throws if the value is not a string. A null pointer
    // simply matches no id.
    return value && value->is_string() && json::qstr(value->get_ref<const std::string &>()) == id;
}

Json enrichLastPlay(const Json &record, const QList<LessonModel> &lessons)
{
    Json enriched = record;
    // Only a place that a video has: the parser refuses any other.
    const std::optional<double> position = DeviceInfoParser::getVdoCurrentTime(record);
    if (position) {
        // These two keys are written only for a position that was found; otherwise the copy keeps
        // whatever the record had under them.
        enriched["vdo_current_time"] = *position;
        enriched["formatted_position"] = json::str(formatPosition(*position));
    } else {
        logs::lessonScreenDebug(QStringLiteral("ℹ️ No vdo_current_time found in device_info"));
    }
    // The three last ids are written even when the record lacks them, as JSON null, so readers can
    // count on the keys being there.
    enriched["last_course_id"] = valueOrNull(record, "course_id");
    enriched["last_lesson_id"] = valueOrNull(record, "lesson_id");
    enriched["last_chapter_id"] = valueOrNull(record, "chapter_id");

    // Both titles start as placeholders and are replaced separately. A known lesson with an
    // unknown chapter therefore shows its own name beside the placeholder for the chapter.
    QString lessonTitle = kUnknownLessonTitle;
    QString chapterTitle = kUnknownChapterTitle;
    const Json *lessonId = json::find(record, "lesson_id");
    const Json *chapterId = json::find(record, "chapter_id");
    for (const LessonModel &lesson : lessons) {
        if (!isId(lessonId, lesson.id))
            continue;
        lessonTitle = lesson.name;
        for (const ChapterModel &chapter : lesson.chapters)
            if (isId(chapterId, chapter.id)) {
                chapterTitle = chapter.name;
                break;
            }
        break; // only the first lesson with that id is searched
    }
    enriched["lesson_title"] = json::str(lessonTitle);
    enriched["chapter_title"] = json::str(chapterTitle);
    return enriched;
}

QString logValue(const Json *value) { return json::present(value) ? json::text(*value) : QStringLiteral("null"); }

} // namespace LessonRecords

} // namespace varnelo
