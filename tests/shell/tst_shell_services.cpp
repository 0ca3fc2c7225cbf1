#include "core/ClientError.h"
#include "core/Clock.h"
#include "monitoring/AppLifecycleService.h"
#include "monitoring/VideoLifecycle.h"
#include "navigation/NavigationContextHolder.h"
#include "platform/KeepAwake.h"
#include "platform/Lifecycle.h"
#include "shell/AppShell.h"
#include "shell/KeepAwakeController.h"
#include "shell/ToastService.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"
#include "support/LogCapture.h"
#include "support/RecordingNavigator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// The platform switch, answering at once, counting calls, failing on request.
class FakeKeepAwake final : public KeepAwake
{
public:
    int enables = 0;
    int disables = 0;
    bool fail = false;
    // Follows successful calls only: a call that throws leaves it as it was, while the counters
    // still go up.
    bool on = false;

    QCoro::Task<> enable() override
    {
        // Counted before the failure check, so refused attempts are visible to a test as well.
        ++enables;
        // Thrown inside a coroutine, so the exception is kept in the task and comes out where the
        // task is awaited, not where enable() is called.
        if (fail)
            throw ClientError(QStringLiteral("no screen saver"));
        on = true;
        co_return;
    }
    QCoro::Task<> disable() override
    {
        ++disables;
        if (fail)
            throw ClientError(QStringLiteral("no screen saver"));
        on = false;
        co_return;
    }
};

// The session bus's screen saver, served from this process on a connection of its own.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Calls in order of arrival, written as text so that one list comparison checks number, order
    // and arguments together.
    QStringList calls;
    // Raised before it is returned, so the first Inhibit hands out 42 and the second 43.
    uint nextCookie = 41;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(reason);
        calls << QStringLiteral("Inhibit ") + application;
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// Runs the task to its end in real time; the text of its failure, or nothing.
std::optional<QString> failureOf(QCoro::Task<> task)
{
    // The outer optional is empty while the task runs; the inner one is empty when it ended
    // without a failure. The two levels keep "not finished" apart from "finished well".
    auto outcome = std::make_shared<std::optional<std::optional<QString>>>();
    // The lambda captures nothing and takes everything as parameters, because those are moved into
    // the coroutine's frame while the lambda object itself is gone after this statement. The
    // shared pointer lets the frame and the waiting function both own the result.
    [](QCoro::Task<> t, std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            *out = std::optional<QString>();
        } catch (const std::exception &e) {
            *out = failureText(e);
        }
    }(std::move(task), outcome);
    // Waiting this way keeps the event loop turning, which a D-Bus reply needs to arrive. After 15
    // seconds the whole run is aborted, as there is no outcome to return.
    if (!QTest::qWaitFor([&] { return outcome->has_value(); }, 15000))
        qFatal("task did not finish");
    return **outcome;
}

} // namespace

