#include "resume/ResumeCacheManager.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "platform/Preferences.h"
#include "resume/LastPlayAPI.h"
#include "session/AppManager.h"

#include <stdexcept>

namespace varnelo {

namespace {
// The chapter ids of a course, in order. Courses of the login reply keep their lessons under
// "list_lesson_chapter" and the chapters under "list_chapter", both keyed by id; one of these that
// is null or no object gives no chapters, as the lesson screen reads it, so one malformed course
// does not stop the refresh of all the others. The list form ("lessons" / "chapters" with "id"
// items) is read too; there a container of the wrong kind is a failure that ends the refresh.
QStringList chapterIdsOf(const Json &course)
{
    QStringList ids;
    if (const Json *lessons = json::find(course, "lessons")) {
        if (!lessons->is_array())
            throw std::invalid_argument("lessons is not a list");
        for (const Json &lesson : *lessons) {
            const Json *chapters = json::find(lesson, "chapters");
            if (!chapters)
                continue;
            if (!chapters->is_array())
                throw std::invalid_argument("chapters is not a list");
            const auto lessonId = json::optText(lesson, "id");
            for (const Json &chapter : *chapters) {
                const auto chapterId = json::optText(chapter, "id");
                if (lessonId && chapterId)
                    ids << *chapterId;
            }
        }
        return ids;
    }
    const Json *lessons = json::find(course, "list_lesson_chapter");
    if (!lessons || !lessons->is_object())
        return ids;
    for (auto lesson = lessons->begin(); lesson != lessons->end(); ++lesson) {
        const Json *chapters = json::find(lesson.value(), "list_chapter");
        if (!chapters || !chapters->is_object())
            continue;
        for (auto chapter = chapters->begin(); chapter != chapters->end(); ++chapter)
            ids << json::qstr(chapter.key());
    }
    return ids;
}

std::optional<qint64> courseIndexOf(const Json &course)
{
    const Json *index = json::find(course, "course_index");
    if (!index)
        return std::nullopt;
    std::optional<qint64> read;
    if (index->is_number_integer() || index->is_number_unsigned())
        read = json::integer(*index);
    else if (index->is_string())
        read = json::parseInteger(json::qstr(index->get<std::string>()));
    return read ? ServerNumber::courseIndex(*read, logs::resumeCacheManager) : std::nullopt;
}
} // namespace

ResumeCacheManager::ResumeCacheManager(LastPlayAPI &api, const AppManager &appManager, Preferences &preferences,
                                       Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_appManager(appManager)
    , m_preferences(preferences)
    , m_clock(clock)
{ }

void ResumeCacheManager::startBackgroundSync()
{
    if (m_isRunning)
        return;
    m_isRunning = true;
    if (m_syncTimer) {
        // Stopped first: a tick already due must not fire before the deferred delete.
        m_syncTimer->stop();
        m_syncTimer->deleteLater();
    }
    [](QPointer<ResumeCacheManager> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->loadCacheFromStorage();
        if (self)
            co_await self->refreshIgnoringFailures();
    }(this);
    m_syncTimer = m_clock.every(kSyncIntervalMs, this, [this] { refreshIgnoringFailures(); });
}

void ResumeCacheManager::stopBackgroundSync()
{
    m_isRunning = false;
    ++m_generation;
    if (m_syncTimer) {
        m_syncTimer->stop();
        m_syncTimer->deleteLater();
    }
    m_syncTimer = nullptr;
}

void ResumeCacheManager::restartBackgroundSync()
{
    logs::resumeCacheManagerDebug(QStringLiteral("🔄 Restarting background sync after login..."));
    stopBackgroundSync();
    startBackgroundSync();
}

QCoro::Task<> ResumeCacheManager::refreshIgnoringFailures()
{
    try {
        co_await loadAllResumeData();
    } catch (...) { }
}

QCoro::Task<> ResumeCacheManager::loadCacheFromStorage()
{
    try {
        const std::optional<QString> text = m_preferences.value(QString::fromLatin1(kStorageKey));
        if (!text)
            co_return;
        const auto parsed = json::parseObject(text->toUtf8());
        if (!parsed)
            co_return;
        m_resumeCache = *parsed;
    } catch (...) {
        // An unreadable store leaves the cache as it was.
    }
}

QCoro::Task<> ResumeCacheManager::saveCacheToStorage()
{
    try {
        m_preferences.setValue(QString::fromLatin1(kStorageKey), json::dump(m_resumeCache));
        logs::resumeCacheManagerDebug(QStringLiteral("💾 Saved %1 entries to storage").arg(m_resumeCache.size()));
    } catch (const std::exception &e) {
        logs::error(QStringLiteral("ResumeCacheManager: Failed to save cache to storage: ")
                    + QString::fromUtf8(e.what()));
    }
    co_return;
}

QCoro::Task<> ResumeCacheManager::loadAllResumeData()
{
    QPointer<ResumeCacheManager> self(this);
    const quint64 generation = m_generation;
    const auto current = [&] { return self && generation == m_generation; };
    try {
        if (m_resumeCache.empty())
            co_await loadCacheFromStorage();
        if (!current() || !m_appManager.userData())
            co_return;
        // Held here: the record can be dropped by a logout while requests are in flight.
        const SharedJson courseData = m_appManager.userData()->courseData;
        const QString loginToken = m_appManager.userData()->loginToken;
        const QString studentId = m_appManager.userData()->studentId;

        Json fresh = Json::object();
        for (auto course = courseData->begin(); course != courseData->end(); ++course) {
            const Json &data = course.value();
            if (!data.is_object())
                continue;
            const auto courseIndex = courseIndexOf(data);
            if (!courseIndex)
                continue;
            const QStringList chapterIds = chapterIdsOf(data);
            if (chapterIds.isEmpty())
                continue;
            // The record is per course: one request serves all of its chapters.
            const QString courseId = json::qstr(course.key());
            std::optional<Json> record;
            try {
                record = co_await m_api.getLastPlay(courseId, *courseIndex, loginToken, studentId);
            } catch (...) { }
            if (!current())
                co_return;
            if (record) {
                Json copy = *record;
                copy["source"] = "api";
                copy["last_updated"] = json::str(datetime::isoLocal(m_clock.now()));
                for (const QString &chapterId : chapterIds)
                    fresh[json::str(courseId + QLatin1Char('_') + chapterId)] = copy;
            }
            co_await m_clock.sleep(kRequestPauseMs);
            if (!current())
                co_return;
        }

        const Json previous = m_resumeCache;
        m_resumeCache = fresh;
        for (auto entry = previous.begin(); entry != previous.end(); ++entry) {
            const Json *savedLocally = json::find(entry.value(), "saved_locally");
            if (!savedLocally || !savedLocally->is_boolean() || !savedLocally->get<bool>())
                continue;
            auto current = m_resumeCache.find(entry.key());
            if (current == m_resumeCache.end()) {
                m_resumeCache[entry.key()] = entry.value();
                continue;
            }
            const auto previousTime = datetime::parse(json::textOf(entry.value(), "last_updated"));
            const auto freshTime = datetime::parse(json::textOf(current.value(), "last_updated"));
            if (previousTime && freshTime && *previousTime > *freshTime)
                current.value() = entry.value();
        }
        co_await saveCacheToStorage();
    } catch (...) {
        // A malformed course ends this refresh; the next tick tries again.
    }
}

} // namespace varnelo
