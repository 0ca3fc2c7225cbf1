// Session monitoring against the real demo server: a second login of the same account forces
// the first client out; a spent quota and an expired course send it back to the course list.

#include "models/LessonModel.h"
#include "models/UserData.h"
#include "monitoring/MonitoringFixture.h"
#include "player/PlaybackFixture.h"
#include "player/VideoPlayerView.h"
#include "support/DemoServerProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Logs the fixture's client in and shows the course list, as the login screen does.
bool logInAsDemoOn(MonitoringFixture &f)
{
    const auto result = await(f.auth.loginWithSingleSession(QStringLiteral("demo"), QStringLiteral("demo1234")));
    if (!result || !AuthService::isLoginSuccess(result->reply))
        return false;
    f.forceLogout.resetAfterLogin();
    f.navigator.clearAndPush(Screen::CourseList);
    f.appManager.setUserData(UserData::fromApiResponse(result->reply));
    return true;
}

// One client of the service: the session and monitoring services as the application wires
// them, against the demo server.
struct Client : MonitoringFixture
{
    explicit Client(const BuildSettings &s)
        : MonitoringFixture(fixedSettings(s))
    { }

    bool logInAsDemo() { return logInAsDemoOn(*this); }

    // Opens a course's video view and starts playing, as the lesson screens do.
    void play(const QString &courseId)
    {
        navigator.push(Screen::Terms); // stands in for the lesson screen
        await(heartbeat.startHeartbeat());
        heartbeat.updateCourseInfo(std::nullopt, courseId, 1, std::nullopt);
        heartbeat.setWatchingVideo(true);
    }
};

// A client whose lesson screens hold real video views (with a fake engine: no picture needed).
struct PlayerClient : PlaybackFixture
{
    explicit PlayerClient(const BuildSettings &s)
        : PlaybackFixture(fixedSettings(s))
    { }

    bool logInAsDemo() { return logInAsDemoOn(*this); }

    // A lesson screen's video view on the chapter, shown once the heartbeat runs.
    std::unique_ptr<VideoPlayerView> open(const VideoViewInputs &inputs)
    {
        auto view = std::make_unique<VideoPlayerView>(inputs, playback());
        if (!waitUntil([&] {
                clock.advance(VideoPlayerView::kHeartbeatRetryMs);
                return view->state() == VideoPlayerView::State::Player;
            }))
            qFatal("the video view did not show its player");
        return view;
    }

    // Leaving the lesson screen, as it tells the heartbeat.
    void leave(std::unique_ptr<VideoPlayerView> &view)
    {
        const QString course = view->inputs().courseId;
        view.reset();
        heartbeat.setWatchingVideo(false);
        heartbeat.updateCourseInfo(std::nullopt, course, std::nullopt, std::nullopt);
    }

    // One report as the player sends it for the view's chapter.
    QCoro::Task<> report(const VideoPlayerView &view, qint64 position)
    {
        const VideoViewInputs &in = view.inputs();
        return tracking.sendPlayingEvent(in.chapter.id, in.courseId, position, in.lesson.id, kDemoStudent());
    }

    QString kDemoStudent() const { return appManager.userData()->studentId; }
};

// The first chapter of a course of the record, as its lesson screen would choose it.
std::optional<VideoViewInputs> firstChapter(const UserData &user, const QString &courseId)
{
    const std::string key = courseId.toStdString();
    const Json *course = json::find(user.courseData, key.c_str());
    const Json *lessons = course ? json::find(*course, "list_lesson_chapter") : nullptr;
    if (!lessons || !lessons->is_object())
        return std::nullopt;
    for (const auto &[id, lesson] : lessons->items()) {
        const LessonModel model = LessonModel::fromJson(json::qstr(id), lesson);
        if (!model.chapters.isEmpty() && model.chapters.first().videoPath)
            return VideoViewInputs{courseId, model, model.chapters.first(), std::nullopt};
    }
    return std::nullopt;
}

// The heartbeat's line for one beat that names this course and index.
QString beatLine(const QString &student, const QString &course, int index)
{
    return QStringLiteral("[SimpleHeartbeat] 📤 student_id: %1, course_id: %2, course_index: %3")
        .arg(student, course)
        .arg(index);
}

