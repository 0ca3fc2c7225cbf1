// The real client against the demo server while the server misbehaves on purpose, one endpoint
// and one fault at a time: the login screen's logic, a heartbeat, a last-play refresh, a document
// link, a document file and the video engine. Each row checks what the student is told (or what
// the client logs where nothing is shown), that nothing crashes or hangs where a deadline
// applies, that the session is kept or never stored as it should be, and that no secret reaches
// the log.
//
// Deadlines of the client run on the virtual clock, which the rows move on while they wait in
// real time for the server. The video engine's network time-out is real time: it is set to a
// few seconds here.

#include "core/ClientError.h"
#include "lessons/DocumentDownloader.h"
#include "models/UserData.h"
#include "monitoring/AppLifecycleService.h"
#include "monitoring/MonitoringFixture.h"
#include "platform/Lifecycle.h"
#include "player/MpvEngine.h"
#include "shell/LoginController.h"
#include "support/DemoServerProcess.h"
#include "support/FakeDesktop.h"
#include "support/QtMessageCapture.h"
#include "support/SecretScan.h"

#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kCourse = QStringLiteral("PHY-M4-BASIC");
const QString kPassword = QStringLiteral("demo1234");
// Video rows wait at most this long (real time) for the engine's verdict.
constexpr int kVideoWaitMs = 20000;

// Messages of the login screen.
const QString kNetworkProblem = QStringLiteral("เกิดปัญหาการเชื่อมต่อเครือข่าย\nกรุณาตรวจสอบอินเทอร์เน็ต");
const QString kServerTrouble = QStringLiteral("เซิร์ฟเวอร์ขัดข้อง\nกรุณาลองใหม่ภายหลัง");
const QString kScreenTimeout =
    QStringLiteral("เกิดข้อผิดพลาด: Exception: หมดเวลาเชื่อมต่อ: เซิร์ฟเวอร์ใช้เวลานานเกินไป (60 วินาที)");
const QString kLoginFailedPrefix = QStringLiteral("เข้าสู่ระบบไม่สำเร็จ: ");

// One client of the service with the real session, monitoring and document services.
struct Client : MonitoringFixture
{
    explicit Client(const BuildSettings &s)
        : MonitoringFixture(fixedSettings(s))
    { }

    // Waits in real time while virtual time moves on by stepMs per look: the client's own
    // deadlines pass in a few real seconds.
    template<typename Pred> bool runUntil(Pred pred, qint64 stepMs, int timeoutMs = 30000)
    {
        return waitUntil(
            [&] {
                clock.advance(stepMs);
                return pred();
            },
            timeoutMs);
    }

    // Logged in as the login screen leaves it: the session stored and the record held.
    void takeSession(const Json &loginReply)
    {
        const UserData user = UserData::fromApiResponse(loginReply);
        await(storage.saveSession(user.studentId, user.loginToken));
        appManager.setUserData(user);
    }

    AppLifecycle lifecycle;
    AppLifecycleService lifecycleService{lifecycle, clock};
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    DocumentDownloader documents{http, apiConfig, opener, clipboard, platform};
};

// The outcome of a download: "opened" or the failure's text.
QCoro::Task<QString> outcomeOf(QCoro::Task<DocumentOpening> download)
{
    try {
        co_await std::move(download);
        co_return QStringLiteral("opened");
    } catch (const ClientError &e) {
        co_return e.text();
    }
}

bool isHeld(const QString &fault) { return fault == QLatin1String("stall") || fault == QLatin1String("drip"); }

// How far the clock moves per look while a request is waited for. A held reply waits for its
// deadline, which the clock brings on; any other arrives in real time, and the clock stands
// still meanwhile, or a 50 MB reply that takes a second or two would meet a deadline first.
qint64 clockStep(const QString &fault) { return isHeld(fault) ? 2000 : 0; }

} // namespace

class TestFaultMatrix : public QObject
{
    Q_OBJECT

