// The inline player, its full-screen page and the player screen against a fake engine in
// virtual time: the PLAYING reports and the heartbeat's pace, opening and its failures, the
// controls, the full-screen hand-back, the background pause and disposal.

#include "player/ControlsVisibility.h"
#include "player/DesktopVideoPlayer.h"
#include "player/FullscreenPlayer.h"
#include "player/HlsPlayerScreen.h"
#include "player/PlaybackFixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Drives the player by playing the engine's part: a test builds a PlaybackFixture, hands
// f.playback() to a player or screen, then calls the report methods of f.engine and looks at the
// calls, reports and log lines the fixture collected. The fixture is declared before the player so
// that it outlives it, and f.engine is usable only once the player has been constructed. Timers
// run on f.clock and fire only when a test advances it, whereas replies from the test server need
// the real event loop and are awaited with waitUntil. inputs() keeps the student, course, chapter
// and lesson fixed, so that tests vary just the start and the address.
PlayerInputs inputs(std::optional<double> start = std::nullopt,
                    const QString &url = QStringLiteral("https://127.0.0.1/media/hls/c1/index.m3u8"))
{
    return PlayerInputs{QUrl(url),
                        kStudent,
                        QStringLiteral("C1"),
                        QStringLiteral("CH-1"),
                        QStringLiteral("L-1"),
                        QStringLiteral("student@school.test"),
                        start};
}

// Reduces the reports to their whole-second positions, so that one comparison covers their number,
// order and places.
QList<qint64> positions(const QList<PlayingReport> &reports)
{
    QList<qint64> out;
    for (const PlayingReport &r : reports)
        out << r.position;
    return out;
}

// Runs steps separated by ";": "play", "pause", "seek N" (the slider), "at N" (the engine
// reports position N), "+N" (N ms pass).
void run(PlaybackFixture &f, DesktopVideoPlayer &player, const QString &script)
{
    // Steps run strictly in order. In "at 15; +15000" the position is set before the timer fires,
    // so the report carries 15; the other way round it would carry the old position.
    for (QString step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        step = step.trimmed();
        if (step == QLatin1String("play"))
            f.engine->reportPlaying(true);
        else if (step == QLatin1String("pause"))
            f.engine->reportPlaying(false);
        else if (step.startsWith(QLatin1String("seek ")))
            player.seekBy(step.mid(5).toDouble() - player.position());
        else if (step.startsWith(QLatin1String("at ")))
            f.engine->reportPosition(step.mid(3).toDouble());
        else if (step.startsWith(QLatin1Char('+')))
            f.clock.advance(step.mid(1).toLongLong());
        else
            qFatal("unknown step %s", qPrintable(step));
    }
}

} // namespace

