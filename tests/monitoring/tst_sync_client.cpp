// The sync client's command handling, the LOGOUT helper, and the user logout that sends it.

#include "monitoring/MonitoringFixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// A discarded value is neither null nor any other JSON kind, so the "absent" row stays apart from
// the "null" row, which uses a default-constructed Json.
const Json kAbsent = Json(Json::value_t::discarded);

// Only hands on the task that the client returns, so callers have to await it and keep the fixture
// alive until it ends. The course index is 2, unlike the 1 of a logout event, so a test can tell
// which of the two a form came from.
QCoro::Task<Json> sendPlaying(MonitoringFixture &f)
{
    return f.apiClient.sync(QStringLiteral("CH-1"), QStringLiteral("C-1"), 2, f.deviceInfo.getDeviceInfo(),
                            f.deviceInfo.getAppVersion(), QStringLiteral("PLAYING"), QStringLiteral("L-1"), kLoginToken,
                            kStudent);
}
// Logged in on a screen above the course list, a playback report answered with this
// command ("<absent>" and "<null>" stand for those values).
Json playingAnsweredWith(MonitoringFixture &f, const QString &command)
{
    f.logIn();
    // Gives both outcomes something to show: a command that acts must remove this screen, an
    // ignored one must leave it on top.
    f.navigator.push(Screen::Terms);
    const Json process = command == QLatin1String("<absent>") ? kAbsent
                         : command == QLatin1String("<null>") ? Json()
                                                              : Json(json::str(command));
    // The command is captured by value because the fixture keeps this handler after the function's
    // locals are gone.
    f.syncReply = [process](const QString &, const TestRequest &) { return commandReply(process); };
    return await(sendPlaying(f));
}
} // namespace

