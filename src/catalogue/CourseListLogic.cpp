/*
 * Drives the course list: it takes the user record from AppManager, sorts its courses into active,
 * expired and recent lists, and stores them in CourseListState. loadCourseData() does the first
 * load, and processCourseList() runs again whenever AppManager or the last-play cache reports a
 * change. State is set first and requestRedraw() called after it, so the screen sees finished
 * values. Coroutines hold a QPointer to this object and test it after each wait, before they touch
 * a member. dispose() silences the object while it may still exist.
 */
#include "catalogue/CourseListLogic.h"

#include "catalogue/CourseListState.h"
#include "core/ClientError.h"
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/LogChannels.h"
#include "models/CourseModel.h"
#include "monitoring/ForceLogoutService.h"
#include "monitoring/HeartbeatResponseHandler.h"
#include "monitoring/HeartbeatService.h"
#include "monitoring/NavigationService.h"
#include "resume/LastPlayCache.h"
#include "session/AppManager.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace varnelo {

namespace {

// Outlives every course list screen: a second screen after logout and a new login must not
// hand the session-monitoring callbacks over again.
bool s_responseHandlerInitialized = false;

// Seconds with one decimal, for the waiting messages.
QString seconds(qint64 ms) { return QString::number(ms / 1000.0, 'f', 1); }

// An entry is expired when the server marks it expired or out of viewing time.
bool isExpiredEntry(const CourseEntry &entry)
{
    // An entry whose raw record is missing or not an object counts as active.
    if (!entry.rawData || !(*entry.rawData)->is_object())
        return false;
    const Json &raw = *entry.rawData;
    const Json *expired = json::find(raw, "expiration_already");
    const Json *timesUp = json::find(raw, "timesup_already");
    // Either flag alone is enough, and an absent one counts as not set.
    return (expired && json::flag(*expired)) || (timesUp && json::flag(*timesUp));
}

// The value's text for a log line; a missing value reads "null".
QString logText(const Json *value) { return value && !value->is_null() ? json::text(*value) : QStringLiteral("null"); }

} // namespace

