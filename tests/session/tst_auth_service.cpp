/*
 * Drives login, sync and session clearing of the auth service against a local TLS server whose
 * replies the tests script. A test builds a fixture, sets the server's reply, runs the call and
 * then checks the returned value together with the recorded requests, the store or the log. Time
 * is virtual and moves when a test advances it, so calls expected to time out or retry are started
 * without waiting, and the clock is pushed once the server or the log shows that the attempt has
 * got far enough. Logins that fail at once share one helper that steps over the waits between
 * attempts.
 */
#include "protocol/ApiEncoder.h"
#include "protocol/EventRequest.h"
#include "support/Async.h"
#include "support/SessionFixture.h"

#include <QTest>
#include <memory>

using namespace varnelo;
using namespace varnelo::test;

// Lets QTest::addColumn and QFETCH carry an optional string as a column type. It has to stand at
// global scope, outside the namespaces, and before the data functions that use the type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The login and sync tokens differ, so a request built with the wrong one fails the path
// comparison in the test that sent it.
const QString kLoginPathToken = QStringLiteral("Lg7QmW2xR9tK4pZs8VbN3cYh6JfD1uEaLg7QmW2xR9tK4pZs8VbN3cYh6JfD1uEa");
const QString kSyncPathToken = QStringLiteral("Sy4nC8kT2mQ7wR1zX5vB9pL3hJ6fG0dASy4nC8kT2mQ7wR1zX5vB9pL3hJ6fG0dA");
// The space, the ampersand, the equals sign and the non-ASCII letter all need escaping in a form
// body. An encoder that missed one would split or change the field, and the comparison with
// user_password would fail.
const QString kPassword = QStringLiteral("p@ss word&=ü1");
// The bars are part of the token. One login row strips them with mid(1, size - 2), which leaves 13
// of the 15 characters, to get a token without its frame.
const QString kToken = QStringLiteral("|Tk9f83jd02LmQ|");

// Builds the settings by way of their JSON form, so the test values pass through the same parser
// and checks as any other settings text. A rejected text ends the whole run through qFatal,
// because no test could continue without settings; that also makes the dereference at the end
// valid.
BuildSettings makeSettings(const QString &baseUrl)
{
    // The diagnostics get an empty site list and the loopback address as their one resolver, so a
    // login that sets them off has no outside site or resolver from this list to probe.
    Json s = {{"baseUrl", json::str(baseUrl)},
              {"loginPathToken", json::str(kLoginPathToken)},
              {"syncPathToken", json::str(kSyncPathToken)},
              {"lastPlayPathToken", "LpA"},
              {"documentFileOrigin", "https://127.0.0.1:1"},
              {"printDocumentPathToken", "P"},
              {"tabletDocumentPathToken", "T"},
              {"diagnostics",
               {{"publicSites", Json::array()},
                {"dnsResolvers", Json::array({{{"name", "Loopback"}, {"address", "127.0.0.1"}}})},
                {"authProbeAppVersion", "windows|1.7"}}}};
    QString error;
    auto settings = BuildSettings::fromJson(json::dumpUtf8(s), QString(), &error);
    if (!settings)
        qFatal("test settings rejected: %s", qPrintable(error));
    return *settings;
}

// The whole service stack against the local TLS server, in virtual time.
struct Fixture : SessionFixture
{
    // An empty baseUrl means the test server's own origin. That origin is known only once the
    // server listens, so the settings are handed over as a function that receives it. The lambda
    // copies baseUrl, and so does not depend on the constructor argument staying alive.
    explicit Fixture(const QString &baseUrl = {}, bool trustTestCa = true)
        : SessionFixture(
            {.settings =
                 [baseUrl](const QString &origin) { return makeSettings(baseUrl.isEmpty() ? origin : baseUrl); },
             .trustTestServer = trustTestCa},
            /*connectCaches=*/false)
    {
        // Points the resolver probe at a port where nothing listens, so that it is refused instead
        // of reaching whatever may answer on the real DNS port of this machine.
        debugger.setDnsProbePort(closedPort());
        platform.os = QStringLiteral("Test OS 10");
        platform.view = DisplayView{1280, 800, 1};
    }