// Each test builds its own fixture, so the login, the canned replies and the recorded requests
// belong to one test or one data row. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestSyncClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Commands are matched exactly: only "LOGOUT", "TIMES_UP" and "EXPIRED" as sent act.
    void logoutCommandLogsOut()
    {
        MonitoringFixture f;
        const Json reply = playingAnsweredWith(f, QStringLiteral("LOGOUT"));
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Done!"));
        // The reply can be back before the forced logout has become active, so this polls instead
        // of checking once.
        QVERIFY(waitUntil([&] { return f.forceLogout.globalActive(); }));
        QVERIFY(!await(f.storage.getSessionData()).loginToken); // cleared before the logout starts
        QCOMPARE(f.navigator.rec.snackBars.at(0).text, QStringLiteral("มีการเข้าสู่ระบบบนอุปกรณ์อื่น"));
        // The cleared token and the snack bar are checked before the clock moves. The welcome
        // screen and the removed user data are awaited only after it has moved.
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly() && !f.appManager.userData(); }));
        QVERIFY(f.leakedToken().isEmpty());
    }

    void courseCommandsReturnToTheCourseList_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("TIMES_UP") << "TIMES_UP" << QStringLiteral("⏰ หมดเวลาเรียน");
        QTest::newRow("EXPIRED") << "EXPIRED" << QStringLiteral("📅 คอร์สหมดอายุ");
    }
    void courseCommandsReturnToTheCourseList()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        MonitoringFixture f;
        const Json reply = playingAnsweredWith(f, command);
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Done!"));
        // These commands show up in isProcessing(), and the user record is still there at the end:
        // the student is moved to the course list but not logged out.
        QVERIFY(f.forceLogout.isProcessing());
        QCOMPARE(f.navigator.rec.snackBars.at(0).title, title);
        QCOMPARE(f.navigator.rec.snackBars.at(0).background, ForceLogoutService::kOrange);
        f.clock.advance(1000);
        QVERIFY(f.navigator.rec.topKind() == Screen::CourseList);
        // Depth 1 proves that the Terms screen was removed, not merely covered by a second course
        // list.
        QCOMPARE(f.navigator.rec.depth(), 1);
        QVERIFY(f.appManager.userData());
        QVERIFY(f.leakedToken().isEmpty());
    }

    void otherCommandsAreIgnored_data()
    {
        QTest::addColumn<QString>("command"); // "<absent>" and "<null>" stand for those values
        QTest::newRow("lower case") << "logout";
        QTest::newRow("spaces") << " LOGOUT ";
        QTest::newRow("times_up") << "times_up";
        QTest::newRow("empty") << "";
        QTest::newRow("absent") << "<absent>";
        QTest::newRow("null") << "<null>";
    }
    void otherCommandsAreIgnored()
    {
        QFETCH(QString, command);
        MonitoringFixture f;
        const Json reply = playingAnsweredWith(f, command);
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Done!"));
        VirtualClock::drain();
        // Waits far longer than the 300 and 1000 that the acting commands get in the tests above,
        // so a delayed reaction to an ignored command would show up in the checks that follow.
        f.clock.advance(6000);
        QVERIFY(f.navigator.rec.snackBars.empty());
        QVERIFY(f.navigator.rec.topKind() == Screen::Terms);
        // A LOGOUT command clears the stored token before anything else, so a token still present
        // shows that not even the first step ran.
        QVERIFY(await(f.storage.getSessionData()).loginToken);
        QVERIFY(f.leakedToken().isEmpty());
    }

    void eventFormAndHeaders()
    {
        MonitoringFixture f;
        // No login comes first: token and student are passed as arguments, and the event goes out
        // without a user record. The false marks a logout event that the user did not ask for.
        const Json reply = await(f.apiHelper.syncLogout(false, kLoginToken, kStudent));
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Done!"));
        QCOMPARE(f.server.requestCount(), 1);
        const TestRequest &r = f.server.requests().at(0);
        QVERIFY(r.path.contains(f.deviceInfo.getAppVersion().toUtf8()));
        // Lists compare element by element, so this fixes the order of the fields as well as their
        // names.
        QCOMPARE(FormEncoding::names(r.form()), (QStringList{"student_id", "login_token", "course_index", "course_id",
                                                             "event_name", "app_version", "device_info"}));
        QCOMPARE(r.field("login_token"), kLoginToken);
        // The helper is given no course, so index 1 and the id "logout" are the constants it fills
        // in itself.
        QCOMPARE(r.field("course_index"), QStringLiteral("1"));
        QCOMPARE(r.field("course_id"), QStringLiteral("logout"));
        QCOMPARE(r.field("event_name"), QStringLiteral("LOGOUT"));
        // The device info is a JSON object written as text inside a single form field. Only its
        // being parseable is checked, not its content.
        QVERIFY(json::parseObject(r.field("device_info").toUtf8()));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

        // Lesson and chapter go last, when given.
        await(sendPlaying(f));
        // Request 0 was the logout above, so this is request 1. Skipping the seven fields common
        // to both events leaves just the two optional ones, in order.
        QCOMPARE(FormEncoding::names(f.server.requests().at(1).form()).mid(7),
                 (QStringList{"lesson_id", "chapter_id"}));
        QCOMPARE(f.server.requests().at(1).field("course_index"), QStringLiteral("2"));
    }

    void userLogoutConfirmationIsNotAForcedLogout()
    {
        MonitoringFixture f;
        f.logIn();
        f.syncReply = [&](const QString &, const TestRequest &) { return commandReply("LOGOUT"); };
        // Passing true sets the pending flag. The "LOGOUT" in the reply then counts as the
        // confirmation and uses the flag up, which is why the same reply to the second call below
        // does force a logout.
        await(f.apiHelper.syncLogout(true, kLoginToken, kStudent));
        VirtualClock::drain();
        QVERIFY(!f.apiClient.userLogoutPending());
        QVERIFY(!f.forceLogout.globalActive());
        QVERIFY(f.navigator.rec.snackBars.empty());

        // A heartbeat stop's LOGOUT answered with "LOGOUT" is a forced logout.
        await(f.apiHelper.syncLogout(false, kLoginToken, kStudent));
        QVERIFY(waitUntil([&] { return f.forceLogout.globalActive(); }));
    }

    void unansweredUserLogoutSwallowsTheNextLogoutCommand()
    {
        MonitoringFixture f;
        f.logIn();
        // With no command in the reply, the pending flag stays set. It is not tied to its own
        // request: the next "LOGOUT", here in answer to a PLAYING event, clears it and has no
        // other effect.
        await(f.apiHelper.syncLogout(true, kLoginToken, kStudent)); // answered without a command
        QVERIFY(f.apiClient.userLogoutPending());
        f.syncReply = [&](const QString &, const TestRequest &) { return commandReply("LOGOUT"); };
        await(sendPlaying(f));
        VirtualClock::drain();
        QVERIFY(!f.apiClient.userLogoutPending());
        QVERIFY(!f.forceLogout.globalActive());
    }

    void nothingIsSentDuringAForcedLogout()
    {
        MonitoringFixture f;
        // Started without being awaited, so the forced logout is still under way when the next
        // call is made.
        start(f.forceLogout.forceLogoutImmediate());
        const Json reply = await(f.apiHelper.syncLogout(true, kLoginToken, kStudent));
        QCOMPARE(json::text(reply["error"]), QStringLiteral("Force logout active - API call aborted"));
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Error!"));
        QCOMPARE(f.server.requestCount(), 0);
        // An aborted call must not leave the flag set although it was made with true, or the flag
        // would swallow a later genuine "LOGOUT" command.
        QVERIFY(!f.apiClient.userLogoutPending());
    }

    void failuresBecomeErrorMaps_data()
    {
        // 0: 503 with a command in the body, 1: connection reset, 2: not an object,
        // 3: 307 to a place whose reply carries a command, 4: 503 without a reason phrase (as over HTTP/2)
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("errorPrefix");
        QTest::newRow("503") << 0 << QStringLiteral("HTTP 503: Service Unavailable");
        QTest::newRow("reset") << 1 << QStringLiteral("Network error: ");
        QTest::newRow("array body") << 2 << QStringLiteral("Network error: ");
        QTest::newRow("307 is not followed") << 3 << QStringLiteral("HTTP 307: Temporary Redirect");
        QTest::newRow("503 without reason phrase") << 4 << QStringLiteral("HTTP 503: Service Unavailable");
    }
    void failuresBecomeErrorMaps()
    {
        QFETCH(int, kind);
        QFETCH(QString, errorPrefix);
        MonitoringFixture f;
        f.logIn();
        f.syncReply = [&](const QString &, const TestRequest &request) {
            // The body carries a command on purpose: with an error status it must not be acted on,
            // which the last check confirms.
            if (kind == 0)
                return TestReply::json({{"AppProcess", "LOGOUT"}}, 503, "Service Unavailable");
            if (kind == 1)
                return TestReply::reset();
            // The "/elsewhere" reply is reached only if the client follows the redirect. That
            // would raise the request count to 2 and deliver a "LOGOUT", so either check at the
            // end would catch it.
            if (kind == 3)
                return request.path == "/elsewhere"
                           ? commandReply("LOGOUT")
                           : TestReply::redirect(307, "Temporary Redirect", f.server.origin().toUtf8() + "/elsewhere");
            // The reason phrase on the wire is empty, yet the expected error still reads "Service
            // Unavailable", so the text has to come from the status code.
            if (kind == 4)
                return TestReply::json({{"AppMessage", "Done!"}}, 503, "");
            // Valid JSON but an array, so parsing succeeds and the reply is still refused for not
            // being an object.
            return TestReply::text("[1,2]");
        };
        const Json reply = await(sendPlaying(f));
        if (kind == 3)
            QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Error!"));
        // Compares only the start, because network errors go on with details that the rows leave
        // open.
        QVERIFY2(json::text(reply["error"]).startsWith(errorPrefix), qPrintable(json::text(reply["error"])));
        VirtualClock::drain();
        QVERIFY(!f.forceLogout.globalActive());
    }

    void replyIsDecodedWithItsDeclaredCharset()
    {
        MonitoringFixture f;
        f.syncReply = [&](const QString &, const TestRequest &) {
            // The byte 0xE9 is "é" in ISO-8859-1 but is not valid UTF-8 before a quote mark, so
            // "café" comes out only if the declared charset is used. It sits in an ordinary
            // literal because raw strings do not interpret escapes.
            TestReply reply = TestReply::text(QByteArray(R"({"AppMessage":"Done!","ToastMessage":"caf)"
                                                         "\xe9"
                                                         R"("})"));
            reply.contentType = "application/json; charset=ISO-8859-1";
            return reply;
        };
        const Json reply = await(sendPlaying(f));
        QCOMPARE(json::text(reply["AppMessage"]), QStringLiteral("Done!"));
        QCOMPARE(json::text(reply["ToastMessage"]), QString::fromUtf8("café"));
    }

    void userLogoutSendsLogoutEventAndStopsHeartbeat()
    {
        MonitoringFixture f;
        f.logIn();
        f.syncReply = [&](const QString &, const TestRequest &) { return commandReply("LOGOUT"); };
        await(f.heartbeat.startHeartbeat());
        QVERIFY(f.heartbeat.isActive());

        await(f.appManager.logout());
        // Lets work that is still queued finish, so that a second LOGOUT sent by the stopping
        // heartbeat would be counted below.
        VirtualClock::drain();
        const auto logouts = f.events(QStringLiteral("LOGOUT"));
        QCOMPARE(logouts.size(), 1); // the heartbeat stop adds none
        // The event carries the full credentials although logout wipes them, so they have to be
        // read before the session data is cleared.
        QCOMPARE(logouts[0].field("login_token"), kLoginToken);
        QCOMPARE(logouts[0].field("student_id"), kStudent);
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(!f.appManager.userData());
        QVERIFY(!await(f.storage.getSessionData()).studentId);
        QVERIFY(!f.forceLogout.globalActive()); // the confirming "LOGOUT" is no forced logout
        QVERIFY(f.navigator.rec.snackBars.empty());
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] AppManager.logout() - Sending LOGOUT event to server...")));
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] AppManager.logout() - ✅ LOGOUT event sent successfully")));
        QVERIFY(f.log.has(QStringLiteral("[SimpleHeartbeat] ⏹️ Stopping heartbeat (user_logout_completed)")));
        QVERIFY(f.leakedToken().isEmpty());
    }

    void userLogoutFinishesWhenServerUnreachable()
    {
        MonitoringFixture f;
        f.logIn();
        // Every attempt fails with a reset connection. Logout must still clear the record and the
        // stored token, or a student without a network could not log out.
        f.syncReply = [&](const QString &, const TestRequest &) { return TestReply::reset(); };
        await(f.appManager.logout());
        QVERIFY(!f.appManager.userData());
        QVERIFY(!await(f.storage.getSessionData()).loginToken);
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] AppManager.logout() - User data cleared and heartbeat stopped.")));
    }

    void logoutWithoutRecordSendsNothing()
    {
        MonitoringFixture f;
        await(f.appManager.logout());
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(f.log.has(
            QStringLiteral("[DEBUG] AppManager.logout() - ⚠️ No valid session data, skipping server logout")));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSyncClient)
#include "tst_sync_client.moc"
