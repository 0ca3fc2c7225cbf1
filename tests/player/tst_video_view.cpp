// The video area of the lesson screen: the heartbeat it starts before anything plays, the
// chapter's own address or the error view, the resume position, a new player for every
// chapter and lesson, and the video lifecycle registration.

#include "player/DesktopVideoPlayer.h"
#include "player/FullscreenPlayer.h"
#include "player/HlsPlayerScreen.h"
#include "player/PlaybackFixture.h"
#include "player/PlayerPreferences.h"
#include "player/VideoPlayerView.h"
#include "support/JsonText.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kStream = QStringLiteral("https://127.0.0.1/media/hls/%1/index.m3u8");

ChapterModel chapter(const QString &id, std::optional<QString> videoPath = std::nullopt)
{
    ChapterModel c;
    c.id = id;
    c.name = QStringLiteral("ตอน ") + id;
    c.videoPath = videoPath ? videoPath : std::optional<QString>(kStream.arg(id));
    return c;
}

VideoViewInputs viewInputs(const ChapterModel &c, std::optional<Json> resume = std::nullopt,
                           const QString &lessonId = QStringLiteral("L1"))
{
    LessonModel lesson;
    lesson.id = lessonId;
    lesson.name = QStringLiteral("บทที่ 1");
    lesson.chapters = {c};
    return {QStringLiteral("C1"), lesson, c, std::move(resume)};
}

// A session with a running heartbeat: the view shows its player at once. Without the record,
// only the session pair is stored.
void running(PlaybackFixture &f, bool record = true)
{
    if (record)
        f.logIn();
    else
        await(f.storage.saveSession(kStudent, kLoginToken));
    await(f.heartbeat.startHeartbeat());
}

const QString kAttempt = QStringLiteral("[VideoPlayer] 🚀 Starting HeartbeatService for video playback...");

} // namespace

