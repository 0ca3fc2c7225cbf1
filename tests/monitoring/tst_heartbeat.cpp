// The heartbeat's timing, sends and commands, and the handling of playback-report replies,
// in virtual time against the local test server.

#include "catalogue/CourseCardFormat.h"
#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListState.h"
#include "monitoring/MonitoringFixture.h"
#include "resume/LastPlayAPI.h"
#include "resume/LastPlayCache.h"
#include "support/JsonText.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// Drives the heartbeat service, and the handler that reads playback-report replies, through a
// fixture with a local test server and a clock that moves when a test advances it. The helpers
// below bring a fixture to a starting point: logged in, a course playing, callbacks attached, a
// reply prepared. A test then sends a beat or hands over a reply, advances the clock to the moment
// of interest and checks the recorded requests, log lines, snack bars, dialogs and screens.
// Network traffic runs in real time, so its effects are polled with waitUntil, while pauses and
// periods are stepped exactly. The order matters throughout: log in before starting the service,
// and set the course before expecting a beat.
const Json kAbsent = Json(Json::value_t::discarded);

// Login comes first because a start without a stored session leaves the service inactive, and the
// course info is needed because a beat without it is skipped. On a fresh fixture this leaves the
// service active but with no timer and nothing sent, so the requests a test counts later are its
// own.
void playingCourse(MonitoringFixture &f)
{
    f.logIn();
    await(f.heartbeat.startHeartbeat());
    f.heartbeat.updateCourseInfo(QStringLiteral("CH-1"), QStringLiteral("C-1"), 3, QStringLiteral("L-1"));
}

// The course list's callbacks.
void initializeHandler(MonitoringFixture &f)
{
    // Both callbacks hold the fixture by reference, so they may be called only while it lives. The
    // first leads to the forced logout and the second to the toast display.
    f.handler.initialize([&f](const QString &message) { f.forceLogout.forceLogoutImmediate(message); },
                         [&f](const QString &type, const QString &message) { f.navigation.showToast(type, message); });
}

// The two flags are taken as Json rather than bool so that a caller chooses how the reply writes
// them. The default token equals the login token, so a record built without one causes no token
// mismatch.
Json courseItem(const char *id, const Json &expired, const Json &timesUp, const QString &token = kLoginToken)
{
    return {{"course_id", id},
            {"course_index", 1},
            {"expiration_already", expired},
            {"timesup_already", timesUp},
            {"course_play_left", 100},
            {"student_account_encrypted_2_password", json::str(token)}};
}

// The smallest reply the response handler accepts as a success. Tests add keys such as AppProcess
// or the interval fields to the returned object; with the default empty Data there is no course
// record to judge.
Json doneReply(Json data = Json::array())
{
    return {{"AppMessage", "Done!"}, {"ServerClockString", "2026-01-15 10:00:00"}, {"Data", std::move(data)}};
}

// A course playing on a screen above the course list, and one beat whose reply carries this
// command (the LOGOUT acknowledgement is answered with "LOGOUT").
void beatAnsweredWith(MonitoringFixture &f, const QString &command)
{
    // The command is captured by value because the reply function stays in the fixture after this
    // helper returns. A LOGOUT event gets its own answer whatever the command under test is.
    f.syncReply = [command](const QString &event, const TestRequest &) {
        return commandReply(event == QLatin1String("LOGOUT") ? Json("LOGOUT") : Json(json::str(command)));
    };
    playingCourse(f);
    // The extra screen makes a return to the course list visible: the top screen has to change for
    // such a test to pass.
    f.navigator.push(Screen::Terms);
    await(f.heartbeat.forceSendHeartbeat());
}

// A playback-report reply with this command (and these toast keys) handed to the response
// handler, on a screen above the course list.
StartedVoid handleCommand(MonitoringFixture &f, const QString &command, const QByteArray &toast = "{}")
{
    // The handler is given its callbacks and a stored previous server token before the reply
    // arrives. The token is there so that a test can see whether a logout removes it.
    playingCourse(f);
    initializeHandler(f);
    f.preferences.setValue(HeartbeatResponseHandler::kPreviousServerTokenKey, "x");
    f.navigator.push(Screen::Terms);
    Json reply = doneReply();
    reply["AppProcess"] = json::str(command);
    // The toast keys are merged over the reply, replacing a key of the same name. The text must be
    // a valid JSON object, since the parse result is dereferenced unchecked.
    reply.update(*json::parseObject(toast));
    // Started and not awaited, because some commands pause on the virtual clock before their
    // dialog. The caller gets the running task back, advances the clock itself and then asks
    // whether it is done.
    return start(f.handler.handleServerResponse(reply, "C-1"));
}

// A reply whose course record carries this server token; the course list's toasts are
// collected in toasts.
void checkServerToken(MonitoringFixture &f, const QString &serverToken, QStringList &toasts)
{
    initializeHandler(f);
    // This second initialize replaces the callbacks set on the line before, so toasts land in the
    // caller's list instead of on the navigation service. The list is held by reference and must
    // outlive the handling.
    f.handler.initialize([&f](const QString &m) { f.forceLogout.forceLogoutImmediate(m); },
                         [&toasts](const QString &type, const QString &m) { toasts << type + ":" + m; });
    // Both course flags are 0, so the token is the one thing in this record that can cause a
    // logout.
    const Json data = Json::array({courseItem("C-1", 0, 0, serverToken)});
    await(f.handler.handleServerResponse(doneReply(data), "C-1"));
}

