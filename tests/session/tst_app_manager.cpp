#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
Json loginReply()
{
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", "std-1001"},
              {"login_token", "|token-1|"},
              {"relation_to_course", {"C1"}},
              {"list_course_lesson_chapter",
               {{"C1", {{"course_id", "C1"}, {"course_name", "Course"}, {"course_index", 1}, {"list_lesson_chapter", Json::object()}}}}}}}};
}

using Fixture = SessionFixture;
} // namespace

class TestAppManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settingTheRecordStartsTheResumeCache()
    {
        Fixture f;
        LogCapture log;
        f.appManager.setUserData(UserData::fromApiResponse(loginReply()));
        QVERIFY(f.appManager.userData());
        QCOMPARE(f.appManager.userData()->studentId, QStringLiteral("std-1001"));
        QVERIFY(f.resume.isRunning());
        QVERIFY(log.has("[DEBUG] AppManager: Starting Resume Cache Manager..."));
    }

    void logoutClearsStoreRecordAndCaches()
    {
        Fixture f;
        await(f.secure.saveSession("std-1001", "|token-1|"));
        f.appManager.setUserData(UserData::fromApiResponse(loginReply()));
        f.cache.saveToCache("C1", {{"course_id", "C1"}, {"start_datetime", "2026-01-15 09:00:00"}});
        LogCapture log;
        await(f.appManager.logout());

        QVERIFY(!f.appManager.userData());
        QVERIFY(f.store.entries().isEmpty());
        QVERIFY(!f.resume.isRunning());
        // A second student on this app must not see the first one's last play.
        QCOMPARE(f.cache.size(), 0);
        QCOMPARE(f.cache.getRecentCoursesFromCache().size(), 0u);
        QVERIFY(log.has("[DEBUG] AppManager.logout() - ✅ Session data cleared from storage"));
        QVERIFY(log.has("[DEBUG] AppManager: Stopping Resume Cache Manager..."));
        QVERIFY(log.has("[DEBUG] AppManager.logout() - User data cleared and heartbeat stopped."));
        QVERIFY(log.lineWithSecret({"|token-1|"}).isEmpty());
    }

    void logoutWithoutARecordStillEmptiesTheStore()
    {
        Fixture f;
        await(f.secure.saveSession("std-1001", "|token-1|"));
        LogCapture log;
        await(f.appManager.logout());
        QVERIFY(log.has("[DEBUG] AppManager.logout() - ⚠️ No valid session data, skipping server logout"));
        QVERIFY(f.store.entries().isEmpty());
        QCOMPARE(f.server.requestCount(), 0);
    }

    void logoutGoesOnWhenTheStoreFails()
    {
        Fixture f;
        f.appManager.setUserData(UserData::fromApiResponse(loginReply()));
        f.store.setFailure(MemorySecureStore::Removes);
        await(f.appManager.logout());
        QVERIFY(!f.appManager.userData());
        QVERIFY(!f.resume.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestAppManager)
#include "tst_app_manager.moc"