    void setFaults(const QString &endpoint = {}, const QString &fault = {})
    {
        Json plan = Json::object();
        if (!endpoint.isEmpty() && fault != QLatin1String("untrusted"))
            plan[endpoint.toStdString()] = json::str(fault);
        QFile file(m_faultsPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json::dumpUtf8(plan));
    }

    const BuildSettings &settingsFor(const QString &fault) const
    {
        return fault == QLatin1String("untrusted") ? *m_untrustedSettings : *m_settings;
    }

    // Logged in for real against the faulty server (a live session, so its replies are the
    // account's own), or with a session from the other server where TLS ends every request.
    void logIn(Client &c, const QString &fault)
    {
        if (fault == QLatin1String("untrusted")) {
            c.takeSession(m_otherSessionReply);
            return;
        }
        const auto result = await(c.auth.loginWithSingleSession(QStringLiteral("demo"), kPassword));
        QVERIFY(result && result->session);
        c.takeSession(result->reply);
    }

    // Nothing secret in what the client logged.
    void checkLog(const Client &c, const QStringList &qtMessages)
    {
        QStringList secrets{kPassword,
                            m_settings->loginPathToken,
                            m_settings->syncPathToken,
                            m_settings->lastPlayPathToken,
                            m_settings->printDocumentPathToken,
                            m_settings->tabletDocumentPathToken};
        for (const QString &token : m_tokens)
            secrets << token << token.mid(1, token.size() - 2);
        if (c.appManager.userData())
            secrets << c.appManager.userData()->loginToken;
        const QStringList found = secretsIn((c.log.lines() + qtMessages).join('\n').toUtf8(), secrets);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("the log holds ") + found.join(QStringLiteral(", "))));
    }

    void checkSessionKept(Client &c)
    {
        QVERIFY(c.appManager.userData().has_value());
        QCOMPARE(await(c.storage.getLoginToken()), std::optional<QString>(c.appManager.userData()->loginToken));
        QCOMPARE(c.navigator.rec.topKind(), std::optional<Screen>(Screen::CourseList));
        QVERIFY(!c.forceLogout.globalActive());
    }

    QString tail(const Client &c) const { return c.log.lines().mid(c.log.lines().size() - 40).join('\n'); }

    void runLogin(Client &c, const QString &fault, const QString &expected);
    void runSync(Client &c, const QString &fault, const QString &expected, const QString &report);
    void runLastPlay(Client &c, const QString &fault, const QString &expected);
    void runDocument(Client &c, const QString &endpoint, const QString &fault, const QString &expected);
    void runVideo(const QString &endpoint, const QString &fault, const QString &expected);

