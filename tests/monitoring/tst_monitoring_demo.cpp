// Session monitoring against the real demo server: a second login of the same account forces
// the first client out; a spent quota and an expired course send it back to the course list.

#include "models/UserData.h"
#include "monitoring/MonitoringFixture.h"
#include "support/DemoServerProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// One client of the service: the session and monitoring services as the application wires
// them, against the demo server.
struct Client : MonitoringFixture
{
    explicit Client(const BuildSettings &s)
        : MonitoringFixture(fixedSettings(s))
    {
    }

    // Logs in and shows the course list, as the login screen does.
    bool logInAsDemo()
    {
        const auto result = await(auth.loginWithSingleSession(QStringLiteral("demo"), QStringLiteral("demo1234")));
        if (!result || !AuthService::isLoginSuccess(result->reply))
            return false;
        forceLogout.resetAfterLogin();
        navigator.clearAndPush(Screen::CourseList);
        appManager.setUserData(UserData::fromApiResponse(result->reply));
        return true;
    }

    // Opens a course's video view and starts playing, as the lesson screens do.
    void play(const QString &courseId)
    {
        navigator.push(Screen::Terms); // stands in for the lesson screen
        await(heartbeat.startHeartbeat());
        heartbeat.updateCourseInfo(std::nullopt, courseId, 1, std::nullopt);
        heartbeat.setWatchingVideo(true);
    }
};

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

    void cleanupTestCase()
    {
        m_server.stop();
    }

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
        QVERIFY(waitUntil([&] { return first.navigator.rec.depth() == 1 && first.navigator.rec.topKind() == Screen::Welcome
                                       && !first.appManager.userData(); }));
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
        QVERIFY(log.has(kind == QLatin1String("spent") ? QStringLiteral("[SimpleHeartbeat] 🚨 Server Command: TIMES_UP")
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

private:
    QTemporaryDir m_dir;
    DemoServerProcess m_server;
    std::optional<BuildSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestMonitoringDemo)
#include "tst_monitoring_demo.moc"