    // The strings that must not turn up in the log. The token is listed with and without its bars:
    // a line that printed just the inner part would not match the framed form.
    QStringList secrets() const
    {
        return {kPassword, kToken, kToken.mid(1, kToken.size() - 2), kLoginPathToken, kSyncPathToken};
    }
};

// Builds a successful login reply. The token appears under two keys of "Data", so the log checks
// also notice a leak through the second one. An empty appProcess leaves the "AppProcess" key out
// altogether instead of sending it empty.
Json loginReply(const QString &studentId, const QString &token, const QString &appProcess = {})
{
    Json reply = {{"AppMessage", "Login Success"}, {"ToastType", "success"}};
    if (!appProcess.isEmpty())
        reply["AppProcess"] = json::str(appProcess);
    reply["Data"] = {{"student_id", json::str(studentId)},
                     {"login_token", json::str(token)},
                     {"user_name", "alice"},
                     {"student_account_encrypted_2_password", json::str(token)},
                     {"list_course_id", Json::array({"c-1"})}};
    return reply;
}

// Json compared as its text: readable on failure, and QCOMPARE cannot take Json itself.
QString dumped(const Json &value) { return json::dump(value); }

// Keeps the object's own iteration order, so comparing with a list checks the order of the keys as
// well as their presence. The expected lists are not alphabetical, for example "error" before
// "details", so sorted keys would fail.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(json::qstr(it.key()));
    return keys;
}

QString textAt(const Json &object, const char *key) { return json::text(object.at(key)); }