private Q_SLOTS:
    void initTestCase()
    {
        VARNELO_REQUIRE_DEMO_SERVER();
        QVERIFY(m_dir.isValid() && m_otherDir.isValid());
        m_faultsPath = m_dir.filePath(QStringLiteral("faults.json"));
        setFaults();
        QString error = m_server.startWithVideo(m_dir.path(), m_settings, {QStringLiteral("--faults"), m_faultsPath});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The same service behind a certificate that the client does not trust.
        error = m_untrusted.startWithVideo(m_otherDir.path(), m_untrustedSettings, {}, QStringLiteral("untrusted"));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // A session of the demo account, for the rows whose requests never get past TLS.
        Client c(*m_settings);
        const auto result = await(c.auth.loginWithSingleSession(QStringLiteral("demo"), kPassword));
        QVERIFY(result && result->session);
        m_otherSessionReply = result->reply;
        m_tokens << result->session->loginToken;
    }

    void cleanup() { setFaults(); }

    void cleanupTestCase()
    {
        m_server.stop();
        m_untrusted.stop();
    }

    void matrix_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("fault");
        // What the row must end in: the login screen's message ("" for a login that goes
        // through), the log line a failed heartbeat or last-play request leaves, the document's
        // way ("link" or "direct" and what the failure says), the video engine's verdict.
        QTest::addColumn<QString>("expected");
        // Sync rows: the "error" of a playback report's result ("" for a reply that was read).
        QTest::addColumn<QString>("report");

        const auto row = [](const char *endpoint, const char *fault, const QString &expected,
                            const QString &report = QString()) {
            QTest::addRow("%s %s", endpoint, fault)
                << QString::fromLatin1(endpoint) << QString::fromLatin1(fault) << expected << report;
        };

        row("login", "refuse", kNetworkProblem);
        row("login", "reset", kNetworkProblem);
        row("login", "stall", kScreenTimeout);
        row("login", "500", kLoginFailedPrefix + QStringLiteral("HTTP 500"));
        row("login", "503", kLoginFailedPrefix + QStringLiteral("HTTP 503"));
        row("login", "302", kLoginFailedPrefix + QStringLiteral("HTTP 302"));
        row("login", "307", kLoginFailedPrefix + QStringLiteral("HTTP 307"));
        row("login", "truncated", kServerTrouble);
        row("login", "html", kServerTrouble);
        row("login", "not_object", kServerTrouble);
        row("login", "huge", kServerTrouble);
        row("login", "deep", kServerTrouble);
        row("login", "content_type", QString());
        row("login", "drip", kScreenTimeout);
        row("login", "untrusted", kLoginFailedPrefix + QStringLiteral("TLS handshake failed"));

        const QString syncError = QStringLiteral("[DEBUG] sync error: ");
        const QString syncStatus = QStringLiteral("[DEBUG] sync failed with status code: ");
        const QString syncParse = QStringLiteral("[DEBUG] Failed to parse sync response as a JSON object");
        const QString syncTimeout =
            syncError + QStringLiteral("Exception: Sync request timed out. Please check your internet connection.");
        const QString reportBroken = QStringLiteral("Network error: Connection failed");
        const QString reportNotObject =
            QStringLiteral("Network error: FormatException: the reply is not a JSON object");
        row("sync", "refuse", syncError + QStringLiteral("Connection failed"), reportBroken);
        row("sync", "reset", syncError + QStringLiteral("Connection failed"), reportBroken);
        // A report that is held ends by its own deadline, before the next one is due.
        const QString reportDeadline = QStringLiteral("Network error: Request deadline exceeded");
        row("sync", "stall", syncTimeout, reportDeadline);
        row("sync", "500", syncStatus + QStringLiteral("500"), QStringLiteral("HTTP 500: Internal Server Error"));
        row("sync", "503", syncStatus + QStringLiteral("503"), QStringLiteral("HTTP 503: Service Unavailable"));
        row("sync", "302", syncStatus + QStringLiteral("302"), QStringLiteral("HTTP 302: Found"));
        row("sync", "307", syncStatus + QStringLiteral("307"), QStringLiteral("HTTP 307: Temporary Redirect"));
        row("sync", "truncated", syncParse, reportNotObject);
        row("sync", "html", syncParse, reportNotObject);
        row("sync", "not_object", syncParse, reportNotObject);
        row("sync", "huge", syncError + QStringLiteral("Reply too large"),
            QStringLiteral("Network error: Reply too large"));
        row("sync", "deep", syncParse, reportNotObject);
        row("sync", "content_type", QStringLiteral("[SimpleHeartbeat] ✅ Normal heartbeat completed successfully"),
            QString());
        row("sync", "drip", syncTimeout, reportDeadline);
        row("sync", "untrusted", syncError + QStringLiteral("TLS handshake failed"),
            QStringLiteral("Network error: TLS handshake failed"));

        const QString lastPlayError = QStringLiteral("[LastPlay] ❌ Error getting last play: ");
        const QString lastPlayStatus = QStringLiteral("[LastPlay] ❌ HTTP Error: ");
        const QString lastPlayParse = lastPlayError + QStringLiteral("Failed to parse server response");
        const QString lastPlayTimeout = lastPlayError + QStringLiteral("Request deadline exceeded");
        row("last_play", "refuse", lastPlayError + QStringLiteral("Connection failed"));
        row("last_play", "reset", lastPlayError + QStringLiteral("Connection failed"));
        row("last_play", "stall", lastPlayTimeout);
        row("last_play", "500", lastPlayStatus + QStringLiteral("500"));
        row("last_play", "503", lastPlayStatus + QStringLiteral("503"));
        row("last_play", "302", lastPlayStatus + QStringLiteral("302"));
        row("last_play", "307", lastPlayStatus + QStringLiteral("307"));
        row("last_play", "truncated", lastPlayParse);
        row("last_play", "html", lastPlayParse);
        row("last_play", "not_object", lastPlayParse);
        row("last_play", "huge", lastPlayError + QStringLiteral("Reply too large"));
        row("last_play", "deep", lastPlayParse);
        row("last_play", "content_type", QStringLiteral("[LastPlay] ✅ Last play data retrieved:"));
        row("last_play", "drip", lastPlayTimeout);
        row("last_play", "untrusted", lastPlayError + QStringLiteral("TLS handshake failed"));

        // The link's failure sends the download to the direct file, which is not spoilt.
        const QString viaDirect = QStringLiteral("direct: ");
        // The link's message, then after "|" what its failure's text holds.
        const QString noServer = viaDirect + QStringLiteral("ไม่สามารถเชื่อมต่อกับเซิร์ฟเวอร์ได้: |");
        const QString status = viaDirect + QStringLiteral("เซิร์ฟเวอร์ไม่สามารถตอบสนองได้ (");
        row("document_link", "refuse", noServer + QStringLiteral("Connection failed"));
        row("document_link", "reset", noServer + QStringLiteral("Connection failed"));
        // A held link request ends by its deadline; the direct file is opened instead.
        const QString linkDeadline = noServer + QStringLiteral("Request deadline exceeded");
        row("document_link", "stall", linkDeadline);
        row("document_link", "500", status + QStringLiteral("500)"));
        row("document_link", "503", status + QStringLiteral("503)"));
        row("document_link", "302", status + QStringLiteral("302)"));
        row("document_link", "307", status + QStringLiteral("307)"));
        row("document_link", "truncated", noServer + QStringLiteral("Failed to parse server response"));
        row("document_link", "html", noServer + QStringLiteral("Failed to parse server response"));
        row("document_link", "not_object", noServer + QStringLiteral("Failed to parse server response"));
        row("document_link", "huge", noServer + QStringLiteral("Reply too large"));
        row("document_link", "deep", noServer + QStringLiteral("Failed to parse server response"));
        row("document_link", "content_type", QStringLiteral("link"));
        row("document_link", "drip", linkDeadline);
        row("document_link", "untrusted", QStringLiteral("failed: การดาวน์โหลดล้มเหลวทั้งสองวิธี: "));

        // The link is refused (no live session), so the direct file decides; only its status
        // counts, and a HEAD reply has no body to spoil.
        const QString fileFailed = QStringLiteral("failed: ");
        const QString fileStatus = fileFailed + QStringLiteral("ไฟล์ไม่พร้อมใช้งานจากลิงก์สำรอง (สถานะ: ");
        row("document_file", "refuse", fileFailed + QStringLiteral("Connection failed"));
        row("document_file", "reset", fileFailed + QStringLiteral("Connection failed"));
        // A held check of the file ends by its deadline.
        row("document_file", "stall", fileFailed + QStringLiteral("Request deadline exceeded"));
        row("document_file", "500", fileStatus + QStringLiteral("500)"));
        row("document_file", "503", fileStatus + QStringLiteral("503)"));
        row("document_file", "302", fileStatus + QStringLiteral("302)"));
        row("document_file", "307", fileStatus + QStringLiteral("307)"));
        row("document_file", "truncated", QStringLiteral("opened"));
        row("document_file", "html", QStringLiteral("opened"));
        row("document_file", "not_object", QStringLiteral("opened"));
        row("document_file", "huge", QStringLiteral("opened"));
        row("document_file", "content_type", QStringLiteral("opened"));
        row("document_file", "drip", fileFailed + QStringLiteral("Request deadline exceeded"));
        row("document_file", "untrusted", fileFailed + QStringLiteral("TLS handshake failed"));

        // The engine plays what arrives of a spoilt stream (cut segments are skipped), and
        // reports an error when nothing of it is a stream.
        for (const char *fault : {"refuse", "stall", "500", "503", "302", "307", "html", "not_object", "untrusted"})
            row("hls", fault, QStringLiteral("error"));
        for (const char *fault : {"reset", "truncated", "huge", "content_type", "drip", "realtime"})
            row("hls", fault, QStringLiteral("plays"));
        // A stream no faster than it plays is a stream like any other.
        row("hls_segment", "realtime", QStringLiteral("plays"));
        // A playlist that is served and segments that redirect: nothing of them is fetched.
        for (const char *fault : {"302", "307"})
            row("hls_segment", fault, QStringLiteral("error"));
    }

    void matrix()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QFETCH(QString, report);

        QtMessageCapture qtMessages;

        const qsizetype serverLogStart = m_server.log().size();
        if (endpoint.startsWith(QLatin1String("hls"))) {
            runVideo(endpoint, fault, expected);
        } else {
            Client c(settingsFor(fault));
            if (endpoint == QLatin1String("login"))
                runLogin(c, fault, expected);
            else if (endpoint == QLatin1String("sync"))
                runSync(c, fault, expected, report);
            else if (endpoint == QLatin1String("last_play"))
                runLastPlay(c, fault, expected);
            else
                runDocument(c, endpoint, fault, expected);
            if (QTest::currentTestFailed())
                return;
            checkLog(c, qtMessages.messages());
        }
        if (QTest::currentTestFailed())
            return;
        // A redirect is never followed, by the client nor by the video engine.
        QVERIFY(!m_server.log().mid(serverLogStart).contains("fault-redirect-target"));
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_otherDir;
    QString m_faultsPath;
    DemoServerProcess m_server;
    DemoServerProcess m_untrusted;
    std::optional<BuildSettings> m_settings;
    std::optional<BuildSettings> m_untrustedSettings;
    Json m_otherSessionReply;
    QStringList m_tokens; // every login token handed out
};

