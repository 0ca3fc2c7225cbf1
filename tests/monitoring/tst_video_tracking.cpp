// Playback reports: the PLAYING event each report sends through the sync client, the course
// index it carries, and the reply handed to the response handler.

#include "monitoring/MonitoringFixture.h"
#include "monitoring/VideoTrackingService.h"
#include "support/JsonText.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Adds the service under test to the monitoring fixture. As a member of the derived struct it is
// built after the base members passed to it and destroyed before them.
struct TrackingFixture : MonitoringFixture
{
    using MonitoringFixture::MonitoringFixture;
    VideoTrackingService tracking{appManager, storage, deviceInfo, apiClient, handler};

    void report(qint64 position = 75)
    {
        // Waits for the whole report, so callers can check requests and log lines straight away.
        // Tests that need a report left open call sendPlayingEvent themselves through start().
        await(tracking.sendPlayingEvent(QStringLiteral("CH-1"), QStringLiteral("C1"), position, QStringLiteral("L-1"),
                                        kStudent));
    }
    // Logged in with a record whose course C1 has this entry.
    void logInWithCourse(const Json &entry)
    {
        // Has to come first: the next line dereferences the user record, which exists only after a
        // login. The record is then copied, given the course entry and set again as a whole.
        logIn();
        UserData user = *appManager.userData();
        user.courseData = Json{{"C1", entry}};
        appManager.setUserData(user);
    }
};

// A line the response handler logs for a PLAYING reply. Finding it shows that the reply was handed
// on and not just received.
const QString kAnalysis = QStringLiteral("[ResponseHandler] 📊 === RESPONSE ANALYSIS (PLAYING) ===");

} // namespace