// QtTest runs the private slots as tests, except that a slot ending in _data fills the table for
// the test of the same name.
class TestShellServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wakelockManagerAsksThePlatformOnlyForChanges()
    {
        FakeKeepAwake platform;
        AppLifecycle lifecycle;
        KeepAwakeController manager(platform, lifecycle);
        await(manager.enable());
        // A second way of switching on finds the platform already on, so the count stays at 1.
        await(manager.forceAlwaysOn());
        QCOMPARE(platform.enables, 1);
        QVERIFY(manager.isEnabled());
        await(manager.disable());
        await(manager.disable());
        QCOMPARE(platform.disables, 1);
        QVERIFY(!manager.isEnabled());
    }

    void wakelockManagerSwallowsPlatformFailures()
    {
        FakeKeepAwake platform;
        platform.fail = true;
        LogCapture log;
        AppLifecycle lifecycle;
        KeepAwakeController manager(platform, lifecycle);
        await(manager.forceAlwaysOn());
        QVERIFY(!manager.isEnabled());
        // On this path a failure leaves no trace in the log either; the holdForWindow() path,
        // tested further down, does report it.
        QVERIFY(log.lines().isEmpty());
        platform.fail = false;
        await(manager.enable());
        platform.fail = true;
        // The platform refuses to switch off, so the flag keeps its last confirmed value instead
        // of the requested one.
        await(manager.disable());
        QVERIFY(manager.isEnabled()); // still on, as far as anyone knows
    }

    void focusSwitchesKeepAwakeOffAndOnWithTheirLines()
    {
        FakeKeepAwake platform;
        AppLifecycle lifecycle;
        KeepAwakeController keepAwake(platform, lifecycle);
        // Switched on before the capture starts, so holdForWindow() meets a platform that is
        // already on and is still expected to write its enabled line.
        await(keepAwake.forceAlwaysOn());
        LogCapture log;
        keepAwake.holdForWindow();
        // Lets work that is still queued run before the result is checked.
        QCoreApplication::processEvents();
        QVERIFY(keepAwake.wakelockEnabled());
        QVERIFY(log.has(QStringLiteral("🔆 Wakelock enabled: Educational App - Always Active")));
        log.clear();

        lifecycle.notify(LifecycleState::Inactive);
        QCoreApplication::processEvents();
        // Comparing the whole list fixes the order, the lifecycle line before the wakelock line,
        // and rules out extra lines.
        QCOMPARE(log.lines(), QStringList({QStringLiteral("🌙 App paused/closed - Wakelock disabled"),
                                           QStringLiteral("🌙 Wakelock disabled: Educational App - Always Active")}));
        QVERIFY(!platform.on);
        QVERIFY(!keepAwake.isEnabled());
        QVERIFY(!keepAwake.wakelockEnabled());
        log.clear();

        lifecycle.notify(LifecycleState::Resumed);
        QCoreApplication::processEvents();
        QCOMPARE(log.lines(), QStringList({QStringLiteral("🔆 App resumed - Wakelock enabled"),
                                           QStringLiteral("🔆 Wakelock enabled: Educational App - Always Active")}));
        QVERIFY(platform.on);
        QVERIFY(keepAwake.isEnabled());
        QVERIFY(keepAwake.wakelockEnabled());
    }

    void controllerReportsPlatformFailuresAndKeepsItsFlag()
    {
        FakeKeepAwake platform;
        platform.fail = true;
        AppLifecycle lifecycle;
        LogCapture log;
        {
            // The inner scope ends the controller while the platform, lifecycle and log it works
            // with are still alive, so its farewell can be observed.
            KeepAwakeController controller(platform, lifecycle);
            controller.holdForWindow();
            QCoreApplication::processEvents();
            QVERIFY(!controller.wakelockEnabled());
            QVERIFY(log.has(QStringLiteral("❌ Failed to enable wakelock: Exception: no screen saver")));
            // A failed enable does not cost the controller its place in the lifecycle.
            QCOMPARE(lifecycle.registrationCount(&controller.windowFollower()), 1);
        }
        // Disposal leaves the lifecycle and switches off once more.
        QCoreApplication::processEvents();
        QVERIFY(log.has(QStringLiteral("❌ Failed to disable wakelock: Exception: no screen saver")));
        // Disposal asks the platform to switch off even though the enable had failed and the flag
        // was false. The fake counts before it throws, hence 1.
        QCOMPARE(platform.disables, 1);
    }

    void lifecycleServiceLogsEveryState_data()
    {
        // The state travels as an int, a type the data table knows already, and the test casts it
        // back.
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("lines");
        // Each row gets a fresh service with no earlier state, which is why the expected change
        // starts from "none".
        QTest::newRow("resumed") << int(LifecycleState::Resumed)
                                 << QStringList{"[AppLifecycle] 🔄 State changed: none → resumed",
                                                "[AppLifecycle] ✅ App resumed"};
        QTest::newRow("inactive") << int(LifecycleState::Inactive)
                                  << QStringList{"[AppLifecycle] 🔄 State changed: none → inactive",
                                                 "[AppLifecycle] 🔄 App inactive"};
        QTest::newRow("hidden") << int(LifecycleState::Hidden)
                                << QStringList{"[AppLifecycle] 🔄 State changed: none → hidden",
                                               "[AppLifecycle] 🏠 App hidden"};
        QTest::newRow("paused") << int(LifecycleState::Paused)
                                << QStringList{"[AppLifecycle] 🔄 State changed: none → paused",
                                               "[AppLifecycle] ⏸️ App paused"};
        QTest::newRow("detached") << int(LifecycleState::Detached)
                                  << QStringList{"[AppLifecycle] 🔄 State changed: none → detached",
                                                 "[AppLifecycle] 🚪 App detached"};
    }
    void lifecycleServiceLogsEveryState()
    {
        QFETCH(int, state);
        QFETCH(QStringList, lines);
        VirtualClock clock;
        AppLifecycle lifecycle;
        AppLifecycleService service(lifecycle, clock);
        service.initialize();
        // Capturing starts after initialize(), so the exact comparison sees only what the state
        // change writes.
        LogCapture log;
        lifecycle.notify(LifecycleState(state));
        QCOMPARE(log.lines(), lines);
    }

    void pauseIsNotedAsBackgroundAfter500MsUnlessResumed()
    {
        VirtualClock clock;
        AppLifecycle lifecycle;
        AppLifecycleService service(lifecycle, clock);
        service.initialize();
        LogCapture log;
        const QString background = QStringLiteral("[AppLifecycle] 📱 App went to background - pausing video");

        lifecycle.notify(LifecycleState::Paused);
        clock.advance(499);
        // Resumed one millisecond before the 500 are up: the note is dropped, and the next 1000 ms
        // bring none.
        lifecycle.notify(LifecycleState::Resumed);
        clock.advance(1000);
        QCOMPARE(log.count(background), 0);

        lifecycle.notify(LifecycleState::Paused);
        clock.advance(499);
        QCOMPARE(log.count(background), 0);
        // 499 + 1 reaches exactly 500 ms after the second pause, and the note is written.
        clock.advance(1);
        QCOMPARE(log.count(background), 1);
        // The note is written once per pause and does not repeat while the app stays in the
        // background.
        clock.advance(5000);
        QCOMPARE(log.count(background), 1);
    }

    void eachRegistrationHearsEveryChange()
    {
        VirtualClock clock;
        AppLifecycle lifecycle;
        AppLifecycleService service(lifecycle, clock);
        service.initialize(); // start-up
        service.initialize(); // a video view
        LogCapture log;
        const QString background = QStringLiteral("[AppLifecycle] 📱 App went to background - pausing video");

        // One change reaches the service twice, once per registration, so it logs the pause twice
        // and starts two background notes.
        lifecycle.notify(LifecycleState::Paused);
        QCOMPARE(log.count(QStringLiteral("[AppLifecycle] ⏸️ App paused")), 2);
        lifecycle.notify(LifecycleState::Resumed); // cancels only the second pause's note
        // The note from the first handling of the pause still comes due at 500 ms, so one is
        // expected, not zero or two.
        clock.advance(500);
        QCOMPARE(log.count(background), 1);

        service.dispose(); // the video view goes
        QVERIFY(log.has(QStringLiteral("[AppLifecycle] 🗑️ Disposed with cleanup")));
        // One dispose() takes back one registration, 2 - 1 = 1, and the start-up one goes on
        // hearing changes.
        QCOMPARE(lifecycle.registrationCount(&service), 1);
        log.clear();
        lifecycle.notify(LifecycleState::Inactive);
        QCOMPARE(log.count(QStringLiteral("[AppLifecycle] 🔄 App inactive")), 1);
    }

    // A video view adds one registration while it exists: a second initialisation adds none,
    // and closing the view leaves the start-up registration alone, so changes are logged once.
    void videoViewAddsOneRegistrationWhileItExists()
    {
        VirtualClock clock;
        AppLifecycle lifecycle;
        AppLifecycleService service(lifecycle, clock);
        service.initialize(); // start-up
        VideoLifecycleHandler handler(service);
        LogCapture log;
        {
            VideoLifecycleMixin view(handler, QStringLiteral("VideoPlayerView"));
            view.initializeVideoLifecycle();
            view.initializeVideoLifecycle();
            // One from start-up and one from the view; the repeated call added nothing.
            QCOMPARE(lifecycle.registrationCount(&service), 2);
            QCOMPARE(log.count(QStringLiteral("[VideoLifecycleMixin] 🚀 Lifecycle initialized for VideoPlayerView")), 1);
            lifecycle.notify(LifecycleState::Inactive);
            QCOMPARE(log.count(QStringLiteral("[AppLifecycle] 🔄 App inactive")), 2);

            view.disposeVideoLifecycle();
            // Must have no effect: giving back a second registration would take away the start-up
            // one and leave 0.
            view.disposeVideoLifecycle();
            QCOMPARE(lifecycle.registrationCount(&service), 1);
            // The lines run from the handler through the service to the view. As they are the last
            // three after two dispose calls, the second call wrote nothing.
            QCOMPARE(log.lines().mid(log.lines().size() - 3),
                     (QStringList{"[VideoLifecycle] 🗑️ Disposed video lifecycle handler",
                                  "[AppLifecycle] 🗑️ Disposed with cleanup",
                                  "[VideoLifecycleMixin] 🗑️ Lifecycle disposed for VideoPlayerView"}));
        }
        // The view's destructor has run by now, and having been disposed already it gave nothing
        // back a second time.
        QCOMPARE(lifecycle.registrationCount(&service), 1);
        log.clear();
        lifecycle.notify(LifecycleState::Resumed);
        QCOMPARE(log.count(QStringLiteral("[AppLifecycle] ✅ App resumed")), 1);

        // A view that goes without disposing first still gives its registration back.
        {
            VideoLifecycleMixin view(handler, QStringLiteral("VideoPlayerView"));
            view.initializeVideoLifecycle();
            QCOMPARE(lifecycle.registrationCount(&service), 2);
        }
        QCOMPARE(lifecycle.registrationCount(&service), 1);
    }

    void welcomeFadesThenGivesWayToLogin()
    {
        VirtualClock clock;
        RecordingNavigator navigator;
        const ScreenId id = navigator.push(Screen::Welcome);
        WelcomeController welcome(ScreenContext{&navigator, id}, clock);
        clock.advance(WelcomeController::kFadeDelayMs - 1);
        QVERIFY(!welcome.fadeStarted());
        clock.advance(1);
        QVERIFY(welcome.fadeStarted());
        // Both delays count from construction. The clock already stands at kFadeDelayMs, so this
        // step ends at kStayMs - 1, the last moment the welcome screen must still be on top.
        clock.advance(WelcomeController::kStayMs - WelcomeController::kFadeDelayMs - 1);
        QCOMPARE(navigator.topKind(), std::optional<Screen>(Screen::Welcome));
        clock.advance(1);
        QCOMPARE(navigator.topKind(), std::optional<Screen>(Screen::Login));
        // Login takes the place of the welcome screen rather than lying on top of it.
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(!navigator.pop()); // back cannot return to the welcome screen
    }

    void closedWelcomeDoesNotNavigate()
    {
        VirtualClock clock;
        RecordingNavigator navigator;
        const ScreenId id = navigator.push(Screen::Welcome);
        {
            WelcomeController welcome(ScreenContext{&navigator, id}, clock);
            // The replacement is again a welcome screen, so the kind of the top screen alone would
            // not tell the old controller that its own screen is gone.
            navigator.clearAndPush(Screen::Welcome); // replaced before its time
            clock.advance(WelcomeController::kStayMs);
        }
        // Built for the screen now on top, so here only its destruction can keep it from
        // navigating.
        auto *gone = new WelcomeController(ScreenContext{&navigator, navigator.stack.back().id}, clock);
        delete gone; // destroyed: its timers go with it
        clock.advance(WelcomeController::kStayMs);
        // Just the two calls made by the test itself; neither controller added one.
        QCOMPARE(navigator.calls, QStringList({"push WelcomeScreen", "clearAndPush WelcomeScreen"}));
    }

    void handOverNeedsAScreen()
    {
        NavigationContextHolder holder;
        ToastService toasts;
        AppShell shell(holder, toasts);
        RecordingNavigator navigator;
        // The navigator has no screen yet, so neither the holder nor the toasts may receive it.
        shell.handOver(&navigator);
        QVERIFY(!holder.navigator());
        QVERIFY(!toasts.presenter());
        navigator.push(Screen::Welcome);
        shell.handOver(&navigator);
        QCOMPARE(holder.navigator(), &navigator);
        QCOMPARE(toasts.presenter(), &navigator);
    }

    void systemKeepAwakeHoldsOneScreenSaverInhibit()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (scripts/test provides one)");
        // With the name taken, the first enable() would reach that owner instead of failing, and
        // the fake could not claim the name.
        if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")))
            QSKIP("a real screen saver owns the name on this bus");

        SystemKeepAwake keepAwake(bus);
        // Nobody serves the screen saver: the platform failure.
        const auto failure = failureOf(keepAwake.enable());
        QVERIFY(failure.has_value());
        // ServiceUnknown is the D-Bus error for a name that nobody owns.
        QVERIFY2(failure->contains(QStringLiteral("ServiceUnknown")), qPrintable(*failure));
        QVERIFY(!keepAwake.isHeld());

        // A named connection of its own makes the fake a separate peer on the bus from the client
        // under test.
        QDBusConnection service =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-screensaver"));
        FakeScreenSaver saver;
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        // Exporting the slots turns Inhibit and UnInhibit into D-Bus methods, under the interface
        // named in the class info.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                       QDBusConnection::ExportAllSlots));

        await(keepAwake.enable());
        await(keepAwake.enable());
        QVERIFY(keepAwake.isHeld());
        await(keepAwake.disable());
        await(keepAwake.disable());
        QVERIFY(!keepAwake.isHeld());
        // Two enables and two disables come to one call each, and the cookie given back is the one
        // handed out, 41 + 1 = 42.
        QCOMPARE(saver.calls, QStringList({"Inhibit varnelo online", "UnInhibit 42"}));

        // A disable that arrives while the inhibit is on its way wins: the late cookie goes back.
        auto enabling = start(keepAwake.enable());
        // Sent before the enable has finished, so there may be no cookie to give back yet.
        await(keepAwake.disable());
        // Waits for the calls as well as the task: two from the first round, then the new Inhibit
        // and its UnInhibit make 4.
        QVERIFY(waitUntil([&] { return enabling.done() && saver.calls.size() == 4; }));
        QCOMPARE(saver.calls.mid(2), QStringList({"Inhibit varnelo online", "UnInhibit 43"}));
        QVERIFY(!keepAwake.isHeld());

        service.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        // Drops Qt's named entry for the connection; the link itself closes once the last
        // QDBusConnection copy is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
    }
};

// Provides a QCoreApplication, whose event loop the D-Bus traffic and queued work need, without
// requiring a display. The .moc include after it is needed because Q_OBJECT classes are defined in
// this source file.
QTEST_GUILESS_MAIN(TestShellServices)
#include "tst_shell_services.moc"