// The login screen: its message, and nothing stored unless the login went through.
void TestFaultMatrix::runLogin(Client &c, const QString &fault, const QString &expected)
{
    const ScreenId loginScreen = c.navigator.push(Screen::Login);
    LoginController login(ScreenContext{&c.navigator, loginScreen},
                          LoginDependencies{c.clock, c.auth, c.lifecycleService, c.appManager, c.resumeCache, c.opener,
                                            c.clipboard, c.holder, c.settings.passwordRecoveryUrl, &c.forceLogout});
    setFaults(QStringLiteral("login"), fault);
    // Another account than the other rows': a login replaces the account's session.
    login.setUsername(QStringLiteral("demo2"));
    login.setPassword(kPassword);
    login.login();
    const qint64 step = isHeld(fault) ? 2000 : 100;
    QVERIFY2(c.runUntil([&] { return !login.isLoading(); }, step), qPrintable(tail(c)));
    if (expected.isEmpty()) {
        QVERIFY2(login.errorMessage().isEmpty(), qPrintable(login.errorMessage()));
        QVERIFY(c.runUntil([&] { return c.appManager.userData().has_value(); }, step));
        m_tokens << c.appManager.userData()->loginToken;
        QCOMPARE(await(c.storage.getLoginToken()), std::optional<QString>(c.appManager.userData()->loginToken));
        return;
    }
    QVERIFY2(login.errorMessage().startsWith(expected), qPrintable(login.errorMessage()));
    // The login behind the screen runs to its end (its later attempts included) and stores
    // nothing.
    QVERIFY2(c.runUntil([&] { return c.log.hasPrefix(QStringLiteral("[DEBUG] Login success check: ")); }, step),
             qPrintable(tail(c)));
    QCOMPARE(await(c.storage.getLoginToken()), std::nullopt);
    QVERIFY(!c.appManager.userData());
    QVERIFY(c.navigator.isShown(loginScreen));
}

