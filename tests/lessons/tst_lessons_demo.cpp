// Every course of the demo account, opened on the lesson screen's logic against the real demo
// server: the lessons in the server's order, and the offer to resume where the account's
// record says the student stopped.

#include "lessons/LessonFixture.h"
#include "support/DemoServerProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// One client of the service, against the demo server.
struct Client : LessonFixture
{
    explicit Client(const BuildSettings &s)
        : LessonFixture(fixedSettings(s))
    { }

    // Stores the user data only once a reply has arrived and counts as a successful login, so a
    // false return means this method stored nothing.
    bool logInAsDemo()
    {
        const auto result = await(auth.loginWithSingleSession(QStringLiteral("demo"), QStringLiteral("demo1234")));
        if (!result || !AuthService::isLoginSuccess(result->reply))
            return false;
        appManager.setUserData(UserData::fromApiResponse(result->reply));
        return true;
    }

    // The controller comes back already started, so a LogCapture meant to see its resume lines has
    // to be created before this call, as both tests do.
    std::unique_ptr<LessonScreenController> open(const QString &courseId, const QString &name)
    {
        auto opened = screen(courseId, name);
        opened->start();
        return opened;
    }
};

} // namespace

class TestLessonsDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        // An empty string means the server started. The settings are handed back through
        // m_settings, which both tests dereference, so nothing may run before this has succeeded.
        const QString error = m_server.startWithMedia(m_dir.path(), m_settings);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_server.stop(); }

    void everyCourseOpensWithItsLessonsInServerOrder()
    {
        Client client(*m_settings);
        QVERIFY(client.logInAsDemo());
        const Json &courses = client.appManager.userData()->courseData;
        QVERIFY(courses.size() > 10);
        int offers = 0;
        for (const auto &[id, course] : courses.items()) {
            LogCapture log;
            auto screen = client.open(json::qstr(id), json::textOf(course, "course_name"));
            // Either line will do, because a course may or may not have a position to offer. The
            // capture is new for each course, so an earlier course's line cannot end the wait too
            // soon.
            QVERIFY(waitUntil(
                [&] { return log.hasPrefix("[ResumeDialog] 🎬 ") || log.hasPrefix("[ResumeDialog] ℹ️ "); }));
            client.clock.advance(ResumeOffer::kDelayMs);
            QCOMPARE(screen->listState(), LessonScreenController::ListState::Lessons);
            QStringList expected;
            for (const auto &[lessonId, lesson] : course["list_lesson_chapter"].items())
                expected << json::qstr(lessonId);
            QStringList shown;
            for (const LessonModel &lesson : screen->lessonList())
                shown << lesson.id;
            // The comparison includes the order: the same ids in a different sequence fail.
            QCOMPARE(shown, expected);
            if (screen->resumeOffer()->isOpen())
                ++offers;
        }
        // The demo account has stopped beyond ten seconds in some courses.
        QVERIFY(offers >= 1);
    }

    void resumeOfferLeadsToTheStoredChapter()
    {
        Client client(*m_settings);
        QVERIFY(client.logInAsDemo());
        LogCapture log;
        auto screen = client.open(QStringLiteral("PHY-M4-BASIC"), QStringLiteral("ฟิสิกส์ ม.4 ปูพื้นฐาน"));
        QVERIFY(waitUntil([&] { return log.hasPrefix("[ResumeDialog] 🎬 "); }));
        client.clock.advance(ResumeOffer::kDelayMs);
        QVERIFY(screen->resumeOffer()->isOpen());
        // The stored 12.5 seconds show as 0 minutes and 12 whole seconds; the half second is
        // dropped from the text but still expected in the resume data below.
        QCOMPARE(screen->resumeOffer()->formattedPosition(), QStringLiteral("0:12"));
        screen->resumeOffer()->accept();
        QCOMPARE(screen->selectedChapterKey(), QStringLiteral("L0102/C0105"));
        QVERIFY(screen->selectedResumeJson());
        const Json *time = json::find(*screen->selectedResumeJson(), "vdo_current_time");
        QVERIFY(time);
        // A stored time that is not a number becomes -1 and fails the comparison.
        QCOMPARE(json::real(*time).value_or(-1), 12.5);
    }

private:
    // Declared before the server so that it is destroyed after it: the media directory outlives
    // the process object that was given its path.
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    // Empty until initTestCase has started the server.
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestLessonsDemo)
#include "tst_lessons_demo.moc"