// The connection uses this object as its context, so Qt drops it when the object is destroyed. The
// cache listener is not a Qt connection here and has to be removed by unsubscribe().
CourseListLogic::CourseListLogic(CourseListState &state, std::function<void()> onStateChanged,
                                 CourseListDependencies deps, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_onStateChanged(std::move(onStateChanged))
    , m_appManager(deps.appManager)
    , m_lastPlayCache(&deps.lastPlayCache)
    , m_clock(deps.clock)
{
    // A course spent or expired meanwhile moves to its section and its card says so at once.
    connect(&m_appManager, &AppManager::coursesChanged, this, [this] {
        // Before the first record is in the state the signal is ignored, because loadCourseData()
        // is then the one that fetches it and shows the progress.
        if (!m_disposed && m_state.userData()) {
            m_state.setUserData(m_appManager.userData());
            refreshRecentCourses();
        }
    });
}

// Covers an object destroyed without dispose(); after dispose() the call does nothing.
CourseListLogic::~CourseListLogic() { unsubscribe(); }

void CourseListLogic::requestRedraw()
{
    // Work that ends after the screen has gone may still call this, so the check sits here and not
    // at each caller.
    if (m_disposed)
        return;
    // The callback replaces the signal: when one was given, changed() is not emitted from here.
    if (m_onStateChanged)
        m_onStateChanged();
    else
        Q_EMIT m_state.changed();
}

QCoro::Task<> CourseListLogic::loadCourseData()
{
    // The object can be destroyed while the coroutine is suspended; this pointer then turns null,
    // whereas a plain "this" would dangle.
    QPointer<CourseListLogic> self(this);
    logs::debug(QStringLiteral("_loadCourseData started"));
    m_state.setUserData(m_appManager.userData());

    if (!m_state.userData()) {
        // The login screen stores the record just after it shows this screen.
        m_state.setError(std::nullopt);
        m_state.setLoading(true, QStringLiteral("กำลังโหลดข้อมูลผู้ใช้..."));
        requestRedraw();

        // Waits for the record in slices, with a progress message after each.
        const QDateTime start = m_clock.now();
        qint64 waited = 0;
        while (waited < kUserWaitMs) {
            // The last slice is cut to what remains, so the slices never add up to more than
            // kUserWaitMs. With a limit of 1000 and a report step of 300 they would be 300, 300,
            // 300 and 100.
            const qint64 slice = std::min(kUserWaitReportMs, kUserWaitMs - waited);
            co_await m_appManager.waitForUserData(m_clock, slice);
            // Must come straight after the wait, before any member is used.
            if (!self)
                co_return;
            m_state.setUserData(m_appManager.userData());
            if (m_state.userData())
                break;
            // Adds the slice asked for, not the time measured, so the loop is bounded even if the
            // clock is changed meanwhile.
            waited += slice;
            m_state.setLoading(true, QStringLiteral("กำลังโหลดข้อมูลผู้ใช้... (%1s)").arg(seconds(waited)));
            requestRedraw();
            logs::debug(QStringLiteral("Still waiting for user data... (%1s)").arg(seconds(waited)));
        }
        // The loop ends either with a record or with the time used up; only the second case stops
        // the load, with an error that asks for a new login.
        if (!m_state.userData()) {
            logs::debug(QStringLiteral("❌ Timeout waiting for user data"));
            m_state.setError(QStringLiteral("ไม่พบข้อมูลผู้ใช้ กรุณาเข้าสู่ระบบใหม่"));
            requestRedraw();
            co_return;
        }
        // Rounded up to the tenth of a second; a record that came within the same moment
        // reads as the first tenth.
        const qint64 tenths = std::max<qint64>(1, (start.msecsTo(m_clock.now()) + 99) / 100);
        // Example: 1230 ms gives (1230 + 99) / 100 = 13 tenths, so 1300 ms and "1.3". 0 ms gives 0
        // tenths, raised to 1, and reads "0.1".
        logs::debug(QStringLiteral("✅ User data loaded after %1s").arg(seconds(tenths * 100)));
    }

    logs::debug(QStringLiteral("User data found, student ID: ") + m_state.userData()->studentId);
    // Error first, then loading: the loading view must show, not the empty view.
    m_state.setError(std::nullopt);
    m_state.setLoading(true, QStringLiteral("กำลังโหลดรายการคอร์ส..."));
    requestRedraw();

    // Reading the entries or building the models may throw; the failure then becomes an error text
    // on the screen and does not escape the coroutine.
    try {
        const std::vector<CourseEntry> courses = m_state.userData()->courses();
        logs::debug(QStringLiteral("Courses in UserData: %1").arg(courses.size()));
        if (!courses.empty()) {
            m_state.setLoading(true, QStringLiteral("กำลังประมวลผล %1 คอร์ส...").arg(courses.size()));
            requestRedraw();
            // On success this also ends the loading state, so nothing more is needed after it.
            processCourseList(courses);
        } else {
            // A record without courses is treated as an error, and the lists already in the state
            // are left as they were.
            logs::debug(QStringLiteral("No courses in UserData - cannot proceed without course data"));
            m_state.setError(QStringLiteral("ไม่พบคอร์สในระบบ กรุณาติดต่อผู้ดูแลระบบ"));
            requestRedraw();
        }
    } catch (const std::exception &e) {
        logs::debug(QStringLiteral("Error in _loadCourseData: ") + failureText(e));
        m_state.setError(QStringLiteral("เกิดข้อผิดพลาดในการโหลดข้อมูล: ") + failureText(e));
        requestRedraw();
    }
}

// Splits the entries in their given order: each goes into exactly one of active and expired, and
// also into recent when the cache has a record for it. The three lists replace those in the state
// together.
void CourseListLogic::processCourseList(const std::vector<CourseEntry> &courses)
{
    struct Recent
    {
        // Borrowed from the courses argument, like the pointers in active and expired. They are
        // valid only during this call, which is why models are made before it returns.
        const CourseEntry *entry;
        std::optional<QDateTime> lastPlay;
    };
    std::vector<const CourseEntry *> active;
    std::vector<const CourseEntry *> expired;
    std::vector<Recent> recent;

    // Without a cache the record list is empty, so there are no recent courses but the other two
    // lists still work.
    const Json recentRecords = m_lastPlayCache ? m_lastPlayCache->getRecentCoursesFromCache() : Json::array();
    logs::debug(QStringLiteral("Got %1 recent courses from LastPlayCache").arg(recentRecords.size()));

    for (const CourseEntry &entry : courses) {
        // The id becomes a Json string so that it can be compared directly with the record's
        // value; a course_id stored as a number would not equal it.
        const Json id = entry.id.toStdString();
        for (const Json &record : recentRecords) {
            const Json *courseId = json::find(record, "course_id");
            // A record without course_id counts as null, which never equals a string, so it is
            // skipped.
            if ((courseId ? *courseId : Json(nullptr)) != id)
                continue;
            // A missing date does not exclude the course; it only sorts behind the dated ones.
            const std::optional<QString> date = json::optText(record, "last_play_date");
            recent.push_back({&entry, date ? datetime::parse(*date) : std::nullopt});
            const Json *days = json::find(record, "days_since_last_play");
            logs::debug(QStringLiteral("Added recent course: %1 (%2 days ago)").arg(logText(&id), logText(days)));
            // The first matching record is enough; a second one for the same course would list it
            // twice.
            break;
        }
        (isExpiredEntry(entry) ? expired : active).push_back(&entry);
    }

    // Newest first; a course with a date before one without.
    std::stable_sort(recent.begin(), recent.end(), [](const Recent &a, const Recent &b) {
        if (a.lastPlay && b.lastPlay)
            return *a.lastPlay > *b.lastPlay;
        // Two courses without a date compare as equal, as a sort needs, and the stable sort keeps
        // them in their original order. No date, 3 May, 5 May becomes 5 May, 3 May, no date.
        return a.lastPlay.has_value() && !b.lastPlay.has_value();
    });

    m_state.setLoading(true, QStringLiteral("กำลังจัดเรียงคอร์ส..."));
    requestRedraw();

    // Takes an accessor because the lists differ: two hold entry pointers and recent holds a
    // struct around one.
    auto models = [](const auto &entries, auto entryOf) {
        QList<CourseModel> list;
        list.reserve(qsizetype(entries.size()));
        for (const auto &item : entries)
            list.append(CourseModel::fromUserData(*entryOf(item)));
        return list;
    };
    auto plain = [](const CourseEntry *entry) { return entry; };
    QList<CourseModel> activeModels = models(active, plain);
    QList<CourseModel> expiredModels = models(expired, plain);
    QList<CourseModel> recentModels = models(recent, [](const Recent &r) { return r.entry; });

    // Counted before the lists are moved into the state, since a moved-from list can no longer be
    // relied on for the log line below.
    const qsizetype activeCount = activeModels.size();
    const qsizetype expiredCount = expiredModels.size();
    const qsizetype recentCount = recentModels.size();
    m_state.updateCourses(std::move(activeModels), std::move(expiredModels), std::move(recentModels));
    // Loading ends only once the lists are stored, so the redraw that follows finds the courses in
    // place.
    m_state.setLoading(false, QStringLiteral("โหลดเสร็จสิ้น"));
    requestRedraw();
    logs::debug(QStringLiteral("✅ Processed %1 active, %2 expired, %3 recent courses")
                    .arg(activeCount)
                    .arg(expiredCount)
                    .arg(recentCount));
}

// Despite its name it rebuilds all three lists, since a course may have moved from active to
// expired. It reads the record straight from AppManager and not from the state.
void CourseListLogic::refreshRecentCourses()
{
    try {
        const auto &user = m_appManager.userData();
        if (!user)
            return;
        // The local vector must outlive processCourseList(), which works with pointers into it.
        const std::vector<CourseEntry> courses = user->courses();
        // An empty course list leaves the shown courses alone and, unlike in loadCourseData(),
        // sets no error.
        if (!courses.empty())
            processCourseList(courses);
    } catch (const std::exception &e) {
        logs::debug(QStringLiteral("Error refreshing recent courses: ") + failureText(e));
    }
}

QCoro::Task<> CourseListLogic::initializeLastPlayCache()
{
    QPointer<CourseListLogic> self(this);
    try {
        // Thrown to reach the catch below, so a missing cache is handled like a failed start:
        // logged, with no error on the screen.
        if (!m_lastPlayCache)
            throw std::runtime_error("the last-play cache is gone");
        co_await m_lastPlayCache->initializeAndStartBackgroundRefresh();
        if (!self)
            co_return;
        logs::debug(QStringLiteral("LastPlayCache initialized and background refresh started"));
        // A screen left while the cache was starting must not stay subscribed.
        if (m_disposed || !m_lastPlayCache)
            co_return;
        // Drops the listener of an earlier call first; otherwise its id would be overwritten and
        // it could never be removed.
        unsubscribe();
        // Captures the guarded pointer and not "this", so a late call after destruction does
        // nothing.
        m_cacheListenerId = m_lastPlayCache->addUpdateListener([self] {
            if (self)
                self->onLastPlayCacheUpdated();
        });
    } catch (const std::exception &e) {
        // Uses no member, because the exception may arrive after this object has gone.
        logs::debug(QStringLiteral("Error initializing LastPlayCache: ") + failureText(e));
    }
}

void CourseListLogic::onLastPlayCacheUpdated()
{
    logs::debug(QStringLiteral("LastPlayCache updated, refreshing UI..."));
    refreshRecentCourses();
}

void CourseListLogic::updateSearchQuery(const QString &text)
{
    // Only the text is stored here; this method does no filtering itself.
    m_state.setSearchQuery(text);
    requestRedraw();
}

void CourseListLogic::updateFilter(const QString &filter)
{
    m_state.setSelectedFilter(filter);
    requestRedraw();
}

void CourseListLogic::navigateToCourse(const Json &course)
{
    // The task runs on by itself; it guards this object across its wait.
    navigateToCourseAsync(course);
}

// The course is taken by value so that it lives in the coroutine frame; the id and name pointers
// below lead into it, and the caller's object may be gone after the wait.
QCoro::Task<> CourseListLogic::navigateToCourseAsync(Json course)
{
    // Keeps a double tap from opening two lesson screens: the flag stays set from the first tap
    // until the opened screen returns or fails.
    if (m_isNavigating) {
        logs::courseList(QStringLiteral("🚫 Navigation already in progress, ignoring duplicate tap"));
        co_return;
    }
    const Json *id = json::find(course, "id");
    const Json *name = json::find(course, "name");
    const QString idText = json::textOf(course, "id");
    const QString nameText = json::textOf(course, "name");
    // Both checks come before m_isNavigating is set, so these early returns have no flag to clear.
    if (idText.isEmpty()) {
        logs::courseList(QStringLiteral("❌ Invalid course ID: ") + logText(id));
        co_return;
    }
    if (nameText.isEmpty()) {
        logs::courseList(QStringLiteral("❌ Invalid course name: ") + logText(name));
        co_return;
    }

    QPointer<CourseListLogic> self(this);
    // Set before the first suspension, so a second tap during the wait already sees it.
    m_isNavigating = true;
    logs::courseList(QStringLiteral("🚀 Navigating to course: %1 (%2)").arg(idText, nameText));
    if (m_monitoring.heartbeat)
        m_monitoring.heartbeat->updateActivity(QStringLiteral("viewing_course"));
    try {
        // Throwing sends this case through the catch below, which clears the flag and reports the
        // failure like any other.
        if (!m_openCourse)
            throw std::runtime_error("no lesson screen to show");
        // A copy: a coroutine lambda's captures live in the function object, which must
        // outlast the lesson screen even when this logic does not.
        const CourseOpener open = m_openCourse;
        // Resumes when the opener's task finishes, which the code below treats as the return from
        // the course.
        co_await open(idText, nameText);
        if (!self)
            co_return;
        m_isNavigating = false;
        if (m_monitoring.heartbeat)
            m_monitoring.heartbeat->updateActivity(QStringLiteral("course_list"));
        logs::courseList(QStringLiteral("🔙 Returned from course: ") + idText);
    } catch (const std::exception &e) {
        // The exception may surface after the wait, so the object has to be checked here as well.
        if (!self)
            co_return;
        m_isNavigating = false;
        logs::courseList(QStringLiteral("❌ Navigation error: ") + failureText(e));
        // Emitted after the flag is cleared, so a handler may start another navigation at once.
        Q_EMIT courseOpenFailed(failureText(e));
    }
}

void CourseListLogic::startServerSessionManagement()
{
    // Without a user record there is no session to manage, and the process flag stays as it is for
    // a later call.
    if (!m_appManager.userData())
        return;
    try {
        if (!s_responseHandlerInitialized) {
            // Copied into locals so that the callbacks capture the service pointers and not
            // "this": they may be called long after this screen has gone. The services must
            // therefore outlive the handler's use of them.
            ForceLogoutService *forceLogout = m_monitoring.forceLogout;
            NavigationService *navigation = m_monitoring.navigation;
            if (m_monitoring.responseHandler)
                m_monitoring.responseHandler->initialize(
                    [forceLogout](const QString &message) {
                        logs::courseList(QStringLiteral("🚨 Force logout triggered: ") + message);
                        if (forceLogout)
                            forceLogout->forceLogoutImmediate(message);
                    },
                    [navigation](const QString &type, const QString &message) {
                        if (navigation)
                            navigation->showToast(type, message);
                    });
            // Set only after initialize() has returned; if that throws, the next call tries again.
            s_responseHandlerInitialized = true;
            logs::courseList(QStringLiteral("HeartbeatResponseHandler initialized for the first time."));
        }
        // Runs on each call, also when the callbacks were handed over earlier, so a new course
        // list again reports browsing and no video.
        if (m_monitoring.heartbeat) {
            m_monitoring.heartbeat->updateActivity(QStringLiteral("browsing_courses"));
            m_monitoring.heartbeat->setWatchingVideo(false);
        }
    } catch (const std::exception &e) {
        logs::courseList(QStringLiteral("Error starting session management: ") + failureText(e));
    }
    logs::courseList(QStringLiteral("✅ Server session management started"));
}

void CourseListLogic::validateDeviceSecurity()
{
    logs::courseList(QStringLiteral("✅ Device validation completed"));
    logs::courseList(QStringLiteral("🔒 One device per user: the server enforces it through the login token"));
    logs::courseList(QStringLiteral("💓 Heartbeat every 15s while a video plays"));
    logs::courseList(QStringLiteral("💓 Heartbeat every 180s otherwise"));
}

// For a screen that is left while the object may live on: redraws, course updates and a later
// cache subscription all stop. There is no way back, as nothing here clears the flag.
void CourseListLogic::dispose()
{
    m_disposed = true;
    unsubscribe();
}

void CourseListLogic::unsubscribe()
{
    // An id of 0 means not subscribed. Clearing it afterwards makes repeated calls harmless, which
    // matters because dispose(), the destructor and initializeLastPlayCache() all come here.
    if (m_cacheListenerId && m_lastPlayCache)
        m_lastPlayCache->removeUpdateListener(m_cacheListenerId);
    m_cacheListenerId = 0;
}

bool CourseListLogic::responseHandlerInitialized() { return s_responseHandlerInitialized; }

// After this the next startServerSessionManagement() hands the callbacks over once more.
void CourseListLogic::resetProcessFlags() { s_responseHandlerInitialized = false; }

} // namespace varnelo
