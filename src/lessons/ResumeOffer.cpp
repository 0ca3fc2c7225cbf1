/*
 * Turns the course's last-play record into an offer and, once accepted, into a chosen chapter.
 * load() fetches the record through the loader, filters it, pauses and opens the offer with
 * show(). accept() closes the offer and has jumpToResumePosition() look the record's ids up in the
 * loader's lessons, ending in either the choose callback or the error callback. m_open guards both
 * answers, and m_disposed stops a load() that is still waiting.
 */
#include "lessons/ResumeOffer.h"

#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/LogChannels.h"
#include "lessons/LessonLoader.h"
#include "lessons/LessonRecords.h"

#include <QPointer>
#include <exception>

namespace varnelo {

namespace {

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString secondsText(double seconds) { return json::text(Json(seconds)); }

} // namespace

ResumeOffer::ResumeOffer(Clock &clock, LessonLoader &loader, ChooseChapter chooseChapter, ShowError showError,
                         QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_loader(loader)
    , m_chooseChapter(std::move(chooseChapter))
    , m_showError(std::move(showError))
{ }

QCoro::Task<> ResumeOffer::load()
{
    // The object may be deleted while load() is suspended. The guard and the two references live
    // in the coroutine's frame, so they can be used after a wait without going through this.
    QPointer<ResumeOffer> self(this);
    Clock &clock = m_clock;
    LessonLoader &loader = m_loader;
    logs::resumeDialog(QStringLiteral("🎯 Loading last play data for course: ") + loader.courseId());
    try {
        co_await loader.loadCourseLastPlayData();
        // The order matters: self must be known to be alive before m_disposed is read.
        if (!self || m_disposed || !loader.lastPlayData()) {
            logs::resumeDialog(QStringLiteral("ℹ️ No last play data available"));
            co_return;
        }
        const Json data = *loader.lastPlayData();
        const Json *time = json::find(data, "vdo_current_time");
        const std::optional<double> position = time ? json::real(*time) : std::nullopt;
        const QString lessonTitle = json::textOf(data, "lesson_title");
        const QString chapterTitle = json::textOf(data, "chapter_title");
        const QString formatted = json::textOf(data, "formatted_position");
        const bool hasStart = json::has(data, "start_datetime");
        const bool hasFinish = json::has(data, "finish_datetime");

        // The limit itself is not enough: 10 seconds gives no offer, 10.5 does. A missing or
        // unreadable position is ruled out first, before it is dereferenced.
        if (!position || *position <= kSignificantPositionSeconds || !hasStart || !hasFinish) {
            logs::resumeDialog(
                QStringLiteral("ℹ️ No significant resume data found: position=")
                + (position ? secondsText(*position) : QStringLiteral("null")) + QStringLiteral(", formatted=")
                + LessonRecords::logValue(json::find(data, "formatted_position")) + QStringLiteral(", start_datetime=")
                + flagText(hasStart) + QStringLiteral(", finish_datetime=") + flagText(hasFinish));
            co_return;
        }
        logs::resumeDialog(QStringLiteral("🎬 Found significant resume data: ") + formatted + QStringLiteral(" at ")
                           + chapterTitle);
        co_await clock.sleep(kDelayMs);
        // The screen can go during the pause too, so both checks are repeated before the offer
        // opens.
        if (!self || m_disposed)
            co_return;
        show(chapterTitle, formatted, lessonTitle, *position);
    } catch (const std::exception &e) {
        // A failure here is only logged; the student did not ask for anything yet and sees no
        // message.
        logs::resumeDialog(QStringLiteral("❌ Error loading resume data: ") + failureText(e));
    }
}

void ResumeOffer::dispose()
{
    // Set before close(), so a listener that answers the offer from within changed() is already
    // refused.
    m_disposed = true;
    close();
}

void ResumeOffer::show(const QString &chapterTitle, const QString &formattedPosition, const QString &lessonTitle,
                       double position)
{
    // The properties share one signal, so every field is filled before it is sent.
    m_position = position;
    m_lessonTitle = lessonTitle;
    m_chapterTitle = chapterTitle;
    m_formattedPosition = formattedPosition;
    m_open = true;
    Q_EMIT changed();
}

void ResumeOffer::close()
{
    // A closed offer sends no signal, which makes a repeated dispose() harmless. The texts and the
    // position stay as they were after closing.
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT changed();
}

void ResumeOffer::accept()
{
    if (!m_open || m_disposed)
        return;
    // Closing first makes a second press return at the check above, so the jump runs once per
    // offer. m_position survives close() and is still the offered place.
    close();
    logs::resumeDialog(QStringLiteral("✅ User accepted resume - jumping to position: ") + secondsText(m_position));
    jumpToResumePosition(m_position);
}

void ResumeOffer::decline()
{
    if (!m_open || m_disposed)
        return;
    close();
    logs::resumeDialog(QStringLiteral("❌ User declined resume"));
}

void ResumeOffer::jumpToResumePosition(double position)
{
    try {
        // The ids come from the loader's record as it is now, while the position is the one that
        // was offered. Without a record, the throw lands in the catch below and the student gets
        // the general message.
        if (!m_loader.lastPlayData())
            throw ClientError(QStringLiteral("no last play data"));
        const Json &data = *m_loader.lastPlayData();
        const Json *lessonId = json::find(data, "last_lesson_id");
        const Json *chapterId = json::find(data, "last_chapter_id");
        logs::resumeJump(QStringLiteral("🎯 Jumping to: Course=")
                         + LessonRecords::logValue(json::find(data, "last_course_id")) + QStringLiteral(", Lesson=")
                         + LessonRecords::logValue(lessonId) + QStringLiteral(", Chapter=")
                         + LessonRecords::logValue(chapterId) + QStringLiteral(", Position=") + secondsText(position));

        // Holds row numbers, not ids: the second lesson's third chapter becomes {1, 2}. It
        // therefore fits only the lesson list it was found in.
        std::optional<ChapterRef> target;
        const QList<LessonModel> &lessons = m_loader.lessons();
        for (int row = 0; row < lessons.size() && !target; ++row) {
            if (!LessonRecords::isId(lessonId, lessons[row].id))
                continue;
            // Only the first lesson with that id is searched.
            const QList<ChapterModel> &chapters = lessons[row].chapters;
            for (int c = 0; c < chapters.size(); ++c)
                if (LessonRecords::isId(chapterId, chapters[c].id)) {
                    target = ChapterRef{row, c};
                    break;
                }
            break;
        }
        // Also reached when the lesson list is still empty, since load() does not wait for the
        // lessons.
        if (!target) {
            logs::resumeJump(QStringLiteral("❌ Target lesson/chapter not found"));
            m_showError(QStringLiteral("ไม่พบตอนที่ต้องการเล่นต่อ"));
            return;
        }
        const LessonModel &lesson = lessons[target->lesson];
        logs::resumeJump(QStringLiteral("✅ Found target: ") + lesson.name + QStringLiteral(" -> ")
                         + lesson.chapters[target->chapter].name);
        // Builds the resume data for the chosen chapter. A place of 725 seconds worded "12:05"
        // gives vdo_current_time 725, should_resume true and last_view_time "12:05".
        Json resume = Json::object();
        resume["vdo_current_time"] = position;
        resume["should_resume"] = true;
        resume["last_view_time"] = json::str(json::textOf(data, "formatted_position"));
        m_chooseChapter(*target, std::move(resume));
    } catch (const std::exception &e) {
        // The callback runs inside the try as well, so an exception thrown while choosing the
        // chapter also ends in this message.
        logs::resumeJump(QStringLiteral("❌ Error jumping to resume position: ") + failureText(e));
        m_showError(QStringLiteral("เกิดข้อผิดพลาดในการเล่นต่อ"));
    }
}

} // namespace varnelo
