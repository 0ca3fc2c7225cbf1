/*
 * Keeps last-play records in memory and refreshes them through the API on a timer. A pass reads
 * the stored credentials, requests the courses in small batches, saves each record that arrives
 * and then calls the listeners. Records and timestamps sit in two hashes under the same course id
 * and must change together. The running flag keeps passes from overlapping, while the generation
 * number lets clear() disown a pass that is still suspended; pass code that resumes after a
 * co_await must check both the object and the generation before it touches members.
 */
#include "resume/LastPlayCache.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/LogChannels.h"
#include "core/ServerNumber.h"
#include "resume/LastPlayAPI.h"
#include "session/AppManager.h"
#include "session/SecureStorageService.h"

#include <algorithm>

namespace varnelo {

LastPlayCache::LastPlayCache(LastPlayAPI &api, SecureStorageService &store, const AppManager &appManager, Clock &clock,
                             QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_appManager(appManager)
    , m_clock(clock)
{ }

QCoro::Task<> LastPlayCache::initializeAndStartBackgroundRefresh()
{
    QPointer<LastPlayCache> self(this);
    logs::lastPlay(QStringLiteral("🚀 Initializing LastPlayCache and starting background refresh"));
    startBackgroundUpdates();
    // The two seconds only give the first pass a head start: its end is not awaited, so records
    // may still be missing afterwards.
    co_await m_clock.sleep(2000);
    if (!self)
        co_return;
    logs::lastPlay(QStringLiteral("✅ LastPlayCache initialized successfully"));
}

void LastPlayCache::startBackgroundUpdates()
{
    if (m_refreshTimer) {
        // Stopped first: a tick already due must not fire before the deferred delete.
        m_refreshTimer->stop();
        m_refreshTimer->deleteLater();
    }
    logs::lastPlay(QStringLiteral("🚀 Starting background updates every 3 minutes"));
    m_refreshTimer = m_clock.every(kRefreshIntervalMs, this, [this] { updateAllCoursesInBackground(); });
    // The first pass runs now rather than after the first 3 minutes. A QCoro task starts at once
    // and goes on when its handle is dropped.
    updateAllCoursesInBackground();
}

void LastPlayCache::saveToCache(const QString &courseId, const Json &record)
{
    m_lastPlayCache.insert(courseId, record);
    m_cacheTimestamps.insert(courseId, m_clock.now());
    logs::lastPlay(QStringLiteral("💾 Cached data for ") + courseId);
}

std::optional<Json> LastPlayCache::getCachedLastPlay(const QString &courseId)
{
    auto record = m_lastPlayCache.constFind(courseId);
    auto stamp = m_cacheTimestamps.constFind(courseId);
    if (record == m_lastPlayCache.constEnd() || stamp == m_cacheTimestamps.constEnd())
        return std::nullopt;
    const qint64 ageMs = stamp->msecsTo(m_clock.now());
    const qint64 minutes = ageMs / 60000;
    // At 299999 ms a record is a hit, at 300000 ms it has expired. Passes come every 3 minutes, so
    // after one failed refresh the old record expires at 5 minutes, before the next pass at 6.
    if (ageMs < kValidityMs) {
        logs::lastPlay(QStringLiteral("📦 Cache hit for %1 (age: %2m)").arg(courseId).arg(minutes));
        return *record;
    }
    logs::lastPlay(QStringLiteral("⏰ Cache expired for %1 (age: %2m)").arg(courseId).arg(minutes));
    m_lastPlayCache.remove(courseId);
    m_cacheTimestamps.remove(courseId);
    return std::nullopt;
}

// Looks at the stored records whatever their age in the cache, and removes none.
Json LastPlayCache::getRecentCoursesFromCache() const
{
    const QDateTime now = m_clock.now();
    std::vector<std::pair<QDateTime, Json>> recent;
    for (auto it = m_lastPlayCache.constBegin(); it != m_lastPlayCache.constEnd(); ++it) {
        const Json &record = it.value();
        std::optional<QString> dateText = json::optText(record, "start_datetime");
        // The finish time is a fallback for a missing start only; a start that is there but does
        // not parse skips the record.
        if (!dateText)
            dateText = json::optText(record, "finish_datetime");
        if (!dateText)
            continue;
        const auto date = datetime::parse(*dateText);
        if (!date) {
            logs::lastPlay(
                QStringLiteral("❌ Error processing cached data for %1: invalid date-time %2").arg(it.key(), *dateText));
            continue;
        }
        // Whole days, truncated: 30 days and 23 hours count as 30 and stay, 31 full days are
        // dropped. A future time gives zero or less and stays.
        const qint64 days = date->secsTo(now) / 86400;
        if (days > kRecentDays)
            continue;
        Json entry = Json::object();
        entry["course_id"] = json::str(it.key());
        entry["last_play_data"] = record;
        entry["days_since_last_play"] = days;
        entry["last_play_date"] = json::str(datetime::isoLocal(*date));
        recent.emplace_back(*date, std::move(entry));
    }
    // Sorting uses the parsed times, so differing text formats do not matter. Records with equal
    // times keep the hash's order, which is arbitrary.
    std::stable_sort(recent.begin(), recent.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    Json list = Json::array();
    for (auto &[date, entry] : recent)
        list.push_back(std::move(entry));
    logs::lastPlay(
        QStringLiteral("📊 Found %1 recent courses from cache (within %2 days)").arg(list.size()).arg(kRecentDays));
    return list;
}

int LastPlayCache::addUpdateListener(std::function<void()> listener)
{
    const int id = m_nextListenerId++;
    m_updateListeners.emplace_back(id, std::move(listener));
    return id;
}

void LastPlayCache::removeUpdateListener(int id)
{
    auto it = std::find_if(m_updateListeners.begin(), m_updateListeners.end(),
                           [id](const auto &entry) { return entry.first == id; });
    if (it != m_updateListeners.end())
        m_updateListeners.erase(it);
}

void LastPlayCache::clear()
{
    // The bump and the flag reset belong together. Without the bump a suspended pass would go on
    // saving the previous student's records; without the reset the flag would stay set, since the
    // disowned pass leaves it alone, and later passes would be skipped.
    ++m_generation;
    m_isUpdating = false;
    m_lastPlayCache.clear();
    m_cacheTimestamps.clear();
}

QCoro::Task<> LastPlayCache::updateAllCoursesInBackground()
{
    if (m_isUpdating) {
        logs::lastPlay(QStringLiteral("🔄 Background update already running, skipping"));
        co_return;
    }
    QPointer<LastPlayCache> self(this);
    // After a clear() this pass is the previous student's: it stops at its next wake-up and
    // leaves the flag alone, which now belongs to the next pass.
    const quint64 generation = m_generation;
    // self is tested first, because reading m_generation through a destroyed object would be
    // undefined.
    const auto current = [&] { return self && generation == m_generation; };
    m_isUpdating = true;
    logs::lastPlay(QStringLiteral("🔄 Starting background update for all courses"));
    try {
        const auto noUserData = [this] {
            logs::lastPlay(QStringLiteral("❌ No user data for background update"));
            m_isUpdating = false;
        };
        if (!m_appManager.userData()) {
            noUserData();
            co_return;
        }
        const std::optional<SessionCredentials> credentials = (co_await m_store.getSessionData()).credentials();
        if (!current())
            co_return;
        if (!credentials) {
            logs::lastPlay(QStringLiteral("❌ Missing credentials for background update"));
            m_isUpdating = false;
            co_return;
        }
        // The record may have been dropped by a logout during the reads.
        if (!m_appManager.userData()) {
            noUserData();
            co_return;
        }
        // It may also go away while requests are in flight: the entries share its data.
        const std::vector<CourseEntry> courses = m_appManager.userData()->courses();
        std::vector<QCoro::Task<>> pending;
        for (const CourseEntry &course : courses) {
            // Tasks start when created, so this caps the requests in flight. Seven courses go out
            // as 3, 3 and 1; a batch must end completely before the next begins.
            if (int(pending.size()) == kMaxInFlight) {
                for (auto &task : pending)
                    co_await std::move(task);
                pending.clear();
                if (!current())
                    co_return;
            }
            pending.push_back(
                updateSingleCourseInBackground(course, credentials->loginToken, credentials->studentId, generation));
        }
        for (auto &task : pending)
            co_await std::move(task);
        if (!current())
            co_return;
        // A failed course does not show here, since its own coroutine catches the exception;
        // listeners run even if no record changed.
        logs::lastPlay(QStringLiteral("✅ Background update completed for %1 courses").arg(courses.size()));
        // Listeners must not change the list while it is walked; a copy keeps a stray change harmless.
        const auto listeners = m_updateListeners;
        for (const auto &[id, listener] : listeners) {
            try {
                listener();
            } catch (const std::exception &e) {
                logs::lastPlay(QStringLiteral("Error notifying listener: ") + QString::fromUtf8(e.what()));
            }
        }
    } catch (const std::exception &e) {
        logs::lastPlay(QStringLiteral("❌ Error in background update: ") + QString::fromUtf8(e.what()));
    }
    // Tested again because an exception may come after a clear(), and a listener may itself call
    // clear().
    if (current())
        m_isUpdating = false;
}

QCoro::Task<> LastPlayCache::updateSingleCourseInBackground(CourseEntry course, QString loginToken, QString studentId,
                                                            quint64 generation)
{
    QPointer<LastPlayCache> self(this);
    const QString courseId = course.id;
    try {
        // Stays 1 when the course data has no index, an unreadable one or one that is refused
        // below.
        qint64 courseIndex = 1;
        if (course.rawData && (*course.rawData)->is_object()) {
            if (const Json *index = json::present(**course.rawData, "course_index"))
                if (const auto read = json::parseInteger(json::text(*index)))
                    courseIndex = ServerNumber::courseIndex(*read, logs::lastPlay).value_or(1);
        }
        const std::optional<Json> record = co_await m_api.getLastPlay(courseId, courseIndex, loginToken, studentId);
        // A reply for the student who logged out meanwhile is dropped.
        if (!self || generation != m_generation)
            co_return;
        // Without a record the cached one stays until it expires, so a failed request does not
        // blank the course.
        if (record) {
            saveToCache(courseId, *record);
            logs::lastPlay(QStringLiteral("🔄 Background updated: ") + courseId);
        }
    } catch (const std::exception &e) {
        logs::lastPlay(QStringLiteral("❌ Error updating course %1: %2").arg(courseId, QString::fromUtf8(e.what())));
    }
}

} // namespace varnelo
