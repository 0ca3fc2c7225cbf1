// Forced logout, forced return to the course list, the time-up dialog, toasts and the
// navigation lock, in virtual time with a recording navigator.

#include "monitoring/MonitoringFixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {
// Logged in, with the time-up dialog open for a minute.
StartedVoid openTimeUpDialog(MonitoringFixture &f)
{
    f.logIn();
    // A minute is far more than the 300 ms or 1000 ms the callers let pass, so the dialog cannot
    // run out by itself during the test.
    f.navigator.dialogOpenMs = 60000;
    return start(f.navigation.showTimeUpDialog(QStringLiteral("m"), QStringLiteral("t")));
}
} // namespace

// Nearly every test builds its own fixture, so no flags, screens or log lines carry over. The
// usual pattern is to start a task, check what it did before its first wait, advance the clock to
// the exact delay, and poll with waitUntil for the logout work that the task does not itself wait
// for.
class TestForceLogout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forcedLogoutShowsNoticeThenWelcome_data()
    {
        // With custom false the service is called without an argument, so expectedText checks its
        // built-in notice; with true the same text is passed in and must come back unchanged.
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("default message") << false << QStringLiteral("มีการเข้าสู่ระบบจากอุปกรณ์อื่น กำลังออกจากระบบ...");
        QTest::newRow("custom message") << true << QStringLiteral("มีการเข้าสู่ระบบบนอุปกรณ์อื่น");
    }
    void forcedLogoutShowsNoticeThenWelcome()
    {
        QFETCH(bool, custom);
        QFETCH(QString, expectedText);
        MonitoringFixture f;
        f.logIn();
        f.navigator.push(Screen::Terms); // a screen above the course list

        auto run =
            start(custom ? f.forceLogout.forceLogoutImmediate(expectedText) : f.forceLogout.forceLogoutImmediate());
        // No time has passed yet: both flags and the notice must be in place before the task first
        // waits, because other calls check the flags to decide whether to stand back.
        QVERIFY(f.forceLogout.isProcessing());
        QVERIFY(f.forceLogout.globalActive());
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QCOMPARE(f.navigator.rec.snackBars[0].text, expectedText);
        QCOMPARE(f.navigator.rec.snackBars[0].durationMs, 800);
        QCOMPARE(f.navigator.rec.snackBars[0].background, ForceLogoutService::kRed);

        // 299 + 1 pins the delay to exactly 300 ms. The stack is still the course list with the
        // terms screen on top, hence depth 2.
        f.clock.advance(299);
        QCOMPARE(f.navigator.rec.depth(), 2); // nothing moves before 300 ms
        f.clock.advance(1);
        // The task ends at 300 ms with all flags down. The welcome screen and the cleared user
        // record are polled for, since they may come a little later.
        QVERIFY(run.done());
        QVERIFY(!f.forceLogout.isProcessing());
        QVERIFY(!f.forceLogout.globalActive());
        QVERIFY(!f.forceLogout.navigationInProgress());
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly() && !f.appManager.userData(); }));
        // The stored token has to go as well as the record in AppManager, or the session would
        // survive in the store.
        QVERIFY(!await(f.storage.getSessionData()).loginToken);
        // The logout sequence ran while the flag was set, so it sent no LOGOUT of its own.
        QVERIFY(f.events(QStringLiteral("LOGOUT")).isEmpty());
        // Shows that the logout did try the sync call and was stopped. Without this line, the
        // empty LOGOUT list could also mean that no call was attempted.
        QVERIFY(f.log.has(
            QStringLiteral("[ApiHelper] 🚨 EMERGENCY: ForceLogoutService is active - aborting sync API call")));
        QVERIFY(f.log.has(QStringLiteral("[FORCE_LOGOUT] ✅ Emergency logout completed")));
        QVERIFY(f.leakedToken().isEmpty());
    }

    // The first logout starts at 0 ms and the second at 100 ms, so 200 ms more completes the first
    // one's delay.
    void secondForcedLogoutWithin300msDoesNothing()
    {
        MonitoringFixture f;
        f.logIn();
        start(f.forceLogout.forceLogoutImmediate());
        f.clock.advance(100);
        auto second = start(f.forceLogout.forceLogoutImmediate(QStringLiteral("again")));
        // globalActive true tells that a forced logout holds the flags; during a forced return the
        // same line reports false.
        QVERIFY(
            f.log.has(QStringLiteral("[FORCE_LOGOUT] Already processing (isProcessing: true, globalActive: true)")));
        f.clock.advance(200);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly(); }));
        // Leaves ample time for the second call to finish waiting, so the counts below would catch
        // a late repeat of the notice or of the navigation.
        f.clock.advance(5000);
        QVERIFY(second.done());
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QCOMPARE(f.navigator.rec.calls.count(QStringLiteral("clearAndPush WelcomeScreen")), 1);
        QVERIFY(!f.log.hasPrefix(QStringLiteral("[FORCE_LOGOUT] 🚨 CRITICAL")));
    }

    // A logout must not be lost because a return is running: it waits, then runs in full. The
    // return takes its 1000 ms, another 4000 ms brings the total to 5000 ms for the waiting logout
    // to get going, and 300 ms covers the logout's own delay.
    void forcedLogoutDuringForcedReturnRunsAfterIt()
    {
        MonitoringFixture f;
        f.logIn();
        start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("m"), QStringLiteral("t")));
        auto logout = start(f.forceLogout.forceLogoutImmediate());
        QVERIFY(
            f.log.has(QStringLiteral("[FORCE_LOGOUT] Already processing (isProcessing: true, globalActive: false)")));
        f.clock.advance(1000);
        QVERIFY(f.navigator.rec.topKind() == Screen::CourseList);
        // The two operations must not overlap: the return reaches the course list with the user
        // record intact, and only then may the logout clear it.
        QVERIFY(f.appManager.userData()); // still logged in during the wait
        f.clock.advance(4000);
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return logout.done() && f.onWelcomeOnly() && !f.appManager.userData(); }));
    }

    // The opposite case to the previous test. A return has no purpose once the session is ending,
    // so it is skipped rather than made to wait, and no course list may replace the welcome
    // screen.
    void forcedReturnDuringForcedLogoutIsDropped()
    {
        MonitoringFixture f;
        f.logIn();
        start(f.forceLogout.forceLogoutImmediate());
        auto back = start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("m"), QStringLiteral("t")));
        // Done without any clock movement, which shows that the call gave up at once.
        QVERIFY(back.done());
        QVERIFY(f.log.has(QStringLiteral("[FORCE_LOGOUT] Already processing, skipping immediate navigation")));
        // Twice the 1000 ms delay of a return, so one that was merely postponed would have shown
        // itself by now.
        f.clock.advance(2000);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly(); }));
        // The single snack bar is the logout's notice; the dropped return adds none.
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QVERIFY(!f.navigator.rec.calls.contains(QStringLiteral("clearAndPush CourseListScreen")));
    }

    void forcedReturnShowsTitleAndMessageThenCourseList_data()
    {
        // withColour false leaves out the colour argument, so the expected orange is the service's
        // default and not a value from the test.
        QTest::addColumn<bool>("withColour");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("orange by default") << false << ForceLogoutService::kOrange;
        QTest::newRow("given colour") << true << ForceLogoutService::kRed;
    }
    void forcedReturnShowsTitleAndMessageThenCourseList()
    {
        QFETCH(bool, withColour);
        QFETCH(QColor, expected);
        MonitoringFixture f;
        f.logIn();
        f.navigator.push(Screen::Terms);
        auto run = withColour
                       ? start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("msg"), QStringLiteral("title"),
                                                                     ForceLogoutService::kRed))
                       : start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("msg"), QStringLiteral("title")));
        // A second return while the first runs is dropped without a message.
        start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("other"), QStringLiteral("other")));
        // One bar, carrying the first call's title and text, proves that the second return neither
        // added to nor replaced it.
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        const SnackBar &bar = f.navigator.rec.snackBars[0];
        QCOMPARE(bar.title, QStringLiteral("title"));
        QCOMPARE(bar.text, QStringLiteral("msg"));
        QCOMPARE(bar.durationMs, 2000);
        QCOMPARE(bar.background, expected);
        // 999 + 1 pins the return's delay to exactly 1000 ms. The bar lasts 2000 ms, so it
        // outlives the screen change.
        f.clock.advance(999);
        QVERIFY(f.navigator.rec.topKind() == Screen::Terms);
        f.clock.advance(1);
        QVERIFY(run.done());
        // Depth 1 shows that the terms screen was removed and not just covered by another course
        // list.
        QCOMPARE(f.navigator.rec.depth(), 1);
        QVERIFY(f.navigator.rec.topKind() == Screen::CourseList);
        QVERIFY(!f.forceLogout.isProcessing());
        QVERIFY(f.appManager.userData()); // the session stays
    }

    // Replacing the stack throws here, so the service pops instead: the course list from the
    // fixture and the terms screen become the course list alone. No user is logged in, so the
    // return does not depend on a session.
    void forcedReturnFallsBackToFirstRoute()
    {
        MonitoringFixture f;
        f.navigator.push(Screen::Terms);
        f.navigator.failClearAndPush = true;
        start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("m"), QStringLiteral("t")));
        f.clock.advance(1000);
        QVERIFY(f.log.has(QStringLiteral("[FORCE_LOGOUT] 🔄 Fallback: Popped to root")));
        QCOMPARE(f.navigator.rec.depth(), 1);
        // The flag must come down on the failing path too, or later navigation would be taken for
        // one still running.
        QVERIFY(!f.forceLogout.navigationInProgress());
    }

    // Both ways back to the course list take one order of attempts: the way asked for, then
    // the other one. The forced return starts a new list; the plain return keeps the first route.
    void eachWayHomeFallsBackToTheOther_data()
    {
        // refused names the navigator calls that throw; calls and lines are the exact attempts and
        // log lines, in order. depth starts at 2, with the terms screen above the course list: one
        // successful attempt brings it to 1, and it stays 2 when both are refused.
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("depth");
        const QString replace = QStringLiteral("clearAndPush CourseListScreen");
        const QString pop = QStringLiteral("popToFirst");
        const QString forcedStart = QStringLiteral("[FORCE_LOGOUT] 🏠 Starting immediate navigation to home...");
        const QString plainStart = QStringLiteral("[NavigationService] 🏠 Navigating to Course List (Home)");

        QTest::newRow("forced return: a new course list")
            << true << QStringList() << QStringList{replace}
            << QStringList{forcedStart, "[FORCE_LOGOUT] ✅ Successfully navigated to CourseListScreen"} << 1;
        QTest::newRow("forced return: replacing refused, popped")
            << true << QStringList{"clearAndPush"} << QStringList{replace, pop}
            << QStringList{forcedStart, "[FORCE_LOGOUT] ❌ Error navigating to home: clearAndPush refused",
                           "[FORCE_LOGOUT] 🔄 Fallback: Popped to root"}
            << 1;
        // Nothing moved the stack, so the student stays on the terms screen. The second failure
        // has to be logged and swallowed, not thrown out of the task.
        QTest::newRow("forced return: both refused")
            << true << QStringList{"clearAndPush", "popToFirst"} << QStringList{replace, pop}
            << QStringList{forcedStart, "[FORCE_LOGOUT] ❌ Error navigating to home: clearAndPush refused",
                           "[FORCE_LOGOUT] ❌ Fallback also failed: popToFirst refused"}
            << 2;
        // No new list is made in this row: popToFirst uncovers the course list that was there from
        // the start.
        QTest::newRow("plain return: back to the first route")
            << false << QStringList() << QStringList{pop}
            << QStringList{plainStart, "[NavigationService] ✅ Successfully navigated to CourseListScreen"} << 1;
        QTest::newRow("plain return: popping refused, replaced")
            << false << QStringList{"popToFirst"} << QStringList{pop, replace}
            << QStringList{plainStart, "[NavigationService] ❌ Error navigating to home: popToFirst refused",
                           "[NavigationService] 🔄 Fallback: Replaced the stack with CourseListScreen"}
            << 1;
        QTest::newRow("plain return: both refused")
            << false << QStringList{"clearAndPush", "popToFirst"} << QStringList{pop, replace}
            << QStringList{plainStart, "[NavigationService] ❌ Error navigating to home: popToFirst refused",
                           "[NavigationService] ❌ Fallback also failed: clearAndPush refused"}
            << 2;
    }
    void eachWayHomeFallsBackToTheOther()
    {
        QFETCH(bool, forced);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        QFETCH(int, depth);
        MonitoringFixture f;
        f.logIn();
        f.navigator.push(Screen::Terms);
        // Drops the pushes made during setup, so the comparison covers only the way home. The log
        // is emptied below for the same reason.
        f.navigator.rec.calls.clear();
        // Unlike failClearAndPush, a call refused by the recorder is still listed in rec.calls,
        // which lets the expected calls include failed attempts.
        f.navigator.rec.refused = refused;
        f.log.clear();
        // The forced return waits 1000 ms before it moves. The plain one finishes within the call,
        // so its branch needs no clock.
        if (forced) {
            start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("m"), QStringLiteral("t")));
            f.clock.advance(1000);
        } else {
            f.navigation.navigateToHome();
        }
        QCOMPARE(f.navigator.rec.calls, calls);
        // Each service logs its fallback under its own tag, so filtering by the tag of the way
        // under test gives its whole story and drops lines from others.
        const QString tag = forced ? QStringLiteral("[FORCE_LOGOUT]") : QStringLiteral("[NavigationService]");
        QStringList written;
        for (const QString &line : f.log.lines())
            if (line.startsWith(tag))
                written << line;
        QCOMPARE(written, lines);
        QCOMPARE(f.navigator.rec.depth(), depth);
        // Checked for every row, so the flags must be free even after both attempts failed.
        QVERIFY(!f.forceLogout.isProcessing());
        QVERIFY(!f.forceLogout.navigationInProgress());
    }

    // After the logout the welcome screen comes through the navigation service; when that
    // fails the forced logout says so and takes its last resort, which here fails too and asks
    // the student to restart the app.
    void forcedLogoutFallsBackWhenNavigationFails_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("snackBars");
        // These lines are common to both rows. The first is also the marker from which the test
        // starts comparing the log, so it must stay the first entry.
        const QStringList before{"[FORCE_LOGOUT] ✅ Emergency logout completed",
                                 "[NavigationService] 🚪 Navigating to Login Screen (Force Logout)",
                                 "[NavigationService] 🧹 Open dialogs closed"};
        const QString notice = QStringLiteral("มีการเข้าสู่ระบบจากอุปกรณ์อื่น กำลังออกจากระบบ...");

        QTest::newRow("welcome screen shown")
            << QStringList()
            << before
                   + QStringList{"[NavigationService] ✅ Successfully navigated to Login Screen",
                                 "[FORCE_LOGOUT] ✅ Emergency navigation to login successful"}
            << QStringList{notice};
        // The last resort uses clearAndPush as well, so refusing that one call defeats both
        // attempts. Each attempt closes the dialogs before it navigates, which is why that line
        // appears twice.
        QTest::newRow("navigation refused: the last resort runs")
            << QStringList{"clearAndPush"}
            << before
                   + QStringList{"[NavigationService] ❌ Error navigating to login: clearAndPush refused",
                                 "[FORCE_LOGOUT] ❌ Emergency navigation failed: clearAndPush refused",
                                 "[FORCE_LOGOUT] 🆘 LAST RESORT: Using direct context navigation",
                                 "[NavigationService] 🧹 Open dialogs closed",
                                 "[FORCE_LOGOUT] 🆘 Even direct navigation failed: clearAndPush refused"}
            << QStringList{notice, "🚨 กรุณาปิดแอปและเปิดใหม่"};
    }
    void forcedLogoutFallsBackWhenNavigationFails()
    {
        QFETCH(QStringList, refused);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, snackBars);
        MonitoringFixture f;
        f.logIn();
        f.navigator.rec.refused = refused;
        start(f.forceLogout.forceLogoutImmediate());
        // Takes the delay from the service, so this test still fits if the 300 ms change; the
        // tests that check the exact moment use the number.
        f.clock.advance(ForceLogoutService::kLogoutDelayMs);
        QVERIFY(waitUntil([&] { return f.log.has(lines.first()); }));
        // The marker line is written before the navigation, so the work that is still pending has
        // to run before the log is read.
        VirtualClock::drain();
        const QStringList &all = f.log.lines();
        // Cuts off everything before the marker and keeps the lines of the two services; other
        // components may log in between without upsetting the comparison.
        QStringList written =
            all.mid(all.indexOf(lines.first()))
                .filter(QRegularExpression(QStringLiteral("^\\[(FORCE_LOGOUT|NavigationService)\\]")));
        // The flags are released without waiting for the navigation; where that line falls is
        // not what this test is about.
        written.removeAll(QStringLiteral("[FORCE_LOGOUT] 🧹 Force resetting flags in finally block..."));
        QCOMPARE(written, lines);
        QStringList shown;
        for (const SnackBar &bar : f.navigator.rec.snackBars)
            shown << bar.text;
        QCOMPARE(shown, snackBars);
        // The session ends even when no screen could be shown.
        QVERIFY(!f.appManager.userData());
    }

    // Without a navigator there is nowhere to show the notice or the welcome screen, but neither
    // may stop the logout itself: the user record still goes and the navigation service only logs
    // the problem.
    void forcedLogoutWithoutNavigatorStillLogsOut()
    {
        MonitoringFixture f;
        f.logIn();
        f.holder.setNavigator(nullptr);
        start(f.forceLogout.forceLogoutImmediate());
        QVERIFY(f.navigator.rec.snackBars.empty());
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return !f.appManager.userData(); }));
        QVERIFY(waitUntil([&] { return f.log.has(QStringLiteral("[NavigationService] ❌ Navigator not available")); }));
    }

    // The reset after a login lifts the global flag alone. The running logout still owns
    // isProcessing and clears it when its 300 ms are over, so a reset cannot make the service look
    // idle in the middle of an operation.
    void resetAfterLoginKeepsProcessing()
    {
        MonitoringFixture f;
        start(f.forceLogout.forceLogoutImmediate());
        f.forceLogout.resetAfterLogin();
        QVERIFY(!f.forceLogout.globalActive());
        QVERIFY(f.forceLogout.isProcessing());
        f.clock.advance(300);
        QVERIFY(!f.forceLogout.isProcessing());
    }

    void toastOnlyLogs_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mark");
        // The last row stands for every type without a mark of its own: \"warning\" falls through
        // to the information sign.
        QTest::newRow("success") << QStringLiteral("success") << QStringLiteral("✅");
        QTest::newRow("error") << QStringLiteral("error") << QStringLiteral("❌");
        QTest::newRow("other") << QStringLiteral("warning") << QStringLiteral("ℹ️");
    }
    void toastOnlyLogs()
    {
        QFETCH(QString, type);
        QFETCH(QString, mark);
        MonitoringFixture f;
        f.navigation.showToast(type, QStringLiteral("hello"));
        QVERIFY(f.log.has(QStringLiteral("[NavigationService] ") + mark + QStringLiteral(" hello")));
        // A toast must stay out of the student's sight, so a snack bar here would be an error.
        QVERIFY(f.navigator.rec.snackBars.empty());
    }

    void timeUpDialogOneAtATime()
    {
        MonitoringFixture f;
        // Keeps the first dialog open for 10 s of virtual time, so the second request surely meets
        // it.
        f.navigator.dialogOpenMs = 10000;
        auto first = start(f.navigation.showTimeUpDialog(QStringLiteral("m"), QStringLiteral("t")));
        QVERIFY(f.navigation.isDialogShowing());
        auto second = start(f.navigation.showTimeUpDialog(QStringLiteral("m2"), QStringLiteral("t2")));
        // The second call returns at once instead of waiting its turn, and the recorder still
        // holds one dialog.
        QVERIFY(second.done());
        QCOMPARE(f.navigator.rec.dialogs.size(), size_t(1));
        // The student can leave the dialog only through its single button, not by dismissing it.
        QVERIFY(!f.navigator.rec.dialogs[0].dismissible);
        QCOMPARE(f.navigator.rec.dialogs[0].buttons, QStringList{QStringLiteral("ตกลง")});
        f.clock.advance(10000);
        QVERIFY(first.done());
        QVERIFY(!f.navigation.isDialogShowing());

        // With no navigator the call has to end at once and leave the showing flag down; a flag
        // left set would block every later time-up dialog.
        f.holder.setNavigator(nullptr);
        auto none = start(f.navigation.showTimeUpDialog(QStringLiteral("m"), QStringLiteral("t")));
        QVERIFY(none.done());
        QVERIFY(!f.navigation.isDialogShowing());
        QVERIFY(f.log.has(QStringLiteral("[NavigationService] ❌ Context not available for dialog")));
    }

    // Only the forced logout closes open dialogs; the time-up dialog opens before a forced
    // return to the course list and must outlive it.
    void forcedLogoutClosesOpenDialogs()
    {
        MonitoringFixture f;
        auto dialog = openTimeUpDialog(f);
        start(f.forceLogout.forceLogoutImmediate());
        // Only 300 of the dialog's 60000 ms have passed, so its end below can come only from
        // closeDialogs.
        f.clock.advance(300);
        QVERIFY(waitUntil([&] { return f.onWelcomeOnly(); }));
        // Closed before the welcome screen comes, so nothing stays modal over it.
        const QStringList &calls = f.navigator.rec.calls;
        // indexOf gives -1 for a missing entry, which would pass the order check below, so
        // presence is checked first.
        QVERIFY(calls.indexOf("closeDialogs") >= 0);
        QVERIFY(calls.indexOf("closeDialogs") < calls.indexOf("clearAndPush WelcomeScreen"));
        // Opening the gate does not have to finish the waiting dialog task on the spot; draining
        // lets it run to its end, where the open count and the showing flag go down.
        VirtualClock::drain();
        QVERIFY(dialog.done());
        QCOMPARE(f.navigator.openDialogs, 0);
        QVERIFY(!f.navigation.isDialogShowing());
    }

    void forcedReturnKeepsOpenDialogs()
    {
        MonitoringFixture f;
        auto dialog = openTimeUpDialog(f);
        start(f.forceLogout.navigateToHomeImmediate(QStringLiteral("m"), QStringLiteral("t")));
        f.clock.advance(1000);
        QVERIFY(f.navigator.rec.topKind() == Screen::CourseList);
        QVERIFY(!f.navigator.rec.calls.contains("closeDialogs"));
        // Runs anything still pending first, so that the dialog being open afterwards is a real
        // result and not just a resume that had yet to happen.
        VirtualClock::drain();
        QVERIFY(!dialog.done());
        QCOMPARE(f.navigator.openDialogs, 1);
        QVERIFY(f.navigation.isDialogShowing());
    }

    // Uses the lock with a clock of its own, as no session or navigator is involved. Entries
    // queued while locked run after the unlock in the order they were added, and one that throws
    // must not hold up those behind it.
    void unlockDrainsQueueInOrder()
    {
        VirtualClock clock;
        GlobalNavigationLock lock(clock);
        QStringList ran;
        lock.lock();
        lock.enqueue([&] { ran << QStringLiteral("a"); });
        lock.enqueue([&] { throw std::runtime_error("ignored"); });
        lock.enqueue([&] { ran << QStringLiteral("c"); });
        lock.unlock();
        QVERIFY(!lock.isLocked());
        // unlock frees the lock at once but leaves the queue to the clock, so the lock can be open
        // while entries are still waiting.
        QVERIFY(lock.isProcessingQueue());
        // Advancing by 0 ms runs just the first entry. The later ones are spaced out in time, and
        // 200 ms is enough for both the throwing entry and \"c\".
        clock.advance(0);
        QCOMPARE(ran, QStringList{QStringLiteral("a")});
        clock.advance(200);
        QCOMPARE(ran, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QVERIFY(!lock.isProcessingQueue());
    }
};

// Starts a QCoreApplication without a GUI, which is enough because the navigator records screens
// instead of drawing them.
QTEST_GUILESS_MAIN(TestForceLogout)
#include "tst_force_logout.moc"
