/*
 * Reads one course's lessons at once and its last-play record asynchronously, and reports both by
 * signal. Lessons come from the cache when it has the course, otherwise from the logged-in user's
 * record. The last-play path awaits the stored session, then the server, and names the lesson and
 * chapter from the lessons held at that moment. Loading the lessons first is therefore what gives
 * that record its titles.
 */
#include "lessons/LessonLoader.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "lessons/LessonCache.h"
#include "lessons/LessonRecords.h"
#include "resume/LastPlayAPI.h"
#include "session/AppManager.h"
#include "session/SecureStorageService.h"

#include <QPointer>
#include <exception>

namespace varnelo {

namespace {
bool missing(const std::optional<QString> &value) { return !value || value->isEmpty(); }
} // namespace

LessonLoader::LessonLoader(QString courseId, Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_courseId(std::move(courseId))
    , m_deps(deps)
{ }

void LessonLoader::loadLessonsWithoutCache()
{
    if (m_disposed)
        return;
    // Listeners hear of a run twice: here with the loading state, and again with the outcome,
    // whether that is a list, a missing user or a failure.
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT lessonsChanged();
    try {
        const std::optional<UserData> &user = m_deps.appManager.userData();
        if (!user) {
            m_errorMessage = LessonRecords::kNoUserMessage;
            m_isLoading = false;
            Q_EMIT lessonsChanged();
            return;
        }
        // No list means the record could not be read, while an empty list is a course without
        // lessons. Only the first sets the error message, and it is not cached, so the next call
        // reads the record again.
        std::optional<QList<LessonModel>> list;
        if (const QList<LessonModel> *cached = m_deps.lessonCache.find(m_courseId)) {
            list = *cached;
        } else {
            list = LessonRecords::fetchFreshLessonData(*user, m_courseId);
            if (list)
                m_deps.lessonCache.insert(m_courseId, *list);
        }
        m_lessons = list.value_or(QList<LessonModel>());
        m_isLoading = false;
        m_errorMessage = list ? std::nullopt : std::optional<QString>(LessonRecords::kLoadFailedMessage);
        Q_EMIT lessonsChanged();
        if (!m_lessons.isEmpty())
            logs::lessonScreen(QStringLiteral("✅ Loaded fresh data from server: %1 lessons").arg(m_lessons.size()));
    } catch (const std::exception &e) {
        logs::lessonScreenNoCacheDebug(QStringLiteral("Error loading lessons: ") + failureText(e));
        m_errorMessage = QStringLiteral("เกิดข้อผิดพลาด: ") + failureText(e);
        m_isLoading = false;
        Q_EMIT lessonsChanged();
    }
}

QCoro::Task<> LessonLoader::loadCourseLastPlayData()
{
    // The loader can be deleted while this coroutine is suspended; the QPointer then turns null.
    // It is tested after the first wait before a member is touched.
    QPointer<LessonLoader> self(this);
    const QString courseId = m_courseId;
    const SessionData session = co_await m_deps.secureStorage.getSessionData();
    if (!self)
        co_return;
    if (missing(session.studentId) || missing(session.loginToken)) {
        logs::lessonScreenDebug(QStringLiteral("Missing credentials for LAST_PLAY"));
        co_return;
    }
    const std::optional<UserData> &user = m_deps.appManager.userData();
    const qint64 index = LessonRecords::courseIndex(user ? &*user : nullptr, courseId);

    const std::optional<Json> record =
        co_await m_deps.lastPlayApi.getLastPlay(courseId, index, *session.loginToken, *session.studentId);
    // The order matters: m_disposed may be read only if the loader still exists.
    const bool shown = self && !m_disposed;
    if (!record) {
        if (shown && m_lastPlayData) {
            m_lastPlayData.reset();
            Q_EMIT lastPlayDataChanged();
        }
        logs::lessonScreenDebug(QStringLiteral("❌ No LAST_PLAY data for this course"));
        co_return;
    }
    if (!shown)
        co_return;
    try {
        // Enriching into a local first means that a throw here leaves the earlier record in place.
        Json enriched = LessonRecords::enrichLastPlay(*record, m_lessons);
        m_lastPlayData = std::move(enriched);
        Q_EMIT lastPlayDataChanged();
        logs::lessonScreenDebug(QStringLiteral("✅ Got LAST_PLAY data for chapter: ")
                                + json::textOf(*record, "chapter_id"));
    } catch (const std::exception &e) {
        logs::lessonScreenDebug(QStringLiteral("❌ Error loading course last play data: ") + failureText(e));
        Q_EMIT lastPlayDataChanged();
    }
}

} // namespace varnelo