// The reply is installed before the login starts, because await returns only after the request has
// been answered and the result is ready.
std::optional<LoginResult> loginAnsweredWith(Fixture &f, const QByteArray &reply)
{
    f.server.replyWith(TestReply::text(reply));
    return await(f.auth.loginWithSingleSession("alice", kPassword));
}
} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The tests build their own Fixture inside the slot, so stored values, log lines
// and the virtual time of one row do not reach the next.
class TestAuthService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The later rows each change one thing against the first: the id prefix, the token frame or
    // the "AppProcess" marker. The lines column holds what that one change must add to the log.
    void loginSuccessStoresTheSession_data()
    {
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("appProcess");
        QTest::addColumn<bool>("logoutDetected");
        QTest::addColumn<QStringList>("lines"); // written besides the usual ones
        QTest::newRow("well formed") << "std-1001" << kToken << "" << false << QStringList();
        QTest::newRow("student id without std-")
            << "1001" << kToken << "" << false
            << QStringList{"⚠️ WARNING: student_id format may be incorrect. Expected: std-xxxxxxxxx, Got: 1001"};
        // The expected warning is built with maskToken. The raw token in that line would satisfy
        // the wording but fail the secret check at the end of the test.
        QTest::newRow("token without frame")
            << "std-1001" << kToken.mid(1, kToken.size() - 2) << "" << false
            << QStringList{"⚠️ WARNING: login_token format may be incorrect. Expected: |xxxxx|, Got: "
                           + Log::maskToken(kToken.mid(1, kToken.size() - 2))};
        QTest::newRow("logged in elsewhere before")
            << "std-1001" << kToken << "LOGOUT" << true
            << QStringList{
                   "[DEBUG] ⚠️ LOGOUT detected in login response - user was logged out from another device"};
    }
    void loginSuccessStoresTheSession()
    {
        QFETCH(QString, studentId);
        QFETCH(QString, token);
        QFETCH(QString, appProcess);
        QFETCH(bool, logoutDetected);
        QFETCH(QStringList, lines);
        Fixture f;
        const Json reply = loginReply(studentId, token, appProcess);
        f.server.replyWith(TestReply::json(reply));

        const std::optional<LoginResult> result = await(f.auth.loginWithSingleSession("alice", kPassword));
        // QVERIFY leaves the slot on failure, so the dereferences that follow are reached only
        // with a value present.
        QVERIFY(result);
        QCOMPARE(result->session, std::optional<SessionCredentials>({studentId, token}));
        // The record is built from the reply's "Data", handed over as it came.
        QCOMPARE(dumped(result->reply), dumped(reply));
        QCOMPARE(result->logoutDetected, logoutDetected);

        // Stored unchanged, whatever its form; the form only warns.
        QCOMPARE(f.store.value("student_id"), std::optional<QString>(studentId));
        QCOMPARE(f.store.value("login_token"), std::optional<QString>(token));
        // The clock has not been advanced in this test, so the stored login time must equal the
        // fixture's start instant to the millisecond.
        QCOMPARE(f.store.value("last_login_time"), std::optional<QString>("2026-01-15T10:00:00.000"));
        // On failure the message shows the complete log, because the absence of a line says little
        // without what was written in its place.
        for (const QString &line : lines)
            QVERIFY2(f.log.has(line), qPrintable(f.log.lines().join('\n')));
        QVERIFY(f.log.has("✅ Session saved: Student ID = " + studentId));

        // One request: the login form in order, default headers, the version in URL and body alike.
        QCOMPARE(f.server.requestCount(), 1);
        const TestRequest &request = f.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(FormEncoding::names(request.form()),
                 QStringList({"user_loginname", "user_password", "app_version", "device_info"}));
        QCOMPARE(request.field("user_loginname"), QStringLiteral("alice"));
        QCOMPARE(request.field("user_password"), kPassword);
        // The field holds the encoded version. Decoding it checks the value, and the encoded text
        // is then reused as the last path segment, so the URL has to carry the very same
        // characters.
        const QString appVersion = request.field("app_version");
        QCOMPARE(ApiEncoder::stringFromLittleDecode(appVersion), QStringLiteral("windows|1.7"));
        QCOMPARE(QString::fromLatin1(request.path), "/" + kLoginPathToken + "/" + appVersion);
        // device_info is a JSON text inside a form field and has to be parsed on its own. The
        // expected zero is made from a double, since a comparison as text can tell 0.0 from 0.
        QCOMPARE(dumped(json::parseObject(request.field("device_info").toUtf8())->at("vdo_current_time")),
                 dumped(Json(0.0)));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), QByteArray("varnelo-Online/1.7"));

        QVERIFY(f.log.has("[DEBUG] login() called with username=alice, password=***"));
        QVERIFY(f.log.has("[DEBUG] Request body keys: [user_loginname, user_password, app_version, device_info]"));
        QVERIFY(f.log.has("[DEBUG] Decoded app version: windows|1.7"));
        // lineWithSecret hands back the offending line, or an empty string if there is none, so a
        // failure prints the line that leaked.
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    // The first six rows carry one sign of success each, and that sign alone is enough, even an
    // empty "Data" object. The last two add a student id, but a token that is absent and one that
    // is empty both count as no session.
    void successfulReplyWithoutSessionWarns_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("success true") << QByteArray(R"({"success":true})");
        QTest::newRow("status success") << QByteArray(R"({"status":"success"})");
        QTest::newRow("ToastType success") << QByteArray(R"({"ToastType":"success"})");
        QTest::newRow("AppMessage Login Success") << QByteArray(R"({"AppMessage":"Login Success"})");
        QTest::newRow("AppMessage Done!") << QByteArray(R"({"AppMessage":"Done!"})");
        QTest::newRow("Data object") << QByteArray(R"({"Data":{}})");
        QTest::newRow("Done! without token") << QByteArray(R"({"AppMessage":"Done!","Data":{"student_id":"std-1"}})");
        QTest::newRow("empty token") << QByteArray(
            R"({"AppMessage":"Done!","Data":{"student_id":"std-1","login_token":""}})");
    }
    void successfulReplyWithoutSessionWarns()
    {
        QFETCH(QByteArray, reply);
        Fixture f;
        const std::optional<LoginResult> result = loginAnsweredWith(f, reply);
        QVERIFY(result);
        QVERIFY(!result->session);
        // The warning is what sets this case apart from a refused login: in both the session is
        // empty, but a refused login leaves the warning empty too.
        QCOMPARE(result->warning, std::optional<QString>(QStringLiteral("No student_id or login_token found")));
        QVERIFY(f.log.has("⚠️ No valid session data in login response"));
        QVERIFY(f.store.operations().isEmpty()); // nothing stored, nothing removed
    }

    // Near misses of the success signs: the number 1 where true is needed, an error toast, a list
    // where a "Data" object would count, and a message that differs only in letter case. The list
    // causes no error map here, unlike in loginFailsWithItsOwnMap, where it comes together with
    // "Done!".
    void unsuccessfulReplyStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("success 1 is no boolean") << QByteArray(R"({"success":1})");
        QTest::newRow("wrong password") << QByteArray(R"({"AppMessage":"Invalid password","ToastType":"error"})");
        QTest::newRow("success false") << QByteArray(R"({"success":false,"Data":[]})");
        QTest::newRow("done in other case") << QByteArray(R"({"AppMessage":"done!"})");
    }
    void unsuccessfulReplyStoresNothing()
    {
        QFETCH(QByteArray, reply);
        Fixture f;
        const std::optional<LoginResult> result = loginAnsweredWith(f, reply);
        QVERIFY(result);
        QVERIFY(!result->session);
        QVERIFY(!result->warning);
        QVERIFY(f.log.has("❌ Login not successful based on response indicators"));
        QVERIFY(f.store.operations().isEmpty()); // nothing stored, nothing removed
    }

    // In both rows the server has reported success and the login fails afterwards, while saving
    // the session or reading "Data". The server's reply is then replaced by a map whose one key is
    // "error".
    void loginFailsWithItsOwnMap_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("failingStore");
        QTest::addColumn<QString>("error");
        QTest::newRow("store refuses the save") << json::dumpUtf8(loginReply("std-1", kToken)) << true
                                                << "Login failed: Exception: Failed to save session: keyring is locked";
        QTest::newRow("Data is a list") << QByteArray(R"({"AppMessage":"Done!","Data":[{"student_id":"std-1"}]})")
                                        << false << "Login failed: Exception: Login reply \"Data\" is not an object";
    }
    void loginFailsWithItsOwnMap()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, failingStore);
        QFETCH(QString, error);
        Fixture f;
        f.server.replyWith(TestReply::text(reply));
        // The store has to be set to fail before the login starts, since the save happens inside
        // the awaited call.
        if (failingStore)
            f.store.setFailure(MemorySecureStore::Writes, "keyring is locked");
        const std::optional<LoginResult> result = await(f.auth.loginWithSingleSession("alice", kPassword));
        QVERIFY(result);
        QCOMPARE(keysOf(result->reply), QStringList({"error"}));
        QCOMPARE(textAt(result->reply, "error"), error);
        QVERIFY(!result->session);
        QVERIFY(!f.store.value("login_token"));
        // The log line carries the same text without its "Login failed: " prefix. So "Login
        // failed: Exception: Failed to save session: keyring is locked" is logged from
        // "Exception:" onwards.
        QVERIFY(
            f.log.has("[DEBUG] loginWithSingleSession error: " + error.mid(QStringLiteral("Login failed: ").size())));
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    // An answer with an error status ends the login at the first attempt. Attempts that get no
    // answer are the ones repeated, as the silent server and the refused connection show.
    void errorStatusIsNotRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("500") << 500;
        QTest::newRow("302 is not followed") << 302;
        QTest::newRow("307 does not send the form again") << 307;
    }
    void errorStatusIsNotRetried()
    {
        QFETCH(int, status);
        Fixture f;
        // A redirect names a place that would accept the login: it must never see the form.
        f.server.setHandler([&](const TestRequest &request) {
            if (request.path == "/elsewhere")
                return TestReply::json(loginReply("std-1001", kToken));
            TestReply reply = TestReply::text("denied " + QByteArray::number(status), status, "Nope");
            // Integer division picks the redirects: 302 / 100 and 307 / 100 give 3, while 401
            // gives 4 and 500 gives 5. These two rows get a Location header that leads to the
            // accepting path.
            if (status / 100 == 3)
                reply.headers.append({"Location", f.server.origin().toUtf8() + "/elsewhere"});
            return reply;
        });
        const std::optional<LoginResult> login = await(f.auth.loginWithSingleSession("alice", kPassword));
        QVERIFY(login);
        QVERIFY(!login->session);
        const Json &result = login->reply;
        // A single request proves two things at once: no second attempt was made, and no redirect
        // was followed, as either would have raised the count.
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(keysOf(result), QStringList({"error", "status_code", "body"}));
        QCOMPARE(textAt(result, "error"), QStringLiteral("HTTP %1").arg(status));
        // Comparing the dumped forms also pins the type: the status has to be the number 401, not
        // the text "401".
        QCOMPARE(dumped(result.at("status_code")), dumped(Json(status)));
        QCOMPARE(textAt(result, "body"), QStringLiteral("denied %1").arg(status));
        QVERIFY(f.log.has(QStringLiteral("[DEBUG] login failed with status code: %1").arg(status)));
    }

    // The second row is valid JSON but not an object. It must end in the same error map as text
    // that cannot be parsed, with the body kept whole under "raw_body".
    void undecodableReplyBecomesAnErrorMap_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>");
        QTest::newRow("JSON list") << QByteArray("[1,2]");
    }
    void undecodableReplyBecomesAnErrorMap()
    {
        QFETCH(QByteArray, body);
        Fixture f;
        f.server.replyWith(TestReply::text(body));
        const std::optional<Json> login = await(f.auth.login("alice", kPassword));
        const std::optional<LoginResult> session = await(f.auth.loginWithSingleSession("alice", kPassword));
        QVERIFY(login);
        QVERIFY(session);
        QCOMPARE(dumped(*login), dumped(Json({{"error", "Failed to parse server response"},
                                              {"raw_body", json::str(QString::fromUtf8(body))}})));
        QVERIFY(!session->session);
        // Two calls, one request each: a reply that cannot be read is not a reason to try again.
        QCOMPARE(f.server.requestCount(), 2);
    }

    // The text "null" parses, so it is no parse error; both calls answer it with an empty optional
    // instead of a map. Callers therefore have to check the optional before they look for an
    // "error" key.
    void nullReplyGivesNothing()
    {
        Fixture f;
        f.server.replyWith(TestReply::text("null"));
        const std::optional<Json> login = await(f.auth.login("alice", kPassword));
        const std::optional<LoginResult> session = await(f.auth.loginWithSingleSession("alice", kPassword));
        QVERIFY(!login);
        QVERIFY(!session);
        QCOMPARE(f.server.requestCount(), 2);
    }

    // Checks the time-out and the retry delay to the millisecond. An attempt lasts 60000 ms and
    // the wait after it 2000 ms, so requests arrive at 0, 62000 and 124000, and the login ends
    // 60000 ms after the last one.
    void silentServerGivesThreeTimedOutAttempts()
    {
        Fixture f;
        f.server.replyWith(TestReply::hold());
        QList<qint64> arrivals;
        // Notes the virtual time at the moment a request arrives; read after the loop, the clock
        // would no longer show it.
        connect(&f.server, &TestServer::requestReceived, this, [&] { arrivals.append(f.clock.elapsedMs()); });

        // Started and not awaited: the server holds the request and the clock stands still, so an
        // await here could not finish.
        auto pending = start(f.auth.loginWithSingleSession("alice", kPassword));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // The request has to reach the server before the clock moves, or the advance could
            // fall before the attempt's own time-out has begun to count.
            QVERIFY(waitUntil([&] { return f.server.requestCount() == attempt; }));
            f.clock.advance(AuthService::kLoginTimeoutMs - 1);
            QVERIFY(!pending.done());
            f.clock.advance(1);
            QVERIFY(waitUntil([&] {
                return f.log.has(
                    QStringLiteral("[DEBUG] Login request timed out after 60 seconds (attempt %1/3)").arg(attempt));
            }));
            if (attempt < 3) {
                // The delay starts only after the failure has been handled, and this log line is
                // the sign of that. The third attempt is the last, so no delay follows it and the
                // block is skipped.
                QVERIFY(waitUntil(
                    [&] { return f.log.hasPrefix(QStringLiteral("[DEBUG] Login attempt %1 failed").arg(attempt)); }));
                // One millisecond short of the delay the request count must still be the old one;
                // the next millisecond lets the following attempt start, which the top of the loop
                // waits for.
                f.clock.advance(AuthService::kRetryDelayMs - 1);
                QCOMPARE(f.server.requestCount(), attempt);
                f.clock.advance(1);
            }
        }
        QVERIFY(waitUntil([&] { return pending.done(); }));
        QCOMPARE(arrivals, QList<qint64>({0, 62000, 124000}));

        const QString message =
            QStringLiteral("Exception: Login request timed out. Please check your internet connection.");
        const Json &result = pending.value()->reply;
        QCOMPARE(textAt(result, "error"), message);
        QCOMPARE(textAt(result, "error_type"), QStringLiteral("ClientError"));
        QVERIFY(!pending.value()->session);
        QVERIFY(f.log.has("[DEBUG] Login attempt 1 failed, retrying... (" + message + ")"));
        QVERIFY(f.log.has("[DEBUG] Login attempt 2 failed, retrying... (" + message + ")"));
        QVERIFY(f.log.has("[DEBUG] All 3 login attempts failed"));
        QCOMPARE(f.server.requestCount(), 3);
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    // Two ways to fail before any HTTP answer. The untrusted row leaves the error column empty
    // because its branch checks the error text by prefix alone.
    void transportFailuresAfterThreeAttempts_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("originalErrorPrefix");
        QTest::newRow("connection refused") << "refused"
                                            << "Network Timeout"
                                            << "Connection failed";
        QTest::newRow("untrusted certificate") << "untrusted"
                                               << ""
                                               << "TLS handshake failed";
    }
    void transportFailuresAfterThreeAttempts()
    {
        QFETCH(QString, peer);
        QFETCH(QString, error);
        QFETCH(QString, originalErrorPrefix);
        const bool refused = peer == "refused";
        // One flag selects both setups. The refused row trusts the test CA but aims at a closed
        // port; the untrusted row reaches the running server and fails in the handshake, because
        // its CA is not trusted.
        Fixture f(refused ? QStringLiteral("https://127.0.0.1:%1").arg(closedPort()) : QString(),
                  /*trustTestCa=*/refused);

        const LoginResult login = *driveLogin(f);
        QVERIFY(!login.session);
        const Json &result = login.reply;
        if (refused) {
            QCOMPARE(keysOf(result), QStringList({"error", "details", "original_error"}));
            // A refused connection is reported under the same heading as a slow one. The actual
            // cause stays readable in "original_error", of which the test fixes only the
            // beginning.
            QCOMPARE(textAt(result, "error"), error);
            QCOMPARE(textAt(result, "details"),
                     QString::fromUtf8("การเชื่อมต่อใช้เวลานานเกินไป กรุณาตรวจสอบอินเทอร์เน็ตและลองใหม่"));
            QVERIFY(textAt(result, "original_error").startsWith(originalErrorPrefix));
        } else {
            // Neither a connection failure nor a time-out: the failure as it is, with its kind.
            QVERIFY(textAt(result, "error").startsWith(originalErrorPrefix));
            QCOMPARE(textAt(result, "error_type"), QStringLiteral("TlsFailure"));
        }
        QVERIFY(!f.log.hasPrefix("[Network]")); // no diagnostics unless the name is unknown
    }

    // The .invalid top-level domain is reserved and does not resolve, so the lookup fails on any
    // machine. All three attempts fail that way, yet the diagnostics start message is counted
    // once: they run for the login as a whole and not per attempt.
    void unresolvableHostRunsTheDiagnosticsOnce()
    {
        Fixture f(QStringLiteral("https://no-such-host.invalid"));
        const LoginResult login = *driveLogin(f);
        QVERIFY(!login.session);
        const Json &result = login.reply;
        QCOMPARE(keysOf(result), QStringList({"error", "details", "original_error", "diagnostic_results", "help"}));
        QCOMPARE(textAt(result, "error"), QStringLiteral("Network Connection Failed"));
        QCOMPARE(textAt(result, "details"),
                 QString::fromUtf8("ไม่สามารถเชื่อมต่อกับเซิร์ฟเวอร์ได้ กรุณาตรวจสอบการเชื่อมต่ออินเทอร์เน็ต"));
        QVERIFY(textAt(result, "original_error").contains("Failed host lookup"));
        QCOMPARE(textAt(result, "help"), QString::fromUtf8("กรุณาไปที่เมนู \"Debug Network\" เพื่อดูข้อมูลการวินิจฉัยเพิ่มเติม"));
        const Json &diagnostics = result.at("diagnostic_results");
        QCOMPARE(textAt(diagnostics, "test_suite"), QStringLiteral("Network Connectivity Debug"));
        // QCOMPARE wants the same type on both sides, hence the size_t around the literal.
        QCOMPARE(diagnostics.at("tests").size(), size_t(5));
        QCOMPARE(f.log.count("[Network] 🔍 Starting comprehensive network tests..."), 1);
        QVERIFY(f.log.has("[DEBUG] DNS lookup failed - running network diagnostics..."));
        QVERIFY(f.log.has("[DEBUG] Network diagnostics completed"));
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    // An unset optional leaves its field out, while a set but empty one is sent with an empty
    // value. The rows keep these two cases apart.
    void syncSendsTheEventForm_data()
    {
        QTest::addColumn<std::optional<QString>>("lessonId");
        QTest::addColumn<std::optional<QString>>("chapterId");
        QTest::addColumn<QStringList>("extraFields");
        QTest::newRow("no lesson, no chapter") << std::optional<QString>() << std::optional<QString>() << QStringList();
        QTest::newRow("lesson and chapter") << std::optional<QString>("L-7") << std::optional<QString>("C-3")
                                            << QStringList({"lesson_id", "chapter_id"});
        QTest::newRow("empty lesson is still sent")
            << std::optional<QString>("") << std::optional<QString>() << QStringList({"lesson_id"});
    }
    void syncSendsTheEventForm()
    {
        QFETCH(std::optional<QString>, lessonId);
        QFETCH(std::optional<QString>, chapterId);
        QFETCH(QStringList, extraFields);
        Fixture f;
        // Here "Data" is a list, which a login reply may not have; sync hands the reply back
        // unchanged. The token inside it also lets the log check cover the reply and not just the
        // form.
        const Json reply = {{"AppMessage", "Done!"},
                            {"sync_seconds_for_standby", 180},
                            {"Data", Json::array({{{"course_id", "c-1"},
                                                   {"student_account_encrypted_2_password", json::str(kToken)}}})}};
        f.server.replyWith(TestReply::json(reply));

        // The chapter comes first and the lesson fifth, and both have the same type, so swapping
        // them would compile. The row with L-7 and C-3 catches it.
        const Json result = await(f.auth.sync(chapterId, "c-1", "2", "SYNC", lessonId, kToken, "std-1001"));
        QCOMPARE(dumped(result), dumped(reply));
        QCOMPARE(f.server.requestCount(), 1);
        const TestRequest &request = f.server.requests().first();
        // The seven fixed fields come first and the optional ones after them, lesson before
        // chapter. Since the whole list must match, this also proves that an unset id was not
        // sent.
        QCOMPARE(FormEncoding::names(request.form()),
                 QStringList({"student_id", "login_token", "course_index", "course_id", "event_name", "app_version",
                              "device_info"})
                     + extraFields);
        QCOMPARE(request.field("student_id"), QStringLiteral("std-1001"));
        QCOMPARE(request.field("login_token"), kToken);
        QCOMPARE(request.field("course_index"), QStringLiteral("2"));
        QCOMPARE(request.field("course_id"), QStringLiteral("c-1"));
        QCOMPARE(request.field("event_name"), QStringLiteral("SYNC"));
        if (lessonId)
            QCOMPARE(request.field("lesson_id"), *lessonId);
        if (chapterId)
            QCOMPARE(request.field("chapter_id"), *chapterId);
        QCOMPARE(QString::fromLatin1(request.path), "/" + kSyncPathToken + "/" + request.field("app_version"));
        QCOMPARE(request.header("User-Agent"), QByteArray("varnelo-Online/1.7"));
        QVERIFY(f.log.has("[DEBUG] sync() called with eventName=SYNC, courseId=c-1"));
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    // The reply column is a keyword that the handler in the test turns into an answer. The "hold"
    // row is the one without an answer, and the only one for which the clock has to move.
    void syncFailureMaps_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("error");
        QTest::newRow("status 503") << "503" << QStringList({"error", "status_code", "body"}) << "HTTP 503";
        QTest::newRow("302 is not followed") << "302" << QStringList({"error", "status_code", "body"}) << "HTTP 302";
        QTest::newRow("307 is not followed") << "307" << QStringList({"error", "status_code", "body"}) << "HTTP 307";
        QTest::newRow("not JSON") << "text" << QStringList({"error", "raw_body"}) << "Failed to parse server response";
        QTest::newRow("no answer in 60 s")
            << "hold" << QStringList({"error", "error_type"})
            << "Exception: Sync request timed out. Please check your internet connection.";
    }
    void syncFailureMaps()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, keys);
        QFETCH(QString, error);
        Fixture f;
        f.server.setHandler([&](const TestRequest &request) {
            // The redirect target would answer with success. Had sync followed the redirect, the
            // result would lack the expected error keys and the request count would be 2.
            if (request.path == "/elsewhere")
                return TestReply::json({{"AppMessage", "Done!"}});
            if (reply.startsWith('3'))
                return TestReply::redirect(reply.toInt(), "Moved", f.server.origin().toUtf8() + "/elsewhere");
            return reply == "503"    ? TestReply::text("busy", 503, "Service Unavailable")
                   : reply == "text" ? TestReply::text("busy")
                                     : TestReply::hold();
        });
        auto pending = start(f.auth.sync(std::nullopt, "c-1", "1", "PLAYING", std::nullopt, kToken, "std-1"));
        if (reply == "hold") {
            // Waits until the server holds the request, then checks the limit from both sides:
            // still pending one millisecond before it, finished once the last millisecond has
            // passed.
            QVERIFY(waitUntil([&] { return f.server.heldCount() == 1; }));
            f.clock.advance(EventRequest::kDefaultTimeoutMs - 1);
            QVERIFY(!pending.done());
            f.clock.advance(1);
        }
        QVERIFY(waitUntil([&] { return pending.done(); }));
        QCOMPARE(keysOf(pending.value()), keys);
        QCOMPARE(textAt(pending.value(), "error"), error);
        QCOMPARE(f.server.requestCount(), 1); // never retried
        QCOMPARE(f.log.lineWithSecret(f.secrets()), QString());
    }

    void clearAllSessionDataNeverFails()
    {
        Fixture f;
        await(f.storage.saveSession("std-1", kToken));
        await(f.auth.clearAllSessionData());
        QVERIFY(f.store.entries().isEmpty());
        QVERIFY(f.log.has("✅ All session data cleared"));

        // The first clearing emptied the store, so a session is saved again to have something to
        // remove. The failure is switched on after that and for removals alone. The awaited call
        // still returns normally, and the error shows up in the log.
        await(f.storage.saveSession("std-1", kToken));
        f.store.setFailure(MemorySecureStore::Removes, "keyring is locked");
        await(f.auth.clearAllSessionData());
        QVERIFY(f.log.has("[DEBUG] Error clearing all data: Exception: Failed to clear all data: keyring is locked"));
    }