// A heartbeat: its failure is logged and nothing else changes; the student stays logged in.
void TestFaultMatrix::runSync(Client &c, const QString &fault, const QString &expected, const QString &report)
{
    logIn(c, fault);
    if (QTest::currentTestFailed())
        return;
    c.heartbeat.updateCourseInfo(std::nullopt, kCourse, 1, std::nullopt);
    await(c.heartbeat.startHeartbeat());
    QVERIFY(c.heartbeat.isActive());
    setFaults(QStringLiteral("sync"), fault);
    auto sent = start(c.heartbeat.forceSendHeartbeat());
    QVERIFY2(c.runUntil([&] { return sent.done(); }, clockStep(fault)), qPrintable(tail(c)));
    QVERIFY2(c.log.hasPrefix(expected), qPrintable(tail(c)));
    QVERIFY(c.heartbeat.isActive());
    checkSessionKept(c);

    const UserData user = *c.appManager.userData();
    const Json device = *json::parseObject(c.deviceInfo.getDeviceInfoJson(12.0, 0.0).toUtf8());
    auto reported = start(c.apiClient.sync(std::nullopt, kCourse, 1, device, c.deviceInfo.getAppVersion(),
                                           QStringLiteral("PLAYING"), std::nullopt, user.loginToken, user.studentId));
    if (isHeld(fault)) {
        const QDateTime sentAt = c.clock.now();
        QVERIFY2(c.runUntil([&] { return reported.done(); }, 1000), qPrintable(tail(c)));
        QVERIFY(sentAt.msecsTo(c.clock.now()) < 15000); // over before the next report
        setFaults();
    }
    QVERIFY2(c.runUntil([&] { return reported.done(); }, 0), qPrintable(tail(c)));
    const Json reply = reported.value();
    if (report.isEmpty()) {
        QCOMPARE(json::textOf(reply, "AppMessage"), QStringLiteral("Done!"));
    } else {
        QCOMPARE(json::textOf(reply, "AppMessage"), QStringLiteral("Error!"));
        QVERIFY2(json::textOf(reply, "error").startsWith(report), qPrintable(json::textOf(reply, "error")));
    }
    // As a report's reply goes on: the response handling only logs a failure.
    await(c.handler.handleServerResponse(reply, kCourse));
    c.clock.advance(5000);
    QVERIFY(c.heartbeat.isActive());
    checkSessionKept(c);
}

