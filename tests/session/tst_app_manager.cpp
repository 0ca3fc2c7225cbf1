/*
 * Checks how AppManager moves a session from login to logout and what it takes along: the stored
 * credentials, the user record, the signals and the two caches. Setting a record starts the resume
 * cache; logging out empties the store, drops the record and leaves both caches empty and idle.
 * The central case lets replies for one student arrive after another has logged in, where they
 * must not end up in any cache. The fixture is used with its defaults, under which the caches
 * react to the session by themselves.
 */
#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// C1 has no lessons here, so the resume cache starts but finds no chapter to ask about, and tests
// that count requests are not disturbed.
Json loginReply(const std::string &studentId = "std-1001", const std::string &token = "|token-1|")
{
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", studentId},
              {"login_token", token},
              {"relation_to_course", {"C1"}},
              {"list_course_lesson_chapter",
               {{"C1",
                 {{"course_id", "C1"},
                  {"course_name", "Course"},
                  {"course_index", 1},
                  {"list_lesson_chapter", Json::object()}}}}}}}};
}

// The same with one lesson of one chapter, so the resume cache has something to ask for.
Json loginReplyWithChapter(const std::string &studentId, const std::string &token)
{
    Json reply = loginReply(studentId, token);
    reply["Data"]["list_course_lesson_chapter"]["C1"]["list_lesson_chapter"] = {
        {"L1", {{"lesson_name", "บท"}, {"list_chapter", {{"CH1", {{"chapter_name", "ตอน"}}}}}}}};
    return reply;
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
        QVERIFY(f.resumeCache.isRunning());
        QVERIFY(log.has("[DEBUG] AppManager: Starting Resume Cache Manager..."));
    }

    void logoutClearsStoreRecordAndCaches()
    {
        Fixture f;
        await(f.storage.saveSession("std-1001", "|token-1|"));
        f.appManager.setUserData(UserData::fromApiResponse(loginReply()));
        // The entry is put in by hand so that the logout has something to clear; an empty cache
        // would prove nothing.
        f.lastPlayCache.saveToCache("C1", {{"course_id", "C1"}, {"start_datetime", "2026-01-15 09:00:00"}});
        LogCapture log;
        await(f.appManager.logout());

        QVERIFY(!f.appManager.userData());
        QVERIFY(f.store.entries().isEmpty());
        QVERIFY(!f.resumeCache.isRunning());
        // A second student on this app must not see the first one's last play.
        QCOMPARE(f.lastPlayCache.size(), 0);
        // The list of recent courses is built from the same cache, so it has to be empty as well.
        QCOMPARE(f.lastPlayCache.getRecentCoursesFromCache().size(), 0u);
        QVERIFY(log.has("[DEBUG] AppManager.logout() - ✅ Session data cleared from storage"));
        QVERIFY(log.has("[DEBUG] AppManager: Stopping Resume Cache Manager..."));
        QVERIFY(log.has("[DEBUG] AppManager.logout() - User data cleared and heartbeat stopped."));
        QVERIFY(log.lineWithSecret({"|token-1|"}).isEmpty());
    }

    void repliesForTheStudentWhoLoggedOutAreDropped()
    {
        Fixture f;
        // The first student's LAST_PLAY replies are held until after the logout; the second
        // student has no last play.
        f.server.setHandler([](const TestRequest &request) {
            // The login token tells the students apart: requests with the first one are held, and
            // others are answered at once with an empty Data.
            if (request.field("login_token") == QStringLiteral("|token-1|"))
                return TestReply::hold();
            return TestReply::json({{"AppMessage", "Done!"}, {"Data", Json::object()}});
        });
        await(f.storage.saveSession("std-1001", "|token-1|"));
        f.appManager.setUserData(UserData::fromApiResponse(loginReplyWithChapter("std-1001", "|token-1|")));
        start(f.lastPlayCache.updateAllCoursesInBackground()); // with the resume refresh: two requests held
        // Both requests must be under way before the logout, since the test is about replies that
        // arrive too late and not about requests that were never sent.
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 2; }));
        await(f.appManager.logout());

        LogCapture log;
        await(f.storage.saveSession("std-2002", "|token-2|"));
        f.appManager.setUserData(UserData::fromApiResponse(loginReplyWithChapter("std-2002", "|token-2|")));
        const QString noRecord =
            QStringLiteral("[LastPlay] ℹ️ No last play data available (Data is empty or not a Map)");
        QVERIFY(waitUntil([&] { return log.count(noRecord) == 1; })); // the resume refresh's answer
        // The resume refresh pauses after its request; moving the clock lets it finish.
        f.clock.advance(ResumeCacheManager::kRequestPauseMs);
        // The new student's first pass runs at once, not skipped behind the old one.
        await(f.lastPlayCache.updateAllCoursesInBackground());
        QVERIFY(log.has("[LastPlay] ✅ Background update completed for 1 courses"));
        // Two requests are still held for the first student and two were answered for the second.
        QCOMPARE(f.server.requestCount(), 4);

        // Now the late replies go out, each with a complete record that would be worth storing if
        // the session were still the same.
        f.server.releaseHeld([](const TestRequest &request) {
            return TestReply::json({{"AppMessage", "Done!"},
                                    {"Data",
                                     {{"course_id", json::str(request.field("course_id"))},
                                      {"chapter_id", "CH1"},
                                      {"start_datetime", "2026-01-15 09:00:00"}}}});
        });
        // Both replies are accepted by the API and logged as retrieved, so it is left to the
        // caches to notice that the session has changed and drop them.
        QVERIFY(waitUntil([&] { return log.count("[LastPlay] ✅ Last play data retrieved:") == 2; }));
        f.clock.advance(ResumeCacheManager::kRequestPauseMs);

        // The second student's answers held no data, so any entry found here could only come from
        // the first student.
        QCOMPARE(f.lastPlayCache.size(), 0);
        QVERIFY(f.resumeCache.cache().empty());
        const auto stored = f.preferences.value(ResumeCacheManager::kStorageKey);
        // Either nothing was written or what was written is an empty object; both mean that no old
        // entry reached the preferences.
        QVERIFY(!stored || json::parseObject(stored->toUtf8()) == Json::object());
        int oldToken = 0;
        for (const TestRequest &request : f.server.requests())
            oldToken += request.field("login_token") == QStringLiteral("|token-1|");
        QCOMPARE(oldToken, 2); // nothing more was sent with the old token
        QCOMPARE(f.server.requestCount(), 4);
    }

    // What follows the session is wired to these: the caches stop on loggedOut while the
    // record is still there, and a record of the session already held is no new login.
    void signalsFollowTheSession()
    {
        Fixture f;
        QStringList seen;
        // The suffix records whether the user data is present at the moment a signal arrives,
        // which makes the order of the steps visible and not just the order of the signals.
        const auto record = [&] { return f.appManager.userData() ? QStringLiteral(" (record)") : QString(); };
        connect(&f.appManager, &AppManager::loggedIn, this, [&] { seen << "loggedIn" + record(); });
        connect(&f.appManager, &AppManager::userDataChanged, this, [&] { seen << "userDataChanged" + record(); });
        // Qt calls slots in the order they were connected. The caches were connected first, by the
        // fixture, so they have already stopped when this one looks.
        connect(&f.appManager, &AppManager::loggedOut, this,
                [&] { seen << "loggedOut" + record() + (f.resumeCache.isRunning() ? " running" : " stopped"); });

        // Setting the session alone reports a login before there is a record. The record that
        // follows has the same credentials, so it brings userDataChanged but no second loggedIn.
        f.appManager.setSession({"std-1001", "|token-1|"});
        QCOMPARE(f.appManager.session(), std::optional<SessionCredentials>({"std-1001", "|token-1|"}));
        f.appManager.setUserData(UserData::fromApiResponse(loginReply()));
        await(f.appManager.logout());
        QVERIFY(!f.appManager.session());
        // Without a setSession() call before it, the session is taken from the record, so this one
        // call both logs in and changes the data.
        f.appManager.setUserData(UserData::fromApiResponse(loginReply("std-2002", "|token-2|")));
        QCOMPARE(f.appManager.session(), std::optional<SessionCredentials>({"std-2002", "|token-2|"}));

        // During loggedOut the record can still be read; the bare userDataChanged after it marks
        // its removal. In the second login the record is in place before loggedIn is sent.
        QCOMPARE(seen, QStringList({"loggedIn", "userDataChanged (record)", "loggedOut (record) stopped",
                                    "userDataChanged", "loggedIn (record)", "userDataChanged (record)"}));
    }

    void logoutWithoutARecordStillEmptiesTheStore()
    {
        Fixture f;
        // Credentials are in the store but no record is set, so the logout logs that it skips the
        // server and sends no request, yet still clears the store.
        await(f.storage.saveSession("std-1001", "|token-1|"));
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
        // From here on removals from the store fail. The logout must still drop the record and
        // stop the cache, so that the app does not stay logged in because of a storage error.
        f.store.setFailure(MemorySecureStore::Removes);
        await(f.appManager.logout());
        QVERIFY(!f.appManager.userData());
        QVERIFY(!f.resumeCache.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestAppManager)
#include "tst_app_manager.moc"