private:
    // Runs a login whose attempts fail at once, passing the 2 s waits between them.
    static std::optional<LoginResult> driveLogin(Fixture &f)
    {
        auto pending = start(f.auth.loginWithSingleSession("alice", kPassword));
        // Steps over the waits between attempts, one fewer than there are attempts: with three
        // attempts the loop runs for 1 and 2. Every pass waits for the failure to be logged before
        // advancing, since the delay starts only then.
        for (int attempt = 1; attempt < AuthService::kLoginAttempts; ++attempt) {
            // The QVERIFY macros return without a value, so they cannot be used in a function that
            // returns a result; qFatal ends the run instead.
            if (!waitUntil(
                    [&] { return f.log.hasPrefix(QStringLiteral("[DEBUG] Login attempt %1 failed").arg(attempt)); }))
                qFatal("attempt %d did not fail", attempt);
            f.clock.advance(AuthService::kRetryDelayMs);
        }
        // After the last failure the login may still have work to do: for an unknown host it runs
        // the network diagnostics before it finishes, and this wait covers them.
        if (!waitUntil([&] { return pending.done(); }, 30000))
            qFatal("login did not finish");
        if (f.log.count("[DEBUG] All 3 login attempts failed") != 1)
            qFatal("expected three attempts");
        return pending.value();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
