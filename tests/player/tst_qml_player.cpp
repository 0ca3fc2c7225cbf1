// The lesson screen's player drawn offscreen over the real shell, on the fake engine in virtual
// time: the video area's states, the controls following the engine, the keyboard, and the
// full-screen page with the same picture item, its hand-back and every way it closes. Set
// VARNELO_SCREENSHOT_DIR to keep pictures.

#include "lessons/LessonShell.h"
#include "player/ControlsVisibility.h"
#include "player/DesktopVideoPlayer.h"
#include "player/FullscreenPlayer.h"
#include "player/MpvVideoItem.h"
#include "player/VideoWatermarkController.h"
#include "shell/QmlNavigator.h"
#include "shell/StudentPresence.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// One lesson: a chapter with a video address and one with only a file code.
Json playerCourse()
{
    const Json withVideo{{"chapter_name", "ความเร็ว"},
                         {"chapter_video_path", "https://127.0.0.1/media/hls/a/index.m3u8"}};
    const Json withoutVideo{{"chapter_name", "ความเร่ง"}, {"chapter_vdo_file_code", "phy-ch2"}};
    Json lesson{{"lesson_name", "การเคลื่อนที่"}};
    lesson["list_chapter"] = Json{{"CH1", withVideo}, {"CH2", withoutVideo}};
    Json course{{"course_id", "C1"}, {"course_name", "ฟิสิกส์ ม.4"}};
    course["list_lesson_chapter"] = Json{{"L1", lesson}};
    return course;
}

const QString kEmail = QStringLiteral("somchai@example.com");
const QString kNoAddress = QStringLiteral("[VideoPlayer] ❌ No chapter_video_path from server for chapter: ความเร่ง");

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

void accessiblePress(QQuickItem *item)
{
    QVERIFY(item);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    QVERIFY(a && a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

bool inside(QQuickItem *item, const QString &ancestor)
{
    for (QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
        if (up->objectName() == ancestor)
            return true;
    return false;
}

// The accessible names of the static texts under item: what a screen reader reads there.
QStringList staticTexts(QQuickItem *item)
{
    QStringList names;
    if (!item)
        return names;
    if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item))
        if (a->role() == QAccessible::StaticText && !a->text(QAccessible::Name).isEmpty())
            names << a->text(QAccessible::Name);
    for (QQuickItem *child : item->childItems())
        names << staticTexts(child);
    return names;
}

struct PlayerShell : LessonShell
{
    explicit PlayerShell(QSize size = QSize(1280, 800))
        : LessonShell(size, playerCourse(), [](LessonFixture &f) {
            f.lastPlay = std::nullopt; // no offer to resume in the way
            UserData user = *f.appManager.userData();
            user.email = kEmail;
            f.appManager.setUserData(user);
        })
    { }

    // Chooses a chapter of the lesson; the area shows the spinner until the heartbeat runs.
    void choose(int chapterRow)
    {
        controller->chooseChapter(0, chapterRow);
        if (!waitUntil([this] { return shown("videoPreparing"); }))
            qFatal("no spinner for the chosen chapter");
    }
    // The heartbeat started: the view draws again 500 ms later.
    void heartbeatStarted()
    {
        if (!waitUntil([this] { return f.heartbeat.isActive(); }))
            qFatal("the heartbeat never started");
        f.clock.advance(VideoPlayerView::kHeartbeatRetryMs);
    }
    // The first chapter plays from 100 s of 600 s; the picture has the keyboard (by Tab: a
    // click on the picture would also pause it).
    void playing()
    {
        choose(0);
        heartbeatStarted();
        if (!waitUntil([this] { return shown("inlinePlayer") && f.engine; }))
            qFatal("the player never appeared");
        f.engine->startPlaying(600);
        f.engine->reportPosition(100);
        find(QStringLiteral("exitButton"))->forceActiveFocus();
        if (tabTo(QStringLiteral("inlinePlayer")).value(0) != QLatin1String("inlinePlayer"))
            qFatal("the picture is not the first Tab stop after the exit button");
    }
    // A point on the picture clear of the watermark's usual places and the controls.
    QPoint onPicture(const char *box = "inlinePlayer") const
    {
        QQuickItem *item = find(QString::fromLatin1(box));
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 3)).toPoint();
    }

    DesktopVideoPlayer *player() const
    {
        VideoPlayerView *view = controller->videoView();
        return view && view->player() ? view->player()->player() : nullptr;
    }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    QQuickItem *inPage(const QString &name) const
    {
        QQuickItem *page = find(QStringLiteral("fullscreenPage"));
        return page ? findIn(page, name) : nullptr;
    }
    // Picture items anywhere in the window.
    int videoItems() const { return countVideoItems(window->contentItem()); }
    static int countVideoItems(QQuickItem *item)
    {
        int count = qobject_cast<MpvVideoItem *>(item) ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            count += countVideoItems(child);
        return count;
    }
};

} // namespace

class TestQmlPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QAccessible::setActive(true);
    }

    void playerFollowsTheEngine_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("700x900") << QSize(700, 900);
    }

    // Spinner, then the player with its bar; the controls follow the engine's reports.
    void playerFollowsTheEngine()
    {
        QFETCH(QSize, size);
        PlayerShell s(size);
        s.choose(0);
        QVERIFY(!s.shown("videoPlaceholder"));
        QCOMPARE(s.text("videoPreparingTitle"), QStringLiteral("🔄 กำลังเตรียมระบบ..."));
        QCOMPARE(s.text("videoPreparingMessage"), QStringLiteral("กรุณารอสักครู่"));
        s.heartbeatStarted();

        QTRY_VERIFY(s.shown("inlinePlayer"));
        QVERIFY(s.shown("bottomBar"));
        QVERIFY(s.shown("openingCover"));
        QCOMPARE(s.text("timeText"), QStringLiteral("00:00 / 00:01"));
        QCOMPARE(s.find("progressSlider")->property("value").toDouble(), 0.0);
        QCOMPARE(accessibleName(s.find("playPauseButton")), QStringLiteral("เล่น"));
        QCOMPARE(s.find("speedMenu")->property("displayText").toString(), QStringLiteral("1.0x"));
        QCOMPARE(s.videoItems(), 1);
        QCOMPARE(s.text("watermarkText"), kEmail);
        // The player's first frame makes the lesson screen the forced logout's fallback, once.
        QTRY_COMPARE(s.f.playerRegistrations, 1);

        s.f.engine->startPlaying(600);
        s.f.engine->reportPosition(65);
        QTRY_VERIFY(!s.shown("openingCover"));
        QCOMPARE(s.text("timeText"), QStringLiteral("01:05 / 10:00"));
        QCOMPARE(accessibleName(s.find("playPauseButton")), QStringLiteral("หยุดชั่วคราว"));
        QCOMPARE(accessibleName(s.find("progressSlider")), QStringLiteral("ตำแหน่งวีดีโอ 01:05 / 10:00"));
        QCOMPARE(s.find("volumeSymbol")->property("name").toString(), QStringLiteral("volumeHigh"));
        // The player is a Tab stop of its own, then its controls in visual order: the speed at
        // the top, then the bar.
        s.find("exitButton")->forceActiveFocus();
        QCOMPARE(s.tabTo(QStringLiteral("fullscreenButton")),
                 (QStringList{"inlinePlayer", "speedMenu", "progressSlider", "playPauseButton", "volumeSlider",
                              "keysButton", "fullscreenButton"}));
        QTRY_COMPARE(s.find("videoPlayerBox")->opacity(), 1.0); // the entrance is over
        QCOMPARE(PlayerShell::findIn(s.find("playPauseButton"), "buttonIcon")->property("name").toString(), "pause");
        s.save(QStringLiteral("player-inline-") + QTest::currentDataTag());

        s.f.engine->calls.clear();
        accessiblePress(s.find("playPauseButton"));
        QCOMPARE(s.f.engine->calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(s.f.playerRegistrations, 1);
    }

    // A click on the progress slider seeks once, to where it was clicked; a drag seeks where it
    // is let go.
    void sliderSeeksOncePerClick()
    {
        PlayerShell s;
        s.playing();
        QQuickItem *slider = s.find("progressSlider");
        QVERIFY(slider);
        s.f.engine->calls.clear();
        const QPoint middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
        QTest::mouseClick(s.window, Qt::LeftButton, {}, middle);
        QStringList seeks = s.f.engine->calls.filter(QStringLiteral("seek "));
        QCOMPARE(seeks.size(), 1);
        QVERIFY2(qAbs(seeks.first().mid(5).toDouble() - 300) < 10, qPrintable(seeks.first()));

        s.f.engine->calls.clear();
        const QPoint quarter = slider->mapToScene(QPointF(slider->width() / 4, slider->height() / 2)).toPoint();
        QTest::mousePress(s.window, Qt::LeftButton, {}, middle);
        for (int x = middle.x(); x >= quarter.x(); x -= 20)
            QTest::mouseMove(s.window, QPoint(x, middle.y()));
        QTest::mouseMove(s.window, quarter);
        QTest::mouseRelease(s.window, Qt::LeftButton, {}, quarter);
        seeks = s.f.engine->calls.filter(QStringLiteral("seek "));
        QCOMPARE(seeks.size(), 1);
        QVERIFY2(qAbs(seeks.first().mid(5).toDouble() - 150) < 10, qPrintable(seeks.first()));
    }

    // The picture is a control: a click gives it the keyboard and plays or pauses, a double
    // click opens the full screen without pausing, and in full screen a double click leaves it.
    void pictureIsAControl()
    {
        PlayerShell s;
        s.playing();
        s.find("exitButton")->forceActiveFocus();
        s.f.engine->calls.clear();
        const int doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::mouseClick(s.window, Qt::LeftButton, {}, s.onPicture());
        QTRY_COMPARE(s.focusName(), QStringLiteral("inlinePlayer"));
        // A click is a click once no second one can follow.
        s.f.clock.advance(doubleClickMs - 1);
        QVERIFY(s.f.engine->calls.isEmpty());
        s.f.clock.advance(1);
        QCOMPARE(s.f.engine->calls, QStringList{QStringLiteral("pause")});
        s.f.engine->reportPlaying(false); // as the engine reports a pause
        QTest::mouseClick(s.window, Qt::LeftButton, {}, s.onPicture());
        s.f.clock.advance(doubleClickMs);
        QCOMPARE(s.f.engine->calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
        s.f.engine->reportPlaying(true);

        s.f.engine->calls.clear();
        QTest::mouseDClick(s.window, Qt::LeftButton, {}, s.onPicture());
        QTRY_VERIFY(s.shown("fullscreenPage"));
        QVERIFY(s.player()->fullscreen());
        s.f.clock.advance(doubleClickMs);
        QVERIFY2(!s.f.engine->calls.contains(QStringLiteral("pause")), qPrintable(s.f.engine->calls.join(",")));

        QTest::mouseClick(s.window, Qt::LeftButton, {}, s.onPicture("fullscreenPage"));
        s.f.clock.advance(doubleClickMs);
        QVERIFY(s.f.engine->calls.contains(QStringLiteral("pause")));
        QTest::mouseDClick(s.window, Qt::LeftButton, {}, s.onPicture("fullscreenPage"));
        QTRY_VERIFY(!s.find("fullscreenPage"));
        QVERIFY(!s.player()->fullscreen());
    }

    // "?", F1 and the keyboard button list the keys, inline and in full screen; Esc closes the list
    // and the keyboard goes back to the player, whose keys work again.
    void keysAreListedOnScreen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inFullscreen");
        QTest::newRow("? inline") << "?" << false;
        QTest::newRow("F1 inline") << "F1" << false;
        QTest::newRow("button inline") << "button" << false;
        QTest::newRow("? in full screen") << "?" << true;
        QTest::newRow("button in full screen") << "button" << true;
    }
    void keysAreListedOnScreen()
    {
        QFETCH(QString, how);
        QFETCH(bool, inFullscreen);
        PlayerShell s;
        s.playing();
        QString playerName = QStringLiteral("inlinePlayer");
        if (inFullscreen) {
            QTest::keyClick(s.window, Qt::Key_F);
            QTRY_VERIFY(s.shown("fullscreenPage"));
            QTRY_COMPARE(s.focusName(), QStringLiteral("fullscreenPage"));
            playerName = QStringLiteral("fullscreenPage");
        }
        QVERIFY(!s.shown("keysHelp"));
        if (how == QLatin1String("?"))
            QTest::keyClick(s.window, Qt::Key_Question, Qt::ShiftModifier);
        else if (how == QLatin1String("F1"))
            QTest::keyClick(s.window, Qt::Key_F1);
        else
            accessiblePress(inFullscreen ? s.inPage("keysButton") : s.find("keysButton"));
        QTRY_VERIFY(s.shown("keysHelp"));
        QTRY_COMPARE(s.focusName(), QStringLiteral("keysHelpClose"));
        const QStringList rows = staticTexts(s.find("keysHelp"));
        for (const QString &row :
             {QStringLiteral("Space หรือ K: เล่น / หยุดชั่วคราว"), QStringLiteral("M: ปิดเสียง / เปิดเสียงที่ระดับเดิม"),
              QStringLiteral("? หรือ F1: แสดงแป้นพิมพ์ลัดนี้"), QStringLiteral("Tab / Shift+Tab: ไปยังปุ่มถัดไป / ก่อนหน้า")})
            QVERIFY2(rows.contains(row), qPrintable(rows.join(QLatin1Char('\n'))));
        s.save(QStringLiteral("player-keys-") + QTest::currentDataTag());

        s.f.engine->calls.clear();
        QTest::keyClick(s.window, Qt::Key_Escape);
        QTRY_VERIFY(!s.shown("keysHelp"));
        QTRY_COMPARE(s.focusName(), playerName);
        QVERIFY(s.f.engine->calls.isEmpty()); // Esc closed the list only
        QCOMPARE(bool(s.player()->fullscreen()), inFullscreen);
        QTest::keyClick(s.window, Qt::Key_K);
        QCOMPARE(s.f.engine->calls, QStringList{QStringLiteral("pause")});
    }

    // The bar and the speed choice fade while the video plays untouched; the pointer or a key
    // brings them back; a control of theirs with the keyboard, or a pause, keeps them. (The
    // countdown is shortened here: the welcome screen under the lesson leaves after 3.5 s of the
    // shell's clock. Its own 3 s is tested in tst_player_logic.)
    void controlsHideWhileWatching()
    {
        PlayerShell s;
        s.playing();
        auto *visibility = s.find("inlinePlayer")->findChild<ControlsVisibility *>("controlsVisibility");
        QVERIFY(visibility);
        constexpr int kHide = 300;
        visibility->setHideAfterMs(kHide);
        const auto opacities = [&] {
            return std::pair{s.find("bottomBar")->opacity(), s.find("pictureMenus")->opacity()};
        };
        const auto shown = [&] { return opacities() == std::pair{1.0, 1.0}; };
        const auto hidden = [&] { return opacities() == std::pair{0.0, 0.0}; };
        s.f.clock.advance(kHide - 1);
        QVERIFY(shown());
        s.f.clock.advance(1);
        QTRY_VERIFY(hidden());

        QTest::mouseMove(s.window, s.onPicture() + QPoint(-40, 0));
        QTest::mouseMove(s.window, s.onPicture());
        QTRY_VERIFY(shown());
        s.f.clock.advance(kHide);
        QTRY_VERIFY2(hidden(), qPrintable(QStringLiteral("playing %1 inside %2 shown %3 focus %4")
                                              .arg(visibility->playing())
                                              .arg(visibility->keyboardInside())
                                              .arg(visibility->shown())
                                              .arg(s.focusName())));
        QTest::keyClick(s.window, Qt::Key_Up); // the picture has the keyboard
        QTRY_VERIFY(shown());

        // A control with the keyboard keeps them past the countdown.
        QCOMPARE(s.tabTo(QStringLiteral("playPauseButton")).last(), QStringLiteral("playPauseButton"));
        s.f.clock.advance(2 * kHide);
        QVERIFY(shown());

        // Paused: nothing hides.
        s.find("inlinePlayer")->forceActiveFocus();
        s.f.engine->reportPlaying(false);
        s.f.clock.advance(2 * kHide);
        QVERIFY(shown());
        s.f.engine->reportPlaying(true);
        s.f.clock.advance(kHide);
        QTRY_VERIFY(hidden());

        // In full screen the bar does the same.
        QTest::keyClick(s.window, Qt::Key_F);
        QTRY_VERIFY(s.shown("fullscreenPage"));
        auto *pageVisibility = s.find("fullscreenPage")->findChild<ControlsVisibility *>("controlsVisibility");
        QVERIFY(pageVisibility);
        pageVisibility->setHideAfterMs(kHide);
        QTRY_COMPARE(s.inPage("fullscreenBar")->opacity(), 1.0);
        s.f.clock.advance(kHide);
        QTRY_COMPARE(s.inPage("fullscreenBar")->opacity(), 0.0);
        QTest::mouseMove(s.window, s.onPicture("fullscreenPage") + QPoint(30, 0));
        QTRY_COMPARE(s.inPage("fullscreenBar")->opacity(), 1.0);
    }

    void keyboard_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("call");
        const QString picture = QStringLiteral("inlinePlayer");
        QTest::newRow("Space") << picture << int(Qt::Key_Space) << "pause";
        QTest::newRow("K") << picture << int(Qt::Key_K) << "pause";
        QTest::newRow("Left") << picture << int(Qt::Key_Left) << "seek 90";
        QTest::newRow("Right") << picture << int(Qt::Key_Right) << "seek 110";
        QTest::newRow("Up") << picture << int(Qt::Key_Up) << "volume 60";
        QTest::newRow("Down") << picture << int(Qt::Key_Down) << "volume 40";
        QTest::newRow("M") << picture << int(Qt::Key_M) << "volume 0";
        // The progress slider seeks by the same 10 s, not by a tenth of the video.
        QTest::newRow("Left on the progress slider") << "progressSlider" << int(Qt::Key_Left) << "seek 90";
        QTest::newRow("Down on the progress slider") << "progressSlider" << int(Qt::Key_Down) << "volume 40";
    }

    void keyboard()
    {
        QFETCH(QString, focusOn);
        QFETCH(int, key);
        QFETCH(QString, call);
        PlayerShell s;
        s.playing();
        s.player()->setVolume(0.5);
        if (focusOn != QLatin1String("inlinePlayer"))
            QCOMPARE(s.tabTo(focusOn).last(), focusOn);
        s.f.engine->calls.clear();
        QTest::keyClick(s.window, Qt::Key(key));
        QCOMPARE(s.f.engine->calls, QStringList{call});
    }

    // The window changes its size in full screen: the lesson screen below must keep its
    // arrangement, or it would build the player anew.
    void fullscreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("F, 1280x800") << QSize(1280, 800) << true;
        QTest::newRow("button, 700x900") << QSize(700, 900) << false;
    }

    // The same picture item moves to the page and back; what changed there comes back inline.
    void fullscreen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, byKey);
        PlayerShell s(size);
        s.playing();
        QPointer<QQuickItem> video = s.find("videoItem");
        QVERIFY(inside(video, "inlineVideoSlot"));
        const Qt::WindowState before = s.window->windowState();

        if (byKey) {
            QTest::keyClick(s.window, Qt::Key_F);
        } else {
            QCOMPARE(accessibleName(s.find("fullscreenButton")), QStringLiteral("เต็มจอ"));
            QCOMPARE(s.find("fullscreenButton")->property("hint").toString(), QStringLiteral("Fullscreen"));
            accessiblePress(s.find("fullscreenButton"));
        }
        QTRY_VERIFY(s.shown("fullscreenPage"));
        QVERIFY(s.player()->fullscreen());
        QSignalSpy closed(s.player()->fullscreen(), &FullscreenPlayer::closed);
        QTRY_COMPARE(s.window->windowState(), Qt::WindowFullScreen);
        QCOMPARE(s.find("videoItem"), video.data());
        QVERIFY(inside(video, "fullscreenVideoSlot"));
        QCOMPARE(s.videoItems(), 1);
        QCOMPARE(accessibleName(s.inPage("closeFullscreenButton")), QStringLiteral("ออกจากเต็มจอ"));
        QCOMPARE(s.inPage("movingWatermarkText")->property("text").toString(), kEmail + QStringLiteral(" | C1"));
        QQuickItem *pageFullscreenButton = s.inPage("fullscreenButton");
        QVERIFY(!pageFullscreenButton || !pageFullscreenButton->isVisible());

        // The page's controls in visual order, and only its own.
        QTRY_COMPARE(s.focusName(), QStringLiteral("fullscreenPage"));
        const QStringList order = s.tabTo(QStringLiteral("fullscreenVolumeSlider"));
        QCOMPARE(order, (QStringList{"closeFullscreenButton", "progressSlider", "playPauseButton", "keysButton",
                                     "fullscreenSpeedMenu", "muteButton", "fullscreenVolumeSlider"}));
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("closeFullscreenButton"));

        // Speed from the page's drop-down; mute, unmute, then one step down by key.
        QCOMPARE(s.tabTo(QStringLiteral("fullscreenSpeedMenu")).last(), QStringLiteral("fullscreenSpeedMenu"));
        s.f.engine->calls.clear();
        QTest::keyClick(s.window, Qt::Key_Down);
        QVERIFY(s.f.engine->calls.contains(QStringLiteral("speed 1.25")));
        QCOMPARE(accessibleName(s.inPage("fullscreenSpeedMenu")), QStringLiteral("ความเร็ว 1.25x"));
        accessiblePress(s.inPage("muteButton"));
        QCOMPARE(s.f.engine->calls.last(), QStringLiteral("volume 0"));
        QCOMPARE(accessibleName(s.inPage("muteButton")), QStringLiteral("เปิดเสียง"));
        accessiblePress(s.inPage("muteButton"));
        QCOMPARE(s.f.engine->calls.last(), QStringLiteral("volume 100"));
        // A click on the picture gives the page the keyboard back from its drop-down.
        QTest::mouseClick(s.window, Qt::LeftButton, {}, QPoint(s.window->width() / 2, s.window->height() / 3));
        QCOMPARE(s.focusName(), QStringLiteral("fullscreenPage"));
        QTest::keyClick(s.window, Qt::Key_Down);
        QCOMPARE(s.f.engine->calls.last(), QStringLiteral("volume 90"));
        s.f.engine->reportPosition(130);
        QTRY_COMPARE(s.inPage("timeText")->property("text").toString(), QStringLiteral("02:10 / 10:00"));
        QTRY_COMPARE(s.find("fullscreenPage")->opacity(), 1.0);
        s.save(QStringLiteral("player-fullscreen-") + QString::number(size.width()));

        QTest::keyClick(s.window, Qt::Key_Escape);
        QTRY_VERIFY(!s.find("fullscreenPage"));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!s.player()->fullscreen());
        QTRY_COMPARE(s.window->windowState(), before);
        QCOMPARE(s.find("videoItem"), video.data());
        QVERIFY(inside(video, "inlineVideoSlot"));
        QCOMPARE(s.videoItems(), 1);
        QCOMPARE(s.f.enginesMade, 1); // the same player all along
        QCOMPARE(s.f.engine->speed(), 1.25);
        QCOMPARE(s.find("speedMenu")->property("displayText").toString(), QStringLiteral("1.25x"));
        QCOMPARE(s.find("volumeSlider")->property("value").toDouble(), 0.9);
        QCOMPARE(accessibleName(s.find("volumeSlider")), QStringLiteral("ระดับเสียง 90%"));
        QCOMPARE(s.text("timeText"), QStringLiteral("02:10 / 10:00"));
        QTRY_COMPARE(s.focusName(), QStringLiteral("inlinePlayer"));
    }

    // The fixed label over the video area; the moving one over the inline picture every 15 s and
    // over the full-screen page every 8 s. Neither takes a click from the picture.
    void watermarks()
    {
        PlayerShell s;
        s.playing();
        QQuickItem *fixed = s.find("multiLayerWatermark");
        QVERIFY(fixed && fixed->isVisible() && inside(fixed, "videoPlayerBox"));
        QCOMPARE(s.text("watermarkText"), kEmail);

        QQuickItem *overlay = s.find("videoWatermarkOverlay");
        QVERIFY(inside(overlay, "watermarkSlot"));
        QCOMPARE(overlay->property("interval").toInt(), 15000);
        QCOMPARE(overlay->property("baseOpacity").toDouble(), 0.55);
        QCOMPARE(s.text("movingWatermarkText"), kEmail + QStringLiteral(" | C1"));
        auto *cycle = overlay->property("controller").value<VideoWatermarkController *>();
        QVERIFY(cycle);
        QTRY_VERIFY(cycle->place() > 0); // the first place, once drawn
        // Place 11, a quarter down on the left: clear of the speed choice and the bar. Set at once:
        // 15 s on the shell's clock would also let the welcome screen under the lesson move on.
        cycle->setRandom([](int) { return 6; });
        cycle->show(s.window->width(), s.window->height());
        QCOMPARE(cycle->place(), 11);
        QQuickItem *label = s.find("movingWatermark");
        QTRY_COMPARE(label->opacity(), 1.0);
        s.save(QStringLiteral("player-inline-watermark"));

        s.find("exitButton")->forceActiveFocus();
        const QPointF centre = label->mapToScene(QPointF(label->width() / 2, label->height() / 2));
        QTest::mouseClick(s.window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(s.focusName(), QStringLiteral("inlinePlayer"));

        QTest::keyClick(s.window, Qt::Key_F);
        QTRY_VERIFY(s.shown("fullscreenPage"));
        QQuickItem *pageOverlay = s.inPage("videoWatermarkOverlay");
        QVERIFY(pageOverlay);
        QCOMPARE(pageOverlay->property("interval").toInt(), 8000);
        QCOMPARE(pageOverlay->property("baseOpacity").toDouble(), 0.5);
        QCOMPARE(pageOverlay->size(), s.find("fullscreenPage")->size());
        QTRY_COMPARE(s.inPage("movingWatermark")->opacity(), 1.0);
        s.save(QStringLiteral("player-fullscreen-watermark"));
    }

    void fullscreenClosesWithItsScreen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("exit from the lesson screen") << "pop";
        QTest::newRow("a navigation that clears the stack") << "clear";
        QTest::newRow("the player disposed under it") << "dispose";
    }

    // Whatever closes it, the page hands back once, gives the window back and lets no engine run.
    void fullscreenClosesWithItsScreen()
    {
        QFETCH(QString, how);
        const int enginesBefore = FakePlayerEngine::alive();
        {
            PlayerShell s;
            s.playing();
            const Qt::WindowState before = s.window->windowState();
            QTest::keyClick(s.window, Qt::Key_F);
            QTRY_VERIFY(s.shown("fullscreenPage"));
            QSignalSpy closed(s.player()->fullscreen(), &FullscreenPlayer::closed);

            if (how == QLatin1String("button"))
                accessiblePress(s.find("closeFullscreenButton"));
            else if (how == QLatin1String("pop"))
                s.navigator.pop();
            else if (how == QLatin1String("clear"))
                s.navigator.clearAndPush(Screen::Welcome);
            else
                s.controller->dispose();
            QTRY_VERIFY(!s.find("fullscreenPage"));
            QCOMPARE(closed.size(), 1);
            QTRY_COMPARE(s.window->windowState(), before);
            if (how == QLatin1String("button")) {
                QVERIFY(inside(s.find("videoItem"), "inlineVideoSlot"));
            } else if (how == QLatin1String("dispose")) {
                QTRY_COMPARE(FakePlayerEngine::alive(), enginesBefore);
                QTRY_VERIFY(!s.find("inlinePlayer"));
                QTRY_COMPARE(s.videoItems(), 0);
                QVERIFY(s.shown("videoPlaceholder"));
            } else {
                QTRY_VERIFY(!s.navigator.isShown(s.lessonScreen));
                QTRY_COMPARE(FakePlayerEngine::alive(), enginesBefore);
                QTRY_COMPARE(s.videoItems(), 0);
            }
        }
        QCOMPARE(FakePlayerEngine::alive(), enginesBefore);
    }

    // A real open error covers the picture; the bar stays.
    // A resize sets the width and then the height; passing through the other arrangement on the
    // way must not rebuild the player (and restart its stream).
    void resizeThroughTheOtherArrangement()
    {
        PlayerShell s(QSize(700, 900));
        s.playing();
        QPointer<DesktopVideoPlayer> player = s.player();
        QVERIFY(player);
        s.window->setWidth(1000); // 1000 × 900: wider than high for a moment
        s.window->setHeight(1100);
        QVERIFY(waitUntil([&] { return s.find("lessonScreen")->height() > 1000; }));
        QCoreApplication::processEvents();
        QVERIFY(!s.controller->landscape());
        QCOMPARE(s.player(), player.data());
        QCOMPARE(s.f.enginesMade, 1);
        QCOMPARE(player->position(), 100.0);
    }

    // A portrait window with a paused chapter widened to landscape: the split view with the
    // video, the player made anew paused on its place, at its rate and volume.
    void widenedWindowShowsThePausedVideo()
    {
        PlayerShell s(QSize(700, 900));
        s.playing();
        s.player()->setSpeed(1.5);
        s.player()->setVolume(0.3);
        s.player()->togglePlayPause();
        s.f.engine->reportPlaying(false);
        QPointer<DesktopVideoPlayer> before = s.player();
        s.window->resize(1280, 800);
        QTRY_VERIFY(s.controller->landscape());
        QTRY_VERIFY(s.shown("videoPanel") && s.shown("inlinePlayer"));
        QVERIFY(s.player() && s.player() != before.data());
        QCOMPARE(s.f.enginesMade, 2);
        QCOMPARE(s.f.engine->calls.value(0), QStringLiteral("open paused"));
        QCOMPARE(s.f.engine->openedAt, std::optional<double>(100));
        s.f.engine->startPlaying(600);
        QCOMPARE(s.player()->speed(), 1.5);
        QCOMPARE(s.player()->volume(), 0.3);
        QVERIFY(!s.player()->isPlaying());
        QTRY_COMPARE(s.find("videoPlayerBox")->opacity(), 1.0);
        s.save(QStringLiteral("player-widened-paused"));
    }

    void openErrorCover()
    {
        PlayerShell s;
        s.choose(0);
        s.heartbeatStarted();
        QTRY_VERIFY(s.shown("inlinePlayer") && s.f.engine);
        QVERIFY(!s.shown("errorCover"));
        s.f.engine->reportError(QStringLiteral("HTTP error 404"));
        QTRY_VERIFY(s.shown("errorCover"));
        QCOMPARE(s.text("openErrorText"), QStringLiteral("Failed to load video"));
        QVERIFY(!s.shown("openingCover"));
        QVERIFY(s.shown("bottomBar"));
        QTRY_COMPARE(s.find("videoPlayerBox")->opacity(), 1.0);
        s.save(QStringLiteral("player-open-error"));
    }

    // The network broke the stream: the waiting cover over the picture, read out by a screen
    // reader, under the controls; once it plays again it goes. At the real end the finished
    // text shows instead, and playing starts it over.
    void waitingAndFinishedCovers()
    {
        PlayerShell s;
        s.playing();
        QVERIFY(!s.shown("waitingCover"));
        QVERIFY(!s.shown("finishedCover"));
        // What the badge under the picture says; nothing while it is hidden.
        const auto badge = [&s] {
            QQuickItem *item = s.find("playerBadge");
            return item && item->isVisible() ? item->childItems().value(0)->property("text").toString() : QString();
        };
        QCOMPARE(badge(), QStringLiteral("กำลังเล่น"));
        s.f.engine->reportInterrupted();
        QTRY_VERIFY(s.shown("waitingCover"));
        QTRY_COMPARE(badge(), QString());
        QCOMPARE(s.text("waitingText"), QStringLiteral("กำลังเชื่อมต่อใหม่…"));
        QCOMPARE(accessibleName(s.find("waitingCover")), QStringLiteral("กำลังเชื่อมต่อใหม่…"));
        QVERIFY(inside(s.find("waitingCover"), QStringLiteral("inlinePlayer")));
        QVERIFY(s.shown("bottomBar"));
        QVERIFY(!s.shown("openingCover"));
        QTRY_COMPARE(s.find("videoPlayerBox")->opacity(), 1.0);
        s.save(QStringLiteral("player-waiting"));

        s.f.clock.advance(DesktopVideoPlayer::kFirstRetryMs);
        s.f.engine->reportReopened();
        QTRY_VERIFY(!s.shown("waitingCover"));

        // The badge under the picture says what is true.
        QTRY_COMPARE(badge(), QStringLiteral("กำลังเล่น"));
        s.player()->togglePlayPause();
        s.f.engine->reportPlaying(false);
        QTRY_COMPARE(badge(), QStringLiteral("หยุดชั่วคราว"));
        s.player()->togglePlayPause();
        s.f.engine->reportPlaying(true);

        s.f.engine->reportPosition(600);
        s.f.engine->reportPlaying(false);
        s.f.engine->reportEnded(true);
        QTRY_VERIFY(s.shown("finishedCover"));
        QTRY_COMPARE(badge(), QStringLiteral("ดูจบแล้ว"));
        QCOMPARE(s.text("finishedText"), QStringLiteral("ดูจบแล้ว"));
        QCOMPARE(accessibleName(s.find("finishedCover")), QStringLiteral("ดูจบแล้ว"));
        // The next chapter's card, heard as an alert; the chapter has no stream, but the
        // error view is the student's to see.
        QTRY_VERIFY(s.shown("nextChapterCard"));
        // On the picture, clear of the bar, and wide enough to read.
        QQuickItem *cardItem = s.find("nextChapterCard");
        const QRectF cardRect = cardItem->mapRectToScene(QRectF(0, 0, cardItem->width(), cardItem->height()));
        QQuickItem *picture = s.find("inlinePlayer");
        QVERIFY(picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height())).contains(cardRect));
        QVERIFY(cardRect.width() >= 200 && cardRect.height() >= 80);
        QCOMPARE(s.text("nextChapterHeadline"), QStringLiteral("ตอนถัดไปใน 5 วินาที"));
        QCOMPARE(s.text("nextChapterName"), QStringLiteral("ความเร่ง"));
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(s.find("nextChapterCard"));
        QCOMPARE(card->role(), QAccessible::AlertMessage);
        QCOMPARE(card->text(QAccessible::Name), QStringLiteral("ตอนถัดไปใน 5 วินาที ความเร่ง"));
        s.save(QStringLiteral("player-finished"));

        // "ดูอีกครั้ง" by the keyboard: from the start, and the card goes with the finish.
        s.find("playAgainButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(s.window, Qt::Key_Space);
        QCOMPARE(s.f.engine->calls.mid(s.f.engine->calls.lastIndexOf("seek 0")), (QStringList{"seek 0", "play"}));
        s.f.engine->reportEnded(false);
        QTRY_VERIFY(!s.shown("finishedCover"));
        QVERIFY(!s.shown("nextChapterCard"));

        // "ยกเลิก": the card goes, the finished chapter stays.
        s.f.engine->reportEnded(true);
        QTRY_VERIFY(s.shown("nextChapterCard"));
        s.f.clock.advance(1000);
        QTRY_COMPARE(s.text("nextChapterHeadline"), QStringLiteral("ตอนถัดไปใน 4 วินาที"));
        accessiblePress(s.find("nextChapterCancelButton"));
        QTRY_VERIFY(!s.shown("nextChapterCard"));
        QVERIFY(s.shown("finishedCover"));
        QCOMPARE(s.controller->selected()->chapter, 0);
    }

    // Whether someone is at the computer: a key, a click or a pointer that moved in the window;
    // the window reporting the pointer again where it was is no sign.
    void studentPresence()
    {
        PlayerShell s;
        StudentPresence presence;
        qApp->installEventFilter(&presence);
        QSignalSpy seen(&presence, &StudentPresence::activity);
        QTest::mouseMove(s.window, QPoint(200, 200));
        seen.clear();
        QTest::mouseMove(s.window, QPoint(200, 200));
        QCOMPARE(seen.count(), 0);
        QTest::mouseMove(s.window, QPoint(203, 200));
        QVERIFY(seen.count() > 0);
        seen.clear();
        QTest::keyClick(s.window, Qt::Key_Shift);
        QVERIFY(seen.count() > 0);
        seen.clear();
        QTest::mouseClick(s.window, Qt::LeftButton, {}, QPoint(203, 200));
        QVERIFY(seen.count() > 0);
        qApp->removeEventFilter(&presence);
    }

    // A chapter without a video address: the error view; "ลองใหม่" looks again and shows it again.
    void chapterWithoutAddress()
    {
        PlayerShell s;
        s.choose(1);
        s.heartbeatStarted();
        QTRY_VERIFY(s.shown("videoError"));
        QVERIFY(!s.find("inlinePlayer"));
        QCOMPARE(s.text("videoErrorTitle"), QStringLiteral("ไม่สามารถเล่นวีดีโอได้"));
        QCOMPARE(s.text("videoErrorMessage"), QStringLiteral("ไม่พบ URL วีดีโอสำหรับตอนนี้"));
        QCOMPARE(accessibleName(s.find("videoRetryButton")), QStringLiteral("ลองใหม่"));
        QCOMPARE(s.f.log.count(kNoAddress), 1);
        QTRY_COMPARE(s.find("videoError")->opacity(), 1.0); // faded in
        s.save(QStringLiteral("player-no-address"));

        accessiblePress(s.find("videoRetryButton"));
        QCOMPARE(s.f.log.count(kNoAddress), 2);
        QVERIFY(s.shown("videoError"));
        QCOMPARE(s.f.enginesMade, 0);
    }
};

QTEST_MAIN(TestQmlPlayer)
#include "tst_qml_player.moc"
