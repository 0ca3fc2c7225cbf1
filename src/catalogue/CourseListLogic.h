#pragma once
// The course list's behaviour: waits for the logged-in student's record, splits the courses
// into active, expired and recently viewed ones, keeps the search text and filter, opens a
// course without opening it twice, and keeps the recent courses fresh from the last-play
// cache. It never draws: after each change it asks the screen to redraw.

#include "core/Json.h"
#include "models/UserData.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace varnelo {

class AppManager;
class Clock;
class CourseListState;
class ForceLogoutService;
class HeartbeatResponseHandler;
class HeartbeatService;
class LastPlayCache;
class NavigationService;

// The session-monitoring services the course list hands its callbacks to and puts back to
// idle pace; absent ones are skipped.
struct CourseListMonitoring
{
    HeartbeatResponseHandler *responseHandler = nullptr;
    HeartbeatService *heartbeat = nullptr;
    ForceLogoutService *forceLogout = nullptr;
    NavigationService *navigation = nullptr;
};

struct CourseListDependencies
{
    AppManager &appManager;
    LastPlayCache &lastPlayCache;
    Clock &clock;
};

// Shows the lesson screen of a course on the screen's navigation stack. Completes when that
// screen has been closed; throws when it cannot be shown.
using CourseOpener = std::function<QCoro::Task<>(QString courseId, QString courseName)>;

class CourseListLogic : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kUserWaitMs = 30000;
    static constexpr qint64 kUserWaitReportMs = 2000; // a progress message while waiting

    // The state must outlive the logic. onStateChanged is the screen's redraw request; without
    // one, a redraw is the state's `changed` signal, which every bound property follows.
    CourseListLogic(CourseListState &state, std::function<void()> onStateChanged, CourseListDependencies deps,
                    QObject *parent = nullptr);
    ~CourseListLogic() override;

    CourseListState &state() { return m_state; }
    bool isNavigating() const { return m_isNavigating; }
    void setCourseOpener(CourseOpener opener) { m_openCourse = std::move(opener); }

    QCoro::Task<> loadCourseData();
    // Runs to its end without suspending, so the three lists always change together.
    // Throws when a course entry cannot be made into a course.
    void processCourseList(const std::vector<CourseEntry> &courses);
    // processCourseList over the current user's courses; a failure is only logged.
    void refreshRecentCourses();
    QCoro::Task<> initializeLastPlayCache();

    Q_INVOKABLE void updateSearchQuery(const QString &text);
    Q_INVOKABLE void updateFilter(const QString &filter);

    // course: the map form of a course, with at least "id" and "name". Starts the opening
    // and returns; navigateToCourseAsync completes when the lesson screen has been closed.
    void navigateToCourse(const Json &course);
    QCoro::Task<> navigateToCourseAsync(Json course);

    void setMonitoring(CourseListMonitoring monitoring) { m_monitoring = monitoring; }
    void startServerSessionManagement();
    void validateDeviceSecurity();

    // Unsubscribes from the last-play cache; redraw requests after this are dropped, since
    // the screen that would draw them is gone.
    void dispose();

    // Whether the session-monitoring callbacks have been handed over in this process.
    static bool responseHandlerInitialized();
    // A fresh process, for a new application context (tests).
    static void resetProcessFlags();

Q_SIGNALS:
    // The lesson screen of a tapped course could not be shown; the error's text.
    void courseOpenFailed(const QString &error);

private:
    void onLastPlayCacheUpdated();
    void requestRedraw();
    void unsubscribe();

    CourseListState &m_state;
    std::function<void()> m_onStateChanged;
    AppManager &m_appManager;
    QPointer<LastPlayCache> m_lastPlayCache;
    Clock &m_clock;
    CourseOpener m_openCourse;
    CourseListMonitoring m_monitoring;
    bool m_isNavigating = false;
    bool m_disposed = false;
    int m_cacheListenerId = 0;
};

} // namespace varnelo