class TestVideoTracking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportSendsTheNineFieldsAndHandsTheReplyOn()
    {
        TrackingFixture f;
        // The index is stored as text here, and the form is expected to carry 3, so this also
        // covers the way from the user record to the request.
        f.logInWithCourse(Json{{"course_index", "3"}});
        f.report(75);

        const QList<TestRequest> sent = f.events(QStringLiteral("PLAYING"));
        QCOMPARE(sent.size(), 1);
        QStringList names;
        for (const auto &[name, value] : sent[0].form())
            names << name;
        // Compared as ordered lists: the seven fields common to all events come first, then lesson
        // and chapter.
        QCOMPARE(names, (QStringList{"student_id", "login_token", "course_index", "course_id", "event_name",
                                     "app_version", "device_info", "lesson_id", "chapter_id"}));
        QCOMPARE(sent[0].field("student_id"), kStudent);
        QCOMPARE(sent[0].field("login_token"), kLoginToken);
        QCOMPARE(sent[0].field("course_index"), QStringLiteral("3"));
        QCOMPARE(sent[0].field("course_id"), QStringLiteral("C1"));
        QCOMPARE(sent[0].field("app_version"), f.deviceInfo.getAppVersion());
        QCOMPARE(sent[0].field("lesson_id"), QStringLiteral("L-1"));
        QCOMPARE(sent[0].field("chapter_id"), QStringLiteral("CH-1"));
        // The position travels as a real number, the length as 0.0.
        const QString info = sent[0].field("device_info");
        // Checked as text because 75 and 75.0 would compare equal as parsed numbers. It also fixes
        // the order of the two keys and that nothing stands between them.
        QVERIFY2(info.contains(QStringLiteral("\"vdo_current_time\":75.0,\"vdo_duration\":0.0")), qPrintable(info));
        // The sync client's own header set: no Accept, no User-Agent.
        QVERIFY(sent[0].header("Accept").isEmpty());

        QVERIFY(f.log.has(kAnalysis));
        QVERIFY(f.log.has(QStringLiteral("[ResponseHandler] ✅ Normal response - session valid")));
        QVERIFY(f.leakedToken().isEmpty());
    }

    // Both JSON columns are given as text and parsed by the test. The rows follow the order of the
    // search: the course's own entry, its raw_course_data, the login reply, and finally the
    // default of 1.
    void courseIndexLookup_data()
    {
        QTest::addColumn<QString>("courseData"); // the record's course data
        QTest::addColumn<QString>("loginReply"); // the login reply the record keeps
        QTest::addColumn<int>("index");
        QTest::newRow("entry: text") << R"({"C1": {"course_index": "3"}})"
                                     << "{}" << 3;
        QTest::newRow("entry: integer") << R"({"C1": {"course_index": 4}})"
                                        << "{}" << 4;
        // A null index counts as missing, so the search goes on to the nested data and finds "5".
        QTest::newRow("raw_course_data when the entry has none")
            << R"({"C1": {"course_index": null, "raw_course_data": {"course_index": "5"}}})"
            << "{}" << 5;
        QTest::newRow("entry before raw_course_data")
            << R"({"C1": {"course_index": 2, "raw_course_data": {"course_index": 5}}})"
            << "{}" << 2;
        // C0 has the wrong id, the bare "C1" is not an object, and "x" is not an integer, so the
        // fourth item gives 6. The later 8 is not reached.
        QTest::newRow("login reply list: first qualifying item")
            << "{}"
            << R"({"Data": [{"course_id": "C0", "course_index": 9}, "C1", {"course_id": "C1", "course_index": "x"},
                  {"course_id": "C1", "course_index": 6}, {"course_id": "C1", "course_index": 8}]})"
            << 6;
        QTest::newRow("login reply object: relation_to_course")
            << "{}"
            << R"({"Data": {"relation_to_course": [{"course_id": "C1", "course_index": "7"}]}})" << 7;
        // A real number is not cut down to 3. It counts as no index, and with nothing else to find
        // the result is 1.
        QTest::newRow("a real is no index") << R"({"C1": {"course_index": 3.5}})"
                                            << "{}" << 1;
        QTest::newRow("text that is no integer") << R"({"C1": {"course_index": "3a"}})"
                                                 << "{}" << 1;
        // The entry is text and not an object, so its kind has to be checked before a key is
        // looked up in it.
        QTest::newRow("entry of another kind") << R"({"C1": "three"})"
                                               << "{}" << 1;
        QTest::newRow("a negative index is none") << R"({"C1": {"course_index": -3}})"
                                                  << "{}" << 1;
        // 2000000000 still fits a 32-bit int, so the limit is a deliberate bound on the index and
        // not just protection against overflow.
        QTest::newRow("an index beyond any account is none") << R"({"C1": {"course_index": "2000000000"}})"
                                                             << "{}" << 1;
        // This is the largest signed 64-bit integer. Cut to 32 bits it would become -1, so the
        // range has to be checked before narrowing. A rejected value does not end the search,
        // which goes on to 5.
        QTest::newRow("out of range falls through to raw_course_data")
            << R"({"C1": {"course_index": 9223372036854775807, "raw_course_data": {"course_index": 5}}})"
            << "{}" << 5;
        QTest::newRow("found nowhere") << R"({"C2": {"course_index": 3}})"
                                       << R"({"Data": [{"course_id": "C2", "course_index": 3}]})" << 1;
    }
    void courseIndexLookup()
    {
        QFETCH(QString, courseData);
        QFETCH(QString, loginReply);
        QFETCH(int, index);
        UserData user;
        user.courseData = parsed(courseData);
        user.rawResponse = parsed(loginReply);
        QCOMPARE(VideoTrackingService::courseIndexIn(&user, QStringLiteral("C1")), index);
        // Without a user record there is nothing to search, and the lookup gives the default
        // instead of dereferencing the null pointer.
        QCOMPARE(VideoTrackingService::courseIndexIn(nullptr, QStringLiteral("C1")), 1);
    }

    void courseFoundNowhereIsReportedWithIndexOne()
    {
        TrackingFixture f;
        f.logIn();
        f.report();
        // value(0) gives an empty request if none was sent, so a missing event fails this
        // comparison instead of reading past the end of the list.
        QCOMPARE(f.events(QStringLiteral("PLAYING")).value(0).field("course_index"), QStringLiteral("1"));
    }

    void withoutLoginTokenNothingIsSent()
    {
        TrackingFixture f;
        // There was no login, so the service finds no token. It must stop before the handler too:
        // a log line from the handler would mean that it had been given a reply to a request never
        // made.
        f.report();
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(!f.log.hasPrefix(QStringLiteral("[ResponseHandler]")));
    }

    void networkFailureOnlyLeavesTheHandlersLines()
    {
        TrackingFixture f;
        f.logIn();
        // The failure reaches the handler as an error reply and must end there. Session, screen
        // and user record stay as they were, so a lost connection during playback does not disturb
        // the student.
        f.syncReply = [](const QString &, const TestRequest &) { return TestReply::reset(); };
        f.report();
        QVERIFY(!f.events(QStringLiteral("PLAYING")).isEmpty()); // the client may try again
        QVERIFY(f.log.has(QStringLiteral("[ResponseHandler] ❌ === RESPONSE ERROR ===")));
        QVERIFY(!f.forceLogout.isProcessing());
        QCOMPARE(f.navigator.rec.depth(), 1);
        QVERIFY(f.navigator.rec.snackBars.empty());
        QVERIFY(f.navigator.rec.dialogs.empty());
        QVERIFY(f.appManager.userData());
    }

    void oneReportOpenAtATime()
    {
        TrackingFixture f;
        f.logIn();
        // The server takes the request but withholds its answer, which keeps the first report open
        // for as long as the test needs.
        f.server.replyWith(TestReply::hold());
        auto first = start(f.tracking.sendPlayingEvent(QStringLiteral("CH-1"), QStringLiteral("C1"), 15,
                                                       QStringLiteral("L-1"), kStudent));
        // The second report must not start until the first has reached the server, or the request
        // count below could be taken too early.
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        // The next tick finds the first still open: skipped, so reports arrive in order.
        await(f.tracking.sendPlayingEvent(QStringLiteral("CH-1"), QStringLiteral("C1"), 30, QStringLiteral("L-1"),
                                          kStudent));
        QVERIFY(f.log.has(
            QStringLiteral("[VideoTracking] ⚠️ Previous report still open - skipping this one (position 30s)")));
        QCOMPARE(f.tracking.reportsInFlight(), 1);
        QCOMPARE(f.events(QStringLiteral("PLAYING")).size(), 1);

        // The open one ends by its deadline, before the next is due; then reports go again.
        f.clock.advance(EnhancedApiClient::kEventTimeoutMs);
        QVERIFY(waitUntil([&] { return first.done(); }));
        QCOMPARE(f.tracking.reportsInFlight(), 0);
        // Replaces the holding reply, which would otherwise keep the next report open as well.
        f.server.replyWith(TestReply::json(Json{{"AppMessage", "Done!"}}));
        f.report(45);
        // The two events are those for positions 15 and 45. The skipped one for 30 is dropped, not
        // queued and sent later.
        QCOMPARE(f.events(QStringLiteral("PLAYING")).size(), 2);
    }

    // A player's open report ends with the player, not at its deadline.
    void aClosedPlayersReportEnds()
    {
        TrackingFixture f;
        f.logIn();
        f.server.replyWith(TestReply::hold());
        // A plain QObject is enough to play the part of the player: the report is bound to the
        // lifetime of the object passed as its last argument.
        auto player = std::make_unique<QObject>();
        auto open = start(f.tracking.sendPlayingEvent(QStringLiteral("CH-1"), QStringLiteral("C1"), 15,
                                                      QStringLiteral("L-1"), kStudent, player.get()));
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        player.reset();
        QVERIFY(waitUntil([&] { return open.done(); })); // no time passes on the clock
        QCOMPARE(f.tracking.reportsInFlight(), 0);
        // The HTTP request itself has to end too, not just the service's own count of open
        // reports.
        QCOMPARE(f.http.requestsInFlight(), 0);
    }

    // A reply that arrives after the student has moved on to another course.
    void lateReplyForTheCourseLeft_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("logsOut");
        QTest::newRow("TIMES_UP command") << R"({"AppMessage": "Done!", "AppProcess": "TIMES_UP"})" << false;
        QTest::newRow("EXPIRED command") << R"({"AppMessage": "Done!", "AppProcess": "EXPIRED"})" << false;
        // One row marks the quota with the number 1 and the next marks expiry with true. Both must
        // be recognised, since the test expects a log line saying that the finding was ignored.
        QTest::newRow("quota spent in the course data")
            << R"({"AppMessage": "Done!", "Data": [{"course_id": "C1", "timesup_already": 1}]})" << false;
        QTest::newRow("expiry in the course data")
            << R"({"AppMessage": "Done!", "Data": [{"course_id": "C1", "expiration_already": true}]})" << false;
        // A login elsewhere ends the session whatever plays.
        QTest::newRow("LOGOUT command") << R"({"AppMessage": "Done!", "AppProcess": "LOGOUT"})" << true;
        // There is no command in this reply, so the logout has to follow from the account value in
        // the course data alone.
        QTest::newRow("token mismatch")
            << R"({"AppMessage": "Done!", "Data": [{"course_id": "C1", "student_account_encrypted_2_password": "|0therDev1ce|"}]})"
            << true;
    }
    void lateReplyForTheCourseLeft()
    {
        QFETCH(QString, reply);
        QFETCH(bool, logsOut);
        TrackingFixture f;
        f.logIn();
        // The heartbeat's course info says which course is playing. It names C1 while the report
        // is sent and C2 by the time the reply arrives, and that difference makes the reply late.
        f.heartbeat.updateCourseInfo(QStringLiteral("CH-1"), QStringLiteral("C1"), 1, QStringLiteral("L-1"));
        await(f.heartbeat.startHeartbeat());
        QVERIFY(f.heartbeat.isActive());
        f.navigator.push(Screen::Lesson);
        f.server.replyWith(TestReply::hold());
        auto sent = start(f.tracking.sendPlayingEvent(QStringLiteral("CH-1"), QStringLiteral("C1"), 15,
                                                      QStringLiteral("L-1"), kStudent));
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));

        // Another course's chapter opens; then the first course's reply comes.
        f.heartbeat.updateCourseInfo(QStringLiteral("CH-9"), QStringLiteral("C2"), 2, QStringLiteral("L-9"));
        const Json body = parsed(reply);
        f.server.releaseHeld([&](const TestRequest &) { return TestReply::json(body); });
        QVERIFY(waitUntil([&] { return sent.done(); }));
        // Advancing and draining twice also reaches timers that are started only by work from the
        // first round, so a delayed dialog or screen change cannot slip past the checks.
        f.clock.advance(3000);
        VirtualClock::drain();
        f.clock.advance(3000);
        VirtualClock::drain();

        if (logsOut) {
            QVERIFY(waitUntil([&] { return f.onWelcomeOnly(); }));
            return;
        }
        // The middle of the line differs from row to row, so only its start and the ending that
        // names the course are compared.
        QVERIFY(std::any_of(f.log.lines().begin(), f.log.lines().end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("[ResponseHandler] ⚠️ "))
                   && line.endsWith(QLatin1String(" for course C1, which no longer plays - ignored"));
        }));
        QCOMPARE(f.navigator.rec.topKind(), Screen::Lesson); // still where the student is
        QVERIFY(f.navigator.rec.dialogs.empty());
        QVERIFY(f.navigator.rec.snackBars.empty());
        // The heartbeat now belongs to C2, so a late finding about C1 must not stop it.
        QVERIFY(f.heartbeat.isActive());
        QVERIFY(f.appManager.userData());
    }
};

QTEST_GUILESS_MAIN(TestVideoTracking)
#include "tst_video_tracking.moc"
