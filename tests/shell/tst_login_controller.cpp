#include "core/ClientError.h"
#include "shell/LoginMessages.h"
#include "support/Async.h"
#include "support/LoginFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

using Progress = QPair<QString, double>;

// Shared by the rows where the reply's own error names the network or a connection and by the rows
// where the server cannot be reached, so both routes must end in the same wording. It contains the
// Thai word for internet, which is what the result test derives its expected
// errorIsAboutInternet() from.
const QString kNetworkMessage = QStringLiteral("เกิดปัญหาการเชื่อมต่อเครือข่าย\nกรุณาตรวจสอบอินเทอร์เน็ต");

// Raises a failure of the named kind while the course list is about to replace the screen.
[[noreturn]] void raise(const QString &kind, const QString &text)
{
    // The platform, socket, protocol and standard exceptions are built from a std::string;
    // ClientError takes the QString itself.
    const std::string t = text.toStdString();
    if (kind == "platform timeout")
        throw PlatformTimeoutError(t);
    // The library's own parse error is wanted here, so an unfinished object is parsed for real
    // instead of building the exception by hand. The text argument plays no part for this kind,
    // which is why its row passes an empty one.
    if (kind == "data format") [[maybe_unused]]
        const auto never = nlohmann::json::parse("{\"unfinished\":"); // throws
    if (kind == "socket")
        throw SocketError(t);
    if (kind == "http protocol")
        throw HttpProtocolError(t);
    if (kind == "client")
        throw ClientError(text);
    // Any kind not named above ends here, including the "other" of the data rows. The exception
    // type then says nothing, so the controller can pick a message only by the words in the text.
    // A misspelt kind in a new row would also land here and test the wording instead of the type.
    throw std::runtime_error(t);
}

// The recovery page was tried the platform's way, then in the external browser, and neither
// opened it.
void verifyBothWaysFailed(const LoginFixture &f)
{
    // The count comes first because a failed QCOMPARE returns, which keeps first() and last() away
    // from an empty list. That return leaves only this helper: the calling test carries on with
    // its next line.
    QCOMPARE(f.opener.opened.size(), 2);
    QCOMPARE(f.opener.opened.first().first, QUrl(kRecoveryUrl));
    QCOMPARE(f.opener.opened.first().second, UrlOpener::Mode::PlatformDefault);
    QCOMPARE(f.opener.opened.last().second, UrlOpener::Mode::ExternalApplication);
    QVERIFY(f.log.has(QStringLiteral("[DEBUG] Platform default failed, trying external browser")));
    QVERIFY(!f.log.has(QStringLiteral("[DEBUG] URL launched successfully")));
}

} // namespace

