// A long study session in virtual time: 10,000 heartbeats, 2,500 playback reports and 500
// last-play refreshes against the local TLS server, whose replies go through every kind a bad
// network or a bad server gives. Nothing may pile up: the heap is flat after the warm-up, no
// request is left open, no timer is left running, and the session is still there at the end.

#include "monitoring/MonitoringFixture.h"
#include "monitoring/VideoTrackingService.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <malloc.h>

using namespace varnelo;
using namespace varnelo::test;

namespace {

constexpr int kHeartbeats = 10000;
constexpr int kReportEvery = 4;   // 2,500 playback reports
constexpr int kRefreshEvery = 20; // 500 refreshes of the last-play records
constexpr int kWarmUp = 1000;     // heartbeats before the heap is measured

// Runs the event loop until pred holds, woken by each event rather than polling on a fixed
// sleep: thirteen thousand round trips cannot afford ten milliseconds each. False after
// timeoutMs.
template<typename Pred> bool runUntil(Pred pred, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // lets a wait without events see the deadline
    wake.start(100);
    QEventLoop loop;
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void finish(QCoro::Task<> task)
{
    auto running = start(std::move(task));
    if (!runUntil([&] { return running.done(); }))
        qFatal("a step of the session did not finish");
}

// Bytes the heap holds now, small blocks and mapped ones.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// The replies a session meets, in turn: good ones, server errors, and broken and foreign
// bodies, and a connection dropped without an answer. None of them ends the session.
TestReply replyOfKind(int kind)
{
    const Json done{{"AppMessage", "Done!"}, {"ServerClockString", "2026-01-15 10:00:00"}};
    switch (kind % 10) {
    case 0:
        return TestReply::json(done);
    case 1: {
        Json withData = done;
        withData["Data"] = Json::array();
        return TestReply::json(withData);
    }
    case 2:
        return TestReply::text("<html><body>busy</body></html>", 503, "Service Unavailable");
    case 3:
        return TestReply::text("", 500, "Internal Server Error");
    case 4:
        return TestReply::text("{\"AppMessage\":\"Do");
    case 5:
        return TestReply::text("[1,2,3]");
    case 6:
        return TestReply::text("not json at all");
    case 7: {
        // The full answer to a playback report: the intervals again and the course's state.
        Json full = done;
        full["sync_seconds_for_video"] = 15;
        full["sync_seconds_for_standby"] = 180;
        full["Data"] = Json::array({{{"course_id", "C1"},
                                     {"course_index", 1},
                                     {"expiration_already", 0},
                                     {"timesup_already", 0},
                                     {"course_play_left", 100},
                                     {"student_account_encrypted_2_password", json::str(kLoginToken)}}});
        return TestReply::json(full);
    }
    case 8:
        return TestReply::text("", 204, "No Content");
    default:
        return TestReply::reset();
    }
}

// The login record of a student with two courses, so a refresh asks for two records.
Json loginReply()
{
    Json data = Json::object();
    Json relation = Json::array();
    for (const std::string id : {"C1", "C2"}) {
        relation.push_back(id);
        const Json chapters{{"CH11", {{"chapter_name", "ตอน"}}}};
        const Json lessons{{"L1", {{"lesson_name", "บท"}, {"list_chapter", chapters}}}};
        data[id] = {
            {"course_id", id}, {"course_name", "Course " + id}, {"course_index", 1}, {"list_lesson_chapter", lessons}};
    }
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", json::str(kStudent)},
              {"login_token", json::str(kLoginToken)},
              {"relation_to_course", relation},
              {"list_course_lesson_chapter", data}}}};
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Five minutes of playback while the server answers the heartbeat but never a playback
    // report (nor, at the end, the logout). The beats keep their video pace, one report at a
    // time is open, a last play still goes through, and the logout completes on its own.
    void fiveMinutesAgainstStalledReports()
    {
        MonitoringFixture f;
        VideoTrackingService tracking{f.appManager, f.storage, f.deviceInfo, f.apiClient, f.handler};
        const Json done{{"AppMessage", "Done!"}, {"ServerClockString", "2026-01-15 10:00:00"}};
        // The sync client's requests carry no Accept header; the heartbeat's do.
        f.syncReply = [&](const QString &event, const TestRequest &request) {
            const bool fromSyncClient = request.header("Accept").isEmpty();
            if (fromSyncClient && (event == QLatin1String("PLAYING") || event == QLatin1String("LOGOUT")))
                return TestReply::hold();
            if (event == QLatin1String("LAST_PLAY"))
                return TestReply::json(
                    Json{{"AppMessage", "Done!"}, {"Data", {{"course_id", "C1"}, {"chapter_id", "CH1"}}}});
            return TestReply::json(done);
        };
        f.logIn();
        f.heartbeat.updateCourseInfo(QStringLiteral("CH1"), QStringLiteral("C1"), 1, QStringLiteral("L1"));
        await(f.heartbeat.startHeartbeat());
        f.heartbeat.setWatchingVideo(true);

        const auto sent = [&](bool report) {
            int n = 0;
            for (const TestRequest &r : f.events(QStringLiteral("PLAYING")))
                n += r.header("Accept").isEmpty() == report ? 1 : 0;
            return n;
        };
        const auto beats = [&] { return sent(false); };
        const auto reportsSent = [&] { return sent(true); };
        int mostReportsOpen = 0;
        int mostRequestsOpen = 0;
        std::vector<StartedVoid> reports;
        for (int tick = 1; tick <= 20; ++tick) { // 15 s apart: 5 minutes
            reports.push_back(start(tracking.sendPlayingEvent(QStringLiteral("CH1"), QStringLiteral("C1"), tick * 15,
                                                              QStringLiteral("L1"), kStudent)));
            QVERIFY(waitUntil([&] { return reportsSent() == tick; }));
            mostReportsOpen = std::max(mostReportsOpen, tracking.reportsInFlight());
            mostRequestsOpen = std::max(mostRequestsOpen, f.http.requestsInFlight());
            f.clock.advance(15000);
            QVERIFY2(waitUntil([&] { return beats() == tick; }), qPrintable(QStringLiteral("beat %1").arg(tick)));
            mostReportsOpen = std::max(mostReportsOpen, tracking.reportsInFlight());
            mostRequestsOpen = std::max(mostRequestsOpen, f.http.requestsInFlight());
            QVERIFY(waitUntil([&] { return !f.heartbeat.beatInFlight(); })); // the heartbeat is answered
            mostReportsOpen = std::max(mostReportsOpen, tracking.reportsInFlight());
            mostRequestsOpen = std::max(mostRequestsOpen, f.http.requestsInFlight());
        }
        QCOMPARE(beats(), 20);
        QCOMPARE(reportsSent(), 20); // each ended by its deadline, in time for the next
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), 15);
        QCOMPARE(mostReportsOpen, 1);
        QVERIFY(mostRequestsOpen <= 2); // one report and at most one beat

        const auto lastPlay = await(f.lastPlayApi.getLastPlay(QStringLiteral("C1"), 1, kLoginToken, kStudent));
        QVERIFY(lastPlay.has_value());

        auto logout = start(f.appManager.logout());
        QVERIFY(waitUntil([&] {
            f.clock.advance(1000);
            return logout.done();
        }));
        QVERIFY(f.store.entries().isEmpty());
        QVERIFY(!f.appManager.userData());
        QVERIFY(!f.heartbeat.isActive());
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] AppManager.logout() - ✅ Session data cleared from storage")));
        QVERIFY(waitUntil([&] { return f.http.requestsInFlight() == 0; }));
        // Nothing of the ended session comes back as a "login elsewhere".
        f.clock.advance(6000);
        VirtualClock::drain();
        QVERIFY(!f.forceLogout.globalActive());
        QVERIFY(f.navigator.rec.snackBars.empty());
        QCOMPARE(f.navigator.rec.topKind(), Screen::CourseList);
    }

    void longSessionLeavesNothingBehind()
    {
        MonitoringFixture f;
        VideoTrackingService tracking{f.appManager, f.storage, f.deviceInfo, f.apiClient, f.handler};
        // Tens of thousands of lines: the console would only slow the run down.
        Log::setConsoleEnabled(false);
        const auto console = qScopeGuard([] { Log::setConsoleEnabled(true); });

        int answered = 0;
        f.syncReply = [&answered](const QString &, const TestRequest &) { return replyOfKind(answered++); };
        await(f.storage.saveSession(kStudent, kLoginToken));
        f.appManager.setUserData(UserData::fromApiResponse(loginReply()));
        f.handler.initialize(
            [&f](const QString &message) { f.forceLogout.forceLogoutImmediate(message); },
            [&f](const QString &type, const QString &message) { f.navigation.showToast(type, message); });
        await(f.heartbeat.startHeartbeat());
        f.heartbeat.updateCourseInfo(QStringLiteral("CH11"), QStringLiteral("C1"), 1, QStringLiteral("L1"));
        f.heartbeat.setWatchingVideo(true);
        const qint64 periodMs = qint64(f.heartbeat.timerPeriodSeconds()) * 1000;
        QVERIFY(periodMs > 0);

        const auto settle = [&f] { return runUntil([&f] { return f.http.requestsInFlight() == 0; }); };
        qint64 heapAfterWarmUp = 0;
        int timersAfterWarmUp = 0;
        for (int beat = 1; beat <= kHeartbeats; ++beat) {
            const int before = answered;
            f.clock.advance(periodMs);
            QVERIFY2(runUntil([&] { return answered > before; }), qPrintable(QStringLiteral("beat %1").arg(beat)));
            QVERIFY(settle());
            if (beat % kReportEvery == 0) {
                finish(tracking.sendPlayingEvent(QStringLiteral("CH11"), QStringLiteral("C1"), beat,
                                                 QStringLiteral("L1"), kStudent));
                QVERIFY(settle());
            }
            if (beat % kRefreshEvery == 0) {
                finish(f.lastPlayCache.updateAllCoursesInBackground());
                QVERIFY(settle());
            }
            // What the test itself keeps (its log lines, the server's request list) is let go.
            f.log.clear();
            f.server.clearRequests();
            if (beat == kWarmUp) {
                VirtualClock::drain();
                heapAfterWarmUp = heapInUse();
                timersAfterWarmUp = f.clock.activeTimerCount();
            }
            if (beat % kWarmUp == 0) // the curve, for whoever reads the run
                qInfo("beat %5d: heap %lld bytes", beat, heapInUse());
        }
        VirtualClock::drain();

        QVERIFY(f.heartbeat.isActive());
        QVERIFY(f.appManager.userData());
        QVERIFY(!f.forceLogout.globalActive());
        QCOMPARE(f.http.requestsInFlight(), 0);
        QCOMPARE(f.clock.activeTimerCount(), timersAfterWarmUp);
        const qint64 growth = heapInUse() - heapAfterWarmUp;
        qInfo("heap after warm-up %lld bytes, growth to the end %lld bytes", heapAfterWarmUp, growth);
        QVERIFY2(growth < 1024 * 1024, qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(growth)));
    }
};

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
