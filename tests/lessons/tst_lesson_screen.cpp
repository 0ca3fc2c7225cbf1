// The lesson screen's logic against the local TLS test server in virtual time: loading the
// lessons, the offer to resume, choosing chapters, the two arrangements, leaving the screen.

#include "lessons/LessonFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::dump(actual), json::dump(expected))

namespace {

QStringList lessonIds(const LessonScreenController &s)
{
    QStringList ids;
    for (const LessonModel &l : s.lessonList())
        ids << l.id;
    return ids;
}

QVariant lessonRole(const LessonScreenController &s, int row, int role)
{
    return s.lessons()->data(s.lessons()->index(row), role);
}

// Logged in with the lesson course, the server's record changed as named ("position 10.5",
// "drop <key>", "null <key>", "none" for no record at all), the screen opened and the time
// for its offer to resume passed.
std::unique_ptr<LessonScreenController> openedAfterOffer(LessonFixture &f, const QString &change)
{
    f.logInWith(Json{{"C1", lessonCourse()}});
    if (change.startsWith("position "))
        f.lastPlay = lessonRecord(change.mid(9).toDouble());
    else if (change.startsWith("drop "))
        f.lastPlay->erase(change.mid(5).toStdString());
    else if (change.startsWith("null "))
        (*f.lastPlay)[change.mid(5).toStdString()] = nullptr;
    else if (change == "none")
        f.lastPlay.reset();
    auto s = f.opened();
    f.clock.advance(ResumeOffer::kDelayMs * 10);
    return s;
}

// The lesson course with a stream for each chapter of its first lesson, logged in with a
// running heartbeat, opened without an offer to resume.
std::unique_ptr<LessonScreenController> openedWithVideos(LessonFixture &f)
{
    Json course = lessonCourse();
    Json &chapters = course["list_lesson_chapter"]["L0102"]["list_chapter"];
    chapters["C0201"]["chapter_video_path"] = "https://127.0.0.1/media/hls/c0201/index.m3u8";
    chapters["C0105"]["chapter_video_path"] = "https://127.0.0.1/media/hls/c0105/index.m3u8";
    f.lastPlay.reset();
    f.logInWith(Json{{"C1", course}});
    await(f.heartbeat.startHeartbeat());
    return f.opened();
}

// A course of one lesson with four chapters, each with a stream, logged in with a running
// heartbeat and opened without an offer to resume.
std::unique_ptr<LessonScreenController> openedWithFourChapters(LessonFixture &f)
{
    Json chapters = Json::object();
    for (const char *id : {"K1", "K2", "K3", "K4"})
        chapters[id] = Json{{"chapter_name", std::string("ตอน ") + id},
                            {"chapter_video_path", std::string("https://127.0.0.1/media/hls/") + id + "/index.m3u8"}};
    Json course{{"course_id", "C1"},
                {"course_name", "ฟิสิกส์ ม.4"},
                {"list_lesson_chapter", Json{{"L1", Json{{"lesson_name", "บทที่ 1"}, {"list_chapter", chapters}}}}}};
    f.lastPlay.reset();
    f.logInWith(Json{{"C1", course}});
    await(f.heartbeat.startHeartbeat());
    return f.opened();
}

} // namespace

class TestLessonScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        QTest::newRow("named as a course") << "คอร์สฟิสิกส์ ม.4"
                                           << "คอร์สฟิสิกส์ ม.4";
        QTest::newRow("any other name") << "ฟิสิกส์ ม.4"
                                        << "คอร์ส: ฟิสิกส์ ม.4";
        QTest::newRow("empty") << ""
                               << "คอร์ส: ";
    }
    void headerText()
    {
        QFETCH(QString, name);
        QFETCH(QString, header);
        QCOMPARE(LessonScreenController::headerTextFor(name), header);
    }

    void opensCourseAndOffersToResume()
    {
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.opened();

        // Lessons in the order of their keys; a lesson that is a number is named by it.
        QCOMPARE(s->listState(), LessonScreenController::ListState::Lessons);
        QCOMPARE(lessonIds(*s), (QStringList{"L0102", "L0101", "L0200", "L0050"}));
        QCOMPARE(lessonRole(*s, 1, LessonListModel::NameRole).toString(), QStringLiteral("42"));
        QCOMPARE(lessonRole(*s, 3, LessonListModel::NumberTextRole).toString(), QStringLiteral("บทที่ 4"));
        QVERIFY(f.log.has("[LessonScreen] ✅ Loaded fresh data from server: 4 lessons"));

        // One LAST_PLAY request, with the course index of the record.
        const QList<TestRequest> asked = f.events("LAST_PLAY");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].field("course_id"), QStringLiteral("C1"));
        QCOMPARE(asked[0].field("course_index"), QStringLiteral("2"));
        QVERIFY(f.log.has("[DEBUG] LessonScreen: ✅ Got LAST_PLAY data for chapter: C0105"));
        QCOMPARE_JSON((*s->lastPlayData())["formatted_position"], Json("0:31"));
        QCOMPARE_JSON((*s->lastPlayData())["lesson_title"], Json("การเคลื่อนที่"));
        QVERIFY(lessonRole(*s, 0, LessonListModel::HasRecentRole).toBool());
        QVERIFY(!lessonRole(*s, 1, LessonListModel::HasRecentRole).toBool());

        // The offer comes 500 ms after the record.
        QVERIFY(f.log.has("[ResumeDialog] 🎬 Found significant resume data: 0:31 at ความเร่ง"));
        f.clock.advance(ResumeOffer::kDelayMs - 1);
        QVERIFY(!s->resumeOffer()->isOpen());
        f.clock.advance(1);
        QVERIFY(s->resumeOffer()->isOpen());
        QCOMPARE(s->resumeOffer()->lessonTitle(), QStringLiteral("การเคลื่อนที่"));
        QCOMPARE(s->resumeOffer()->chapterTitle(), QStringLiteral("ความเร่ง"));
        QCOMPARE(s->resumeOffer()->formattedPosition(), QStringLiteral("0:31"));
        QCOMPARE(s->resumeOffer()->position(), 31.5);

        // "เล่นต่อ" chooses the stored chapter with resume data and opens its lesson.
        s->resumeOffer()->accept();
        QVERIFY(!s->resumeOffer()->isOpen());
        QVERIFY(f.log.has("[ResumeDialog] ✅ User accepted resume - jumping to position: 31.5"));
        QVERIFY(f.log.has("[ResumeJump] 🎯 Jumping to: Course=C1, Lesson=L0102, Chapter=C0105, Position=31.5"));
        QVERIFY(f.log.has("[ResumeJump] ✅ Found target: การเคลื่อนที่ -> ความเร่ง"));
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0102/C0105"));
        QCOMPARE_JSON(*s->selectedResumeJson(),
                      (Json{{"vdo_current_time", 31.5}, {"should_resume", true}, {"last_view_time", "0:31"}}));
        QCOMPARE(s->expandedLessonIds(), QStringList{"L0102"});
        // The card of that chapter shows it as the one to resume.
        const ChapterListModel *cards = s->lessons()->chapters(0);
        QVERIFY(cards->data(cards->index(1), ChapterListModel::HasResumeRole).toBool());
        QVERIFY(cards->data(cards->index(1), ChapterListModel::SelectedRole).toBool());
        QCOMPARE(cards->data(cards->index(1), ChapterListModel::DurationRole).toString(), QStringLiteral("00:01:01"));

        // The offer is made once: answering again does nothing.
        s->resumeOffer()->accept();
        QCOMPARE(f.log.count("[ResumeDialog] ✅ User accepted resume - jumping to position: 31.5"), 1);
        QVERIFY(f.leakedToken().isEmpty());
    }

    void resumeOffered_data()
    {
        QTest::addColumn<QString>("change");   // what differs from the usual record
        QTest::addColumn<QString>("position"); // as the offer shows it
        QTest::newRow("usual") << ""
                               << "0:31";
        QTest::newRow("just over ten seconds") << "position 10.5"
                                               << "0:10";
        QTest::newRow("null finish_datetime still counts") << "null finish_datetime"
                                                           << "0:31";
    }
    void resumeOffered()
    {
        QFETCH(QString, change);
        QFETCH(QString, position);
        LessonFixture f;
        auto s = openedAfterOffer(f, change);
        QVERIFY(s->resumeOffer()->isOpen());
        QCOMPARE(s->resumeOffer()->formattedPosition(), position);
    }

    void resumeNotOffered_data()
    {
        QTest::addColumn<QString>("change"); // what differs from the usual record
        QTest::newRow("exactly ten seconds") << "position 10";
        QTest::newRow("no finish_datetime") << "drop finish_datetime";
        QTest::newRow("no start_datetime") << "drop start_datetime";
        QTest::newRow("no position") << "drop device_info";
    }
    void resumeNotOffered()
    {
        QFETCH(QString, change);
        LessonFixture f;
        auto s = openedAfterOffer(f, change);
        QVERIFY(!s->resumeOffer()->isOpen());
        QVERIFY(f.log.hasPrefix("[ResumeDialog] ℹ️ No significant resume data found: "));
    }

    void noRecordNoOffer()
    {
        LessonFixture f;
        auto s = openedAfterOffer(f, QStringLiteral("none"));
        QVERIFY(!s->resumeOffer()->isOpen());
        QVERIFY(f.log.has("[ResumeDialog] ℹ️ No last play data available"));
    }

    void acceptingWhatIsNoLongerThere_data()
    {
        QTest::addColumn<QString>("lessonId"); // JSON values of the record's ids
        QTest::addColumn<QString>("chapterId");
        QTest::newRow("chapter no longer in the course") << R"("L0102")"
                                                         << R"("C9999")";
        QTest::newRow("lesson no longer in the course") << R"("L9")"
                                                        << R"("C0105")";
        QTest::newRow("chapter id as a number") << R"("L0101")"
                                                << "301";
        QTest::newRow("lesson id as a number") << "101"
                                               << R"("C0301")";
    }
    void acceptingWhatIsNoLongerThere()
    {
        QFETCH(QString, lessonId);
        QFETCH(QString, chapterId);
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        (*f.lastPlay)["lesson_id"] = *json::parse(lessonId.toUtf8());
        (*f.lastPlay)["chapter_id"] = *json::parse(chapterId.toUtf8());
        auto s = f.opened();
        f.clock.advance(ResumeOffer::kDelayMs);
        QVERIFY(s->resumeOffer()->isOpen());
        s->resumeOffer()->accept();
        QVERIFY(!s->hasSelection());
        QVERIFY(f.log.has("[ResumeJump] ❌ Target lesson/chapter not found"));
        QCOMPARE(f.navigator.rec.snackBars.size(), size_t(1));
        QCOMPARE(f.navigator.rec.snackBars[0].text, QStringLiteral("ไม่พบตอนที่ต้องการเล่นต่อ"));
        QCOMPARE(f.navigator.rec.snackBars[0].background, QColor(0xFFF44336));
    }

    void answeringAfterChoosingAChapter()
    {
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.opened();
        f.clock.advance(ResumeOffer::kDelayMs);

        // Declining leaves what the student chose meanwhile.
        s->chooseChapter(1, 0);
        s->resumeOffer()->decline();
        QVERIFY(f.log.has("[ResumeDialog] ❌ User declined resume"));
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0101/C0301"));
        QVERIFY(!s->selectedResumeJson());

        // Accepting replaces it; when it already is the resume chapter, its player stays.
        auto again = f.opened();
        f.clock.advance(ResumeOffer::kDelayMs);
        again->chooseChapter(0, 1);
        QSignalSpy newChapter(again.get(), &LessonScreenController::selectedChapterKeyChanged);
        QSignalSpy selection(again.get(), &LessonScreenController::selectionChanged);
        again->resumeOffer()->accept();
        QCOMPARE(again->selectedChapterKey(), QStringLiteral("L0102/C0105"));
        QCOMPARE(newChapter.count(), 0);
        QCOMPARE(selection.count(), 1);
        QVERIFY(again->selectedResumeJson());
    }

    void leavingBeforeTheOfferShowsNone()
    {
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.opened();
        f.clock.advance(ResumeOffer::kDelayMs - 1);
        s->dispose();
        f.clock.advance(ResumeOffer::kDelayMs);
        QVERIFY(!s->resumeOffer()->isOpen());
        // And once the screen object itself is gone.
        auto gone = f.opened();
        gone.reset();
        f.clock.advance(ResumeOffer::kDelayMs);
    }

    void lateRecordAfterLeavingChangesNothing()
    {
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        f.holdLastPlay = true;
        auto s = f.screen();
        QSignalSpy offers(s->resumeOffer(), &ResumeOffer::changed);
        s->start();
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        const int judged = f.resumeJudgements();
        s->dispose();
        f.server.releaseHeld([](const TestRequest &) {
            return TestReply::json(Json{{"AppMessage", "Done!"}, {"Data", lessonRecord()}});
        });
        QVERIFY(waitUntil([&] { return f.resumeJudgements() > judged; }));
        f.clock.advance(ResumeOffer::kDelayMs * 2);
        QVERIFY(!s->lastPlayData());
        QVERIFY(!lessonRole(*s, 0, LessonListModel::HasRecentRole).toBool());
        QCOMPARE(offers.count(), 0);
        QVERIFY(f.log.has("[ResumeDialog] ℹ️ No last play data available"));

        // The screen object gone while the request is out: the answer lands nowhere.
        auto gone = f.screen();
        gone->start();
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        gone.reset();
        f.log.clear();
        f.server.releaseHeld([](const TestRequest &) {
            return TestReply::json(Json{{"AppMessage", "Done!"}, {"Data", lessonRecord()}});
        });
        QVERIFY(waitUntil([&] { return f.resumeJudgements() > 0; }));
        QVERIFY(!f.log.hasPrefix("[DEBUG] LessonScreen: ✅ Got LAST_PLAY data"));
    }

    void loadingStates_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<LessonScreenController::ListState>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("no student record")
            << "no user" << LessonScreenController::ListState::Error << "ไม่พบข้อมูลผู้ใช้ - กรุณาเข้าสู่ระบบใหม่";
        QTest::newRow("course missing from the record")
            << "other course" << LessonScreenController::ListState::Error << "เกิดข้อผิดพลาด: ไม่สามารถโหลดข้อมูลบทเรียน";
        QTest::newRow("lessons not an object")
            << "lessons list" << LessonScreenController::ListState::Error << "เกิดข้อผิดพลาด: ไม่สามารถโหลดข้อมูลบทเรียน";
        QTest::newRow("no lessons") << "empty" << LessonScreenController::ListState::Empty << "";
        QTest::newRow("lessons") << "usual" << LessonScreenController::ListState::Lessons << "";
    }
    void loadingStates()
    {
        QFETCH(QString, setup);
        QFETCH(LessonScreenController::ListState, state);
        QFETCH(QString, error);
        LessonFixture f;
        if (setup == "other course")
            f.logInWith(Json{{"C2", lessonCourse()}});
        else if (setup == "lessons list")
            f.logInWith(Json{{"C1", Json{{"list_lesson_chapter", Json::array({Json::object()})}}}});
        else if (setup == "empty")
            f.logInWith(Json{{"C1", Json{{"list_lesson_chapter", Json::object()}}}});
        else if (setup == "usual")
            f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.screen();
        QCOMPARE(s->listState(), LessonScreenController::ListState::Loading);
        QVERIFY(s->isLoading());
        QSignalSpy loading(s.get(), &LessonScreenController::loadingChanged);
        s->start();
        QVERIFY(loading.count() >= 1);
        QVERIFY(waitUntil([&] { return f.resumeJudgements() > 0; }));
        QCOMPARE(s->listState(), state);
        QVERIFY(!s->isLoading());
        QCOMPARE(s->errorMessage(), error);
    }

    // The list has an exit in every state, not only once lessons show: a student whose course
    // fails to load or has no lessons can still get back to the course list.
    void exitWorksInEveryListState_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("loading") << "loading";
        QTest::newRow("error") << "no user";
        QTest::newRow("empty") << "empty";
        QTest::newRow("lessons") << "usual";
    }
    void exitWorksInEveryListState()
    {
        QFETCH(QString, setup);
        LessonFixture f;
        if (setup == "empty")
            f.logInWith(Json{{"C1", Json{{"list_lesson_chapter", Json::object()}}}});
        else if (setup == "usual")
            f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = setup == "loading" ? f.screen() : f.opened();
        QSignalSpy exits(s.get(), &LessonScreenController::exitRequested);
        s->exit();
        QCOMPARE(exits.count(), 1);
        // Once gone, the screen asks for nothing more.
        s->dispose();
        s->exit();
        QCOMPARE(exits.count(), 1);
    }

    // The lessons built for a course are kept while the student stays logged in, and belong to
    // that student: after a logout, or a forced logout, the next login reads its own record.
    void lessonListLastsUntilTheStudentLogsOut_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("logout") << false;
        QTest::newRow("forced logout") << true;
    }
    void lessonListLastsUntilTheStudentLogsOut()
    {
        QFETCH(bool, forced);
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        f.opened().reset();
        f.opened().reset();
        QCOMPARE(f.log.count("[DEBUG] LessonScreenNoCache: Successfully loaded 4 real lessons from server data"), 1);

        if (forced) {
            f.forceLogout.forceLogoutImmediate(QStringLiteral("มีการเข้าสู่ระบบบนอุปกรณ์อื่น"));
            f.clock.advance(ForceLogoutService::kLogoutDelayMs);
            QVERIFY(waitUntil([&] { return !f.appManager.userData(); }));
        } else {
            await(f.appManager.logout());
        }
        Json changed = lessonCourse();
        changed["list_lesson_chapter"].erase("L0050");
        f.logInWith(Json{{"C1", changed}});
        f.log.clear();
        auto s = f.opened();
        QCOMPARE(lessonIds(*s), (QStringList{"L0102", "L0101", "L0200"}));
        QVERIFY(f.log.has("[DEBUG] LessonScreenNoCache: Successfully loaded 3 real lessons from server data"));
    }

    void withoutSessionTheLessonsStillLoad()
    {
        LessonFixture f;
        UserData user;
        user.courseData = Json{{"C1", lessonCourse()}};
        f.appManager.setUserData(user);
        auto s = f.opened();
        QCOMPARE(s->listState(), LessonScreenController::ListState::Lessons);
        QVERIFY(f.log.has("[DEBUG] LessonScreen: Missing credentials for LAST_PLAY"));
        QCOMPARE(f.events("LAST_PLAY").size(), 0);
        f.clock.advance(ResumeOffer::kDelayMs);
        QVERIFY(!s->resumeOffer()->isOpen());
    }

    void previousAndNextAcrossLessons()
    {
        LessonFixture f;
        f.lastPlay.reset();
        f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.opened();
        QVERIFY(!s->navigationButtonsVisible()); // portrait, nothing chosen

        // Nothing chosen: the buttons do nothing.
        s->goToNextChapter();
        QVERIFY(!s->hasSelection());

        s->chooseChapter(0, 1);
        QVERIFY(s->navigationButtonsVisible());
        QVERIFY(f.log.has("[DEBUG] LessonScreen: 🎬 Selected: ความเร่ง (C0105)"));
        QVERIFY(f.log.has("[DEBUG] LessonScreen: 📱 Chapter selected - VideoPlayer will handle HeartbeatService"));
        s->goToNextChapter();
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0101/C0301"));
        QVERIFY(f.log.has("[Navigation] ▶️ Going to next lesson: 42 -> กฎข้อที่หนึ่ง"));
        // The lesson moved into opens without closing the one left.
        QCOMPARE(s->expandedLessonIds(), (QStringList{"L0102", "L0101"}));

        // The following lesson has no chapters: next stays where it is.
        s->goToNextChapter();
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0101/C0301"));

        s->goToPreviousChapter();
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0102/C0105"));
        QVERIFY(f.log.has("[Navigation] 🔙 Going to previous lesson: การเคลื่อนที่ -> ความเร่ง"));
        s->goToPreviousChapter();
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0102/C0201"));
        QVERIFY(f.log.has("[Navigation] 🔙 Going to previous chapter: ความเร็ว"));
        s->goToPreviousChapter();
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0102/C0201"));
    }

    void arrangements()
    {
        LessonFixture f;
        f.lastPlay.reset();
        f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.opened();
        QVERIFY(s->isLessonsPanelExpanded());

        // Portrait: the panel buttons do nothing.
        s->collapseLessonsPanel();
        QVERIFY(s->isLessonsPanelExpanded());

        // Landscape starts with the list alone; the buttons show but do nothing yet.
        s->setLandscape(true);
        QVERIFY(s->navigationButtonsVisible());
        s->goToNextChapter();
        QVERIFY(!s->hasSelection());

        // A choice brings the video panel; the list is made anew with only the chosen lesson open.
        s->toggleLesson(3);
        s->toggleLesson(0);
        QCOMPARE(s->expandedLessonIds(), (QStringList{"L0102", "L0050"}));
        s->chooseChapter(0, 0);
        QVERIFY(!s->isLessonsPanelExpanded());
        QCOMPARE(s->expandedLessonIds(), QStringList{"L0102"});

        // The two buttons; each change of arrangement makes the list anew.
        s->toggleLesson(1);
        s->expandLessonsPanel();
        QVERIFY(s->isLessonsPanelExpanded());
        QCOMPARE(s->expandedLessonIds(), QStringList{"L0102"});
        s->collapseLessonsPanel();
        QVERIFY(!s->isLessonsPanelExpanded());

        // Back to portrait: the choice and its buttons stay.
        s->toggleLesson(2);
        s->setLandscape(false);
        QCOMPARE(s->expandedLessonIds(), QStringList{"L0102"});
        QVERIFY(s->navigationButtonsVisible());
        QCOMPARE(s->selectedChapterKey(), QStringLiteral("L0102/C0201"));
    }

    void leavingPutsTheSessionBackToIdlePace()
    {
        LessonFixture f;
        f.lastPlay.reset();
        f.logInWith(Json{{"C1", lessonCourse()}});
        await(f.heartbeat.startHeartbeat());
        f.heartbeat.updateCourseInfo(QStringLiteral("C0105"), QStringLiteral("C1"), 2, QStringLiteral("L0102"));
        f.heartbeat.setWatchingVideo(true);
        auto s = f.opened();
        f.log.clear();
        s.reset();
        QVERIFY(f.heartbeat.isActive());
        QVERIFY(!f.heartbeat.isWatchingVideo());
        QCOMPARE(f.heartbeat.timerPeriodSeconds(), HeartbeatService::kDefaultSyncIntervalSeconds);
        QCOMPARE(f.events("LOGOUT").size(), 0);
        const QStringList lines = f.log.lines().filter("LessonScreenNoCache");
        QCOMPARE(lines,
                 (QStringList{"[DEBUG] LessonScreenNoCache: Disposing - HeartbeatService.isActive before: true",
                              "[DEBUG] LessonScreenNoCache: 🔄 Switching to SYNC mode before exit...",
                              "[DEBUG] LessonScreenNoCache: ✅ Switched to SYNC mode - session continues, no "
                              "LOGOUT sent",
                              "[DEBUG] LessonScreenNoCache: Disposed - switched to SYNC mode instead of stopping"}));
        QVERIFY(f.log.has("[NetworkMonitor] ✅ Network monitoring cleaned up"));

        // Without a running heartbeat there is nothing to switch.
        await(f.heartbeat.stopHeartbeat(QStringLiteral("test"), false));
        auto idle = f.opened();
        f.log.clear();
        idle->dispose();
        QVERIFY(f.log.has("[DEBUG] LessonScreenNoCache: ⚠️ HeartbeatService not active - nothing to switch"));
        QVERIFY(!f.heartbeat.isActive());
    }

    // The video view lives while a chapter is chosen and the video panel is part of the
    // arrangement. Each way out stops the reports and deletes the engine.
    void videoEndsWithItsPanel_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("leaving the screen, also by a forced navigation") << "dispose";
        QTest::newRow("the screen object goes") << "destroy";
        QTest::newRow("lesson panel expanded over the video") << "expand";
    }
    void videoEndsWithItsPanel()
    {
        QFETCH(QString, way);
        LessonFixture f;
        const int before = FakePlayerEngine::alive();
        auto s = openedWithVideos(f);
        if (way == "expand") {
            s->setLandscape(true);
            QVERIFY(!s->videoView()); // landscape starts with the list alone
        }
        QSignalSpy viewChanged(s.get(), &LessonScreenController::videoViewChanged);
        s->chooseChapter(0, 1);
        QVERIFY(s->videoView());
        QCOMPARE(viewChanged.count(), 1);
        QCOMPARE(s->videoView()->state(), VideoPlayerView::State::Player);
        QCOMPARE(f.engine->openedUrl, QUrl("https://127.0.0.1/media/hls/c0105/index.m3u8"));
        f.engine->startPlaying();
        QVERIFY(f.heartbeat.isWatchingVideo());
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(FakePlayerEngine::alive(), before + 1);

        if (way == "dispose")
            s->dispose();
        else if (way == "destroy")
            s.reset();
        else if (way == "expand")
            s->expandLessonsPanel();

        QCOMPARE(FakePlayerEngine::alive(), before);
        if (s)
            QVERIFY(!s->videoView());
        QVERIFY(!f.heartbeat.isWatchingVideo());
        f.clock.advance(60000);
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.lifecycle.registrationCount(&f.lifecycleService), 1);
    }

    void videoViewFollowsTheChoiceAndTheArrangement()
    {
        LessonFixture f;
        const int before = FakePlayerEngine::alive();
        auto s = openedWithVideos(f);
        s->setLandscape(true);
        s->chooseChapter(0, 0); // the split view comes back with the video
        QPointer<VideoPlayerView> view = s->videoView();
        QVERIFY(view);
        QPointer<FakePlayerEngine> first = f.engine;

        // Another chapter: the same view, a new player; the same chapter again: nothing new.
        s->chooseChapter(0, 1);
        QCOMPARE(s->videoView(), view.data());
        QVERIFY(!first);
        QCOMPARE(f.enginesMade, 2);
        s->chooseChapter(0, 1);
        QCOMPARE(f.enginesMade, 2);

        // The panel back after the list was expanded: a new view opening the chapter again.
        s->expandLessonsPanel();
        QVERIFY(!s->videoView());
        s->collapseLessonsPanel();
        QVERIFY(s->videoView());
        QCOMPARE(f.enginesMade, 3);
        QCOMPARE(f.engine->openedUrl, QUrl("https://127.0.0.1/media/hls/c0105/index.m3u8"));

        // Back to portrait: the video area is built anew.
        view = s->videoView();
        s->setLandscape(false);
        QVERIFY(s->videoView());
        QVERIFY(s->videoView() != view.data());
        QCOMPARE(f.enginesMade, 4);
        QCOMPARE(FakePlayerEngine::alive(), before + 1);
        QCOMPARE(f.lifecycle.registrationCount(&f.lifecycleService), 2);
    }

    // A view made again for the same chapter starts where the student got to, not from the
    // resume data the chapter was chosen with.
    void rebuiltViewKeepsThePlace_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("playing"); // false: still opening when rebuilt
        QTest::addColumn<std::optional<double>>("expectedStart");
        QTest::newRow("to portrait while playing") << "portrait" << true << std::optional<double>(33.5);
        QTest::newRow("list expanded and collapsed while playing") << "panel" << true << std::optional<double>(33.5);
        QTest::newRow("to portrait before the stream opened") << "portrait" << false << std::optional<double>();
    }
    void rebuiltViewKeepsThePlace()
    {
        QFETCH(QString, way);
        QFETCH(bool, playing);
        QFETCH(std::optional<double>, expectedStart);
        LessonFixture f;
        auto s = openedWithVideos(f);
        s->setLandscape(true);
        s->chooseChapter(0, 1);
        QVERIFY(s->videoView());
        QVERIFY(!f.engine->openedAt); // chosen without resume data
        if (playing) {
            f.engine->startPlaying();
            f.engine->reportPosition(33.5);
        }
        if (way == "portrait") {
            s->setLandscape(false);
        } else {
            s->expandLessonsPanel();
            s->collapseLessonsPanel();
        }
        QVERIFY(s->videoView());
        QCOMPARE(f.enginesMade, 2);
        QCOMPARE(f.engine->openedAt, expectedStart);

        // Another chapter starts from its own resume data again.
        s->chooseChapter(0, 0);
        QCOMPARE(f.enginesMade, 3);
        QVERIFY(!f.engine->openedAt);
    }

    // A player made anew for the same chapter (another arrangement, the panel back) takes over
    // how the student left it: a paused one opens paused on its place and sends nothing.
    void rebuiltPlayerTakesOverItsSettings_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("volume"); // 0 to 1
        QTest::newRow("paused, 1.5x, 30 %, widened") << "landscape" << true << 1.5 << 0.3;
        QTest::newRow("paused, 1.0x, muted, narrowed") << "portrait" << true << 1.0 << 0.0;
        QTest::newRow("playing, 0.75x, 100 %, widened") << "landscape" << false << 0.75 << 1.0;
        QTest::newRow("playing, 1.25x, 60 %, panel back") << "panel" << false << 1.25 << 0.6;
    }
    void rebuiltPlayerTakesOverItsSettings()
    {
        QFETCH(QString, way);
        QFETCH(bool, paused);
        QFETCH(double, speed);
        QFETCH(double, volume);
        LessonFixture f;
        auto s = openedWithVideos(f);
        if (way != "landscape")
            s->setLandscape(true);
        s->chooseChapter(0, 1);
        f.engine->startPlaying();
        f.engine->reportPosition(95.25);
        DesktopVideoPlayer *player = s->videoView()->player()->player();
        player->setSpeed(speed);
        player->setVolume(volume);
        if (paused) {
            player->togglePlayPause();
            f.engine->reportPlaying(false);
        }
        const int reportsBefore = f.reports.size();
        const int beatsBefore = f.beatsStarted();

        if (way == "landscape")
            s->setLandscape(true);
        else if (way == "portrait")
            s->setLandscape(false);
        else {
            s->expandLessonsPanel();
            s->collapseLessonsPanel();
        }
        QVERIFY(s->videoView());
        QCOMPARE(f.enginesMade, 2);
        QCOMPARE(f.engine->openedAt, std::optional<double>(95.25));
        QCOMPARE(f.engine->calls.value(0), paused ? QStringLiteral("open paused") : QStringLiteral("open"));
        QCOMPARE(f.engine->isPaused(), paused);
        QCOMPARE(f.engine->speed(), speed);
        QCOMPARE(f.engine->volume(), volume * 100);
        player = s->videoView()->player()->player();
        QCOMPARE(player->speed(), speed);
        QCOMPARE(player->volume(), volume);

        f.engine->startPlaying(); // a paused engine stays on its first frame
        QCOMPARE(player->isPlaying(), !paused);
        f.clock.advance(60000);
        if (paused) {
            QCOMPARE(f.reports.size(), reportsBefore);
            QCOMPARE(f.beatsStarted(), beatsBefore);
            QVERIFY(!f.heartbeat.isWatchingVideo());
        } else {
            QVERIFY(f.reports.size() > reportsBefore);
            QCOMPARE(f.reports.last().position, 95);
        }
    }

    // Widening a portrait window keeps a chosen chapter in sight: the split view with the
    // video, at the place reached.
    void widenedWithAChapterShowsTheVideo()
    {
        LessonFixture f;
        auto s = openedWithVideos(f);
        s->chooseChapter(0, 1);
        f.engine->startPlaying();
        f.engine->reportPosition(42);
        s->setLandscape(true);
        QVERIFY(!s->isLessonsPanelExpanded());
        QVERIFY(s->isVideoPanelShown());
        QVERIFY(s->videoView());
        QCOMPARE(s->videoView()->state(), VideoPlayerView::State::Player);
        QCOMPARE(f.engine->openedAt, std::optional<double>(42));

        // Without a chapter, landscape starts with the list alone.
        LessonFixture g;
        auto t = openedWithVideos(g);
        t->setLandscape(true);
        QVERIFY(t->isLessonsPanelExpanded());
        QVERIFY(!t->videoView());
    }

    // A chapter chosen again in the same sitting goes on where the student got to in it, by
    // its card or by the previous and next buttons; one never played starts from its own data.
    void chapterChosenAgainResumesWhereItGot_data()
    {
        QTest::addColumn<QString>("back"); // "card" or "previous"
        QTest::newRow("its card") << "card";
        QTest::newRow("the previous button") << "previous";
    }
    void chapterChosenAgainResumesWhereItGot()
    {
        QFETCH(QString, back);
        LessonFixture f;
        auto s = openedWithVideos(f);
        s->chooseChapter(0, 0);
        f.engine->startPlaying();
        f.engine->reportPosition(300);
        s->goToNextChapter();
        QCOMPARE(f.enginesMade, 2);
        QVERIFY(!f.engine->openedAt);
        f.engine->startPlaying();
        f.engine->reportPosition(12);

        if (back == "card")
            s->chooseChapter(0, 0);
        else
            s->goToPreviousChapter();
        QCOMPARE(f.enginesMade, 3);
        QCOMPARE(f.engine->openedAt, std::optional<double>(300));
        f.engine->startPlaying();
        f.engine->reportPosition(310);

        // And the second one where it was left, also after the first moved on.
        s->goToNextChapter();
        QCOMPARE(f.engine->openedAt, std::optional<double>(12));
        s->chooseChapter(0, 0);
        QCOMPARE(f.engine->openedAt, std::optional<double>(310));
    }

    // The network watch seeing the network come back opens an interrupted stream at once.
    void networkBackReopensAnInterruptedStream()
    {
        LessonFixture f;
        auto s = openedWithVideos(f);
        s->chooseChapter(0, 1);
        f.engine->startPlaying();
        f.engine->reportPosition(70.5);
        f.connectivity.report({ConnectionKind::None});
        QVERIFY(!s->isNetworkConnected());
        f.engine->reportInterrupted();
        QVERIFY(s->videoView()->player()->player()->isWaiting());
        QVERIFY(f.engine->reopenedAt.isEmpty());
        f.connectivity.report({ConnectionKind::Wifi});
        QVERIFY(s->isNetworkConnected());
        QCOMPARE(f.engine->reopenedAt, QList<double>{70.5});
    }

    // A chapter played to its end offers the next one: five seconds counted on the clock, then
    // it opens as if chosen; the card's buttons, playing the chapter again and the end of the
    // course each have their say.
    void finishedChapterLeadsToTheNext_data()
    {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<QString>("then"); // what happens while the card counts down
        QTest::addColumn<int>("chapterAfter");
        QTest::newRow("the count runs out") << 0 << "" << 1;
        QTest::newRow("เล่นเลย") << 0 << "play now" << 1;
        QTest::newRow("ยกเลิก") << 0 << "cancel" << 0;
        QTest::newRow("ดูอีกครั้ง") << 0 << "play again" << 0;
        QTest::newRow("another chapter chosen") << 0 << "choose 3" << 3;
        QTest::newRow("the last chapter") << 3 << "" << 3;
    }
    void finishedChapterLeadsToTheNext()
    {
        QFETCH(int, chapter);
        QFETCH(QString, then);
        QFETCH(int, chapterAfter);
        LessonFixture f;
        auto s = openedWithFourChapters(f);
        NextChapterOffer &offer = *s->nextChapterOffer();
        s->chooseChapter(0, chapter);
        f.engine->startPlaying();
        f.engine->reportPosition(59);
        f.engine->reportEnded(true);
        const bool last = chapter == 3;
        QCOMPARE(offer.stage(), last ? NextChapterOffer::Stage::Hidden : NextChapterOffer::Stage::CountingDown);
        if (!last) {
            QCOMPARE(offer.countdownText(), QStringLiteral("ตอนถัดไปใน 5 วินาที"));
            QCOMPARE(offer.nextChapterName(), QStringLiteral("ตอน K2"));
            f.clock.advance(4000);
            QCOMPARE(offer.countdownText(), QStringLiteral("ตอนถัดไปใน 1 วินาที"));
            QCOMPARE(s->selected()->chapter, chapter);
        }
        if (then == "play now")
            offer.playNow();
        else if (then == "cancel")
            offer.cancel();
        else if (then == "play again")
            s->videoView()->player()->player()->playAgain(), f.engine->reportEnded(false);
        else if (then.startsWith("choose "))
            s->chooseChapter(0, then.mid(7).toInt());
        f.clock.advance(30000);
        QCOMPARE(s->selected()->chapter, chapterAfter);
        QCOMPARE(offer.stage(), NextChapterOffer::Stage::Hidden);
        QCOMPARE(f.enginesMade, chapterAfter == chapter ? 1 : 2);
        if (then == "play again")
            QCOMPARE(f.engine->calls.mid(f.engine->calls.indexOf("seek 0")), (QStringList{"seek 0", "play"}));
    }

    // Two chapters that followed one another with nobody at the computer: the third waits for
    // the student's answer instead of playing to an empty room. A sign of them in between
    // lets the count go on.
    void nobodyWatchingIsAskedBeforeTheThird_data()
    {
        QTest::addColumn<bool>("studentSeen");
        QTest::newRow("nobody") << false;
        QTest::newRow("the student moved the pointer") << true;
    }
    void nobodyWatchingIsAskedBeforeTheThird()
    {
        QFETCH(bool, studentSeen);
        LessonFixture f;
        auto s = openedWithFourChapters(f);
        NextChapterOffer &offer = *s->nextChapterOffer();
        s->chooseChapter(0, 0);
        for (int chapter = 0; chapter < 2; ++chapter) {
            f.engine->startPlaying();
            f.engine->reportEnded(true);
            f.clock.advance(NextChapterOffer::kCountdownSeconds * 1000);
            QCOMPARE(s->selected()->chapter, chapter + 1);
        }
        if (studentSeen)
            offer.noteActivity();
        f.engine->startPlaying();
        f.engine->reportEnded(true);
        f.clock.advance(60000);
        if (studentSeen) {
            QCOMPARE(s->selected()->chapter, 3);
            return;
        }
        QCOMPARE(offer.stage(), NextChapterOffer::Stage::Asking);
        QCOMPARE(offer.questionText(), QStringLiteral("ยังดูอยู่หรือไม่?"));
        QCOMPARE(s->selected()->chapter, 2);
        QCOMPARE(f.enginesMade, 3);
        offer.playNow();
        QCOMPARE(s->selected()->chapter, 3);
        QCOMPARE(offer.unattendedAdvances(), 0);
    }

    void shownScreenBecomesTheForcedLogoutFallback()
    {
        LessonFixture f;
        f.logInWith(Json{{"C1", lessonCourse()}});
        auto s = f.opened();
        QCOMPARE(f.registrations, 1);
        s->environmentChanged();
        QCOMPARE(f.registrations, 2);
        QCOMPARE(
            f.log.count("[LessonScreen] ℹ️ Context ready - VideoPlayer will handle all HeartbeatService logic"), 2);
        s->dispose();
        s->environmentChanged();
        QCOMPARE(f.registrations, 2);
    }
};

QTEST_GUILESS_MAIN(TestLessonScreen)
#include "tst_lesson_screen.moc"