// A course of the demo account: "active" (time left), "spent" or "expired".
QString courseOf(const Json &courseData, const QString &kind)
{
    for (const auto &[id, course] : courseData.items()) {
        const bool expired = json::flag(course.value("expiration_already", Json()));
        const bool spent = json::flag(course.value("timesup_already", Json()));
        const qint64 left = json::integer(course.value("course_play_left", Json())).value_or(0);
        if ((kind == QLatin1String("expired") && expired) || (kind == QLatin1String("spent") && spent && !expired)
            || (kind == QLatin1String("active") && !expired && !spent && left > 600))
            return json::qstr(id);
    }
    return {};
}

} // namespace

class TestMonitoringDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid());
        const QString error = m_server.startWithMedia(m_dir.path(), m_settings);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_server.stop(); }

    void secondLoginForcesFirstClientOut()
    {
        LogCapture log;
        Client first(*m_settings);
        QVERIFY(first.logInAsDemo());
        const QString firstToken = first.appManager.userData()->loginToken;
        const QString course = courseOf(first.appManager.userData()->courseData, QStringLiteral("active"));
        QVERIFY(!course.isEmpty());
        Client second(*m_settings);
        QVERIFY(second.logInAsDemo());
        const QString secondToken = second.appManager.userData()->loginToken;
        QVERIFY(secondToken != firstToken);

        first.play(course);
        QVERIFY(first.heartbeat.isActive());
        first.clock.advance(15000); // the next beat
        QVERIFY(waitUntil([&] { return first.forceLogout.globalActive() || !first.heartbeat.isActive(); }));
        first.clock.advance(300);
        QVERIFY(waitUntil([&] {
            return first.navigator.rec.depth() == 1 && first.navigator.rec.topKind() == Screen::Welcome
                   && !first.appManager.userData();
        }));
        QVERIFY(log.has(QStringLiteral("[SimpleHeartbeat] 🚨 Server Command: LOGOUT")));
        QVERIFY(!await(first.storage.getSessionData()).loginToken);
        first.clock.advance(6000);
        VirtualClock::drain();
        QCOMPARE(first.navigator.rec.calls.count(QStringLiteral("clearAndPush WelcomeScreen")), 1);
        QVERIFY(second.appManager.userData()); // the new device is untouched
        QVERIFY2(log.lineWithSecret({firstToken, secondToken}).isEmpty(),
                 qPrintable(log.lineWithSecret({firstToken, secondToken})));
    }

    void spentOrExpiredCourseReturnsToCourseList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("spent quota") << QStringLiteral("spent");
        QTest::newRow("expired course") << QStringLiteral("expired");
    }
    void spentOrExpiredCourseReturnsToCourseList()
    {
        QFETCH(QString, kind);
        LogCapture log;
        Client client(*m_settings);
        QVERIFY(client.logInAsDemo());
        const QString course = courseOf(client.appManager.userData()->courseData, kind);
        QVERIFY2(!course.isEmpty(), qPrintable(kind));
        client.play(course);
        await(client.heartbeat.forceSendHeartbeat());
        QVERIFY(log.has(kind == QLatin1String("spent")
                            ? QStringLiteral("[SimpleHeartbeat] 🚨 Server Command: TIMES_UP")
                            : QStringLiteral("[SimpleHeartbeat] 🚨 Server Command: EXPIRED")));
        QVERIFY(!client.heartbeat.isActive());
        client.clock.advance(1000);
        QVERIFY(client.navigator.rec.depth() == 1 && client.navigator.rec.topKind() == Screen::CourseList);
        VirtualClock::drain();
        QTest::qWait(200); // anything sent would have been answered by now
        QVERIFY(!client.forceLogout.globalActive());
        QVERIFY(client.appManager.userData());
        QVERIFY(await(client.storage.getSessionData()).loginToken);

        // The session still holds: another course plays on.
        const QString active = courseOf(client.appManager.userData()->courseData, QStringLiteral("active"));
        client.play(active);
        await(client.heartbeat.forceSendHeartbeat());
        QVERIFY(client.heartbeat.isActive());
        QVERIFY(!client.forceLogout.globalActive());
    }

    // Two courses in one sitting: every beat and report names the course whose chapter
    // plays, with that course's index; a late TIMES_UP for a course left changes nothing.
    void beatsAndReportsNameTheCourseThatPlays()
    {
        PlayerClient c(*m_settings);
        QVERIFY(c.logInAsDemo());
        const UserData &user = *c.appManager.userData();
        const QString student = user.studentId;
        std::vector<VideoViewInputs> active;
        std::optional<VideoViewInputs> spent;
        for (const auto &[id, course] : user.courseData->items()) {
            const auto inputs = firstChapter(user, json::qstr(id));
            if (!inputs)
                continue;
            const bool expired = json::flag(course.value("expiration_already", Json()));
            const bool timesUp = json::flag(course.value("timesup_already", Json()));
            const qint64 left = json::integer(course.value("course_play_left", Json())).value_or(0);
            if (!expired && timesUp && !spent)
                spent = inputs;
            const bool newIndex =
                active.empty() || user.courseIndexOf(active.front().courseId) != user.courseIndexOf(inputs->courseId);
            if (!expired && !timesUp && left > 600 && active.size() < 2 && newIndex)
                active.push_back(*inputs);
        }
        QCOMPARE(int(active.size()), 2);
        QVERIFY(spent);
        const VideoViewInputs &first = active[0];
        const VideoViewInputs &second = active[1];
        const int firstIndex = user.courseIndexOf(first.courseId);
        const int secondIndex = user.courseIndexOf(second.courseId);
        QVERIFY(firstIndex != 1 || secondIndex != 1);

        c.navigator.push(Screen::Lesson);
        auto view = c.open(first);
        c.heartbeat.setWatchingVideo(true);
        await(c.heartbeat.forceSendHeartbeat());
        await(c.report(*view, 20));
        QVERIFY(c.log.has(beatLine(student, first.courseId, firstIndex)));
        c.leave(view);
        c.navigator.pop();

        // The second course, while the heartbeat still runs from the first.
        c.log.clear();
        c.navigator.push(Screen::Lesson);
        view = c.open(second);
        c.heartbeat.setWatchingVideo(true);
        await(c.heartbeat.forceSendHeartbeat());
        c.clock.advance(15000); // the next timed beat
        QVERIFY(waitUntil([&] { return c.log.count(beatLine(student, second.courseId, secondIndex)) == 2; }));
        await(c.report(*view, 35));
        QVERIFY(c.log.has(
            QStringLiteral("[VideoTracking] 📤 PLAYING report - course_id: %1, course_index: %2, position: 35s")
                .arg(second.courseId)
                .arg(secondIndex)));
        // What was sent names the second course only (the replies list every course).
        for (const QString &line : c.log.lines())
            if (line.startsWith(QStringLiteral("[SimpleHeartbeat] 📤"))
                || line.startsWith(QStringLiteral("[VideoTracking] 📤")))
                QVERIFY2(!line.contains(first.courseId), qPrintable(line));
        c.leave(view);
        c.navigator.pop();

        // A spent course's report, answered TIMES_UP only once the student is in another course.
        c.navigator.push(Screen::Lesson);
        view = c.open(*spent);
        auto late = start(c.report(*view, 10));
        c.leave(view);
        view = c.open(second);
        QVERIFY(waitUntil([&] { return late.done(); }));
        c.clock.advance(3000);
        VirtualClock::drain();
        QVERIFY(
            c.log.has(QStringLiteral("[ResponseHandler] ⚠️ TIMES_UP for course %1, which no longer plays - ignored")
                          .arg(spent->courseId)));
        QCOMPARE(c.navigator.rec.topKind(), Screen::Lesson);
        QVERIFY(c.navigator.rec.dialogs.empty());
        QVERIFY(c.navigator.rec.snackBars.empty());
        QVERIFY(c.heartbeat.isActive());
        QVERIFY(c.heartbeat.playsCourse(second.courseId));
        QVERIFY(c.appManager.userData());
    }

private:
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestMonitoringDemo)
#include "tst_monitoring_demo.moc"