// The slots share no fixture, so they can run alone or in another order. FakePlayerEngine::alive()
// is asked without a fixture, which is why the disposal test compares it with a value taken
// beforehand instead of with zero.
class TestPlayerLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportsFollowPlayback_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<qint64>>("reported"); // the positions reported, in order
        QTest::addColumn<bool>("watching");          // the heartbeat at its video pace afterwards
        using L = QList<qint64>;
        QTest::newRow("nothing before playing") << "at 5; +60000" << L{} << false;
        // Reports carry whole seconds with the fraction dropped: 75.9 is sent as 75. The position
        // known before playing is the one used.
        QTest::newRow("one at start") << "at 75.9; play" << L{75} << true;
        // One millisecond short of the 15 s period, so the report made at the start is still the
        // only one.
        QTest::newRow("not before 15 s") << "play; at 14; +14999" << L{0} << true;
        QTest::newRow("every 15 s") << "play; at 15; +15000; at 30; +15000; at 45; +15000" << L{0, 15, 30, 45} << true;
        QTest::newRow("pause stops them") << "play; +5000; pause; +60000" << L{0} << false;
        // The 5 s played before the pause don't count towards the next period. Playing again
        // reports 5 at once, and the next report is due 14999 + 1 ms after that, at position 20.
        QTest::newRow("playing again reports at once, then every 15 s")
            << "play; +5000; at 5; pause; +20000; play; +14999; at 20; +1" << L{0, 5, 20} << true;
        QTest::newRow("seeking sends none") << "play; seek 300; seek 10; +14999" << L{0} << true;
        // The second 0 is the timer's report after 15 s, with the position still unmoved. The
        // repeated playing report adds none of its own, otherwise there would be three.
        QTest::newRow("a repeated playing report restarts nothing") << "play; play; +15000" << L{0, 0} << true;
    }
    void reportsFollowPlayback()
    {
        QFETCH(QString, script);
        QFETCH(QList<qint64>, reported);
        QFETCH(bool, watching);
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        run(f, player, script);
        QCOMPARE(positions(f.reports), reported);
        // The heartbeat's pace and the player's own tracking are held against the same column,
        // because they have to start and stop together.
        QCOMPARE(f.heartbeat.isWatchingVideo(), watching);
        QCOMPARE(player.isTracking(), watching);
        for (const PlayingReport &r : std::as_const(f.reports)) {
            QCOMPARE(r.chapterId, QStringLiteral("CH-1"));
            QCOMPARE(r.courseId, QStringLiteral("C1"));
            QCOMPARE(r.lessonId, QStringLiteral("L-1"));
            QCOMPARE(r.studentId, kStudent);
        }
    }

    // A stream the network broke: the waiting cover, nothing counted as playing (no report,
    // the heartbeat at its idle pace) for as long as the drop lasts, attempts to go on at the
    // place reached 1, 2, 4 and then every 8 s, and once it plays again a report at once.
    // dropSeconds is far past what a real engine holds in its buffer.
    void interruptionWaitsAndGoesOnAtThePlace_data()
    {
        QTest::addColumn<int>("dropSeconds");
        QTest::newRow("a drop of 20 s") << 20;
        QTest::newRow("a drop that outlasts the buffer by a minute") << 70;
    }
    void interruptionWaitsAndGoesOnAtThePlace()
    {
        QFETCH(int, dropSeconds);
        PlaybackFixture f;
        f.logIn();
        // The heartbeat is logged in, given its course and started before the player exists, so
        // that playing has a running heartbeat to act on.
        f.heartbeat.updateCourseInfo(QStringLiteral("CH-1"), QStringLiteral("C1"), 1, QStringLiteral("L-1"));
        await(f.heartbeat.startHeartbeat());
        DesktopVideoPlayer player(inputs(), f.playback());
        QSignalSpy waiting(&player, &DesktopVideoPlayer::waitingChanged);
        f.engine->startPlaying();
        f.engine->reportPosition(123.5);
        QCOMPARE(f.reports.size(), 1);
        // Taken after the first start. The count must still be this at the end of the drop, and
        // exactly one higher once the video plays again.
        const int beats = f.beatsStarted();

        f.engine->reportInterrupted();
        QVERIFY(player.isWaiting());
        QCOMPARE(waiting.count(), 1);
        QVERIFY(!player.isPlaying());
        QVERIFY(!f.heartbeat.isWatchingVideo());
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), HeartbeatService::kDefaultSyncIntervalSeconds);
        // The place is kept with its fraction, because the attempts reopen at exactly 123.5; only
        // the report cuts it to 123.
        QCOMPARE(player.placeReached(), std::optional<double>(123.5));

        // Each attempt fails until the drop ends; the times between them are 1, 2, 4, 8, 8 ... s.
        QList<qint64> attemptsAt;
        const qint64 start = f.clock.elapsedMs();
        // Small steps let each attempt be answered at the moment it is made, so the next pause is
        // counted from there. As 250 ms divides a second evenly, the attempts fall on step
        // boundaries and the recorded times are whole seconds.
        while (f.clock.elapsedMs() - start < dropSeconds * 1000) {
            const int made = f.engine->reopenedAt.size();
            f.clock.advance(250);
            if (f.engine->reopenedAt.size() > made) {
                attemptsAt << (f.clock.elapsedMs() - start) / 1000;
                f.engine->reportReopenFailed();
            }
        }
        // These are running totals of the pauses: 1, 1 + 2, 3 + 4 and 7 + 8 seconds after the
        // drop.
        QCOMPARE(attemptsAt.mid(0, 4), (QList<qint64>{1, 3, 7, 15}));
        for (qsizetype i = 4; i < attemptsAt.size(); ++i)
            QCOMPARE(attemptsAt[i] - attemptsAt[i - 1], 8);
        // Four attempts by 15 s, then one for each full 8 s. A drop of 20 s gives 4 + 5 / 8 = 4;
        // one of 70 s gives 4 + 55 / 8 = 10, the last at 63 s.
        QCOMPARE(attemptsAt.size(), 4 + (dropSeconds - 15) / 8);
        for (double at : std::as_const(f.engine->reopenedAt))
            QCOMPARE(at, 123.5);
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.beatsStarted(), beats);
        QVERIFY(player.isWaiting());

        // The next attempt works: playing again from the place reached, reported at once.
        const int made = f.engine->reopenedAt.size();
        // 8 s is the longest pause, so one attempt must fall in this stretch: at 23 s for the
        // short drop, at 71 s for the long one. It stays unanswered until reportReopened, so no
        // second one follows.
        f.clock.advance(8000);
        QCOMPARE(f.engine->reopenedAt.size(), made + 1);
        f.engine->reportReopened();
        QVERIFY(!player.isWaiting());
        QVERIFY(player.isPlaying());
        QCOMPARE(f.reports.size(), 2);
        QCOMPARE(f.reports.last().position, 123);
        QCOMPARE(f.beatsStarted(), beats + 1);
        QVERIFY(f.heartbeat.isWatchingVideo());

        // A later drop starts again from the shortest pause.
        f.engine->reportInterrupted();
        // One second is enough only if the pause went back to its shortest after the success; had
        // it stayed at 8 s, no attempt would be made here.
        f.clock.advance(1000);
        QCOMPARE(f.engine->reopenedAt.size(), made + 2);
    }

    // Waiting for data that is on its way shows the same cover and counts as not playing;
    // the engine goes on by itself.
    void bufferingWaitsWithoutReports()
    {
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->startPlaying();
        f.engine->reportBuffering(true);
        f.engine->reportPlaying(false);
        QVERIFY(player.isWaiting());
        // A minute covers four report periods, so a timer left running would show in the count
        // below, which must stay at the one report from the start.
        f.clock.advance(60000);
        QCOMPARE(f.reports.size(), 1);
        // This is what separates buffering from an interruption: however long it lasts, the player
        // makes no attempt to reopen the stream.
        QVERIFY(f.engine->reopenedAt.isEmpty());
        f.engine->reportBuffering(false);
        f.engine->reportPlaying(true);
        QVERIFY(!player.isWaiting());
        QCOMPARE(f.reports.size(), 2);
    }

    // Played to its end: the finished cover; play starts over (the engine does the seek).
    void realEndShowsFinished()
    {
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        QSignalSpy finished(&player, &DesktopVideoPlayer::finishedChanged);
        f.engine->startPlaying(60);
        f.engine->reportPosition(60);
        // The engine reports that it stopped before it reports the end. The player must not take
        // that moment for a broken stream.
        f.engine->reportPlaying(false);
        f.engine->reportEnded(true);
        QVERIFY(player.isFinished());
        QVERIFY(!player.isWaiting());
        QCOMPARE(player.finishedText(), QStringLiteral("ดูจบแล้ว"));
        // Long enough for several reopening attempts, the first of which would come after 1 s, had
        // the end been mistaken for a drop.
        f.clock.advance(30000);
        QVERIFY(f.engine->reopenedAt.isEmpty());
        player.togglePlayPause();
        QCOMPARE(f.engine->calls.last(), QStringLiteral("play"));
        // The cover goes when the engine reports that it is no longer at the end. The signal is
        // therefore counted twice, once for showing and once for hiding.
        f.engine->reportEnded(false);
        QVERIFY(!player.isFinished());
        QCOMPARE(finished.count(), 2);
    }

    void eachStartForcesOneHeartbeat()
    {
        PlaybackFixture f;
        f.logIn();
        f.heartbeat.updateCourseInfo(QStringLiteral("CH-1"), QStringLiteral("C1"), 1, QStringLiteral("L-1"));
        await(f.heartbeat.startHeartbeat());
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->reportPlaying(true);
        QCOMPARE(f.beatsStarted(), 1);
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), HeartbeatService::kDefaultPlayingIntervalSeconds);
        // Neither a new position nor a repeated playing report is a start, so the number of beats
        // stays at 1. Only the pause and the start after it bring it to 2.
        f.engine->reportPosition(3);
        f.engine->reportPlaying(true);
        QCOMPARE(f.beatsStarted(), 1);
        f.engine->reportPlaying(false);
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), HeartbeatService::kDefaultSyncIntervalSeconds);
        f.engine->reportPlaying(true);
        QCOMPARE(f.beatsStarted(), 2);
        QCOMPARE(f.reports.size(), 2);
    }

    // The reports reach the server through the tracking service, at the position played.
    void reportReachesTheServer()
    {
        PlaybackFixture f;
        f.logIn();
        f.sendReports = true;
        DesktopVideoPlayer player(inputs(125.5), f.playback());
        f.engine->startPlaying();
        // The request travels through the real event loop, which the virtual clock doesn't move,
        // so the test has to wait for it.
        QVERIFY(waitUntil([&] { return f.events(QStringLiteral("PLAYING")).size() == 1; }));
        const TestRequest sent = f.events(QStringLiteral("PLAYING")).at(0);
        // device_info is JSON inside a form field, hence the search for a piece of text. The start
        // of 125.5 s is cut to the whole second but still written as a decimal number, 125.0.
        QVERIFY(sent.field("device_info").contains(QStringLiteral("\"vdo_current_time\":125.0")));
        QCOMPARE(sent.field("chapter_id"), QStringLiteral("CH-1"));
    }

    void opensAtTheStartPosition_data()
    {
        // An invalid QVariant stands for "no start position". The engine has to receive an empty
        // optional then, which is not the same as a start at 0.
        QTest::addColumn<QVariant>("start");
        QTest::newRow("from 125.5 s") << QVariant(125.5);
        QTest::newRow("from the beginning") << QVariant();
    }
    void opensAtTheStartPosition()
    {
        QFETCH(QVariant, start);
        PlaybackFixture f;
        const std::optional<double> at = start.isValid() ? std::optional<double>(start.toDouble()) : std::nullopt;
        DesktopVideoPlayer player(inputs(at), f.playback());
        // The player opens its address in the constructor, and its volume of 1.0 reaches the
        // engine as 100.
        QCOMPARE(f.engine->calls, (QStringList{"open", "volume 100"}));
        QCOMPARE(f.engine->openedUrl, QUrl(QStringLiteral("https://127.0.0.1/media/hls/c1/index.m3u8")));
        QCOMPARE(f.engine->openedAt, at);
        QVERIFY(player.isOpening());
        QCOMPARE(player.volume(), 1.0);
        f.engine->reportLoaded();
        QVERIFY(!player.isOpening());
        QVERIFY(player.openError().isEmpty());
    }

    void openFailureShowsTheCoverAndNeverReports_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withEngine");
        QTest::addColumn<QString>("engineError"); // reported by the engine after opening
        QTest::newRow("engine error") << "https://127.0.0.1/media/missing.m3u8" << true << "HTTP 404";
        // Apart from the engine's own error, the rows with an engine fail on the scheme: http,
        // file and rtmp addresses are turned down before open is called, so no engine error is
        // needed to bring up the cover.
        QTest::newRow("plain http address") << "http://127.0.0.1/media/hls/c1/index.m3u8" << true << "";
        QTest::newRow("file address") << "file:///etc/passwd" << true << "";
        QTest::newRow("other scheme") << "rtmp://127.0.0.1/live" << true << "";
        QTest::newRow("no engine") << "https://127.0.0.1/media/c1.m3u8" << false << "";
    }
    void openFailureShowsTheCoverAndNeverReports()
    {
        QFETCH(QString, url);
        QFETCH(bool, withEngine);
        QFETCH(QString, engineError);
        PlaybackFixture f;
        // Must be set before the player is built, because the constructor already asks for its
        // engine.
        f.makeEngines = withEngine;
        DesktopVideoPlayer player(inputs(std::nullopt, url), f.playback());
        if (!engineError.isEmpty()) {
            // value(0) yields an empty string when no call was made, so a missing open fails the
            // comparison instead of crashing the test.
            QCOMPARE(f.engine->calls.value(0), QStringLiteral("open"));
            QVERIFY(player.isOpening());
            f.engine->reportError(engineError);
            QCOMPARE(player.openError(), engineError);
        } else if (withEngine) {
            QVERIFY(!f.engine->calls.contains(QStringLiteral("open"))); // never reaches the engine
        }
        // Every kind of failure has to end the opening state and leave a text for the cover,
        // whether the engine was asked or not.
        QVERIFY(!player.isOpening());
        QVERIFY(!player.openError().isEmpty());
        f.clock.advance(60000);
        QVERIFY(f.reports.isEmpty());
        QVERIFY(!f.heartbeat.isWatchingVideo());
    }

    // The controls hide 3 s after the last pointer movement or key while the video plays, and
    // never while paused, nor while one of them has the keyboard.
    void controlsCountDownOnTheClock()
    {
        // The countdown needs nothing but a clock, so neither a fixture nor an engine is made
        // here.
        VirtualClock clock;
        ControlsVisibility visibility;
        visibility.setClock(&clock);
        QVERIFY(visibility.shown());
        clock.advance(60000);
        QVERIFY(visibility.shown()); // not playing
        visibility.setPlaying(true);
        clock.advance(ControlsVisibility::kHideAfterMs - 1);
        QVERIFY(visibility.shown());
        // Activity starts the full countdown anew. Nearly two whole periods pass from the start of
        // playing before the controls hide, and the single millisecond added below is what
        // completes the second one.
        visibility.activity();
        clock.advance(ControlsVisibility::kHideAfterMs - 1);
        QVERIFY(visibility.shown());
        clock.advance(1);
        QVERIFY(!visibility.shown());
        visibility.activity();
        QVERIFY(visibility.shown());
        visibility.setKeyboardInside(true);
        clock.advance(60000);
        QVERIFY(visibility.shown());
        // With the keyboard gone from the controls the countdown applies again, and they hide
        // within one period although no pointer moved.
        visibility.setKeyboardInside(false);
        clock.advance(ControlsVisibility::kHideAfterMs);
        QVERIFY(!visibility.shown());
        // Pausing brings hidden controls back at once, without any activity, and they then stay
        // for as long as the pause lasts.
        visibility.setPlaying(false);
        QVERIFY(visibility.shown());
        clock.advance(60000);
        QVERIFY(visibility.shown());
    }

    void controls()
    {
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->startPlaying(600);
        // Drops the calls made while opening, so that the checks below see only what the controls
        // caused.
        f.engine->calls.clear();

        player.togglePlayPause();
        QCOMPARE(f.engine->calls.last(), QStringLiteral("pause"));
        // The player goes by what the engine reports. Once it has reported that it no longer
        // plays, the same toggle asks for play.
        f.engine->reportPlaying(false);
        player.togglePlayPause();
        QCOMPARE(f.engine->calls.last(), QStringLiteral("play"));

        player.seekToFraction(0.5);
        QCOMPARE(f.engine->calls.last(), QStringLiteral("seek 300"));
        QCOMPARE(player.timeText(), QStringLiteral("05:00 / 10:00"));
        QCOMPARE(player.progress(), 0.5);
        // Relative seeks are kept within 0 and the length of 600 s: 300 + 10 is 310, 310 - 400
        // stops at 0, and 0 + 1000 stops at 600.
        player.seekBy(10);
        QCOMPARE(player.position(), 310.0);
        player.seekBy(-400);
        QCOMPARE(player.position(), 0.0);
        player.seekBy(1000);
        QCOMPARE(player.position(), 600.0);

        // Indexes count from 0 through 0.75x, 1.0x, 1.25x and 1.5x, so 2 means 1.25.
        player.setSpeedIndex(2);
        QCOMPARE(f.engine->calls.last(), QStringLiteral("speed 1.25"));
        QCOMPARE(player.speed(), 1.25);
        QCOMPARE(player.speedOptions().at(player.speedIndex()), QStringLiteral("1.25x"));

        player.setVolume(0.3);
        QCOMPARE(f.engine->calls.last(), QStringLiteral("volume 30"));
        QCOMPARE(player.volumeLevel(), PlayerControls::VolumeLevel::Low);
        // 0.3 + 0.9 would be 1.2; the volume stops at 1.0.
        player.changeVolumeBy(0.9);
        QCOMPARE(player.volume(), 1.0);
        player.toggleMute();
        QCOMPARE(f.engine->calls.last(), QStringLiteral("volume 0"));
        QCOMPARE(player.volumeLevel(), PlayerControls::VolumeLevel::Muted);
        player.toggleMute();
        QCOMPARE(f.engine->calls.last(), QStringLiteral("volume 100"));
        // The engine's own volume reports are followed on its 0-100 scale.
        f.engine->setVolume(55);
        QCOMPARE(player.volume(), 0.55);
    }

    void fullscreenHandsBackPositionSpeedAndVolume()
    {
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->startPlaying(600);
        f.engine->reportPosition(42);
        player.setVolume(0.8);
        f.engine->calls.clear();
        QSignalSpy requested(&player, &DesktopVideoPlayer::fullscreenRequested);

        player.enterFullscreen();
        QCOMPARE(requested.count(), 1);
        FullscreenPlayer *page = player.fullscreen();
        QVERIFY(page);
        QCOMPARE(page->engine(), player.engine()); // never a second engine
        QCOMPARE(f.enginesMade, 1);
        // Opening the page applies the inline player's state to the shared engine: the position
        // first, then the speed, then the volume, 0.8 becoming 80.
        QCOMPARE(f.engine->calls, (QStringList{"seek 42", "speed 1", "volume 80"}));
        QVERIFY(f.log.has(QStringLiteral("[Fullscreen] 🔊 Volume set to: 80.0")));
        QCOMPARE(page->timeText(), QStringLiteral("00:42 / 10:00"));

        // Muting and unmuting: 0, then 100 whatever it was before.
        page->toggleMute();
        // The volume was 80 before muting, so the 100 sent on unmuting shows that the earlier
        // value is not restored.
        QCOMPARE(f.engine->calls.last(), QStringLiteral("volume 0"));
        QVERIFY(page->isMuted());
        page->toggleMute();
        QCOMPARE(f.engine->calls.last(), QStringLiteral("volume 100"));

        page->setSpeedIndex(2);
        page->setVolume(0.4);
        f.engine->reportPosition(200);
        // The inline player's reports go on under the page.
        f.clock.advance(DesktopVideoPlayer::kReportIntervalMs);
        QCOMPARE(positions(f.reports), (QList<qint64>{0, 200}));

        page->close();
        // A second close must change nothing: the values below are those handed back by the first.
        // The call relies on the page not being deleted inside close().
        page->close();
        QVERIFY(!player.fullscreen());
        // Speed and volume were changed on the page only, so the inline player can know them just
        // through the hand-back. The engine must agree with it about the speed.
        QCOMPARE(player.speed(), 1.25);
        QCOMPARE(player.speedIndex(), 2);
        QCOMPARE(f.engine->speed(), 1.25);
        QCOMPARE(player.volume(), 0.4);
        QCOMPARE(player.position(), 200.0);
        QVERIFY(f.engine); // closing the page leaves the engine
        QVERIFY(player.isTracking());
    }

    // A page removed by a navigation, not by its button, hands back all the same.
    void fullscreenPageDestroyedHandsBack()
    {
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->startPlaying(600);
        player.enterFullscreen();
        player.fullscreen()->setSpeed(1.5);
        // Deleted without close(), so the hand-back has to happen as part of the page's
        // destruction. 1.5 differs from the starting speed and can't be there by chance.
        delete player.fullscreen();
        QVERIFY(!player.fullscreen());
        QCOMPARE(player.speed(), 1.5);
    }

    void disposalStopsReportsAndDeletesTheEngine()
    {
        PlaybackFixture f;
        const int before = FakePlayerEngine::alive();
        auto player = std::make_unique<DesktopVideoPlayer>(inputs(), f.playback());
        f.engine->startPlaying();
        // The page is left open on purpose: it uses the same engine, so disposal has to take it
        // down as well and not leave it with a deleted engine.
        player->enterFullscreen();
        QSignalSpy engineChanged(player.get(), &DesktopVideoPlayer::engineChanged);
        player->dispose();
        // No event loop runs between dispose() and this check, so the engine has to be deleted
        // within the call and not at some later time.
        QCOMPARE(FakePlayerEngine::alive(), before);
        QVERIFY(!player->engine());
        QCOMPARE(engineChanged.count(), 1);
        QVERIFY(!player->fullscreen());
        QVERIFY(!f.heartbeat.isWatchingVideo());
        f.clock.advance(60000);
        QCOMPARE(f.reports.size(), 1);
        // A registration left behind would let a later lifecycle change call a player that no
        // longer exists.
        QCOMPARE(f.lifecycle.registrationCount(player.get()), 0);
        player.reset(); // a second disposal does nothing
        QCOMPARE(FakePlayerEngine::alive(), before);
    }

    void backgroundPausesAndNeverResumes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pauses");
        QTest::newRow("hidden") << int(LifecycleState::Hidden) << true;
        QTest::newRow("paused") << int(LifecycleState::Paused) << true;
        // Losing the focus is not going to the background: the video plays on while the student
        // works in another window.
        QTest::newRow("inactive: another window has the focus") << int(LifecycleState::Inactive) << false;
    }
    void backgroundPausesAndNeverResumes()
    {
        QFETCH(int, state);
        QFETCH(bool, pauses);
        PlaybackFixture f;
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->startPlaying();
        f.engine->calls.clear();
        f.lifecycle.notify(LifecycleState(state));
        QCOMPARE(f.engine->calls.contains(QStringLiteral("pause")), pauses);
        // Coming back must not start the video by itself. The calls were cleared after the start,
        // so a "play" here could only come from the resume.
        f.lifecycle.notify(LifecycleState::Resumed);
        QVERIFY(!f.engine->calls.contains(QStringLiteral("play")));
    }

    // Minimising the window is going to the background, though the window system reports the
    // application only as inactive.
    void minimisedWindowPauses()
    {
        PlaybackFixture f;
        // The window is never shown. Its visibility signal is emitted by hand, so the test doesn't
        // depend on a window manager that can minimise.
        QWindow window;
        f.lifecycle.followWindow(&window);
        DesktopVideoPlayer player(inputs(), f.playback());
        f.engine->startPlaying();
        f.engine->calls.clear();
        Q_EMIT window.visibilityChanged(QWindow::Minimized);
        QCOMPARE(f.lifecycle.current(), std::optional<LifecycleState>(LifecycleState::Hidden));
        QCOMPARE(f.engine->calls, QStringList{"pause"});
        Q_EMIT window.visibilityChanged(QWindow::Windowed);
        // Once restored, the state follows the application's own, which depends on where the test
        // runs; the expected value is therefore computed and not fixed.
        QCOMPARE(f.lifecycle.current(),
                 std::optional<LifecycleState>(lifecycleStateFromQt(QGuiApplication::applicationState())));
        // Still the single pause from minimising: restoring the window adds neither a play nor a
        // second pause.
        QCOMPARE(f.engine->calls, QStringList{"pause"});
    }

    void playerScreen_data()
    {
        QTest::addColumn<QString>("record"); // "none", or the record's e-mail address
        QTest::addColumn<QString>("email");
        QTest::newRow("no record: the placeholder") << "none" << HlsPlayerScreen::kPlaceholderEmail;
        QTest::newRow("the record's address") << "ada@school.test"
                                              << "ada@school.test";
        // The placeholder is for a missing record only; a record whose address is empty is passed
        // on as it is.
        QTest::newRow("an empty address stays empty") << ""
                                                      << "";
    }
    // The course's viewing time in the bar: the record's figure, then each reply's course
    // status record; at 5 and at 1 minute left a snack bar says so once, only while it plays.
    void timeLeftInSight_data()
    {
        QTest::addColumn<QString>("courseName");
        QTest::addColumn<QList<int>>("replies"); // "course_play_left" of each PLAYING reply
        // Always one entry longer than the replies, because entry 0 is the text from the record
        // alone. 18000 s there is 5:00:00, and a reply of 17950 s is 4:59:10.
        QTest::addColumn<QStringList>("texts");  // the bar after the record and each reply
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("plenty") << "ฟิสิกส์ ม.4" << QList<int>{17950} << QStringList{"เหลือ 5:00:00", "เหลือ 4:59:10"}
                                << QStringList{};
        // Each warning comes once, although 300 and 290 are both within five minutes and 60 and 45
        // both within one.
        QTest::newRow("5 then 1 minute") << "ฟิสิกส์ ม.4" << QList<int>{301, 300, 290, 60, 45}
                                         << QStringList{"เหลือ 5:00:00", "เหลือ 0:05:01", "เหลือ 0:05:00",
                                                        "เหลือ 0:04:50", "เหลือ 0:01:00", "เหลือ 0:00:45"}
                                         << QStringList{"เหลือเวลาดูคอร์สนี้อีก 5 นาที", "เหลือเวลาดูคอร์สนี้อีก 1 นาที"};
        // From 18000 to 40 in one step passes both marks, and only the more urgent warning is
        // shown.
        QTest::newRow("straight past both")
            << "ฟิสิกส์ ม.4" << QList<int>{40} << QStringList{"เหลือ 5:00:00", "เหลือ 0:00:40"}
            << QStringList{"เหลือเวลาดูคอร์สนี้อีก 1 นาที"};
        // A negative figure is shown as zero and brings no warning.
        QTest::newRow("a hostile figure")
            << "ฟิสิกส์ ม.4" << QList<int>{-5} << QStringList{"เหลือ 5:00:00", "เหลือ 0:00:00"} << QStringList{};
        // With this course name the bar stays empty and no warning comes, although the record and
        // the reply both carry a figure.
        QTest::newRow("buffet: no limit") << "บุฟเฟ่ต์ ฟิสิกส์" << QList<int>{100} << QStringList{"", ""} << QStringList{};
    }
    void timeLeftInSight()
    {
        QFETCH(QString, courseName);
        QFETCH(QList<int>, replies);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, warnings);
        PlaybackFixture f;
        f.logIn();
        UserData user = *f.appManager.userData();
        user.courseCodes = QStringList{QStringLiteral("C1")};
        user.courseData = SharedJson(Json{{"C1", Json{{"course_name", courseName.toStdString()},
                                                      {"course_play_length", 36000},
                                                      {"course_play_left", 18000}}}});
        // The record has to be in place before the player is built, because the bar's first text
        // is read from it right after construction.
        f.appManager.setUserData(user);
        f.sendReports = true;
        int left = 0;
        // left is captured by reference, so each reply carries the value it has when the request
        // is answered. The loop below changes it before the next report goes out.
        f.syncReply = [&left](const QString &, const TestRequest &) {
            return TestReply::json(
                Json{{"AppMessage", "Done!"},
                     {"Data", Json::array({Json{{"course_id", "C1"}, {"course_play_left", left}}})}});
        };
        DesktopVideoPlayer player(inputs(), f.playback());
        QCOMPARE(player.timeLeftText(), texts.at(0));
        // Paused, a figure is shown but not warned about.
        left = replies.first();
        // Feeds in the same kind of status record as a reply would, but before playing. The figure
        // is shown and the warning held back, not used up: in the row with 40 it appears once the
        // video plays.
        f.appManager.applyCourseStatus(Json::array({Json{{"course_id", "C1"}, {"course_play_left", left}}}));
        QCOMPARE(player.timeLeftText(), texts.at(1));
        QVERIFY(f.navigator.rec.snackBars.empty());
        f.engine->startPlaying();
        // Counts the replies that have been handled to the end by their closing log line, so that
        // the test can keep in step with the reports.
        const auto answered = [&f] { return f.log.count(QStringLiteral("[ResponseHandler] ✅ === END RESPONSE ===")); };
        QVERIFY(waitUntil([&] { return answered() == 1; }));
        // Starts at 1 because the report made when playing began was answered with the first
        // figure. Reply i belongs to texts entry i + 1, after the one for the record.
        for (int i = 1; i < replies.size(); ++i) {
            left = replies.at(i);
            f.clock.advance(DesktopVideoPlayer::kReportIntervalMs);
            QVERIFY(waitUntil([&] { return answered() == i + 1; }));
            QVERIFY2(waitUntil([&] { return player.timeLeftText() == texts.at(i + 1); }),
                     qPrintable(player.timeLeftText()));
        }
        // At least as many, not exactly: a surplus snack bar then ends the wait as well and is
        // caught by the comparison of the whole list below.
        QVERIFY(waitUntil([&] { return f.navigator.rec.snackBars.size() >= size_t(warnings.size()); }));
        QStringList shown;
        for (const SnackBar &bar : f.navigator.rec.snackBars)
            shown << bar.text;
        QCOMPARE(shown, warnings);
    }

    void playerScreen()
    {
        QFETCH(QString, record);
        QFETCH(QString, email);
        PlaybackFixture f;
        if (record != QLatin1String("none")) {
            UserData user;
            user.email = record;
            f.appManager.setUserData(user);
        }
        auto screen = std::make_unique<HlsPlayerScreen>(inputs(), f.playback());
        // The key is built from the chapter and the lesson.
        QCOMPARE(screen->key(), QStringLiteral("4:CH-1_L-1"));
        QCOMPARE(screen->player()->email(), email);

        // The lesson screen becomes the fallback once, after the first frame.
        QCOMPARE(f.playerRegistrations, 0);
        screen->firstFrameDrawn();
        screen->firstFrameDrawn();
        QCOMPARE(f.playerRegistrations, 1);

        // Inactive doesn't pause the video, but the screen still logs the change. This shows that
        // it listens, which gives the silence checked after its destruction a meaning.
        f.lifecycle.notify(LifecycleState::Inactive);
        QVERIFY(f.log.has(QStringLiteral("[VideoPlayer] 🔄 App lifecycle changed: inactive")));

        f.engine->startPlaying();
        // Cleared so that the counts and the last line below come from the destruction alone.
        f.log.clear();
        screen.reset();
        QVERIFY(!f.engine);
        QVERIFY(!f.heartbeat.isWatchingVideo());
        // Disposal has to run once, not once for the screen and again for its player. The line
        // saying it is complete must come last, after the navigation callback has been cleared.
        QCOMPARE(f.log.count(QStringLiteral("[VideoPlayer] 🗑️ Disposing video player...")), 1);
        QCOMPARE(f.log.count(QStringLiteral("[VideoNavigationService] 🧹 Callback cleared")), 1);
        QCOMPARE(f.log.lines().last(), QStringLiteral("[VideoPlayer] ✅ Video player disposed completely"));
        f.log.clear();
        // With the screen gone, a lifecycle change must not reach it any more; a line with its
        // prefix would mean that it is still registered.
        f.lifecycle.notify(LifecycleState::Resumed);
        QVERIFY(!f.log.hasPrefix(QStringLiteral("[VideoPlayer]")));
    }
};

// Unlike the format tests, these need a GUI application: one creates a QWindow and asks
// QGuiApplication for its state.
QTEST_MAIN(TestPlayerLogic)
#include "tst_player_logic.moc"
