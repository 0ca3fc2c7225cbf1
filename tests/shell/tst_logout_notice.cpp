// The reason of a forced logout on the login screen that follows it: the real monitoring
// services end the session (a command from the server, or the client's own forced logout) and
// the login screen's logic tells why and when, until the next attempt to log in.

#include "app/SessionWiring.h"
#include "monitoring/AppLifecycleService.h"
#include "monitoring/MonitoringFixture.h"
#include "platform/Lifecycle.h"
#include "shell/LoginController.h"
#include "shell/LogoutNotice.h"
#include "support/FakeDesktop.h"

#include <QSignalSpy>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kDefaultReason = QStringLiteral("มีการเข้าสู่ระบบจากอุปกรณ์อื่น กำลังออกจากระบบ...");

struct NoticeFixture : MonitoringFixture
{
    NoticeFixture() { connectLogoutNotice(forceLogout, notice); }

    // A login screen as the welcome screen shows it after a logout.
    std::unique_ptr<LoginController> loginScreen()
    {
        const ScreenId id = navigator.push(Screen::Login);
        return std::make_unique<LoginController>(
            ScreenContext{&navigator, id},
            LoginDependencies{clock, auth, lifecycleService, appManager, resumeCache, opener, clipboard, holder,
                              settings.passwordRecoveryUrl, &forceLogout, &notice});
    }

    LogoutNotice notice{clock};
    AppLifecycle lifecycle;
    AppLifecycleService lifecycleService{lifecycle, clock};
    FakeUrlOpener opener;
    FakeClipboard clipboard;
};

} // namespace

class TestLogoutNotice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginScreenTellsWhyUntilTheNextAttempt_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("reason"); // empty: nothing to tell
        QTest::newRow("server's message with its command")
            << "handler" << QStringLiteral("บัญชีนี้เข้าสู่ระบบที่เครื่องอื่นเมื่อ 10:01 น.");
        QTest::newRow("playback report's LOGOUT") << "sync" << QStringLiteral("มีการเข้าสู่ระบบบนอุปกรณ์อื่น");
        QTest::newRow("forced logout without a message") << "plain" << kDefaultReason;
        QTest::newRow("the student's own logout") << "own" << QString();
    }
    void loginScreenTellsWhyUntilTheNextAttempt()
    {
        QFETCH(QString, way);
        QFETCH(QString, reason);
        NoticeFixture f;
        f.logIn();
        f.clock.advance(65 * 1000); // the notice's time is the time of the logout, not of the login
        if (way == QLatin1String("handler")) {
            f.handler.initialize([&f](const QString &message) { f.forceLogout.forceLogoutImmediate(message); },
                                 [](const QString &, const QString &) {});
            Json reply{{"AppMessage", "Done!"}, {"AppProcess", "LOGOUT"}, {"ToastMessage", json::str(reason)}};
            start(f.handler.handleServerResponse(reply, QStringLiteral("C-1")));
        } else if (way == QLatin1String("sync")) {
            f.syncReply = [](const QString &, const TestRequest &) { return commandReply("LOGOUT"); };
            start(f.apiClient.sync(QStringLiteral("CH-1"), QStringLiteral("C-1"), 1, f.deviceInfo.getDeviceInfo(),
                                   f.deviceInfo.getAppVersion(), QStringLiteral("PLAYING"), QStringLiteral("L-1"),
                                   kLoginToken, kStudent));
        } else if (way == QLatin1String("plain")) {
            start(f.forceLogout.forceLogoutImmediate());
        } else {
            start(f.appManager.logout());
        }
        if (way == QLatin1String("own")) {
            QVERIFY(waitUntil([&] { return !f.appManager.userData(); }));
        } else {
            QVERIFY(waitUntil([&] { return f.forceLogout.globalActive(); }));
            // The short notice of the logout itself stays as it was.
            QCOMPARE(f.navigator.rec.snackBars.at(0).text, reason);
            QCOMPARE(f.navigator.rec.snackBars.at(0).durationMs, int(ForceLogoutService::kLogoutNoticeMs));
            f.clock.advance(ForceLogoutService::kLogoutDelayMs);
            QVERIFY(waitUntil([&] { return f.onWelcomeOnly() && !f.appManager.userData(); }));
        }

        auto login = f.loginScreen();
        QCOMPARE(login->logoutReason(), reason);
        QCOMPARE(login->logoutTime(), reason.isEmpty() ? QString() : QStringLiteral("ออกจากระบบเมื่อ 15/01/2026 10:01"));
        if (reason.isEmpty())
            return;

        // Shown again (back from the terms, a later login screen): still there. A press with
        // an empty field sends nothing and leaves it.
        auto again = f.loginScreen();
        QCOMPARE(again->logoutReason(), reason);
        login->login();
        QCOMPARE(login->logoutReason(), reason);

        // The next attempt clears it on every login screen.
        QSignalSpy changed(login.get(), &LoginController::logoutNoticeChanged);
        f.clock.advance(10 * 60 * 1000);
        login->setUsername(QStringLiteral("alice"));
        login->setPassword(QStringLiteral("pw"));
        login->login();
        QCOMPARE(changed.count(), 1);
        QVERIFY(login->logoutReason().isEmpty());
        QVERIFY(login->logoutTime().isEmpty());
        QVERIFY(again->logoutReason().isEmpty());
        QVERIFY(waitUntil([&] { return !login->isLoading(); }));
    }
};

QTEST_GUILESS_MAIN(TestLogoutNotice)
#include "tst_logout_notice.moc"