class TestVideoView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutHeartbeatTheSpinnerTriesEvery500Ms()
    {
        PlaybackFixture f;
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        QCOMPARE(view.state(), VideoPlayerView::State::Preparing);
        QCOMPARE(view.statusTitle(), QStringLiteral("🔄 กำลังเตรียมระบบ..."));
        QCOMPARE(view.statusMessage(), QStringLiteral("กรุณารอสักครู่"));
        // Without a session the start fails, and the log says so.
        QVERIFY(waitUntil([&] {
            return f.log.count(kAttempt) == 1
                   && f.log.has(QStringLiteral("[VideoPlayer] ❌ HeartbeatService did not start - trying again"));
        }));
        QVERIFY(!f.log.has(QStringLiteral("[VideoPlayer] ✅ HeartbeatService started successfully - NO TIMER STARTED "
                                          "(waiting for user to play video)")));
        QVERIFY(!f.heartbeat.isActive()); // no session stored
        QVERIFY(!view.player());
        QCOMPARE(f.enginesMade, 0);

        // Redraws in between try nothing more; the next attempt comes 500 ms after the first.
        view.refresh();
        view.retry();
        f.clock.advance(VideoPlayerView::kHeartbeatRetryMs - 1);
        QCOMPARE(f.log.count(kAttempt), 1);
        f.clock.advance(1);
        QVERIFY(waitUntil([&] { return f.log.count(kAttempt) == 2; }));

        // With a session the next attempt starts the heartbeat with the chapter, and the player
        // follows once it runs.
        f.logIn();
        f.clock.advance(VideoPlayerView::kHeartbeatRetryMs);
        QVERIFY(waitUntil([&] { return f.heartbeat.isActive(); }));
        f.clock.advance(VideoPlayerView::kHeartbeatRetryMs);
        QCOMPARE(view.state(), VideoPlayerView::State::Player);
        QVERIFY(view.player());
        QCOMPARE(f.enginesMade, 1);
        QVERIFY(f.log.has(QStringLiteral("[SimpleHeartbeat] 📚 Course info updated: course C1, index 1")));
        QVERIFY(f.log.has(QStringLiteral("[SimpleHeartbeat] 📊 Activity updated: course_list")));
        // Nothing plays before the student's first playing report: no video pace yet.
        QVERIFY(!f.heartbeat.isWatchingVideo());
    }

    void chapterAddress_data()
    {
        QTest::addColumn<QString>("videoPath"); // "<none>": the chapter has none
        QTest::addColumn<bool>("plays");
        QTest::addColumn<QStringList>("secrets"); // parts of the address that no log line may hold
        const QString token = QStringLiteral("Q7hR2kLp9xVb4NcW8mTz3JfY6sGd5HaE");
        QTest::newRow("https") << "https://127.0.0.1/media/hls/a/index.m3u8" << true << QStringList();
        QTest::newRow("https with a path token and a query")
            << "https://127.0.0.1/media/hls/" + token + "/index.m3u8?signature=s1gn3d" << true
            << QStringList{token, QStringLiteral("s1gn3d")};
        QTest::newRow("http") << "http://127.0.0.1/media/hls/" + token + "/index.m3u8" << false << QStringList{token};
        QTest::newRow("empty, with a file code") << "" << false << QStringList();
        QTest::newRow("none, with a file code") << "<none>" << false << QStringList();
        QTest::newRow("a local file") << "file:///home/student/a.m3u8" << false << QStringList();
        QTest::newRow("no scheme") << "127.0.0.1/media/a.m3u8" << false << QStringList();
    }
    void chapterAddress()
    {
        QFETCH(QString, videoPath);
        QFETCH(bool, plays);
        QFETCH(QStringList, secrets);
        PlaybackFixture f;
        running(f);
        ChapterModel c = chapter("A");
        c.videoPath = videoPath == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(videoPath);
        c.videoFileCode = QStringLiteral("vid-a-001");
        // The cover and the document are addresses of the same kind, logged beside it.
        c.videoCoverPath = c.videoPath;
        c.pdfPath = c.videoPath;
        VideoPlayerView view(viewInputs(c), f.playback());
        QVERIFY(f.log.has(QStringLiteral("[VideoPlayer] 🔍 DEBUG Chapter data:")));
        QVERIFY2(f.log.lineWithSecret(secrets).isEmpty(), qPrintable(f.log.lineWithSecret(secrets)));
        if (plays) {
            QCOMPARE(view.state(), VideoPlayerView::State::Player);
            QCOMPARE(f.engine->openedUrl, QUrl(videoPath));
            QVERIFY(f.log.has(QStringLiteral("[VideoPlayer] ✅ Using chapter_video_path from server: ")
                              + Log::maskUrl(videoPath)));
            return;
        }
        QCOMPARE(view.state(), VideoPlayerView::State::Error);
        QCOMPARE(view.statusTitle(), QStringLiteral("ไม่สามารถเล่นวีดีโอได้"));
        QCOMPARE(view.statusMessage(), QStringLiteral("ไม่พบ URL วีดีโอสำหรับตอนนี้"));
        QVERIFY(!view.player());
        QCOMPARE(f.enginesMade, 0);
        // Never an address made from the file code; trying again shows the same.
        for (const QString &line : f.log.lines())
            QVERIFY2(!line.contains(QStringLiteral("Using chapter_video_path")) || !line.contains("vid-a-001"),
                     qPrintable(line));
        view.retry();
        QCOMPARE(view.state(), VideoPlayerView::State::Error);
        QCOMPARE(f.enginesMade, 0);
    }

    void resumePosition_data()
    {
        QTest::addColumn<QString>("resume"); // "<none>": no resume data
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QString>("line");
        QTest::newRow("should resume at 125.5") << R"({"vdo_current_time": 125.5, "should_resume": true})"
                                                << QVariant(125.5) << "[VideoPlayer] 🎯 Resume position found: 125.5s";
        QTest::newRow("position as text") << R"({"vdo_current_time": "125.5", "should_resume": true})" << QVariant()
                                          << "[VideoPlayer] ⚠️ vdo_current_time is null or not a number: \"125.5\"";
        QTest::newRow("position null") << R"({"vdo_current_time": null, "should_resume": true})" << QVariant()
                                       << "[VideoPlayer] ⚠️ vdo_current_time is null or not a number: null";
        QTest::newRow("should_resume false") << R"({"vdo_current_time": 125.5, "should_resume": false})" << QVariant()
                                             << "[VideoPlayer] ❌ No resume data or should_resume is false";
        QTest::newRow("no resume data") << "<none>" << QVariant()
                                        << "[VideoPlayer] ❌ No resume data or should_resume is false";
    }
    void resumePosition()
    {
        QFETCH(QString, resume);
        QFETCH(QVariant, start);
        QFETCH(QString, line);
        PlaybackFixture f;
        running(f);
        const std::optional<Json> data =
            resume == QLatin1String("<none>") ? std::nullopt : std::optional<Json>(parsed(resume));
        VideoPlayerView view(viewInputs(chapter("A"), data), f.playback());
        QCOMPARE(f.engine->openedAt,
                 start.isValid() ? std::optional<double>(start.toDouble()) : std::optional<double>());
        QVERIFY2(f.log.has(line), qPrintable(f.log.lines().filter("[VideoPlayer]").join('\n')));
    }

    void recordGivesStudentIdAndLabel_data()
    {
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("playerEmail");
        QTest::newRow("logged in") << true << kStudent << "ada@school.test"
                                   << "ada@school.test";
        QTest::newRow("no record") << false << "unknown"
                                   << "" << HlsPlayerScreen::kPlaceholderEmail;
    }
    void recordGivesStudentIdAndLabel()
    {
        QFETCH(bool, record);
        QFETCH(QString, studentId);
        QFETCH(QString, label);
        QFETCH(QString, playerEmail);
        PlaybackFixture f;
        running(f, record);
        if (record) {
            UserData user = *f.appManager.userData();
            user.email = QStringLiteral("ada@school.test");
            f.appManager.setUserData(user);
        }
        QCOMPARE(bool(f.appManager.userData()), record);
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        QCOMPARE(view.watermarkText(), label);
        QCOMPARE(view.player()->email(), playerEmail);
        QCOMPARE(view.player()->player()->inputs().studentId, studentId);
    }

    // Ids holding "_" never make two chapters look alike: chapter "a_b" of lesson "c" and
    // chapter "a" of lesson "b_c" are two players.
    void idsWithUnderscoresAreTwoPlayers()
    {
        PlaybackFixture f;
        running(f);
        VideoPlayerView view(viewInputs(chapter("a_b"), std::nullopt, QStringLiteral("c")), f.playback());
        QCOMPARE(f.enginesMade, 1);
        view.setInputs(viewInputs(chapter("a"), std::nullopt, QStringLiteral("b_c")));
        QCOMPARE(f.enginesMade, 2);
        QCOMPARE(view.player()->player()->inputs().chapterId, QStringLiteral("a"));
        QCOMPARE(view.player()->player()->inputs().lessonId, QStringLiteral("b_c"));
        QCOMPARE(f.engine->openedUrl, QUrl(kStream.arg("a")));
        QVERIFY(HlsPlayerScreen::keyFor(QStringLiteral("a_b"), QStringLiteral("c"))
                != HlsPlayerScreen::keyFor(QStringLiteral("a"), QStringLiteral("b_c")));
    }

    void everyChapterGetsItsOwnPlayer()
    {
        PlaybackFixture f;
        running(f);
        const int before = FakePlayerEngine::alive();
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        QSignalSpy chapterChanged(&view, &VideoPlayerView::chapterChanged);
        QPointer<FakePlayerEngine> first = f.engine;
        first->startPlaying();

        // The same chapter again changes nothing in the running video.
        view.setInputs(viewInputs(chapter("A"), parsed(R"({"vdo_current_time": 9.0, "should_resume": true})")));
        QCOMPARE(f.enginesMade, 1);
        QVERIFY(first);

        view.setInputs(viewInputs(chapter("B")));
        QVERIFY(f.log.has(QStringLiteral("[VideoPlayer] 🔄 Chapter changed from A to B - rebuilding video player")));
        QCOMPARE(chapterChanged.count(), 1);
        QCOMPARE(view.currentChapterId(), QStringLiteral("B"));
        QVERIFY(!first); // A's player is closed
        QVERIFY(!f.heartbeat.isWatchingVideo());
        QCOMPARE(f.engine->openedUrl, QUrl(kStream.arg("B")));
        QCOMPARE(view.player()->key(), QStringLiteral("1:B_L1"));

        // The same chapter id in another lesson is another player too.
        view.setInputs(viewInputs(chapter("B"), std::nullopt, QStringLiteral("L2")));
        QCOMPARE(view.player()->key(), QStringLiteral("1:B_L2"));
        QCOMPARE(f.enginesMade, 3);

        view.setInputs(viewInputs(chapter("A")));
        QCOMPARE(f.enginesMade, 4);
        QCOMPARE(FakePlayerEngine::alive(), before + 1);
        QCOMPARE(f.log.count(QStringLiteral("[VideoNavigationService] 🧹 Callback cleared")), 3);
    }

    // The speed and volume a student chooses are kept: the next chapter's player (and one after
    // a restart, which reads the same store) starts with them. M mutes and unmutes to the level
    // it had, also in a player made after muting; the full-screen mute button keeps 0 and 100.
    void chosenSpeedAndVolumeCarryToTheNextPlayer()
    {
        PlaybackFixture f;
        running(f);
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        DesktopVideoPlayer *first = view.player()->player();
        QCOMPARE(first->speed(), 1.0);
        QCOMPARE(first->volume(), 1.0);
        first->setSpeedIndex(2);
        first->setVolume(0.4);
        QCOMPARE(f.preferences.value(PlayerPreferences::kSpeedKey), QStringLiteral("1.25"));

        view.setInputs(viewInputs(chapter("B")));
        DesktopVideoPlayer *second = view.player()->player();
        QCOMPARE(second->speed(), 1.25);
        QCOMPARE(second->volume(), 0.4);
        QVERIFY(f.engine->calls.contains(QStringLiteral("speed 1.25")));
        QVERIFY(f.engine->calls.contains(QStringLiteral("volume 40")));

        second->muteOrRestore();
        QCOMPARE(second->volume(), 0.0);
        view.setInputs(viewInputs(chapter("C")));
        DesktopVideoPlayer *third = view.player()->player();
        QCOMPARE(third->volume(), 0.0);
        third->muteOrRestore();
        QCOMPARE(third->volume(), 0.4);

        third->enterFullscreen();
        FullscreenPlayer *page = third->fullscreen();
        QVERIFY(page);
        page->toggleMute();
        QCOMPARE(page->volume(), 0.0);
        page->toggleMute();
        QCOMPARE(page->volume(), 1.0);
        page->setSpeedIndex(0);
        page->close();
        view.setInputs(viewInputs(chapter("D")));
        QCOMPARE(view.player()->player()->speed(), 0.75);
        QCOMPARE(view.player()->player()->volume(), 1.0);
    }

    // The quality: the stream's variants by height after "อัตโนมัติ"; a choice goes to the engine
    // and is kept, so the next chapter's player asks for it before it opens anything. Read back
    // from the store with care, like the speed.
    void chosenQualityCarriesToTheNextPlayer()
    {
        PlaybackFixture f;
        running(f);
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        DesktopVideoPlayer *first = view.player()->player();
        QSignalSpy changed(first, &PlayerControls::qualityChanged);
        QCOMPARE(first->qualityOptions(), QStringList{"อัตโนมัติ"});
        f.engine->reportVariants({1080, 720, 480});
        f.engine->reportPlayingHeight(480);
        QVERIFY(changed.count() >= 2);
        QCOMPARE(first->qualityOptions(), (QStringList{"อัตโนมัติ (480p)", "1080p", "720p", "480p"}));
        QCOMPARE(first->qualityIndex(), 0);
        first->setQualityIndex(2);
        QCOMPARE(f.engine->chosenVariants, QList<int>{720});
        QCOMPARE(first->qualityIndex(), 2);
        QCOMPARE(first->qualityOptions().first(), QStringLiteral("อัตโนมัติ"));
        QCOMPARE(f.preferences.value(PlayerPreferences::kQualityKey), QStringLiteral("720"));
        first->setQualityIndex(9); // not one of the list
        QCOMPARE(f.engine->chosenVariants, QList<int>{720});

        view.setInputs(viewInputs(chapter("B")));
        const QStringList calls = f.engine->calls;
        QVERIFY(calls.indexOf(QStringLiteral("variant 720")) >= 0);
        QVERIFY(calls.indexOf(QStringLiteral("variant 720")) < calls.indexOf(QStringLiteral("open")));
        // The full-screen page offers and sets the same.
        f.engine->reportVariants({1080, 720, 480});
        DesktopVideoPlayer *second = view.player()->player();
        second->enterFullscreen();
        second->fullscreen()->setQualityIndex(0);
        QCOMPARE(second->qualityIndex(), 0);
        QCOMPARE(f.preferences.value(PlayerPreferences::kQualityKey), QStringLiteral("0"));
        second->fullscreen()->close();

        for (const char *stored : {"-720", "99999", "7.5", "high"}) {
            f.preferences.setValue(PlayerPreferences::kQualityKey, QString::fromLatin1(stored));
            view.setInputs(viewInputs(chapter(stored)));
            QVERIFY2(f.engine->chosenVariants.isEmpty(), stored);
        }
    }

    // What the store holds is read as outside data: only a speed of the list and a volume from
    // 0 to 1 are taken; anything else starts the player at 1.0x and full volume.
    void keptValuesAreReadWithCare_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<double>("startSpeed");
        QTest::addColumn<double>("startVolume");
        QTest::newRow("kept") << "1.5"
                              << "0.25" << 1.5 << 0.25;
        QTest::newRow("muted") << "0.75"
                               << "0" << 0.75 << 0.0;
        QTest::newRow("speed not in the list") << "3"
                                               << "1" << 1.0 << 1.0;
        QTest::newRow("negative and too loud") << "-1"
                                               << "7" << 1.0 << 1.0;
        QTest::newRow("text") << "fast"
                              << "loud" << 1.0 << 1.0;
        QTest::newRow("not a number") << "nan"
                                      << "inf" << 1.0 << 1.0;
    }
    void keptValuesAreReadWithCare()
    {
        QFETCH(QString, speed);
        QFETCH(QString, volume);
        QFETCH(double, startSpeed);
        QFETCH(double, startVolume);
        PlaybackFixture f;
        running(f);
        f.preferences.setValue(PlayerPreferences::kSpeedKey, speed);
        f.preferences.setValue(PlayerPreferences::kVolumeKey, volume);
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        QCOMPARE(view.player()->player()->speed(), startSpeed);
        QCOMPARE(view.player()->player()->volume(), startVolume);
    }

    // A store that refuses the write costs the choice its future, not the present player.
    void aRefusedWriteKeepsThePlayerAsChosen()
    {
        PlaybackFixture f;
        running(f);
        f.preferences.setFailWrites(true);
        VideoPlayerView view(viewInputs(chapter("A")), f.playback());
        view.player()->player()->setVolume(0.3);
        QCOMPARE(view.player()->player()->volume(), 0.3);
        QVERIFY(f.engine->calls.contains(QStringLiteral("volume 30")));
        QVERIFY(f.log.has(QStringLiteral(
            "[DesktopVideoPlayer] ⚠️ Could not keep player_volume: preferences store refused the write")));
    }

    void viewHoldsOneLifecycleRegistrationWhileItExists()
    {
        PlaybackFixture f;
        running(f);
        const int before = FakePlayerEngine::alive();
        auto view = std::make_unique<VideoPlayerView>(viewInputs(chapter("A")), f.playback());
        QVERIFY(f.log.has(QStringLiteral("[VideoLifecycleMixin] 🚀 Lifecycle initialized for VideoPlayerView")));
        QCOMPARE(f.lifecycle.registrationCount(&f.lifecycleService), 2);
        f.engine->startPlaying();

        view->dispose();
        QCOMPARE(f.lifecycle.registrationCount(&f.lifecycleService), 1);
        QVERIFY(f.log.has(QStringLiteral("[VideoLifecycle] 🗑️ Disposed video lifecycle handler")));
        QVERIFY(f.log.has(QStringLiteral("[VideoLifecycleMixin] 🗑️ Lifecycle disposed for VideoPlayerView")));
        QCOMPARE(FakePlayerEngine::alive(), before);
        QVERIFY(view->currentChapterId().isEmpty());
        f.clock.advance(60000);
        QCOMPARE(f.reports.size(), 1);
        view.reset();
        QCOMPARE(f.lifecycle.registrationCount(&f.lifecycleService), 1);
    }
};

QTEST_GUILESS_MAIN(TestVideoView)
#include "tst_video_view.moc"