// A refresh pass of the last-play cache: a failed request keeps what the cache held.
void TestFaultMatrix::runLastPlay(Client &c, const QString &fault, const QString &expected)
{
    logIn(c, fault);
    if (QTest::currentTestFailed())
        return;
    const Json cached{{"course_id", json::str(kCourse)}, {"chapter_id", "cached"}};
    c.lastPlayCache.saveToCache(kCourse, cached);
    setFaults(QStringLiteral("last_play"), fault);
    auto pass = start(c.lastPlayCache.updateAllCoursesInBackground());
    QVERIFY2(c.runUntil([&] { return pass.done(); }, clockStep(fault)), qPrintable(tail(c)));
    QVERIFY2(c.log.hasPrefix(expected), qPrintable(tail(c)));
    const std::optional<Json> now = c.lastPlayCache.getCachedLastPlay(kCourse);
    QVERIFY(now);
    if (fault == QLatin1String("content_type"))
        QCOMPARE(json::textOf(*now, "chapter_id"), QStringLiteral("C0105")); // the server's record
    else
        QVERIFY2(*now == cached, qPrintable(json::dump(*now)));
    checkSessionKept(c);
}

// A document: the link first, the direct file when the link fails.
void TestFaultMatrix::runDocument(Client &c, const QString &endpoint, const QString &fault, const QString &expected)
{
    const bool linkFaulty = endpoint == QLatin1String("document_link");
    // A row of the file logs in nowhere: the server refuses the link to a token it never gave.
    QString token = QStringLiteral("|NotASessionOfThisServer|");
    if (linkFaulty) {
        logIn(c, fault);
        if (QTest::currentTestFailed())
            return;
        token = c.appManager.userData()->loginToken;
    }
    const QString code = QStringLiteral("phy4-l1-print");
    const QString direct = settingsFor(fault).documentFileOrigin + QStringLiteral("/resources/")
                           + settingsFor(fault).printDocumentPathToken + QLatin1Char('/') + code
                           + QStringLiteral(".pdf");
    setFaults(endpoint, fault);
    auto download = start(outcomeOf(c.documents.downloadPrintPDF(QStringLiteral("1.5.0"), code, token)));
    if (isHeld(fault)) {
        // Each request ends by its own deadline, however long the server holds it.
        const QDateTime sentAt = c.clock.now();
        QVERIFY2(c.runUntil([&] { return download.done(); }, 1000), qPrintable(tail(c)));
        QVERIFY(sentAt.msecsTo(c.clock.now())
                <= DocumentDownloader::kLinkTimeoutMs + DocumentDownloader::kFileCheckTimeoutMs + 1000);
        setFaults();
    }
    QVERIFY2(c.runUntil([&] { return download.done(); }, 0), qPrintable(tail(c)));

    const bool triedDirect = c.log.hasPrefix(QStringLiteral("[PDF] 🔄 Trying direct download method for print PDF..."));
    if (expected == QLatin1String("link") || expected == QLatin1String("opened")) {
        QCOMPARE(download.value(), QStringLiteral("opened"));
        QCOMPARE(triedDirect, !linkFaulty);
        QCOMPARE(c.opener.opened.size(), 1);
        QCOMPARE(c.opener.opened.first().first, QUrl(direct));
    } else if (expected.startsWith(QLatin1String("direct: "))) {
        QCOMPARE(download.value(), QStringLiteral("opened"));
        QVERIFY(triedDirect);
        const QStringList parts = expected.mid(8).split(QLatin1Char('|'));
        const QString linkError = QStringLiteral("[PDF] ❌ Error downloading print PDF: Exception: ") + parts.first();
        const auto line = std::find_if(c.log.lines().begin(), c.log.lines().end(),
                                       [&](const QString &l) { return l.startsWith(linkError); });
        QVERIFY2(line != c.log.lines().end(), qPrintable(tail(c)));
        QVERIFY2(line->contains(parts.value(1)), qPrintable(*line));
        QCOMPARE(c.opener.opened.size(), 1);
        QCOMPARE(c.opener.opened.first().first, QUrl(direct));
    } else {
        QVERIFY(expected.startsWith(QLatin1String("failed: ")));
        QVERIFY2(download.value().startsWith(QStringLiteral("Exception: ") + expected.mid(8))
                     || c.log.hasPrefix(QStringLiteral("[PDF] 💥 Error: ") + expected.mid(8)),
                 qPrintable(download.value() + QLatin1Char('\n') + tail(c)));
        QVERIFY(c.opener.opened.isEmpty());
        QVERIFY(c.log.hasPrefix(QStringLiteral("[PDF] 📢 ===== DOWNLOAD ERROR DIALOG =====")));
    }
    if (linkFaulty)
        checkSessionKept(c);
}