// Every slot ending in _data fills the table for the slot of the same name, which Qt Test then
// runs once per row. Column names and types must match the QFETCH lines exactly, since they are
// looked up by name at run time.
class TestLoginController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyFieldsAskForBothWithoutARequest_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("both empty") << ""
                                    << "";
        // The name is not empty as a string, and the password is valid, so this row passes only if
        // white space is stripped before the check for emptiness.
        QTest::newRow("user name of spaces") << "   \t " << kPassword;
        QTest::newRow("empty password") << "alice"
                                        << "";
    }
    void emptyFieldsAskForBothWithoutARequest()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        LoginFixture f;
        // Attached before login() so that even a brief switch to loading and back would be
        // counted; reading isLoading() afterwards would miss it.
        QSignalSpy loading(f.controller.get(), &LoginController::isLoadingChanged);
        f.controller->setUsername(username);
        f.controller->setPassword(password);
        f.controller->login();
        // Gives queued work a chance to run before the request count is read, so a request posted
        // for the next turn of the event loop is less likely to slip past the check.
        QCoreApplication::processEvents();

        QCOMPARE(f.controller->errorMessage(), QStringLiteral("กรุณากรอกชื่อผู้ใช้และรหัสผ่าน"));
        QCOMPARE(loading.count(), 0);
        // An attempt that ran and failed leaves an empty loading text, as the result test below
        // checks. Finding this text instead shows that the attempt was turned away before the
        // loading state was touched.
        QCOMPARE(f.controller->loadingText(), QStringLiteral("กำลังเข้าสู่ระบบ..."));
        QCOMPARE(f.controller->loadingProgress(), 0.0);
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(!f.log.hasPrefix("[DEBUG] _login pressed"));
    }

    // Every row of the message table for a result that is not a saved session, reached
    // through the real login service.
    void resultErrorsBecomeMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("loggedError");
        // Does not mention the internet, so the time-out row also covers errorIsAboutInternet()
        // being false for a connection problem.
        const QString tryAgain = QStringLiteral("หมดเวลาเชื่อมต่อ\nกรุณาลองใหม่อีกครั้ง");
        // The reply has no "error" field, so the log shows "null" and the hint about name and
        // password is used. AppMessage is sent but must not reach the screen.
        QTest::newRow("refused, no error (wrong password)")
            << 200 << QByteArray(R"({"AppMessage":"Login failed","ToastType":"error"})")
            << QStringLiteral("เข้าสู่ระบบไม่สำเร็จ\nกรุณาตรวจสอบชื่อผู้ใช้และรหัสผ่าน") << "null";
        // The mixed case here, and the capitals in the password, network and time-out rows, pin
        // down that the words are matched without regard to case.
        QTest::newRow("error names the user name")
            << 200 << QByteArray(R"({"AppMessage":"x","error":"Unknown UserName"})")
            << QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง") << "Unknown UserName";
        QTest::newRow("error names the password") << 200 << QByteArray(R"({"error":"PASSWORD expired"})")
                                                  << QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง") << "PASSWORD expired";
        // This text holds both "network" and "username". Testing for the network first would give
        // the connection message, so the row fixes the order of the checks.
        QTest::newRow("user name wins over network")
            << 200 << QByteArray(R"({"error":"Network unreachable, username unknown"})")
            << QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง") << "Network unreachable, username unknown";
        QTest::newRow("error names the network")
            << 200 << QByteArray(R"({"error":"NETWORK unreachable"})") << kNetworkMessage << "NETWORK unreachable";
        QTest::newRow("error names a connection") << 200 << QByteArray(R"({"error":"Connection reset by peer"})")
                                                  << kNetworkMessage << "Connection reset by peer";
        QTest::newRow("error names a timeout")
            << 200 << QByteArray(R"({"error":"Upstream TimeOut"})") << tryAgain << "Upstream TimeOut";
        QTest::newRow("reply body is not JSON")
            << 200 << QByteArray("<html>busy</html>") << QStringLiteral("เซิร์ฟเวอร์ขัดข้อง\nกรุณาลองใหม่ภายหลัง")
            << "Failed to parse server response";
        // The error becomes "HTTP 500", which holds none of the words looked for, so it is
        // appended to the general failure text. An exception whose text contains 500 gets a
        // different message, see failuresBecomeMessages_data().
        QTest::newRow("status 500") << 500 << QByteArray("oops") << QStringLiteral("เข้าสู่ระบบไม่สำเร็จ: HTTP 500")
                                    << "HTTP 500";
        QTest::newRow("anything else, as it was")
            << 200 << QByteArray(R"({"error":"Account Locked"})") << QStringLiteral("เข้าสู่ระบบไม่สำเร็จ: Account Locked")
            << "Account Locked";
    }
    // Sends one login with the row's reply and checks the message, the reset of the loading state,
    // the request that went out and the log. The name is padded on purpose: the server must
    // receive "alice" while the field keeps "  alice ".
    void resultErrorsBecomeMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, loggedError);
        LoginFixture f;
        f.loginReply = TestReply::text(body, status);
        f.controller->setUsername(QStringLiteral("  alice "));
        f.controller->setPassword(kPassword);
        await(f.controller->loginAsync());

        QCOMPARE(f.controller->errorMessage(), message);
        // The expectation is derived from the row's message instead of a column of its own. With
        // kNetworkMessage it is true, with the message about a wrong name or password it is false.
        // A new row needs no extra flag, but its wording decides what is expected here.
        QCOMPARE(f.controller->errorIsAboutInternet(), message.contains(QStringLiteral("อินเทอร์เน็ต")));
        QVERIFY(!f.controller->isLoading());
        QCOMPARE(f.controller->loadingText(), QString());
        QCOMPARE(f.controller->loadingProgress(), 0.0);
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] ❌ Login failed with error: ") + loggedError));
        QCOMPARE(f.server.requests().first().field(QStringLiteral("user_loginname")), QStringLiteral("alice"));
        QCOMPARE(f.server.requests().first().field(QStringLiteral("user_password")), kPassword);
        // The single push is the login screen the fixture opened, so a refused login must not have
        // navigated anywhere.
        QCOMPARE(f.navigator.calls, QStringList({"push LoginScreen"}));
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
        // The fields keep their text for the next attempt.
        QCOMPARE(f.controller->username(), QStringLiteral("  alice "));
        QCOMPARE(f.controller->password(), kPassword);
    }

    // Failures of the connection itself, through the service's attempts and diagnostics.
    void unreachableServersGetTheNetworkHint_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("loggedError");
        // Both rows show the student the same message; only the logged error tells a port that
        // nobody listens on from a name that does not resolve. The second row relies on .invalid
        // being a top-level domain reserved so that it never resolves.
        QTest::newRow("nobody listens") << QStringLiteral("https://127.0.0.1:%1").arg(closedPort())
                                        << "Network Timeout";
        QTest::newRow("name cannot be resolved")
            << QStringLiteral("https://no-such-host.invalid") << "Network Connection Failed";
    }
    void unreachableServersGetTheNetworkHint()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, loggedError);
        LoginFixture f(baseUrl);
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        auto pending = start(f.controller->loginAsync());
        // Runs once fewer than there are attempts, because no retry delay follows the last one:
        // with three attempts it would wait for the failures of 1 and 2. Each failure must be in
        // the log before the clock moves, since the delay for the next attempt starts only after
        // it.
        for (int attempt = 1; attempt < AuthService::kLoginAttempts; ++attempt) {
            QVERIFY(waitUntil(
                [&] { return f.log.hasPrefix(QStringLiteral("[DEBUG] Login attempt %1 failed").arg(attempt)); }));
            f.clock.advance(AuthService::kRetryDelayMs);
        }
        QVERIFY(waitUntil([&] { return pending.done(); }, 30000));

        QCOMPARE(f.controller->errorMessage(), kNetworkMessage);
        QVERIFY(f.controller->errorIsAboutInternet());
        QCOMPARE(f.controller->networkHint(),
                 QStringLiteral("• ตรวจสอบ WiFi หรือ Cellular Data\n• ลอง toggle Airplane Mode\n• เปลี่ยนเครือข่าย"));
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] ❌ Login failed with error: ") + loggedError));
    }

    void nothingFromTheServerSaysSo()
    {
        LoginFixture f;
        // The body is valid JSON, so it does not count as a reply that cannot be parsed. It leads
        // to a null result instead, which has its own message and its own log line.
        f.loginReply = TestReply::text("null");
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        await(f.controller->loginAsync());
        QCOMPARE(f.controller->errorMessage(),
                 QStringLiteral("ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้\nกรุณาตรวจสอบการเชื่อมต่ออินเทอร์เน็ต"));
        QVERIFY(f.controller->errorIsAboutInternet());
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] ❌ Login result is null - no response from server")));
    }

    // Every row of the message table for failures raised on the way, reached through a
    // saved session whose course list cannot be shown.
    void failuresBecomeMessages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // For this row and the next three the exception's type selects the message. Their texts
        // avoid the words the later rows rely on, so a lost type check would show up as a
        // different message.
        QTest::newRow("platform time-out")
            << "platform timeout"
            << "deadline" << QStringLiteral("หมดเวลาเชื่อมต่อ (60 วินาที)\nเซิร์ฟเวอร์อาจมีปัญหาหรืออินเทอร์เน็ตช้า\nกรุณาลองใหม่อีกครั้ง");
        QTest::newRow("data format") << "data format"
                                     << "" << QStringLiteral("ข้อมูลจากเซิร์ฟเวอร์ผิดพลาด\nกรุณาติดต่อผู้ดูแลระบบ");
        QTest::newRow("socket") << "socket"
                                << "refused"
                                << QStringLiteral("ไม่มีการเชื่อมต่ออินเทอร์เน็ต\nกรุณาตรวจสอบ WiFi หรือ Mobile Data");
        QTest::newRow("http protocol") << "http protocol"
                                       << "bad chunk"
                                       << QStringLiteral(
                                              "เกิดข้อผิดพลาดในการเชื่อมต่อ\nรหัสข้อผิดพลาด: HTTP Error\nกรุณาลองใหม่อีกครั้ง");
        const QString network = QStringLiteral("ปัญหาการเชื่อมต่อเครือข่าย\nกรุณาตรวจสอบอินเทอร์เน็ต");
        // From here to the 403 and 404 rows and on to "500", raise() throws a plain
        // std::runtime_error and the words in the text decide. Words and status codes have
        // separate rows, so dropping either alternative from the controller's check makes a row
        // fail.
        QTest::newRow("text says socket") << "other"
                                          << "Socket closed" << network;
        // Matches both the network and the 401 rule; the network must win.
        QTest::newRow("text says network, and 401") << "other"
                                                    << "network 401" << network;
        // Also contains "server", so the time-out rule has to be tried before the server rule.
        QTest::newRow("text says timeout")
            << "other"
            << "read TIMEOUT, server slow" << QStringLiteral("หมดเวลาเชื่อมต่อ\nกรุณาลองใหม่อีกครั้ง");
        QTest::newRow("unauthorized") << "other"
                                      << "Unauthorized" << QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง");
        QTest::newRow("401") << "other"
                             << "status 401" << QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง");
        QTest::newRow("forbidden") << "other"
                                   << "Forbidden" << QStringLiteral("ไม่มีสิทธิ์เข้าถึง\nกรุณาติดต่อผู้ดูแลระบบ");
        QTest::newRow("403") << "other"
                             << "code 403" << QStringLiteral("ไม่มีสิทธิ์เข้าถึง\nกรุณาติดต่อผู้ดูแลระบบ");
        QTest::newRow("not found") << "other"
                                   << "Page Not Found" << QStringLiteral("ไม่พบข้อมูล\nกรุณาติดต่อผู้ดูแลระบบ");
        QTest::newRow("404") << "other"
                             << "404" << QStringLiteral("ไม่พบข้อมูล\nกรุณาติดต่อผู้ดูแลระบบ");
        QTest::newRow("server") << "other"
                                << "Server exploded" << QStringLiteral("เซิร์ฟเวอร์มีปัญหา\nกรุณาลองใหม่ภายหลัง");
        QTest::newRow("500") << "other"
                             << "got 500" << QStringLiteral("เซิร์ฟเวอร์มีปัญหา\nกรุณาลองใหม่ภายหลัง");
        // No word of the table occurs in this text, so it falls through to the general message.
        // The "Exception: " in the expected text comes on top of what raise() was given.
        QTest::newRow("anything else") << "client"
                                       << "no course list" << QStringLiteral("เกิดข้อผิดพลาด: Exception: no course list");
    }
    // Lets the login itself succeed and then throws from the navigator's replace hook, the moment
    // the course list would take over. The failure therefore travels through the controller's own
    // handling after the session is already saved.
    void failuresBecomeMessages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        LoginFixture f;
        f.navigator.onReplace = [&](ScreenId, Screen) { raise(kind, text); };
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        auto pending = start(f.controller->loginAsync());
        // At 0.8 the controller has the server's answer and is waiting on the virtual clock. An
        // exact comparison of doubles works because the value is set and never computed step by
        // step, as the list of stages in the success test shows.
        QVERIFY(waitUntil([&] { return f.controller->loadingProgress() == 0.8; }));
        // One advance covers both waits, although the second starts only when the first has run
        // out. The hook throws during this call, which is why done() can be checked directly
        // afterwards.
        f.clock.advance(LoginController::kPrepareMs + LoginController::kFinishMs);
        QVERIFY(pending.done());

        QCOMPARE(f.controller->errorMessage(), message);
        QVERIFY(!f.controller->isLoading());
        QCOMPARE(f.controller->loadingProgress(), 0.0);
        QCOMPARE(f.navigator.topKind(), std::optional<Screen>(Screen::Login));
        // The student's record is built only after the course list is shown, so a failed replace
        // must not start that work.
        QVERIFY(!f.log.hasPrefix(QStringLiteral("[DEBUG] 🔄 Creating UserData")));
    }

    void sixtySecondLimitWithoutStoppingTheLogin()
    {
        LoginFixture f;
        f.loginReply = TestReply::hold();
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        auto pending = start(f.controller->loginAsync());
        // The request has to be at the server before the clock moves; otherwise the limit could
        // run out on a login that had not yet sent anything.
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));

        // One millisecond short of the limit the login is still loading, and the next one ends it,
        // so the limit is checked to the millisecond.
        f.clock.advance(LoginController::kLoginLimitMs - 1);
        QVERIFY(!pending.done());
        QVERIFY(f.controller->isLoading());
        QCOMPARE(f.controller->loadingText(), QStringLiteral("กำลังตรวจสอบข้อมูลผู้ใช้..."));
        f.clock.advance(1);
        QVERIFY(pending.done());
        // The limit's own text comes out behind the general prefix, as for a ClientError, and not
        // as the message for the platform's time-out, although both speak of 60 seconds.
        QCOMPARE(f.controller->errorMessage(),
                 QStringLiteral("เกิดข้อผิดพลาด: Exception: หมดเวลาเชื่อมต่อ: เซิร์ฟเวอร์ใช้เวลานานเกินไป (60 วินาที)"));
        QVERIFY(!f.controller->isLoading());

        // The login itself goes on with its next attempt, and its late success stores the session.
        f.loginReply = TestReply::json(successReply());
        // The reply was exchanged before this step so that the second attempt is answered at once;
        // the first one stays held.
        f.clock.advance(AuthService::kRetryDelayMs);
        QVERIFY(waitUntil([&] { return f.store.value(QStringLiteral("login_token")).has_value(); }));
        QCOMPARE(f.loginRequests(), 2);
        // The late success may fill the store, but the controller has already reported a failure.
        // It must neither open the course list nor set the student's record.
        QCOMPARE(f.navigator.calls, QStringList({"push LoginScreen"}));
        QVERIFY(!f.appManager.userData());
    }

    void successShowsTheStagesThenTheCourseListThenTheRecord()
    {
        LoginFixture f;
        QList<Progress> seen;
        // Notes text and progress together at every change, so a stage that is skipped, repeated
        // or sent with the wrong text changes the list. The controller as context object ends the
        // connection when it is destroyed.
        connect(f.controller.get(), &LoginController::progressChanged, f.controller.get(), [&] {
            seen.append({f.controller->loadingText(), f.controller->loadingProgress()});
        });
        // Starts as true, and the session below starts empty, so the later checks also fail if the
        // replace hook never runs.
        bool recordAtReplace = true;
        std::optional<SessionCredentials> sessionAtReplace;
        f.navigator.onReplace = [&](ScreenId, Screen) {
            recordAtReplace = f.appManager.userData().has_value();
            sessionAtReplace = f.appManager.session();
        };
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        auto pending = start(f.controller->loginAsync());

        QVERIFY(waitUntil([&] { return f.controller->loadingProgress() == 0.8; }));
        const QList<Progress> stages{{QStringLiteral("กำลังเชื่อมต่อเซิร์ฟเวอร์..."), 0.1},
                                     {QStringLiteral("กำลังตรวจสอบข้อมูลผู้ใช้..."), 0.3},
                                     {QStringLiteral("เข้าสู่ระบบสำเร็จ! กำลังเตรียมข้อมูล..."), 0.6},
                                     {QStringLiteral("กำลังโหลดข้อมูลคอร์ส..."), 0.8}};
        QCOMPARE(seen, stages);
        QVERIFY(f.log.has(QStringLiteral("✅ Single Session Login Success: Student ID = std-7001")));
        QVERIFY(f.log.has(QStringLiteral("[AppLifecycle] 🔄 Reset logout status after new login")));
        QCOMPARE(f.store.value(QStringLiteral("student_id")), std::optional<QString>(QStringLiteral("std-7001")));

        // 800 ms after the course data stage: 500 ms, the last stage, 300 ms, the course list.
        f.clock.advance(LoginController::kPrepareMs - 1);
        // Still four stages one millisecond before the first delay ends; the fifth must come with
        // the next one.
        QCOMPARE(seen.size(), 4);
        f.clock.advance(1);
        QCOMPARE(seen.last(), Progress(QStringLiteral("เสร็จสมบูรณ์!"), 1.0));
        QVERIFY(f.controller->isLoading());
        f.clock.advance(LoginController::kFinishMs - 1);
        QCOMPARE(f.navigator.calls, QStringList({"push LoginScreen"}));
        f.clock.advance(1);
        QVERIFY(pending.done());
        QVERIFY(!f.controller->isLoading());
        QCOMPARE(f.navigator.calls, QStringList({"push LoginScreen", "replace CourseListScreen"}));
        QCOMPARE(f.navigator.depth(), 1); // the back action cannot return to the login screen
        QVERIFY(!recordAtReplace);
        // The course list needs the student's id and token from its first moment, so the session
        // has to be set before the replace, even though the full record comes later.
        QCOMPARE(sessionAtReplace, std::optional<SessionCredentials>({QStringLiteral("std-7001"), kToken}));

        // The record follows in the next task.
        VirtualClock::drain();
        QVERIFY(f.appManager.userData().has_value());
        QCOMPARE(f.appManager.userData()->studentId, QStringLiteral("std-7001"));
        QVERIFY(f.resumeCache.isRunning());
        const QStringList expected{QStringLiteral("[DEBUG] 🔄 Creating UserData in background..."),
                                   QStringLiteral("[DEBUG] 📦 Parsing API response..."),
                                   QStringLiteral("[DEBUG] ✅ UserData created - 1 courses, 1 course data items"),
                                   QStringLiteral("[DEBUG] 💾 Saving to AppManager..."),
                                   QStringLiteral("[DEBUG] 🔄 Starting background sync..."),
                                   QStringLiteral("[DEBUG] ✅ All user data loaded and initialized")};
        // Checks order, not adjacency: each search starts just behind the previous hit. If the
        // first line is found at index 12, the second is looked for from 13 on, and other log
        // lines may stand between them.
        qsizetype from = 0;
        for (const QString &line : expected) {
            const qsizetype at = f.log.lines().indexOf(line, from);
            QVERIFY2(at >= 0, qPrintable(line));
            from = at + 1;
        }
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] Course C-1: 2 lessons")));
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    // The first attempt is held, the screen is taken away, and only the retry succeeds. The
    // session is still stored, but the controller must not put a course list over the welcome
    // screen.
    void aClosedScreenStopsBeforeTheCourseList()
    {
        LoginFixture f;
        f.loginReply = TestReply::hold();
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        auto pending = start(f.controller->loginAsync());
        QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
        f.navigator.clearAndPush(Screen::Welcome); // e.g. a forced logout took the student away
        f.loginReply = TestReply::json(successReply());
        f.clock.advance(AuthService::kLoginTimeoutMs); // the service's own attempt ends; the screen's limit too
        f.clock.advance(AuthService::kRetryDelayMs);
        QVERIFY(waitUntil([&] { return f.store.value(QStringLiteral("login_token")).has_value(); }));
        VirtualClock::drain();
        // Longer than the 800 ms of stage delays together, so a course list still on its way would
        // have appeared before the calls are compared.
        f.clock.advance(1000);

        QVERIFY(pending.done());
        QCOMPARE(f.navigator.calls, QStringList({"push LoginScreen", "clearAndPush WelcomeScreen"}));
        QVERIFY(!f.appManager.userData());
    }

    void aRecordThatCannotBeBuiltOffersARefresh()
    {
        LoginFixture f;
        Json reply = successReply();
        // A list of numbers takes the place of the courses keyed by id. Student id and token stay
        // intact, so the login succeeds and the fault shows only when the record is built, after
        // the course list has replaced the login screen.
        reply["Data"]["list_course_lesson_chapter"] = Json::array({1, 2});
        f.loginReply = TestReply::json(reply);
        f.controller->setUsername(QStringLiteral("alice"));
        f.controller->setPassword(kPassword);
        auto pending = start(f.controller->loginAsync());
        QVERIFY(waitUntil([&] { return f.controller->loadingProgress() == 0.8; }));
        f.clock.advance(LoginController::kPrepareMs + LoginController::kFinishMs);
        VirtualClock::drain();

        QVERIFY(f.log.hasPrefix(QStringLiteral("[DEBUG] ❌ Error creating UserData: ")));
        QVERIFY(!f.appManager.userData());
        QCOMPARE(f.navigator.snackBars.size(), size_t(1));
        const SnackBar &bar = f.navigator.snackBars.front();
        QCOMPARE(bar.text,
                 QStringLiteral("⚠️ โหลดข้อมูลบางส่วนไม่สำเร็จ "
                                "กรุณาลองรีเฟรชหน้าจอ"));
        QCOMPARE(bar.actionLabel, QStringLiteral("รีเฟรช"));
        QCOMPARE(bar.durationMs, 5000);
        QCOMPARE(bar.background, QColor(0xFFFF9800));

        // The notice outlives the controller, so its action must not reach back into it;
        // destroying the controller first makes such a dependency show up here.
        f.controller.reset(); // the login screen has gone by the time the student presses it
        bar.action();
        QCOMPARE(f.navigator.topKind(), std::optional<Screen>(Screen::Login));
        QCOMPARE(f.navigator.depth(), 1);
        // The login screen is back as soon as the action returns, while the logout finishes later.
        // The stored token is therefore checked only after this line has been logged.
        QVERIFY(waitUntil([&] {
            return f.log.has(QStringLiteral("[DEBUG] AppManager.logout() - User data cleared and heartbeat stopped."));
        }));
        QVERIFY(!f.store.value(QStringLiteral("login_token")).has_value());
    }

    // "answers" are the results the opener gives to successive calls, and "modes" are the ways
    // expected to be tried, in that order.
    void forgotPasswordOpensTheRecoveryPage_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<UrlOpener::Mode>>("modes");
        QTest::newRow("the platform's way")
            << QList<bool>{true} << QList<UrlOpener::Mode>{UrlOpener::Mode::PlatformDefault};
        QTest::newRow("then the external browser")
            << QList<bool>{false, true}
            << QList<UrlOpener::Mode>{UrlOpener::Mode::PlatformDefault, UrlOpener::Mode::ExternalApplication};
    }
    void forgotPasswordOpensTheRecoveryPage()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QList<UrlOpener::Mode>, modes);
        LoginFixture f;
        f.opener.answers = answers;
        await(f.controller->forgotPasswordAsync());

        QList<UrlOpener::Mode> tried;
        for (const auto &[url, mode] : f.opener.opened) {
            QCOMPARE(url, QUrl(kRecoveryUrl));
            tried << mode;
        }
        QCOMPARE(tried, modes);
        // The line about the fallback must be present exactly when a second way was tried: false
        // for one mode, true for two.
        QCOMPARE(f.log.has(QStringLiteral("[DEBUG] Platform default failed, trying external browser")),
                 modes.size() == 2);
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] URL launched successfully")));
        QVERIFY(f.navigator.snackBars.empty());
    }

    void unopenableRecoveryPageOffersItsAddress()
    {
        LoginFixture f;
        f.opener.answers = {false, false};
        await(f.controller->forgotPasswordAsync());
        verifyBothWaysFailed(f);
        QCOMPARE(f.navigator.snackBars.size(), size_t(1));
        // A copy, not a reference: the action shows a second notice, and adding it to the
        // navigator's container could leave a reference to the first one dangling.
        const SnackBar bar = f.navigator.snackBars.front();
        QCOMPARE(bar.text, QStringLiteral("ไม่สามารถเปิดลิงก์ได้ กรุณาเข้าไปที่ learn.example.test/account/recover ด้วยตนเอง"));
        QCOMPARE(bar.background, QColor(0xFFFF9800));
        QCOMPARE(bar.actionLabel, QStringLiteral("คัดลอก"));
        bar.action();
        QCOMPARE(f.clipboard.text, kRecoveryUrl);
        QCOMPARE(f.navigator.snackBars.size(), size_t(2));
        QCOMPARE(f.navigator.snackBars.back().text, QStringLiteral("คัดลอกลิงก์แล้ว"));
        QCOMPARE(f.navigator.snackBars.back().durationMs, 2000);
    }

    // Both ways of opening the page are still tried, but the notice with the address belongs to
    // the login screen and must not appear on the one that replaced it.
    void unopenableRecoveryPageAfterTheScreenIsGoneShowsNothing()
    {
        LoginFixture f;
        f.opener.answers = {false, false};
        f.navigator.clearAndPush(Screen::Welcome);
        await(f.controller->forgotPasswordAsync());
        verifyBothWaysFailed(f);
        QVERIFY(f.navigator.snackBars.empty());
    }

    void linksPushTheTermsAndPrivacyScreens()
    {
        LoginFixture f;
        f.controller->openTerms();
        QCOMPARE(f.navigator.topKind(), std::optional<Screen>(Screen::Terms));
        // Without this pop the privacy screen would lie on top of the terms and the final depth
        // would be 3 instead of 2, the login screen and one page.
        f.navigator.pop();
        f.controller->openPrivacy();
        QCOMPARE(f.navigator.topKind(), std::optional<Screen>(Screen::Privacy));
        QCOMPARE(f.navigator.depth(), 2);
    }

    void theCardFollowsTheSlidesAfter400Ms()
    {
        LoginFixture f;
        QCOMPARE(f.holder.currentScreen()->id, f.loginScreen);
        QVERIFY(!f.controller->cardShown());
        // The delay counts from the creation of the login screen in the fixture, so the clock must
        // not be advanced before this check.
        f.clock.advance(LoginController::kCardDelayMs - 1);
        QVERIFY(!f.controller->cardShown());
        f.clock.advance(1);
        QVERIFY(f.controller->cardShown());
    }
};

// A QCoreApplication is enough here because no window is created. The .moc file has to be included
// below since the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLoginController)
#include "tst_login_controller.moc"
