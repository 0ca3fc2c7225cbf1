/*
 * Drives the course list logic through a screen's life: waiting for the user record, splitting and
 * sorting the courses, storing filter and search text, opening a course and following the
 * last-play cache. Each test builds its own Fixture, whose logic writes into the shared state and
 * reports redraws to a callback that records the message and view of that moment. Waits run on the
 * fixture's clock, so a test starts a coroutine, advances the clock and then looks at the result.
 * Log lines are read through a capture that must be opened before the step it watches.
 */
#include "catalogue/CourseCardFormat.h"
#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListState.h"
#include "catalogue/CourseSections.h"
#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kWaitingForUser = QStringLiteral("กำลังโหลดข้อมูลผู้ใช้...");

// A login reply for courses given as id -> course object (null: the reply has no data for it).
Json loginReply(const Json &courses)
{
    Json relation = Json::array();
    Json data = Json::object();
    for (const auto &[id, course] : courses.items()) {
        relation.push_back(id);
        if (!course.is_null())
            data[id] = course;
    }
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", "std-1001"},
              {"login_token", "|token-1|"},
              {"student_firstname", "Somchai"},
              {"relation_to_course", relation},
              {"list_course_lesson_chapter", data}}}};
}

// The extra fields are written last, so they can add a flag or replace one of the three defaults;
// that is how a test gives course_name a number.
Json courseObject(const std::string &name, Json extra = Json::object())
{
    Json course = {{"course_name", name}, {"course_play_length", 36000}, {"course_play_left", 3600}};
    for (const auto &[key, value] : extra.items())
        course[key] = value;
    return course;
}

Json twoCourses() { return {{"C1", courseObject("Physics Basic")}, {"C2", courseObject("Chemistry Mock")}}; }

Json playedRecord(const std::string &courseId, const QDateTime &start)
{
    return {{"course_id", courseId},
            {"lesson_id", "L1"},
            {"chapter_id", "CH1"},
            {"start_datetime", json::str(start.toString("yyyy-MM-dd HH:mm:ss"))}};
}

QStringList ids(const QList<CourseModel> &courses)
{
    QStringList out;
    for (const CourseModel &c : courses)
        out << c.id;
    return out;
}

// The caches are left unconnected: the course list starts the last-play refresh itself.
struct Fixture : SessionFixture
{
    // Members are built in this order and destroyed in reverse. The state and the two recordings
    // must stay above the logic, which is handed a reference to the state and a callback that
    // appends to both lists.
    CourseListState state;
    // What the screen saw at each redraw.
    QStringList loadingMessages;
    QList<MainView> views;
    std::unique_ptr<CourseListLogic> logic = makeLogic();

    Fixture()
        : SessionFixture({}, /*connectCaches=*/false)
    {
        // The base and the members, the logic included, are built before this body runs. The flags
        // belong to the process, so clearing them here keeps one test's session start from showing
        // in the next; a second makeLogic() in the same test leaves them alone.
        CourseListLogic::resetProcessFlags();
    }

    std::unique_ptr<CourseListLogic> makeLogic()
    {
        return std::make_unique<CourseListLogic>(
            state,
            [this] {
                // A redraw outside loading is recorded as <loaded> even after an error; the view
                // stored beside it, at the same index, tells the two apart.
                loadingMessages << (state.isLoading() ? state.loadingMessage() : QStringLiteral("<loaded>"));
                views << CourseSectionsBuilder::mainView(state);
            },
            CourseListDependencies{appManager, lastPlayCache, clock});
    }

    void login(const Json &courses) { appManager.setUserData(UserData::fromApiResponse(loginReply(courses))); }
};

} // namespace

class TestCourseListLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userRecordArrivesWhileWaiting_data()
    {
        QTest::addColumn<qint64>("arrivalMs");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("loadedAfter");
        const QStringList tail{"กำลังโหลดรายการคอร์ส...", "กำลังประมวลผล 2 คอร์ส...", "กำลังจัดเรียงคอร์ส...", "<loaded>"};
        // The wait notices the record at its next step, not at the arrival: 50 ms is reported as
        // 0.1 s and 4950 ms as 5.0 s, and both loads are done within 100 ms of the arrival. The
        // progress messages come 2 s apart, so the first row sees none and the second sees two.
        QTest::newRow("right after login") << qint64(50) << QStringList{kWaitingForUser} + tail << "0.1";
        QTest::newRow("after 5 s") << qint64(
            4950) << QStringList{kWaitingForUser, kWaitingForUser + " (2.0s)", kWaitingForUser + " (4.0s)"} + tail
                                   << "5.0";
    }
    void userRecordArrivesWhileWaiting()
    {
        QFETCH(qint64, arrivalMs);
        QFETCH(QStringList, messages);
        QFETCH(QString, loadedAfter);
        Fixture f;
        LogCapture log;
        f.clock.after(arrivalMs, nullptr, [&] { f.login(twoCourses()); });
        auto load = start(f.logic->loadCourseData());
        f.clock.advance(arrivalMs + 100);
        QVERIFY(load.done());
        QCOMPARE(f.loadingMessages, messages);
        QVERIFY(!f.views.contains(MainView::Empty)); // never the empty view in between
        QCOMPARE(f.views.last(), MainView::Sections);
        QCOMPARE(ids(f.state.activeCourses()), (QStringList{"C1", "C2"}));
        QVERIFY(log.has("[DEBUG] ✅ User data loaded after " + loadedAfter + "s"));
        QVERIFY(log.has("[DEBUG] User data found, student ID: std-1001"));
    }

    void userRecordNeverArrives()
    {
        Fixture f;
        LogCapture log;
        auto load = start(f.logic->loadCourseData());
        // Pins the limit to the millisecond: at 29999 ms the load is still waiting, and one more
        // millisecond ends it with an error.
        f.clock.advance(29999);
        QVERIFY(!load.done());
        QVERIFY(f.state.isLoading());
        f.clock.advance(1);
        QVERIFY(load.done());
        QCOMPARE(f.state.errorMessage(), std::optional<QString>("ไม่พบข้อมูลผู้ใช้ กรุณาเข้าสู่ระบบใหม่"));
        QVERIFY(!f.state.isLoading());
        QCOMPARE(f.views.last(), MainView::Error);
        QVERIFY(log.has("[DEBUG] Still waiting for user data... (28.0s)"));
        // Fifteen lines in a wait of 30 s match the pace of one every 2 s seen in the progress
        // messages.
        QCOMPARE(log.lines().filter("[DEBUG] Still waiting for user data").size(), 15);
        QVERIFY(log.has("[DEBUG] ❌ Timeout waiting for user data"));
    }

    void splitsAndSortsTheCourses()
    {
        Fixture f;
        // Either flag is enough to expire a course, given as the number 1 or as true. C5 carries
        // the text "1", which does not count, so it stays active. The play time left is 3600 for
        // all that have data and plays no part in the split.
        f.login({{"C1", courseObject("Expired", {{"expiration_already", 1}})},
                 {"C2", courseObject("Out of time", {{"timesup_already", true}})},
                 {"C3", nullptr}, // no course data: no raw record, active
                 {"C4", courseObject("Active")},
                 {"C5", courseObject("Text flag", {{"expiration_already", "1"}})}});
        const QDateTime now = f.clock.now();
        // The records are saved out of order to show the sorting, newest first: C1 at 1 day, C4 at
        // 3, C5 at 10. C1 is expired and still recent, so the lists overlap and the logged counts
        // add up to 8 for five courses. C2 and C3 have no record and are left out.
        f.lastPlayCache.saveToCache("C4", playedRecord("C4", now.addDays(-3)));
        f.lastPlayCache.saveToCache("C1", playedRecord("C1", now.addDays(-1)));
        f.lastPlayCache.saveToCache("C5", playedRecord("C5", now.addDays(-10)));
        f.lastPlayCache.saveToCache("C9", playedRecord("C9", now)); // not a course of this student
        LogCapture log;
        await(f.logic->loadCourseData());

        QCOMPARE(ids(f.state.activeCourses()), (QStringList{"C3", "C4", "C5"}));
        QCOMPARE(ids(f.state.expiredCourses()), (QStringList{"C1", "C2"}));
        QCOMPARE(ids(f.state.recentCourses()), (QStringList{"C1", "C4", "C5"}));
        QVERIFY(log.has("[DEBUG] Added recent course: C4 (3 days ago)"));
        QVERIFY(log.has("[DEBUG] ✅ Processed 3 active, 2 expired, 3 recent courses"));
        QCOMPARE(f.state.loadingMessage(), QStringLiteral("โหลดเสร็จสิ้น"));
        QVERIFY(!f.state.isLoading());
        QCOMPARE(f.state.activeCourseMaps().size(), 3);
    }

    void loadFailuresAndRetry()
    {
        Fixture f;
        // Here the user is known but has no courses, which ends at once with its own error and not
        // with the wait for a user.
        f.appManager.setUserData(UserData::fromApiResponse(loginReply(Json::object())));
        await(f.logic->loadCourseData());
        QCOMPARE(f.state.errorMessage(), std::optional<QString>("ไม่พบคอร์สในระบบ กรุณาติดต่อผู้ดูแลระบบ"));
        QCOMPARE(f.views.last(), MainView::Error);

        // A retry clears the error and loads.
        f.login(twoCourses());
        await(f.logic->loadCourseData());
        QVERIFY(!f.state.errorMessage());
        QCOMPARE(ids(f.state.activeCourses()), (QStringList{"C1", "C2"}));

        // A course the records cannot describe fails the load; the lists keep what they held.
        f.login({{"C7", courseObject("x", {{"course_name", 5}})}});
        // The number in course_name makes the load fail. The error is set and the earlier courses
        // stay, so the last view is still the sections: courses in hand outrank an error.
        LogCapture log;
        await(f.logic->loadCourseData());
        QVERIFY(f.state.errorMessage() && f.state.errorMessage()->startsWith("เกิดข้อผิดพลาดในการโหลดข้อมูล: "));
        QVERIFY(!f.state.isLoading());
        QCOMPARE(ids(f.state.activeCourses()), (QStringList{"C1", "C2"}));
        QCOMPARE(f.views.last(), MainView::Sections);
        QVERIFY(log.hasPrefix("[DEBUG] Error in _loadCourseData: "));
    }

    void searchAndFilterOnlyStoreAndRedraw()
    {
        Fixture f;
        f.login(twoCourses());
        await(f.logic->loadCourseData());
        // A count taken after the load, so the two calls below must add exactly one redraw each.
        // The narrowing happens later, when build() reads the stored filter and query; the blank
        // after mock is kept in the state and does not count there.
        const int redraws = f.views.size();
        f.logic->updateFilter(QStringLiteral("เคมี"));
        f.logic->updateSearchQuery(QStringLiteral("mock "));
        QCOMPARE(f.views.size(), redraws + 2);
        QCOMPARE(f.state.selectedFilter(), QStringLiteral("เคมี"));
        QCOMPARE(f.state.searchQuery(), QStringLiteral("mock ")); // as typed
        QCOMPARE(f.state.activeCourses().size(), 2);              // the lists are not narrowed
        const CourseSections sections = CourseSectionsBuilder::build(f.state);
        QCOMPARE(sections.activeKinds.size(), 1);
        QCOMPARE(ids(sections.activeKinds.first().courses), QStringList{"C2"});

        // Without a callback of its own the screen binds to the state: a redraw is `changed`.
        CourseListLogic bound(f.state, {}, {f.appManager, f.lastPlayCache, f.clock});
        QSignalSpy redrawn(&f.state, &CourseListState::changed);
        bound.updateSearchQuery(QString());
        QCOMPARE(redrawn.count(), 1);
        bound.dispose();
        bound.updateFilter(QStringLiteral("ทั้งหมด"));
        QCOMPARE(redrawn.count(), 1);
    }

    void courseOpensOnceUntilItsScreenCloses()
    {
        Fixture f;
        QStringList opened;
        QStringList closed;
        // The opener is a coroutine that lasts as long as the lesson screen, here 60 s on the test
        // clock, and the guard is held until it finishes. The strings are taken by value, so the
        // coroutine has its own copies after the sleep.
        f.logic->setCourseOpener([&](QString id, QString name) -> QCoro::Task<> {
            opened << id + "/" + name;
            co_await f.clock.sleep(60000); // the student watches, then goes back
            closed << id;
        });
        LogCapture log;
        const Json course = {{"id", "C1"}, {"name", "Physics"}};
        f.logic->navigateToCourse(course);
        f.logic->navigateToCourse(course);
        // A different course is refused as well: the guard covers navigation as a whole, not one
        // id, so two taps are logged as ignored.
        f.logic->navigateToCourse({{"id", "C2"}, {"name", "Chemistry"}});
        QCOMPARE(opened, QStringList{"C1/Physics"});
        QVERIFY(f.logic->isNavigating());
        QCOMPARE(log.count("[COURSE_LIST] 🚫 Navigation already in progress, ignoring duplicate tap"), 2);

        f.clock.advance(60000);
        QVERIFY(!f.logic->isNavigating());
        QVERIFY(log.has("[COURSE_LIST] 🔙 Returned from course: C1"));
        f.logic->navigateToCourse(course);
        QCOMPARE(opened.size(), 2);

        // The screen may go while a lesson screen is open; that screen still closes normally.
        f.logic.reset();
        // The second opening was still asleep when the logic went away. Its coroutine has to
        // finish on its own, which adds the second C1 to the closed list.
        f.clock.advance(60000);
        QCOMPARE(closed, (QStringList{"C1", "C1"}));
    }

    void courseThatCannotBeOpened_data()
    {
        QTest::addColumn<QByteArray>("course");
        QTest::addColumn<QString>("logLine");
        // A missing field is logged as null and an empty one as nothing after the colon, so the
        // expected line for empty text ends in a blank. The courses travel as JSON bytes and are
        // parsed again in the test.
        QTest::newRow("no id") << json::dumpUtf8({{"name", "Physics"}}) << "[COURSE_LIST] ❌ Invalid course ID: null";
        QTest::newRow("empty id") << json::dumpUtf8({{"id", ""}, {"name", "Physics"}})
                                  << "[COURSE_LIST] ❌ Invalid course ID: ";
        QTest::newRow("no name") << json::dumpUtf8({{"id", "C1"}}) << "[COURSE_LIST] ❌ Invalid course name: null";
        QTest::newRow("empty name") << json::dumpUtf8({{"id", "C1"}, {"name", ""}})
                                    << "[COURSE_LIST] ❌ Invalid course name: ";
    }
    void courseThatCannotBeOpened()
    {
        QFETCH(QByteArray, course);
        QFETCH(QString, logLine);
        Fixture f;
        int opened = 0;
        f.logic->setCourseOpener([&](QString, QString) -> QCoro::Task<> {
            ++opened;
            co_return;
        });
        LogCapture log;
        f.logic->navigateToCourse(*json::parse(course));
        QCOMPARE(opened, 0);
        QVERIFY(!f.logic->isNavigating());
        QVERIFY2(log.has(logLine), qPrintable(log.lines().join('\n')));
    }

    void failedOpeningFreesTheGuard()
    {
        Fixture f;
        LogCapture log;
        QSignalSpy failed(f.logic.get(), &CourseListLogic::courseOpenFailed); // for the screen's message
        const Json course = {{"id", "C1"}, {"name", "Physics"}};
        f.logic->navigateToCourse(course); // no way to open a lesson screen yet
        QVERIFY(!f.logic->isNavigating());
        QVERIFY(log.hasPrefix("[COURSE_LIST] ❌ Navigation error: "));
        QCOMPARE(failed.count(), 1);

        // The co_return is not reached, but it makes the lambda a coroutine. The exception is then
        // kept in the task and comes out when the task is awaited, not from the call itself.
        f.logic->setCourseOpener([](QString, QString) -> QCoro::Task<> {
            throw std::runtime_error("stack is busy");
            co_return;
        });
        f.logic->navigateToCourse(course);
        QVERIFY(!f.logic->isNavigating());
        QVERIFY(log.has("[COURSE_LIST] ❌ Navigation error: stack is busy"));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.last().value(0).toString(), QStringLiteral("stack is busy"));
    }

    void cacheUpdatesRefreshUntilDisposed()
    {
        Fixture f;
        await(f.storage.saveSession("std-1001", "|token-1|"));
        f.login(twoCourses());
        await(f.logic->loadCourseData());
        QVERIFY(f.state.recentCourses().isEmpty());

        f.server.setHandler([&](const TestRequest &request) {
            return TestReply::json(
                {{"AppMessage", "Done!"},
                 {"Data", playedRecord(request.field("course_id").toStdString(), f.clock.now().addDays(-2))}});
        });
        LogCapture log;
        // Started and not awaited, because it also waits on the test clock and would not end
        // before the clock moves. The test first lets the background refresh finish, with one
        // request for each of the two courses, and then advances 2 s to let the start-up complete.
        auto init = start(f.logic->initializeLastPlayCache());
        QVERIFY(waitUntil([&] { return f.server.requestCount() == 2 && !f.lastPlayCache.isUpdating(); }));
        f.clock.advance(2000);
        QVERIFY(waitUntil([&] { return init.done(); }));
        QVERIFY(log.has("[DEBUG] LastPlayCache initialized and background refresh started"));

        const int redraws = f.views.size();
        await(f.lastPlayCache.updateAllCoursesInBackground());
        // The capture has been open since before the start-up, so one line in total means that the
        // first refresh passed without this redraw and the one just awaited caused it.
        QCOMPARE(log.count("[DEBUG] LastPlayCache updated, refreshing UI..."), 1);
        QCOMPARE(ids(f.state.recentCourses()), (QStringList{"C1", "C2"}));
        QVERIFY(f.views.size() > redraws);
        QVERIFY(!f.state.hasLastPlayData()); // the refresh leaves the flag to the screen

        f.logic->dispose();
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QCOMPARE(log.count("[DEBUG] LastPlayCache updated, refreshing UI..."), 1);
    }

    void screenLeavingWhileTheCacheStartsStaysUnsubscribed()
    {
        Fixture f;
        f.login(twoCourses());
        auto init = start(f.logic->initializeLastPlayCache());
        // The start-up is still suspended in its wait here. Once it resumes it must notice the
        // dispose and not subscribe, or a later refresh would redraw a screen that has gone.
        f.logic->dispose();
        f.clock.advance(2000);
        QVERIFY(waitUntil([&] { return init.done(); }));
        LogCapture log;
        await(f.storage.saveSession("std-1001", "|token-1|"));
        f.server.setHandler([](const TestRequest &) {
            return TestReply::json({{"AppMessage", "Done!"}, {"Data", Json::object()}});
        });
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QVERIFY(!log.has("[DEBUG] LastPlayCache updated, refreshing UI..."));
    }

    void redrawsStopWhenTheScreenIsGone()
    {
        Fixture f;
        auto load = start(f.logic->loadCourseData());
        f.clock.advance(2000);
        const int redraws = f.views.size();
        f.logic->dispose();
        f.login(twoCourses());
        // The next step of the wait is enough to find the user and finish the load. From the
        // dispose on, no redraw may be added.
        f.clock.advance(100);
        QVERIFY(load.done());
        QCOMPARE(f.views.size(), redraws);
        QCOMPARE(f.state.activeCourses().size(), 2); // the state is still kept up to date

        // A logic destroyed in the middle of its wait just stops.
        f.appManager.setUserData(UserData::fromApiResponse(loginReply(Json::object())));
        f.logic = f.makeLogic();
        auto second = start(f.logic->loadCourseData());
        Q_UNUSED(second);
        f.logic.reset();
        // Runs through the whole 30 s limit of the wait, so that a step still scheduled would fire
        // now. Nothing is compared: the test passes if nothing touches the destroyed logic.
        f.clock.advance(30000);
    }

    void sessionManagementNeedsAUser()
    {
        Fixture f;
        LogCapture log;
        f.logic->startServerSessionManagement();
        QVERIFY(!CourseListLogic::responseHandlerInitialized());
        QVERIFY(log.lines().isEmpty());
        f.login(twoCourses());
        f.logic->startServerSessionManagement();
        QVERIFY(CourseListLogic::responseHandlerInitialized());
        // A second screen of the same process finds the handover done.
        auto second = f.makeLogic();
        second->startServerSessionManagement();
        QVERIFY(CourseListLogic::responseHandlerInitialized());
        // The flag is per process but the line is written per call, so both calls with a user are
        // counted. The first call, without one, wrote nothing.
        QCOMPARE(log.count("[COURSE_LIST] ✅ Server session management started"), 2);
    }

    void cardReadsTheCachedRecordWhileFresh()
    {
        Fixture f;
        CourseModel course;
        course.id = QStringLiteral("C1");
        course.name = QStringLiteral("Physics");
        LogCapture log;
        QVERIFY(!CourseCardFormat::loadLastPlayData(f.lastPlayCache, course, f.clock.now()));
        QVERIFY(log.has("[CourseCard] 📭 No last play data found for: Physics"));

        f.lastPlayCache.saveToCache("C1", playedRecord("C1", f.clock.now()));
        QVERIFY(CourseCardFormat::loadLastPlayData(f.lastPlayCache, course, f.clock.now()));
        QVERIFY(log.has("[CourseCard] 📦 Loaded last play data from cache for: Physics"));
        QVERIFY(log.hasPrefix("[CourseCard] 🎯 Last play info: {\"hasProgress\":true"));
        // The validity limit is exclusive: a record whose age equals kValidityMs exactly is
        // already too old to be read.
        f.clock.advance(LastPlayCache::kValidityMs);
        QVERIFY(!CourseCardFormat::loadLastPlayData(f.lastPlayCache, course, f.clock.now()));
    }
};

QTEST_GUILESS_MAIN(TestCourseListLogic)
#include "tst_course_list_logic.moc"