// The video engine on a chapter's stream: an error it reports (the player then shows "Failed to
// load video"), never a hang or a crash.
void TestFaultMatrix::runVideo(const QString &endpoint, const QString &fault, const QString &expected)
{
    const BuildSettings &settings = settingsFor(fault);
    MpvEngine::Options options = mpvEngineOptions(settings);
    options.picture = false;
    options.sound = false;
    options.hwdec = QStringLiteral("no");
    options.networkTimeoutSeconds = 3;
    LogCapture log;
    auto engine = std::make_unique<MpvEngine>(options);
    setFaults(endpoint, fault);
    engine->open(QUrl(settings.baseUrl + QStringLiteral("/media/hls/chapter-a/index.m3u8")), std::nullopt);
    if (fault == QLatin1String("drip")) {
        // Bytes keep coming, so the engine's time-out never runs out: it waits, and plays once
        // the server behaves again.
        QTest::qWait(3000);
        QVERIFY(!engine->isLoaded() && engine->error().isEmpty());
        setFaults();
    }
    if (expected == QLatin1String("plays")) {
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying() && engine->position() > 0.5, kVideoWaitMs);
        QVERIFY(engine->error().isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!engine->error().isEmpty(), kVideoWaitMs);
    QVERIFY(!engine->isPlaying());
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