// Logged in, a reply with this Data list handled for the course, and its dialog time passed;
// whether the handling has finished.
bool handleCourseStatus(MonitoringFixture &f, const QString &data, const QString &course)
{
    f.logIn();
    initializeHandler(f);
    // The service is given the course but is not started here, so these tests look at the
    // handler's verdict on the Data list without any beats running.
    f.heartbeat.updateCourseInfo(QStringLiteral("CH-1"), course, 1, QStringLiteral("L-1")); // the course plays
    auto run = start(f.handler.handleServerResponse(doneReply(*json::parse(data.toUtf8())), course));
    // A dialog appears only after a pause on the clock, so without this step a reply that opens
    // one would still be unfinished. For a valid course the step changes nothing.
    f.clock.advance(500);
    return run.done();
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the test it is named after. Each test, and each row of it, builds its own
// MonitoringFixture, so sessions, logs and recorded screens do not carry over.
class TestHeartbeat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks the pace to the millisecond: starting sets no timer, video mode beats every 15 s as
    // PLAYING, and leaving it restarts the timer at 180 s with SYNC.
    void startOnlyActivatesThenModesSetThePace()
    {
        MonitoringFixture f;
        playingCourse(f);
        QVERIFY(f.heartbeat.isActive());
        QVERIFY(!f.heartbeat.hasTimer());
        QCOMPARE(f.server.requestCount(), 0);

        f.heartbeat.setWatchingVideo(true);
        f.heartbeat.setWatchingVideo(true); // no second restart
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 15);
        // One millisecond short of the 15 s period nothing may go out; the next millisecond
        // completes 15000 and the beat is due.
        f.clock.advance(14999);
        QCOMPARE(f.server.requestCount(), 0);
        f.clock.advance(1);
        // Advancing the clock only triggers the beat. The request still has to travel to the test
        // server in real time, hence the polling.
        QVERIFY(waitUntil([&] { return f.events("PLAYING").size() == 1; }));
        const TestRequest beat = f.events("PLAYING").at(0);
        QCOMPARE(beat.field("course_id"), QStringLiteral("C-1"));
        QCOMPARE(beat.field("course_index"), QStringLiteral("3"));
        QCOMPARE(beat.field("lesson_id"), QStringLiteral("L-1"));
        QCOMPARE(beat.field("chapter_id"), QStringLiteral("CH-1"));
        QCOMPARE(beat.field("login_token"), kLoginToken);
        // The open beat has to end before the clock moves on, because a tick that finds the
        // previous beat unanswered is skipped and the count would stay at 1.
        QVERIFY(waitUntil([&] { return !f.heartbeat.beatInFlight(); })); // answered within its period
        f.clock.advance(15000);
        QVERIFY(waitUntil([&] { return f.events("PLAYING").size() == 2; }));
        QVERIFY(waitUntil([&] { return !f.heartbeat.beatInFlight(); }));

        f.heartbeat.setWatchingVideo(false);
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 180);
        // The count starts afresh at the mode change: 179999 ms later there is still no SYNC, and
        // the one at 180000 ms proves that the full new period was waited out.
        f.clock.advance(179999);
        QCOMPARE(f.events("SYNC").size(), 0);
        f.clock.advance(1);
        QVERIFY(waitUntil([&] { return f.events("SYNC").size() == 1; }));
        QVERIFY(waitUntil([&] { return !f.heartbeat.beatInFlight(); }));
        f.clock.advance(180000); // one timer only: one beat per period, no PLAYING left over
        QVERIFY(waitUntil([&] { return f.events("SYNC").size() == 2; }));
        QCOMPARE(f.events("PLAYING").size(), 2);

        QVERIFY(waitUntil([&] { return !f.heartbeat.beatInFlight(); }));
        // A forced beat goes out without any clock movement and takes its event from the current
        // mode, so it is the third SYNC.
        await(f.heartbeat.forceSendHeartbeat());
        QCOMPARE(f.events("SYNC").size(), 3);
        QVERIFY(f.leakedToken().isEmpty());
    }

    // The mode is remembered even when it is set before the service runs. No timer may appear at
    // that point, and a forced beat is refused with a log line instead of being sent.
    void modeSetWhileInactiveIsUsedLater()
    {
        MonitoringFixture f;
        f.heartbeat.setWatchingVideo(true);
        QVERIFY(!f.heartbeat.hasTimer());
        await(f.heartbeat.forceSendHeartbeat());
        QVERIFY(f.log.has("[SimpleHeartbeat] ⚠️ forceSendHeartbeat skipped (inactive)"));
        playingCourse(f);
        // The course info was filled in only after the first start, and the count of 1 shows that
        // the first start sent no beat. The second start finds the service active with a known
        // course, so it beats immediately and uses the remembered video mode.
        await(f.heartbeat.startHeartbeat()); // already active: one beat at once and a timer
        QCOMPARE(f.events("PLAYING").size(), 1);
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 15);
    }

    // A reply's intervals are stored at once but do not touch a running timer. This matters for
    // the beat cadence: a reply arriving in the middle of a period neither shortens nor stretches
    // that period.
    void serverIntervalsApplyAtNextTimerStart()
    {
        MonitoringFixture f;
        f.syncReply = [](const QString &, const TestRequest &) {
            return TestReply::json(
                {{"AppMessage", "Done!"}, {"sync_seconds_for_video", 30}, {"sync_seconds_for_standby", 0}});
        };
        playingCourse(f);
        f.heartbeat.setWatchingVideo(true);
        await(f.heartbeat.forceSendHeartbeat());
        QCOMPARE(f.heartbeat.playingIntervalSeconds(), 30);
        QCOMPARE(f.heartbeat.syncIntervalSeconds(), 180); // 0 is ignored
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 15);   // the running timer keeps its period
        // Leaving and re-entering video mode forces a new timer, which is the point where the
        // stored 30 s takes effect. Setting the same mode again would not restart anything.
        f.heartbeat.setWatchingVideo(false);
        f.heartbeat.setWatchingVideo(true);
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 30);
    }

    // A server interval is clamped before it becomes a timer: a huge one once wrapped the
    // timer's milliseconds to 704 ms and flooded the server. Beats counted over 30 s of video.
    void hostileIntervalsKeepThePaceSane_data()
    {
        QTest::addColumn<QByteArray>("value"); // "sync_seconds_for_video" as the reply writes it
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("beats");
        QTest::addColumn<QString>("warning"); // empty: none
        // Builds the expected log line with the value exactly as the reply wrote it and the
        // clamped number that is used in its place.
        const auto warning = [](const char *value, int used) {
            return QStringLiteral(
                       "[SimpleHeartbeat] ⚠️ sync_seconds_for_video %1 out of range (5 to 86400 s) - using %2")
                .arg(QLatin1String(value))
                .arg(used);
        };
        // 4294968 s are 4294968000 ms, which is 704 more than 2 to the power of 32, so a 32-bit
        // count would keep just the 704. Clamped to 86400 s, the timer has no tick within the 30
        // s, hence 0 beats.
        QTest::newRow("4294968 s") << QByteArray("4294968") << 86400 << 0 << warning("4294968", 86400);
        QTest::newRow("1e12 written whole")
            << QByteArray("1000000000000") << 86400 << 0 << warning("1000000000000", 86400);
        // This number fits only an unsigned 64-bit integer; read as signed it would turn into -1
        // and be ignored as negative. The row demands the upper limit and a warning instead.
        QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << 86400 << 0
                                  << warning("18446744073709551615", 86400);
        // Below the lower limit the value is raised to 5 s, which gives 30 / 5 = 6 beats.
        QTest::newRow("one second") << QByteArray("1") << 5 << 6 << warning("1", 5);
        // Zero and negative values are not clamped but ignored without a warning, so the 15 s
        // default stays and 30 / 15 = 2 beats follow.
        QTest::newRow("zero keeps 15 s") << QByteArray("0") << 15 << 2 << QString();
        QTest::newRow("negative keeps 15 s") << QByteArray("-30") << 15 << 2 << QString();
        // JSON text with an exponent parses as a floating-point number, so this is ignored like
        // text, although the same amount written out in digits is clamped.
        QTest::newRow("1e12 as a real is no integer") << QByteArray("1e12") << 15 << 2 << QString();
        QTest::newRow("text is no integer") << QByteArray("\"30\"") << 15 << 2 << QString();
        // With 20 s the second beat would be due at 40 s, so only one falls within the 30 s.
        QTest::newRow("in range") << QByteArray("20") << 20 << 1 << QString();
    }
    void hostileIntervalsKeepThePaceSane()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, period);
        QFETCH(int, beats);
        QFETCH(QString, warning);
        MonitoringFixture f;
        // The value is pasted into the JSON text and parsed, so the parser decides its type just
        // as it would for a real reply. Passing a C++ number would lose the difference between
        // 1e12 and its digits.
        const Json reply = *json::parse("{\"AppMessage\": \"Done!\", \"sync_seconds_for_video\": " + value + "}");
        f.syncReply = [reply](const QString &, const TestRequest &) { return TestReply::json(reply); };
        playingCourse(f);
        f.heartbeat.setWatchingVideo(true);
        await(f.heartbeat.forceSendHeartbeat()); // the reply announces the interval
        // The running timer keeps its old period, so the mode is switched off and on again to
        // create one that uses the announced interval.
        f.heartbeat.setWatchingVideo(false);
        f.heartbeat.setWatchingVideo(true); // the next timer takes it
        QCOMPARE(f.heartbeat.playingIntervalSeconds(), period);
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), period);
        // Checked before the loop, when a single reply has arrived. The beats sent in the loop get
        // the same reply, so a later count could not be compared with 1.
        if (!warning.isEmpty()) {
            QCOMPARE(f.log.count(warning), 1);
            QVERIFY(f.log.has(QStringLiteral("[SimpleHeartbeat] ⏱️ Updated PLAYING interval: %1s").arg(period)));
        }

        const QString tick = QStringLiteral("[SimpleHeartbeat] ⏰ Timer triggered - sending heartbeat");
        const int ticksBefore = f.log.count(tick);
        // Each beat answered before the next is due, as a server that keeps up answers it.
        for (qint64 passed = 0; passed < 30000;) {
            // Moves one period at a time and never past 30 s. A period of 20 s gives steps of
            // 20000 and 10000 ms; one of 86400 s gives a single step of 30000 ms.
            const qint64 step = std::min<qint64>(qint64(period) * 1000, 30000 - passed);
            f.clock.advance(step);
            passed += step;
            QVERIFY(waitUntil([&] { return !f.heartbeat.beatInFlight(); }));
        }
        QCOMPARE(f.log.count(tick) - ticksBefore, beats);
        // The server has seen the forced beat that fetched the interval plus one for each tick, so
        // 6 ticks mean 7 PLAYING events.
        QVERIFY(waitUntil([&] { return f.events("PLAYING").size() == 1 + beats; }));
    }

    // A LOGOUT command in a beat's reply has to stop the service, show the message, acknowledge to
    // the server and end on the welcome screen, each of these once.
    void logoutInBeatReplyLogsOut()
    {
        MonitoringFixture f;
        beatAnsweredWith(f, QStringLiteral("LOGOUT"));
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(f.forceLogout.globalActive());
        QCOMPARE(f.navigator.rec.snackBars.at(0).text,
                 QStringLiteral("There have been other authentications from another device"));
        // Only the acknowledgement goes out, with the course.
        QVERIFY(
            waitUntil([&] { return f.log.has("[SimpleHeartbeat] ✅ Force Logout LOGOUT event sent successfully"); }));
        QCOMPARE(f.events("LOGOUT").size(), 1);
        QCOMPARE(f.events("LOGOUT").at(0).field("course_id"), QStringLiteral("C-1"));
        // The move to the welcome screen follows the snack bar after a short pause on the clock.
        // The user data is cleared as part of the logout, so both are awaited together.
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly() && !f.appManager.userData(); }));
        f.clock.advance(6000); // a late second forced logout would show up here
        VirtualClock::drain();
        // Counting the navigation call, and not just looking at the top screen, reveals a repeated
        // logout, which would end on the same screen.
        QCOMPARE(f.navigator.rec.calls.count("clearAndPush WelcomeScreen"), 1);
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QVERIFY(f.leakedToken().isEmpty());
    }

    // These two commands end the course but not the session. They share one path and differ here
    // in the snack bar's colour, orange for TIMES_UP and red for EXPIRED.
    void courseCommandsInBeatReplyReturnHome_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("TIMES_UP") << "TIMES_UP" << ForceLogoutService::kOrange;
        QTest::newRow("EXPIRED") << "EXPIRED" << ForceLogoutService::kRed;
    }
    void courseCommandsInBeatReplyReturnHome()
    {
        QFETCH(QString, command);
        QFETCH(QColor, colour);
        MonitoringFixture f;
        beatAnsweredWith(f, command);
        QVERIFY(!f.heartbeat.isActive());
        QCOMPARE(f.navigator.rec.snackBars.at(0).background, colour);
        // The return to the course list comes after a pause, so the Terms screen pushed by the
        // helper has to be gone once this second has passed.
        f.clock.advance(1000);
        QVERIFY(f.navigator.rec.topKind() == Screen::CourseList);
        VirtualClock::drain();
        // The session stays, on the server too: no LOGOUT event ends it.
        QVERIFY(f.events("LOGOUT").isEmpty());
        QVERIFY(f.log.has("[SimpleHeartbeat] ⚠️ Skipping LOGOUT event (session preserved)"));
        QVERIFY(f.appManager.userData());
        // The global logout flag must stay clear: while a forced logout is active the heartbeat
        // stops itself at its next send, and choosing another course could not resume it.
        QVERIFY(!f.forceLogout.globalActive());
        QVERIFY(f.leakedToken().isEmpty());
    }

    // A beat's command is matched exactly, with case and spaces counting. This differs on purpose
    // from the rows for the response handler below, where surrounding spaces and lower case are
    // accepted and an unknown command logs out.
    void otherCommandsInBeatReplyAreIgnored_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("times_up") << "times_up";
        QTest::newRow("spaces") << " LOGOUT ";
        QTest::newRow("empty") << "";
    }
    void otherCommandsInBeatReplyAreIgnored()
    {
        QFETCH(QString, command);
        MonitoringFixture f;
        beatAnsweredWith(f, command);
        QVERIFY(f.heartbeat.isActive());
        // The command is logged unchanged, spaces included, and even an empty one is reported as
        // unknown. The service stays active afterwards.
        QVERIFY(f.log.has("[SimpleHeartbeat] ⚠️ Unknown AppProcess command: " + command));
        QVERIFY(f.navigator.rec.snackBars.empty());
        QVERIFY(f.leakedToken().isEmpty());
    }

    // Two fixtures are used because the outcomes exclude each other: missing course info only
    // skips the beat, while an active forced logout switches the service off.
    void sendChecksInOrder()
    {
        MonitoringFixture f;
        playingCourse(f);
        // Missing course info: the beat is skipped and the service runs on.
        MonitoringFixture g;
        g.logIn();
        await(g.heartbeat.startHeartbeat());
        await(g.heartbeat.forceSendHeartbeat());
        QVERIFY(g.log.has("[SimpleHeartbeat] ⚠️ Cannot send heartbeat: Missing course info"));
        QVERIFY(g.heartbeat.isActive());
        QCOMPARE(g.server.requestCount(), 0);

        // A forced logout in progress: the service stops and sends nothing.
        start(f.forceLogout.forceLogoutImmediate());
        // The logout above was started and not awaited, so it is still under way here. The course
        // info is complete, which leaves the logout as the reason why no SYNC goes out.
        await(f.heartbeat.forceSendHeartbeat());
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(f.events("SYNC").isEmpty());
        QVERIFY(
            f.log.has("[SimpleHeartbeat] 🚨 EMERGENCY: ForceLogoutService is active - stopping heartbeat immediately"));
    }

    // A connection reset during a beat ends that beat only. The service stays active and its timer
    // stays set, so the next period tries again.
    void networkFailureKeepsRunning()
    {
        MonitoringFixture f;
        f.syncReply = [](const QString &, const TestRequest &) { return TestReply::reset(); };
        playingCourse(f);
        f.heartbeat.setWatchingVideo(true);
        await(f.heartbeat.forceSendHeartbeat());
        QVERIFY(f.heartbeat.isActive());
        QVERIFY(f.heartbeat.hasTimer());
    }

    // Only a delivered beat is logged as sent.
    void beatOutcomeIsLoggedTruthfully_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("answered") << "done" << true;
        QTest::newRow("connection reset") << "reset" << false;
        QTest::newRow("HTTP 503") << "503" << false;
        QTest::newRow("no answer before the deadline") << "hold" << false;
    }
    void beatOutcomeIsLoggedTruthfully()
    {
        QFETCH(QString, answer);
        QFETCH(bool, delivered);
        MonitoringFixture f;
        f.syncReply = [answer](const QString &, const TestRequest &) {
            if (answer == QLatin1String("reset"))
                return TestReply::reset();
            if (answer == QLatin1String("503"))
                return TestReply::text("busy", 503, "Service Unavailable");
            if (answer == QLatin1String("hold"))
                return TestReply::hold();
            return TestReply::json(doneReply());
        };
        playingCourse(f);
        // Started and not awaited, because the held reply ends only at a deadline on the virtual
        // clock, which an await here would leave standing still.
        auto beat = start(f.heartbeat.forceSendHeartbeat());
        QVERIFY(waitUntil([&] {
            // Each poll moves the clock by 5 s. Real answers arrive during the polling, and the
            // held one runs into its deadline after enough rounds.
            f.clock.advance(5000);
            return beat.done();
        }));
        // Success and error lines exclude each other, so both are compared with the expected
        // outcome. The error line is matched by its prefix, since its ending depends on the kind
        // of failure.
        QCOMPARE(f.log.has(QStringLiteral("[SimpleHeartbeat] ✅ Heartbeat sent successfully")), delivered);
        QCOMPARE(f.log.hasPrefix(QStringLiteral("[SimpleHeartbeat] ❌ Heartbeat error: ")), !delivered);
        QVERIFY(f.heartbeat.isActive());
    }

    // Against a server that stopped answering, beats do not pile up on the connections.
    void oneBeatOpenAtATime()
    {
        MonitoringFixture f;
        f.syncReply = [](const QString &, const TestRequest &) { return TestReply::hold(); };
        playingCourse(f);
        f.heartbeat.setWatchingVideo(true);
        // Waiting for the server to hold the request makes sure that the beat is really open
        // before any tick comes due.
        auto first = start(f.heartbeat.forceSendHeartbeat());
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        for (int tick = 0; tick < 3; ++tick) // 45 s: three beats due while the first is open
            f.clock.advance(15000);
        VirtualClock::drain();
        // The ticks at 15, 30 and 45 s each find the first beat open. They are skipped and logged,
        // three lines in all, and the server has still seen one request.
        QCOMPARE(f.events("PLAYING").size(), 1);
        QCOMPARE(f.log.count(QStringLiteral(
                     "[SimpleHeartbeat] ⚠️ Previous heartbeat still waiting for its reply - skipping this beat")),
                 3);
        // Once the open one ends (its deadline), the pace goes on.
        f.clock.advance(15000);
        QVERIFY(waitUntil([&] { return first.done(); }));
        // The server answers again from here on. The reply function is replaced before the clock
        // moves, so the next tick's beat meets a server that responds.
        f.syncReply = [](const QString &, const TestRequest &) { return TestReply::json(doneReply()); };
        f.clock.advance(15000);
        QVERIFY(waitUntil([&] { return f.events("PLAYING").size() == 2; }));
    }

    // There is no login in this fixture, so the store has neither student id nor token. The start
    // still completes normally; it logs the reason and leaves the service inactive.
    void startWithoutSessionStaysInactive()
    {
        MonitoringFixture f;
        await(f.heartbeat.startHeartbeat());
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(f.log.has("[SimpleHeartbeat] ❌ Cannot start heartbeat: Missing student_id or login_token"));
    }

    // Guards against a token kept from the previous login: after a stop, the next start has to
    // take the token from the store again.
    void newLoginSendsItsOwnToken()
    {
        MonitoringFixture f;
        playingCourse(f);
        await(f.heartbeat.stopHeartbeat("user_logout_completed"));
        await(f.storage.saveSession(kStudent, kOtherToken)); // the next login
        await(f.heartbeat.startHeartbeat());
        // The course info is not given again after the stop, so this beat relies on the service
        // having kept it. The first SYNC of the whole test is this one, which is why index 0 is
        // checked below.
        await(f.heartbeat.forceSendHeartbeat());
        QCOMPARE(f.events("SYNC").at(0).field("login_token"), kOtherToken);
        QVERIFY(f.leakedToken().isEmpty());
    }

    // A start has points where it waits, for the store and for the reply to its first beat. A stop
    // that arrives during such a wait must not be undone when the start carries on.
    void stopDuringStartWins_data()
    {
        QTest::addColumn<QString>("stop"); // what stops the service while it starts
        QTest::newRow("logout during the store read") << "store read";
        QTest::newRow("LOGOUT in the first beat's reply") << "LOGOUT";
        QTest::newRow("TIMES_UP in the first beat's reply") << "TIMES_UP";
    }
    void stopDuringStartWins()
    {
        QFETCH(QString, stop);
        MonitoringFixture f;
        if (stop == QLatin1String("store read")) {
            f.logIn();
            // The gate keeps the store's read pending, so the start is suspended halfway when the
            // stop is called. Opening it afterwards lets the start resume with the session data it
            // had asked for, and it has to notice that it was stopped.
            Gate read = f.store.holdNextRead();
            auto run = start(f.heartbeat.startHeartbeat());
            QVERIFY(!run.done());
            await(f.heartbeat.stopHeartbeat("user_logout_completed"));
            read.open();
            QVERIFY(waitUntil([&] { return run.done(); }));
        } else {
            playingCourse(f);
            // The command is installed only after the service is active with a course, so the beat
            // of the second start is the one that receives it.
            f.syncReply = [stop](const QString &event, const TestRequest &) {
                return commandReply(event == QLatin1String("LOGOUT") ? Json("LOGOUT") : Json(json::str(stop)));
            };
            await(f.heartbeat.startHeartbeat()); // a running service beats at once
        }
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(!f.heartbeat.hasTimer());
        f.clock.advance(1000); // the forced logout or return runs its course
        // Only LOGOUT clears the session, so only that row has to reach the welcome screen. The
        // next login has to wait for this, or the clearing could wipe the new user data.
        if (stop == QLatin1String("LOGOUT"))
            QVERIFY(waitUntil([&] { return f.onWelcomeOnly() && !f.appManager.userData(); }));
        // Without this the next login's beats would be answered with the same command and stopped
        // again.
        f.syncReply = nullptr;

        // The next login's start reads the store again and beats with the new token.
        f.logIn(kOtherToken);
        // The flag of a forced logout outlives the logout itself and would stop the heartbeat at
        // its first send, so a new login has to clear it.
        f.forceLogout.resetAfterLogin();
        await(f.heartbeat.startHeartbeat());
        QVERIFY(f.heartbeat.isActive());
        f.heartbeat.updateCourseInfo(std::nullopt, QStringLiteral("C-2"), 1, std::nullopt);
        await(f.heartbeat.forceSendHeartbeat());
        QCOMPARE(f.events("SYNC").last().field("login_token"), kOtherToken);
        QVERIFY(f.leakedToken().isEmpty());
    }

    // The LOGOUT event depends on the reason as well as on the argument: a completed user logout
    // sends none even when asked to, while another reason sends one unless told otherwise.
    void stopVariants_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sendLogout");
        QTest::addColumn<int>("logoutEvents");
        QTest::newRow("user logout") << "user_logout_completed" << true << 0;
        QTest::newRow("session preserved") << "x" << false << 0;
        QTest::newRow("with LOGOUT") << "x" << true << 1;
    }
    void stopVariants()
    {
        QFETCH(QString, reason);
        QFETCH(bool, sendLogout);
        QFETCH(int, logoutEvents);
        MonitoringFixture f;
        playingCourse(f);
        f.heartbeat.setWatchingVideo(true);
        await(f.heartbeat.stopHeartbeat(reason, sendLogout));
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(!f.heartbeat.hasTimer());
        QCOMPARE(f.events("LOGOUT").size(), logoutEvents);
        // Sixty seconds are four video periods, so a timer that survived the stop would have sent
        // PLAYING events by now.
        f.clock.advance(60000);
        QVERIFY(f.events("PLAYING").isEmpty());
        QCOMPARE(f.heartbeat.isWatchingVideo(), true); // the mode is kept

        // A missing course index becomes 1, as text, and does not keep the 3 of the previous
        // course. Keeping it would report the new course under the old one's position.
        f.heartbeat.updateCourseInfo(std::nullopt, "C-2", std::nullopt, std::nullopt);
        QCOMPARE(*f.heartbeat.courseIndex(), QStringLiteral("1"));
    }

    // --- playback-report replies ---

    void rejectedReplies_data()
    {
        // Replies that fail a check before or while their command is read. Two of them carry
        // LOGOUT and must still log nobody out, because the command counts only once AppMessage
        // reports success.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << QByteArray("{}") << "[ResponseHandler] ❌ Empty response received";
        QTest::newRow("no AppMessage") << QByteArray("{\"AppProcess\":\"LOGOUT\"}")
                                       << "[ResponseHandler] ❌ Missing required field: AppMessage";
        QTest::newRow("server error") << QByteArray("{\"AppMessage\":\"Error!\",\"AppProcess\":\"LOGOUT\"}")
                                      << "[ResponseHandler] Error: Server error: Error!";
        // A command that is not text ends in a logged response error and is not treated as an
        // unknown command, which would log the student out.
        QTest::newRow("wrong type") << QByteArray("{\"AppMessage\":\"Done!\",\"AppProcess\":5}")
                                    << "[ResponseHandler] ❌ === RESPONSE ERROR ===";
    }
    void rejectedReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        MonitoringFixture f;
        f.logIn();
        initializeHandler(f);
        await(f.handler.handleServerResponse(*json::parse(body), "C-1"));
        QVERIFY(f.log.has(line));
        // Leaves time for any delayed action, so that a logout or dialog started by a rejected
        // reply would be visible in the checks below.
        f.clock.advance(6000);
        QVERIFY(f.navigator.rec.snackBars.empty());
        QVERIFY(!f.forceLogout.isProcessing());
    }

    // For a playback report the handler trims the command and ignores its case, and treats a
    // command it does not know like LOGOUT.
    void handlerLogsOutOnLogoutOrUnknownCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("toast"); // JSON object of toast keys added to the reply
        const char *terminated = "Video session terminated - login detected from another device";
        QTest::newRow("spaced lower case") << " logout " << terminated << QByteArray("{}");
        QTest::newRow("unknown") << "BANNED" << terminated << QByteArray("{}");
        // A toast that is not text is replaced by the default message, and the logout still goes
        // ahead; a malformed toast must not block it.
        QTest::newRow("toast a number") << "LOGOUT" << terminated << QByteArray("{\"ToastMessage\":5}");
        QTest::newRow("unknown, toast an object")
            << "BANNED" << terminated << QByteArray("{\"ToastMessage\":{\"th\":\"x\"}}");
        // A toast type that is no text does not cost the toast its message: the reply's own text
        // is still shown.
        QTest::newRow("toast text, type a number")
            << "LOGOUT"
            << "elsewhere" << QByteArray("{\"ToastMessage\":\"elsewhere\",\"ToastType\":7}");
    }
    void handlerLogsOutOnLogoutOrUnknownCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(QByteArray, toast);
        MonitoringFixture f;
        auto run = handleCommand(f, command, toast);
        // The handler is finished before the clock has moved at all; the change to the welcome
        // screen 300 ms later belongs to the forced logout service.
        QVERIFY(run.done());
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QCOMPARE(f.navigator.rec.snackBars.at(0).text, text);
        // The remembered server token belongs to the session that just ended, so the logout
        // removes it from the preferences.
        QVERIFY(!f.preferences.value(HeartbeatResponseHandler::kPreviousServerTokenKey));
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly(); }));
    }

    void handlerShowsCourseDialogs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("times_up") << "times_up"
                                  << "หมดเวลาการใช้งาน";
        QTest::newRow("EXPIRED") << "EXPIRED"
                                 << "คอร์สหมดอายุ";
    }
    void handlerShowsCourseDialogs()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        MonitoringFixture f;
        auto run = handleCommand(f, command);
        // Checked before the clock moves: the return to the course list happens immediately, and
        // the dialog opens on top of it 500 ms later.
        QVERIFY(f.navigator.rec.topKind() == Screen::CourseList); // back first
        f.clock.advance(500);
        QCOMPARE(f.navigator.rec.dialogs.at(0).title, title);
        QVERIFY(run.done());
        QVERIFY(!f.heartbeat.isActive());
        VirtualClock::drain();
        // The heartbeat stops without a LOGOUT event, so the student stays logged in both here and
        // on the server.
        QVERIFY(f.events("LOGOUT").isEmpty());
        QVERIFY(f.appManager.userData());
        // The note about restarting is logged only after a further pause. The heartbeat itself
        // stays off until a new course is chosen.
        f.clock.advance(2000);
        QVERIFY(f.log.has("[ResponseHandler] 🔄 Heartbeat will restart when user selects new course"));
    }

    // For the handler an empty command means that there is none, and the session goes on. The same
    // value in a beat's reply is logged there as unknown.
    void handlerTakesAnEmptyCommandAsNormal()
    {
        MonitoringFixture f;
        auto run = handleCommand(f, QString());
        QVERIFY(run.done());
        QVERIFY(f.log.has("[ResponseHandler] ✅ Normal response - session valid"));
        QVERIFY(f.heartbeat.isActive());
    }

    // The server's token is compared with the stored login token as it stands, and a difference of
    // any kind is taken as a login elsewhere.
    void tokenMismatchLogsOut_data()
    {
        QTest::addColumn<QString>("serverToken");
        QTest::newRow("other device") << kOtherToken;
        QTest::newRow("framing differs") << QStringLiteral("Mon1torTok3n");
    }
    void tokenMismatchLogsOut()
    {
        QFETCH(QString, serverToken);
        MonitoringFixture f;
        f.logIn();
        QStringList toasts;
        checkServerToken(f, serverToken, toasts);
        QVERIFY(f.log.has("[ResponseHandler] 🚨 TOKEN MISMATCH - Someone logged in from another device"));
        const QString message =
            "There have been other authentications\nwhich have done after the authentication\nof this device.";
        // The message is shown twice by design of the path: once as a toast through the course
        // list's callback and once as the snack bar of the forced logout.
        QCOMPARE(toasts, QStringList{"error:" + message});
        QCOMPARE(f.navigator.rec.snackBars.at(0).text, message);
        // Tokens must not reach the log, not even the ones being compared. If one does, the
        // offending line is printed as the failure message.
        QVERIFY2(f.log.lineWithSecret({kLoginToken, kOtherToken, "Mon1torTok3n"}).isEmpty(),
                 qPrintable(f.log.lineWithSecret({kLoginToken, kOtherToken, "Mon1torTok3n"})));
    }

    // A mismatch needs two tokens to compare. If the server sends an empty one, or nobody is
    // logged in, the check is passed over and the course flags decide.
    void tokenWithoutMismatchIsValid_data()
    {
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("same token") << kLoginToken << true;
        QTest::newRow("empty server token") << QString() << true;
        QTest::newRow("nobody logged in") << kOtherToken << false;
    }
    void tokenWithoutMismatchIsValid()
    {
        QFETCH(QString, serverToken);
        QFETCH(bool, loggedIn);
        MonitoringFixture f;
        if (loggedIn)
            f.logIn();
        QStringList toasts;
        checkServerToken(f, serverToken, toasts);
        QVERIFY(f.navigator.rec.snackBars.empty());
        QVERIFY(f.log.has("[ResponseHandler] ✅ Current course (C-1) is valid"));
        QVERIFY2(f.log.lineWithSecret({kLoginToken, kOtherToken, "Mon1torTok3n"}).isEmpty(),
                 qPrintable(f.log.lineWithSecret({kLoginToken, kOtherToken, "Mon1torTok3n"})));
    }

    // The flags of the playing course are enough to open a dialog without any command. Expiry is
    // checked ahead of the quota, so a record with both set shows the expiry title; 1 and true
    // both count as set.
    void courseStatusOpensItsDialog_data()
    {
        QTest::addColumn<QString>("data"); // JSON of the Data list
        QTest::addColumn<QString>("title");
        QTest::newRow("both flags: expiry wins")
            << "[{\"course_id\":\"C-1\",\"expiration_already\":1,\"timesup_already\":1}]"
            << "คอร์สหมดอายุ";
        QTest::newRow("quota spent, true") << "[{\"course_id\":\"C-1\",\"timesup_already\":true}]"
                                           << "หมดเวลาการใช้งาน";
    }
    void courseStatusOpensItsDialog()
    {
        QFETCH(QString, data);
        QFETCH(QString, title);
        MonitoringFixture f;
        QVERIFY(handleCourseStatus(f, data, QStringLiteral("C-1")));
        QCOMPARE(f.navigator.rec.dialogs.at(0).title, title);
    }

    // Cases that must not open a dialog: a flag written as text does not count, records of other
    // courses are passed over, and only the first record with the course's id is read.
    void courseStatusLeavesAValidCourse_data()
    {
        QTest::addColumn<QString>("data"); // JSON of the Data list
        QTest::newRow("quota flag as text") << "[{\"course_id\":\"C-1\",\"timesup_already\":\"1\"}]";
        QTest::newRow("other course spent")
            << "[{\"course_id\":\"C-2\",\"timesup_already\":1},{\"course_id\":\"C-1\",\"timesup_already\":0}]";
        // The first record has no flags, so the course is valid and the expiry in the second
        // record is never considered.
        QTest::newRow("first match counts")
            << "[{\"course_id\":\"C-1\"},{\"course_id\":\"C-1\",\"expiration_already\":1}]";
    }
    void courseStatusLeavesAValidCourse()
    {
        QFETCH(QString, data);
        MonitoringFixture f;
        QVERIFY(handleCourseStatus(f, data, QStringLiteral("C-1")));
        QVERIFY(f.navigator.rec.dialogs.empty());
        QVERIFY(f.log.has("[ResponseHandler] ✅ Current course (C-1) is valid"));
    }

    // A course id that is no text matches no course: the reply is a normal one.
    void courseStatusWithANumberIdIsNormal()
    {
        // The number 1 and the course "1" look alike but do not match. The log line for a normal
        // response, and not the one naming a valid course, shows that no record was found.
        MonitoringFixture f;
        QVERIFY(
            handleCourseStatus(f, QStringLiteral("[{\"course_id\":1,\"expiration_already\":1}]"), QStringLiteral("1")));
        QVERIFY(f.navigator.rec.dialogs.empty());
        QVERIFY(f.log.has("[ResponseHandler] ✅ Normal response - session valid"));
    }

    // A second and a third report of a spent quota arrive while the first dialog is open. They
    // have to return at once, leaving one dialog and one stop of the heartbeat.
    void secondTimesUpWhileDialogOpen()
    {
        MonitoringFixture f;
        playingCourse(f);
        initializeHandler(f);
        // The dialog stays open for 30 s of virtual time, which leaves room to send the further
        // replies while the first handling is still waiting.
        f.navigator.dialogOpenMs = 30000;
        Json reply = doneReply();
        reply["AppProcess"] = "TIMES_UP";
        auto first = start(f.handler.handleServerResponse(reply, "C-1"));
        f.clock.advance(500);
        QVERIFY(f.handler.isHandlingTimesUp());
        QCOMPARE(f.navigator.openDialogs, 1);
        auto second = start(f.handler.handleServerResponse(reply, "C-1"));
        // The second reply repeats the command, while this one carries only the quota flag in its
        // course record. The two ways of reporting a spent quota share one guard.
        auto third = start(f.handler.handleServerResponse(doneReply(Json::array({courseItem("C-1", 0, 1)})), "C-1"));
        QVERIFY(second.done());
        QVERIFY(third.done());
        QVERIFY(f.log.has("[ResponseHandler] ⚠️ Times Up already being processed, skipping duplicate"));
        QVERIFY(f.log.has("[ResponseHandler] ⚠️ Times Up already being processed, skipping"));
        QVERIFY(f.heartbeat.isActive()); // stopped only when the dialog closes
        // Closing the dialog lets the first handling go on: it stops the heartbeat once and then
        // clears the guard, so a later spent quota can be handled again.
        f.clock.advance(30000);
        QVERIFY(first.done());
        QCOMPARE(f.navigator.rec.dialogs.size(), size_t(1));
        QCOMPARE(f.log.count("[SimpleHeartbeat] ⏹️ Stopping heartbeat (Times Up - preventing duplicate dialogs)"),
                 1);
        QVERIFY(!f.handler.isHandlingTimesUp());
        QVERIFY(!f.heartbeat.isActive());
        VirtualClock::drain();
        QVERIFY(f.events("LOGOUT").isEmpty());
    }

    // The handler records announced intervals in its own timer configuration. The 20 s replace the
    // 15 s default, while the 0 for standby is ignored and 180 s remain.
    void normalResponseRecordsIntervals()
    {
        MonitoringFixture f;
        Json reply = doneReply();
        reply["sync_seconds_for_video"] = 20;
        reply["sync_seconds_for_standby"] = 0;
        await(f.handler.handleServerResponse(reply, "C-1"));
        QCOMPARE(f.handler.timerConfig().videoIntervalSeconds(), 20);
        QCOMPARE(f.handler.timerConfig().idleIntervalSeconds(), 180);
        QVERIFY(f.log.has("[TimerConfig] 🔄 Video interval updated: 15s -> 20s"));
        QVERIFY(f.log.has("[TimerManager] ⏸️ Timer not active - server intervals will apply on next start"));
    }

    // The intervals a playback-report reply announces are recorded as the heartbeat would use them.
    void announcedIntervalsAreRecordedClamped_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("recorded");
        QTest::newRow("4294968 s") << QByteArray("4294968") << 86400;
        QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << 86400;
        QTest::newRow("one second") << QByteArray("1") << 5;
        QTest::newRow("zero is ignored") << QByteArray("0") << 15;
    }
    void announcedIntervalsAreRecordedClamped()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, recorded);
        MonitoringFixture f;
        Json reply = doneReply();
        reply["sync_seconds_for_video"] = *json::parse(value);
        await(f.handler.handleServerResponse(reply, "C-1"));
        QCOMPARE(f.handler.timerConfig().videoIntervalSeconds(), recorded);
        // The log shows the number in use, except for an ignored value, which is shown as the
        // reply wrote it. 15 occurs only in the row for zero, so that row expects "0s" and the row
        // for 1 expects "5s".
        QVERIFY(f.log.has(QStringLiteral("[ResponseHandler] ⏱️ Server video interval: %1s")
                              .arg(recorded == 15 ? QString::fromLatin1(value) : QString::number(recorded))));
    }

    void courseListHandsOverCallbacksAndIdlesTheHeartbeat()
    {
        MonitoringFixture f;
        // The cache holds on to the API object and the logic to the cache and the state, so they
        // are declared in this order and destroyed in reverse.
        LastPlayAPI lastPlayApi{f.http, f.apiConfig, f.deviceInfo};
        LastPlayCache cache{lastPlayApi, f.storage, f.appManager, f.clock};
        CourseListState state;
        // These flags belong to the process and not to the object, so they are cleared before the
        // logic is used and again at the end, to keep one test from affecting the next.
        CourseListLogic::resetProcessFlags();
        CourseListLogic logic(
            state, [] {}, CourseListDependencies{f.appManager, cache, f.clock});
        logic.setMonitoring({&f.handler, &f.heartbeat, &f.forceLogout, &f.navigation});
        playingCourse(f);
        f.heartbeat.setWatchingVideo(true);

        // Starting the session management gives the handler its callbacks and takes the heartbeat
        // out of video mode, which restarts its timer at the 180 s period.
        logic.startServerSessionManagement();
        QVERIFY(f.handler.isInitialized());
        QVERIFY(!f.heartbeat.isWatchingVideo());
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 180);
        QVERIFY(f.log.has("[SimpleHeartbeat] 📊 Activity updated: browsing_courses"));

        // The handler's forced logout goes through the course list's callback.
        Json reply = doneReply();
        reply["AppProcess"] = "LOGOUT";
        reply["ToastMessage"] = "elsewhere";
        await(f.handler.handleServerResponse(reply, "C-1"));
        // The first line shows that the logout went through the list's callback, the second that
        // the toast took the other one. Both carry the reply's own text.
        QVERIFY(f.log.has("[COURSE_LIST] 🚨 Force logout triggered: elsewhere"));
        QVERIFY(f.log.has("[NavigationService] ❌ elsewhere"));
        QCOMPARE(f.navigator.rec.snackBars.at(0).text, QStringLiteral("elsewhere"));
        QVERIFY(f.forceLogout.globalActive());
        CourseListLogic::resetProcessFlags();
    }

    // After a spent quota or an expiry the course list shows the course as such at once: no
    // "ดูต่อ" on a course that would only throw the student out again.
    void courseCardAfterTimesUpOrExpiry_data()
    {
        // Covers both routes by which a status record arrives, and for reports also the flags
        // without a command. In each row the course has to move to the expired ones.
        QTest::addColumn<QString>("via"); // a playback report's reply or a heartbeat's
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("record"); // the course's status record in the reply
        QTest::addColumn<QString>("timeLeft");
        // The record also carries the remaining play time, which has to reach the card: 0 is shown
        // as 00:00:00, and the 30 of the expired course as 00:30.
        const QString spent = R"({"course_id": "C-1", "timesup_already": 1, "course_play_left": 0})";
        const QString expired = R"({"course_id": "C-1", "expiration_already": true, "course_play_left": 30})";
        QTest::newRow("report: TIMES_UP") << "report"
                                          << "TIMES_UP" << spent << "00:00:00";
        QTest::newRow("report: EXPIRED") << "report"
                                         << "EXPIRED" << expired << "00:30";
        QTest::newRow("report: quota flag only") << "report"
                                                 << "" << spent << "00:00:00";
        QTest::newRow("report: expiry flag only") << "report"
                                                  << "" << expired << "00:30";
        QTest::newRow("heartbeat: TIMES_UP") << "beat"
                                             << "TIMES_UP" << spent << "00:00:00";
        QTest::newRow("heartbeat: EXPIRED") << "beat"
                                            << "EXPIRED" << expired << "00:30";
    }
    void courseCardAfterTimesUpOrExpiry()
    {
        QFETCH(QString, via);
        QFETCH(QString, command);
        QFETCH(QString, record);
        QFETCH(QString, timeLeft);
        MonitoringFixture f;
        f.logIn();
        // The user data is copied, given one course and set again, because the course list reads
        // its courses from the app manager.
        UserData user = *f.appManager.userData();
        user.courseCodes = {QStringLiteral("C-1")};
        user.courseData = Json{{"C-1",
                                {{"course_id", "C-1"},
                                 {"course_name", "Course"},
                                 {"course_play_length", 3600},
                                 {"course_play_left", 30},
                                 {"timesup_already", 0},
                                 {"expiration_already", 0},
                                 {"list_lesson_chapter", Json::object()}}}};
        f.appManager.setUserData(user);
        LastPlayAPI lastPlayApi{f.http, f.apiConfig, f.deviceInfo};
        LastPlayCache cache{lastPlayApi, f.storage, f.appManager, f.clock};
        CourseListState state;
        CourseListLogic logic(
            state, [] {}, CourseListDependencies{f.appManager, cache, f.clock});
        // Establishes the starting point: one active course with 30 left. Without it, a course
        // that was listed as expired from the beginning would pass the later checks.
        await(logic.loadCourseData());
        QCOMPARE(state.activeCourses().size(), 1);
        QCOMPARE(
            CourseCardFormat::courseCardInfo(state.activeCourses().first(), false, nullptr, f.clock.now()).timeLeft,
            QStringLiteral("00:30"));

        Json reply = doneReply(Json::array({parsed(record)}));
        // For an empty command the key is left out altogether, so the reply has nothing but the
        // flags of its record to go by.
        if (!command.isEmpty())
            reply["AppProcess"] = json::str(command);
        // Here the course is set before the service starts, in contrast to the helper above, and
        // no mode is chosen, so no timer runs alongside the one reply under test.
        f.heartbeat.updateCourseInfo(QStringLiteral("CH-1"), QStringLiteral("C-1"), 1, QStringLiteral("L-1"));
        await(f.heartbeat.startHeartbeat());
        if (via == QLatin1String("beat")) {
            f.syncReply = [reply](const QString &, const TestRequest &) { return TestReply::json(reply); };
            await(f.heartbeat.forceSendHeartbeat());
        } else {
            start(f.handler.handleServerResponse(reply, QStringLiteral("C-1")));
        }

        // The clock has not been advanced since the reply, so the list has to change without
        // waiting for the dialog or the delayed return to it.
        QVERIFY(waitUntil([&] { return state.expiredCourses().size() == 1; }));
        QCOMPARE(state.activeCourses().size(), 0);
        const CourseCardInfo card =
            CourseCardFormat::courseCardInfo(state.expiredCourses().first(), true, nullptr, f.clock.now());
        QVERIFY(card.expired);
        // A spent quota is shown with the same disabled button as an expiry; the two differ only
        // in the time left.
        QCOMPARE(card.button.text, QStringLiteral("หมดอายุ"));
        QVERIFY(!card.button.enabled);
        QCOMPARE(card.timeLeft, timeLeft);
        f.clock.advance(3000); // the sequences' pauses run out
        VirtualClock::drain();
    }

    // One LOGOUT reply is seen by two parts, the API client that received it and the handler it is
    // passed to. Whichever comes second must find the logout under way and add nothing.
    void playingReplyLogoutHandledByBothWithoutDoubleLogout()
    {
        MonitoringFixture f;
        f.logIn();
        initializeHandler(f);
        f.navigator.push(Screen::Terms);
        f.syncReply = [](const QString &, const TestRequest &) { return commandReply("LOGOUT"); };
        // The playback report: the sync client acts on the command, then the handler reads the reply.
        const Json reply =
            await(f.apiClient.sync("CH-1", "C-1", 1, f.deviceInfo.getDeviceInfo(), f.deviceInfo.getAppVersion(),
                                   "PLAYING", QStringLiteral("L-1"), kLoginToken, kStudent));
        await(f.handler.handleServerResponse(reply, "C-1"));
        QVERIFY(waitUntil([&] { return f.forceLogout.globalActive(); }));
        // First the pause up to the welcome screen, then 6 s more in which a second logout would
        // show itself as another navigation call or snack bar.
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly(); }));
        f.clock.advance(6000);
        VirtualClock::drain();
        QCOMPARE(f.navigator.rec.calls.count("clearAndPush WelcomeScreen"), 1);
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QVERIFY(!f.log.hasPrefix("[FORCE_LOGOUT] 🚨 CRITICAL"));
        QVERIFY(f.leakedToken().isEmpty());
    }
};

// This main creates a core application without a GUI, so the tests run without a display. The moc
// output is included below because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_heartbeat.moc"
